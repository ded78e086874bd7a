#!/usr/bin/env python3
"""Makes the setup benchmarks' package: ~100 MB of text, image-like data and
program files, packed by the setup packer (LZMA2 solid blocks of at most
64 MB, BCJ2 for the programs), plus the bare archive and 16 MB inflate inputs."""
import argparse
import importlib.util
import os
import random
import shutil
import zlib

ap = argparse.ArgumentParser()
ap.add_argument("--out", required=True)
ap.add_argument("--packer", required=True)
ap.add_argument("--stub", required=True)
ap.add_argument("--programs", nargs="+", required=True)
a = ap.parse_args()
found = importlib.util.spec_from_file_location("packer", a.packer)
packer = importlib.util.module_from_spec(found)
found.loader.exec_module(packer)

out = os.path.abspath(a.out)
src = os.path.join(out, "product")
shutil.rmtree(out, ignore_errors=True)
os.makedirs(src)
rng = random.Random(42)
words = [w.encode() for w in "capture window region screen image folder setup install program file".split()]


def text(n):
    parts, size = [], 0
    while size < n:
        line = b" ".join(rng.choice(words) for _ in range(12)) + b"\r\n"
        parts.append(line)
        size += len(line)
    return b"".join(parts)[:n]


def image_like(n):
    # Seven bits of noise per byte: compresses to about seven eighths, like
    # photos.
    table = bytes((b & 0x7F) + 64 for b in range(256))
    return rng.randbytes(n).translate(table)


os.makedirs(os.path.join(src, "docs"))
for i in range(10):
    with open(os.path.join(src, "docs", f"text{i}.txt"), "wb") as f:
        f.write(text(5 << 20))
os.makedirs(os.path.join(src, "images"), exist_ok=True)
for i in range(14):
    with open(os.path.join(src, "images", f"picture{i}.bmp"), "wb") as f:
        f.write(image_like(7 << 20))
os.makedirs(os.path.join(src, "bin"), exist_ok=True)
for i, p in enumerate(a.programs * 2):
    shutil.copy(p, os.path.join(src, "bin", f"program{i}.exe"))

archive = os.path.join(out, "product.7z")
packer.make_archive(src, archive, ("-m0=LZMA2", "-mf=BCJ2", "-mx=5", f"-ms={packer.SOLID_BLOCK}"))
data_dir = os.path.join(out, "data")
os.makedirs(os.path.join(data_dir, "langs"))
with open(os.path.join(data_dir, "setup.ini"), "wb") as f:
    f.write(b"[config]\r\nname_eng=Nimbrafocus\r\nlang_folder=langs\r\n")
with open(os.path.join(data_dir, "langs", "English.lang"), "wb") as f:
    f.write(b"[INSTALLER]\r\nLANG_NAME=English\r\n")
data = packer.make_data_zip(data_dir, os.path.join(out, "data.zip"))
with open(os.path.join(out, "pkg.exe"), "wb") as f:
    f.write(packer.build_package(open(a.stub, "rb").read(), open(archive, "rb").read(), open(data, "rb").read(),
                                 "setup.ini"))

# Raw deflate streams of 16 MB text and 16 MB binary (program files).
binary = b""
for p in a.programs * 8:
    binary += open(p, "rb").read()
for name, raw in (("text", text(16 << 20)), ("binary", (binary * 4)[:16 << 20])):
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    with open(os.path.join(out, name + ".raw"), "wb") as f:
        f.write(raw)
    with open(os.path.join(out, name + ".deflate"), "wb") as f:
        f.write(c.compress(raw) + c.flush())
shutil.rmtree(src)
shutil.rmtree(data_dir)
