#!/usr/bin/env python3
"""Draws the program's own images (standard library only) and writes them
into the source tree:

  app/res/Nimbrafocus.ico            the program icon (resource 128), 16, 32 and 48 px
  setup/res/Ketterlin.ico            the same icon for the setup program (icon group 8)
  app/program/data/magnifier.png     the magnifier's frame: a ring with a cross-hair
  app/program/data/magnifier_mask.png  its shape: an opaque disc
  app/program/data/find_cursor.cur   the window finder's cursor: a target with its hotspot in the centre
  app/program/Skin/setting_tab.png   the settings dialog's tab button: normal, hover, pressed, disabled
  app/program/Skin/setting_tab_sel.png  the same for the selected tab

Run it again after changing a drawing; the outputs are committed.
"""
import math
import os
import struct
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), ".."))


def png(width, height, pixels):
    """pixels: list of rows of (r, g, b, a)."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def dib_entry(size, pixel):
    """A 32-bpp icon image (BITMAPINFOHEADER, bottom-up BGRA, AND mask)."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    body = bytearray()
    for y in range(size - 1, -1, -1):
        for x in range(size):
            r, g, b, a = pixel(x, y, size)
            body += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        row = bytearray(mask_stride)
        for x in range(size):
            if pixel(x, y, size)[3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return header + bytes(body) + bytes(mask)


def icon_file(kind, entries):
    """kind 1 icon, 2 cursor; entries: (size, data, hotspot x, hotspot y)."""
    out = struct.pack("<HHH", 0, kind, len(entries))
    offset = 6 + 16 * len(entries)
    for size, data, hx, hy in entries:
        planes, bits = (1, 32) if kind == 1 else (hx, hy)
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, planes, bits, len(data), offset)
        offset += len(data)
    return out + b"".join(e[1] for e in entries)


def clamp(v):
    return max(0, min(255, int(round(v))))


def icon_pixel(x, y, size):
    """A rounded blue square with a white viewfinder: four corner brackets and a dot."""
    s = size / 32.0
    cx = cy = (size - 1) / 2.0
    r = 6 * s
    # rounded square
    dx = max(abs(x - cx) - (size / 2.0 - r - 0.5), 0)
    dy = max(abs(y - cy) - (size / 2.0 - r - 0.5), 0)
    if math.hypot(dx, dy) > r:
        return (0, 0, 0, 0)
    t = y / max(size - 1, 1)
    base = (clamp(40 + 30 * t), clamp(110 + 40 * t), clamp(210 - 20 * t), 255)
    inset, arm, thick = 7 * s, 7 * s, max(2 * s, 1.5)
    lo, hi = inset, size - 1 - inset
    for ex, ey in ((lo, lo), (hi, lo), (lo, hi), (hi, hi)):
        sx = 1 if ex == lo else -1
        sy = 1 if ey == lo else -1
        in_h = abs(y - ey) < thick / 2 + 0.01 + (0 if sy > 0 else 0) and 0 <= (x - ex) * sx <= arm
        in_v = abs(x - ex) < thick / 2 + 0.01 and 0 <= (y - ey) * sy <= arm
        if in_h or in_v:
            return (255, 255, 255, 255)
    if math.hypot(x - cx, y - cy) <= 2.2 * s:
        return (255, 200, 60, 255)
    return base


def cursor_pixel(x, y, size):
    """A target: black ring with a white rim, cross-hair lines, open centre."""
    c = (size - 1) / 2.0
    d = math.hypot(x - c, y - c)
    if 9.0 <= d <= 11.0:
        return (0, 0, 0, 255)
    if 8.0 <= d < 9.0 or 11.0 < d <= 12.0:
        return (255, 255, 255, 255)
    on_h = abs(y - c) <= 0.5 and 3 <= abs(x - c) <= 15
    on_v = abs(x - c) <= 0.5 and 3 <= abs(y - c) <= 15
    if on_h or on_v:
        return (0, 0, 0, 255)
    rim_h = abs(y - c) <= 1.5 and 3 <= abs(x - c) <= 15
    rim_v = abs(x - c) <= 1.5 and 3 <= abs(y - c) <= 15
    if rim_h or rim_v:
        return (255, 255, 255, 255)
    return (0, 0, 0, 0)


def magnifier_images(side=300):
    c = (side - 1) / 2.0
    outer = side / 2.0 - 2
    ring = 6.0
    frame, mask = [], []
    for y in range(side):
        frow, mrow = [], []
        for x in range(side):
            d = math.hypot(x - c, y - c)
            inside = d <= outer
            mrow.append((255, 255, 255, 255 if inside else 0))
            if outer - ring <= d <= outer:
                shade = clamp(60 + 120 * (d - (outer - ring)) / ring)
                frow.append((shade, shade, clamp(shade + 40), 255))
            elif inside and ((abs(x - c) <= 0.5 and abs(y - c) <= 12) or (abs(y - c) <= 0.5 and abs(x - c) <= 12)):
                frow.append((255, 40, 40, 200))
            else:
                frow.append((0, 0, 0, 0))
        frame.append(frow)
        mask.append(mrow)
    return png(side, side, frame), png(side, side, mask)


def tab_strip(selected, width=126, height=30):
    """Four states side by side; the selected tab carries a light bar on its left."""
    fills = [(0xD8, 0xDE, 0xE8), (0xE6, 0xEC, 0xF4), (0xC8, 0xD0, 0xDC), (0xD8, 0xDE, 0xE8)]
    if selected:
        fills = [(0xFF, 0xFF, 0xFF)] * 3 + [(0xE0, 0xE0, 0xE0)]
    rows = []
    for y in range(height):
        row = []
        for state in range(4):
            r, g, b = fills[state]
            for x in range(width):
                if selected and x < 4:
                    row.append((0x3C, 0x8C, 0xE6, 255))
                elif y == height - 1 and not selected:
                    row.append((0xB0, 0xB8, 0xC4, 255))
                else:
                    row.append((r, g, b, 255))
        rows.append(row)
    return png(width * 4, height, rows)


def write(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    print(rel, len(data), "bytes")


def main():
    icon = icon_file(1, [(n, dib_entry(n, icon_pixel), 0, 0) for n in (16, 32, 48)])
    write("app/res/Nimbrafocus.ico", icon)
    write("setup/res/Ketterlin.ico", icon)
    write("app/program/data/find_cursor.cur", icon_file(2, [(32, dib_entry(32, cursor_pixel), 16, 16)]))
    frame, mask = magnifier_images()
    write("app/program/data/magnifier.png", frame)
    write("app/program/data/magnifier_mask.png", mask)
    write("app/program/Skin/setting_tab.png", tab_strip(False))
    write("app/program/Skin/setting_tab_sel.png", tab_strip(True))


if __name__ == "__main__":
    main()
