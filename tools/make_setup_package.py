#!/usr/bin/env python3
"""Builds the setup program's package: appends a 7z archive of the product, a
data zip of the setup data, the layout INI and the 16-byte tail to the setup
program's executable.

Layout: program image | 7z archive | data zip | layout INI (NUL-padded so the
tail starts at a multiple of 16) | tail {ini_size, ini CRC-32, version 1,
"SKERLxX"}. crc_total covers the file from offset 512 to the end of the data
zip. A signature added afterwards goes after the tail.

  make_setup_package.py --stub Ketterlin.exe --archive-dir product/ \
      --data-dir setupdata/ --config setup.ini --out Setup.exe
"""
import argparse
import os
import struct
import subprocess
import sys
import time
import zipfile
import zlib

MAGIC = b"SKERLxX"
VERSION = 1
# The 7z reader decodes a whole solid block into one buffer inside a 32-bit
# process: blocks stay well below its address space.
SOLID_BLOCK = "64m"
KEY_ORDER = ("stub_size", "data_size", "archive_size", "crc_total", "pack_time", "config")


def make_archive(src_dir, out, method_args=("-m0=LZMA2", f"-ms={SOLID_BLOCK}")):
    """A 7z archive of everything under src_dir (names relative to it)."""
    out = os.path.abspath(out)
    if os.path.exists(out):
        os.remove(out)
    subprocess.run(["7zz", "a", "-t7z", "-bd", "-bso0", "-bsp0", "-y", *method_args, out, "."],
                   cwd=src_dir, check=True)
    return out


def make_data_zip(src_dir, out):
    """A deflated zip of src_dir. Names must be ASCII: the reader matches them
    through both the ANSI and the OEM code page, which agree only there."""
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for root, dirs, files in os.walk(src_dir):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(root, name)
                arc = os.path.relpath(path, src_dir).replace(os.sep, "/")
                if not arc.isascii():
                    raise SystemExit(f"data zip names must be ASCII: {arc!r}")
                z.write(path, arc)
    return out


def layout_ini(values, order=KEY_ORDER, extra_lines=()):
    lines = ["[skerl]"] + [f"{k}={values[k]}" for k in order if k in values] + list(extra_lines)
    return ("\r\n".join(lines) + "\r\n\r\n").encode("utf-8")


def build_package(stub, archive, data, config, pack_time=None, order=KEY_ORDER, extra_lines=(), overrides=None):
    """The package bytes for the three parts (bytes objects). `overrides`
    replaces layout values (tests of damaged layouts)."""
    body = stub + archive + data
    values = {
        "stub_size": len(stub),
        "data_size": len(data),
        "archive_size": len(archive),
        "crc_total": zlib.crc32(body[512:]) & 0xFFFFFFFF,
        "pack_time": int(time.time()) if pack_time is None else pack_time,
        "config": config,
    }
    values.update(overrides or {})
    ini = layout_ini(values, order, extra_lines)
    ini += b"\0" * ((-(len(body) + len(ini))) % 16)
    tail = struct.pack("<II", len(ini), zlib.crc32(ini) & 0xFFFFFFFF) + bytes([VERSION]) + MAGIC
    return body + ini + tail


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--stub", required=True)
    g = ap.add_mutually_exclusive_group(required=True)
    g.add_argument("--archive", help="an existing 7z archive")
    g.add_argument("--archive-dir", help="folder to pack with 7zz")
    g2 = ap.add_mutually_exclusive_group(required=True)
    g2.add_argument("--data-zip", help="an existing data zip")
    g2.add_argument("--data-dir", help="folder to zip")
    ap.add_argument("--config", required=True, help="setup configuration's name inside the data zip")
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    tmp = a.out + ".parts"
    os.makedirs(tmp, exist_ok=True)
    archive = a.archive or make_archive(a.archive_dir, os.path.join(tmp, "product.7z"))
    data = a.data_zip or make_data_zip(a.data_dir, os.path.join(tmp, "data.zip"))
    parts = [open(p, "rb").read() for p in (a.stub, archive, data)]
    with open(a.out, "wb") as f:
        f.write(build_package(*parts, a.config))
    return 0


if __name__ == "__main__":
    sys.exit(main())
