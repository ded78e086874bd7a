#!/usr/bin/env python3
"""Packs the shipped installer: the setup program with the shipped setup data
(setup/data: configuration, skin, scripts, English language file, version
file, licence) and the product files, into one setup file.

The skin's images are drawn here (flat colours and simple shapes, RGBA PNG
with filter 0, which the setup program's PNG reader decodes); each one is
decoded again before packing. Usage:
  make_ketterlin_package.py --setup Ketterlin.exe --program Nimbrafocus.x64.exe
                            --version 5.04 --build-no 504 --out Ketterlin.exe
"""
import argparse
import importlib.util
import os
import shutil
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "setup", "data")


def load_packer():
    spec = importlib.util.spec_from_file_location("packer", os.path.join(HERE, "make_setup_package.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def png(width, height, pixel):
    """RGBA PNG of the colour pixel(x, y) -> (r, g, b, a)."""
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def check_png(data):
    """The checks the setup program's reader makes: signature, RGBA 8-bit,
    no interlace, filter bytes 0-4, full image data."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "signature"
    pos, idat, head = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        assert zlib.crc32(kind + body) & 0xFFFFFFFF == struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = head
    assert depth == 8 and colour in (2, 6) and interlace == 0, "format"
    raw = zlib.decompress(idat)
    stride = 1 + width * (4 if colour == 6 else 3)
    assert len(raw) == stride * height, "image data"
    assert all(raw[y * stride] <= 4 for y in range(height)), "filter"


def flat(rgba):
    return lambda x, y: rgba


def framed(inner, edge, width, height):
    return lambda x, y: edge if x in (0, width - 1) or y in (0, height - 1) else inner


def cross(width, height):
    def pixel(x, y):
        on = abs(x - y) <= 1 or abs(x - (width - 1 - y)) <= 1
        inside = 9 <= x < width - 9 and 9 <= y < height - 9
        return (51, 51, 51, 255) if on and inside else (255, 255, 255, 255)
    return pixel


def dash(width, height):
    return lambda x, y: (51, 51, 51, 255) if y == height // 2 and 10 <= x < width - 10 else (255, 255, 255, 255)


def tick(size, checked):
    def pixel(x, y):
        if x in (2, size - 3) and 2 <= y <= size - 3 or y in (2, size - 3) and 2 <= x <= size - 3:
            return (51, 51, 51, 255)
        if checked and 5 <= x <= size - 6 and 5 <= y <= size - 6:
            return (35, 110, 200, 255)
        return (255, 255, 255, 0)
    return pixel


def states(cell_width, pixel, shades=(0, 12, 24, -40)):
    """Four button states side by side (normal, hover, pressed, disabled):
    the same drawing, lighter or darker."""
    def shaded(x, y):
        r, g, b, a = pixel(x % cell_width, y)
        d = shades[x // cell_width]
        return (max(0, min(255, r - d)), max(0, min(255, g - d)), max(0, min(255, b - d)), a)
    return shaded


IMAGES = {
    "frame.png": (8, 8, framed((255, 255, 255, 255), (51, 51, 51, 255), 8, 8)),
    "title.png": (8, 30, flat((245, 246, 248, 255))),
    "page.png": (8, 8, flat((255, 255, 255, 255))),
    "close.png": (120, 30, states(30, cross(30, 30))),
    "minimize.png": (120, 30, states(30, dash(30, 30))),
    "button.png": (64, 16, states(16, framed((238, 240, 244, 255), (170, 176, 186, 255), 16, 16))),
    "install.png": (64, 16, states(16, framed((35, 110, 200, 255), (25, 85, 160, 255), 16, 16))),
    "check_on.png": (16, 16, tick(16, True)),
    "check_off.png": (16, 16, tick(16, False)),
    "progress_back.png": (8, 14, flat((225, 228, 233, 255))),
    "progress_front.png": (8, 14, flat((35, 110, 200, 255))),
}


def stage_data(out_dir, version, build_no):
    shutil.copytree(DATA, out_dir)
    for name in ("skerl.config", os.path.join("bin", "VersionNo.ini")):
        path = os.path.join(out_dir, name)
        text = open(path, encoding="utf-8").read()
        open(path, "w", encoding="utf-8", newline="").write(
            text.replace("@APP_VERSION@", version).replace("@BUILD_NO@", build_no))
    os.makedirs(os.path.join(out_dir, "skin"), exist_ok=True)
    for name, (w, h, pixel) in IMAGES.items():
        data = png(w, h, pixel)
        check_png(data)
        open(os.path.join(out_dir, "skin", name), "wb").write(data)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--setup", required=True, help="the setup program (stub of the package)")
    ap.add_argument("--program", required=True, help="the main program, x64 (or its stand-in)")
    ap.add_argument("--version", required=True)
    ap.add_argument("--build-no", required=True)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    packer = load_packer()
    with tempfile.TemporaryDirectory() as work:
        data = os.path.join(work, "data")
        stage_data(data, a.version, a.build_no)
        product = os.path.join(work, "product")
        os.makedirs(product)
        # Only the x64 program exists; x86 and ARM64 machines get no program file.
        shutil.copyfile(a.program, os.path.join(product, "Nimbrafocus.x64.exe"))
        open(os.path.join(product, "config.ini"), "w", newline="").write("[SETTING]\r\nconfig_id=standard\r\n")
        archive = os.path.join(work, "product.7z")
        subprocess.run(["7zz", "a", "-bd", "-y", "-mx=5", archive, "."], cwd=product, check=True,
                       stdout=subprocess.DEVNULL)
        data_zip = os.path.join(work, "data.zip")
        packer.make_data_zip(data, data_zip)
        stub = open(a.setup, "rb").read()
        parts = [open(archive, "rb").read(), open(data_zip, "rb").read()]
        package = packer.build_package(stub, *parts, "skerl.config")
        os.makedirs(os.path.dirname(os.path.abspath(a.out)), exist_ok=True)
        open(a.out, "wb").write(package)


if __name__ == "__main__":
    main()
