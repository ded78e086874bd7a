#!/usr/bin/env python3
"""Checks the DLLs a setup program image imports: each must be a system
library that the loader always takes from the system folder (a known DLL)
or one the manifest's file list pins to the system folder. A DLL outside
both could be planted beside a downloaded installer and loaded in its
place.

Usage: check_setup_imports.py OBJDUMP EXE MANIFEST
"""
import re
import subprocess
import sys

# Windows' known DLLs (HKLM\\...\\Session Manager\\KnownDLLs) and the C
# run-time the toolchain links against, which is one of them on every
# supported Windows.
KNOWN = {
    "advapi32.dll", "comdlg32.dll", "gdi32.dll", "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll",
    "msctf.dll", "msvcrt.dll", "normaliz.dll", "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll",
    "sechost.dll", "setupapi.dll", "shcore.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "wldap32.dll",
    "ws2_32.dll", "comctl32.dll", "combase.dll", "difxapi.dll", "clbcatq.dll", "coml2.dll", "kernelbase.dll",
    "gdi32full.dll", "win32u.dll", "ucrtbase.dll", "bcrypt.dll", "bcryptprimitives.dll", "msvcp_win.dll",
}


def main():
    objdump, exe, manifest = sys.argv[1:4]
    out = subprocess.run([objdump, "-p", exe], check=True, capture_output=True, text=True).stdout
    imports = sorted({m.lower() for m in re.findall(r"DLL Name: (\S+)", out)})
    with open(manifest, encoding="utf-8") as f:
        pinned = {m.lower() for m in re.findall(r'<file name="([^"]+)" loadFrom="%SystemRoot%\\system32\\', f.read())}
    bad = [d for d in imports if d not in KNOWN and d not in pinned]
    if bad:
        print("%s imports DLLs that are neither known DLLs nor pinned by the manifest: %s" % (exe, ", ".join(bad)))
        return 1
    print("%s imports %s" % (exe, ", ".join(imports)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
