#!/usr/bin/env python3
"""The packaging check: the shipped 32-bit Ketterlin.exe and its x86_64 twin
carry the same product archive, each behind a setup program of its own
machine type, and the archive's Nimbrafocus.x64.exe is the x86_64 build's
program, beside the file list the uninstaller reads.

  check_package.py --shipped Ketterlin.exe --twin Ketterlin64.exe --program Nimbrafocus.exe
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile
import zlib

MAGIC = b"SKERLxX"


def layout(data):
    """The package's regions from its tail and layout INI: {key: value}."""
    pos = len(data) // 16 * 16 - 16
    for _ in range(2048):
        if pos <= 0:
            break
        if data[pos + 9:pos + 16] == MAGIC:
            ini_size, ini_crc = struct.unpack("<II", data[pos:pos + 8])
            ini = data[pos - ini_size:pos]
            assert zlib.crc32(ini) & 0xFFFFFFFF == ini_crc, "layout INI CRC"
            values = {}
            for line in ini.rstrip(b"\0").decode("utf-8").splitlines():
                if "=" in line:
                    k, v = line.split("=", 1)
                    values[k] = v
            return values
        pos -= 16
    raise SystemExit("no package tail")


def regions(path):
    data = open(path, "rb").read()
    v = layout(data)
    stub, archive = int(v["stub_size"]), int(v["archive_size"])
    data_size = int(v["data_size"])
    crc = zlib.crc32(data[512:stub + archive + data_size]) & 0xFFFFFFFF
    if crc != int(v["crc_total"]):
        raise SystemExit(f"{path}: crc_total does not match")
    return data[:stub], data[stub:stub + archive]


def machine(stub):
    pe = struct.unpack("<I", stub[0x3C:0x40])[0]
    assert stub[pe:pe + 4] == b"PE\0\0", "not a PE file"
    return struct.unpack("<H", stub[pe + 4:pe + 6])[0]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--shipped", required=True)
    ap.add_argument("--twin", required=True)
    ap.add_argument("--program", required=True)
    a = ap.parse_args()
    # The shipped package is built on every machine, whether or not it runs
    # 32-bit programs, so it is always checked.
    for path in (a.shipped, a.twin):
        if not os.path.isfile(path):
            raise SystemExit(f"no package at {path}: build it with tools/package.sh")
    stub64, archive64 = regions(a.twin)
    failures = []
    stub32, archive32 = regions(a.shipped)
    if machine(stub32) != 0x14C:
        failures.append("the shipped package's setup program is not i386")
    if archive32 != archive64:
        failures.append(f"the archives differ ({len(archive32)} and {len(archive64)} bytes)")
    if machine(stub64) != 0x8664:
        failures.append("the twin's setup program is not x86-64")
    with tempfile.TemporaryDirectory() as work:
        archive = os.path.join(work, "product.7z")
        open(archive, "wb").write(archive64)
        out = os.path.join(work, "out")
        subprocess.run(["7zz", "x", "-bd", "-bso0", "-bsp0", "-y", f"-o{out}", archive], check=True)
        program = os.path.join(out, "Nimbrafocus.x64.exe")
        if not os.path.isfile(program) or open(program, "rb").read() != open(a.program, "rb").read():
            failures.append("the archive's Nimbrafocus.x64.exe is not the x86_64 build's program")
        if os.path.exists(os.path.join(out, "Nimbrafocus.exe")):
            failures.append("the archive holds Nimbrafocus.exe beside Nimbrafocus.x64.exe")
        listed = open(os.path.join(out, "Uninstall.files"), "rb").read().decode("utf-8").split("\r\n")
        if listed[-1] != "":
            failures.append("Uninstall.files does not end with CR LF")
        installed = set()
        for root, _, files in os.walk(out):
            for f in files:
                rel = os.path.relpath(os.path.join(root, f), out).replace(os.sep, "\\")
                installed.add("Nimbrafocus.exe" if rel == "Nimbrafocus.x64.exe" else rel)
        if set(listed[:-1]) != installed:
            failures.append(f"Uninstall.files and the archive differ: {sorted(set(listed[:-1]) ^ installed)}")
    for f in failures:
        print("FAIL:", f)
    print(f"{0 if failures else 1} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
