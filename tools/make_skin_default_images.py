#!/usr/bin/env python3
"""Draws the three images the skin engine carries in the program and writes
their PNG bytes as a C++ source (skin/image/XSkinDefaultImagesData.cpp).

  checkbox_on_default   72 x 13: four 18-pixel cells (normal, hover, pressed,
                        disabled), each a 13 x 13 checked box at x 1..13
  checkbox_off_default  the same boxes without the check mark
  static_default        90 x 90: a light grey panel with a darker edge

Our own drawings, made with the standard library only. Run it again after
changing a drawing:  tools/make_skin_default_images.py > skin/image/XSkinDefaultImagesData.cpp
"""
import struct
import zlib

TRANSPARENT = (0, 0, 0, 0)


def png_bytes(pixels):
    """pixels: rows of (r, g, b, a) tuples -> an 8-bit RGBA PNG."""
    height, width = len(pixels), len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # no filter
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


# Per state: edge, fill, mark colours.
CHECKBOX_STATES = [
    ((0x76, 0x7B, 0x82, 255), (0xFF, 0xFF, 0xFF, 255), (0x24, 0x2A, 0x33, 255)),  # normal
    ((0x2F, 0x7B, 0xC8, 255), (0xEE, 0xF5, 0xFC, 255), (0x1C, 0x4F, 0x85, 255)),  # hover
    ((0x24, 0x5E, 0x9C, 255), (0xD3, 0xE3, 0xF3, 255), (0x12, 0x33, 0x57, 255)),  # pressed
    ((0xB5, 0xB8, 0xBC, 255), (0xF2, 0xF2, 0xF2, 255), (0xA2, 0xA5, 0xA9, 255)),  # disabled
]

# The check mark inside the 13 x 13 box (box coordinates): a short stroke
# down to (5, 9) and a long one up to (10, 3), two pixels thick.
CHECK_MARK = [(3, 6), (4, 7), (5, 8), (6, 7), (7, 6), (8, 5), (9, 4), (10, 3)]


def checkbox(checked):
    width, height, cell, box = 72, 13, 18, 13
    pixels = [[TRANSPARENT] * width for _ in range(height)]
    for state, (edge, fill, mark) in enumerate(CHECKBOX_STATES):
        left = state * cell + 1
        for y in range(box):
            for x in range(box):
                on_edge = x in (0, box - 1) or y in (0, box - 1)
                pixels[y][left + x] = edge if on_edge else fill
        if checked:
            for x, y in CHECK_MARK:
                pixels[y][left + x] = mark
                pixels[y + 1][left + x] = mark
    return pixels


def static_panel():
    size = 90
    edge, fill = (0xA9, 0xAD, 0xB3, 255), (0xF0, 0xF1, 0xF3, 255)
    return [[edge if x in (0, size - 1) or y in (0, size - 1) else fill for x in range(size)] for y in range(size)]


def c_array(name, data):
    lines = [f"extern const unsigned char {name}[] = {{"]
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join(f"0x{b:02X}" for b in data[i:i + 16]) + ",")
    lines.append("};")
    lines.append(f"extern const size_t {name}Size = sizeof({name});")
    return "\n".join(lines)


def main():
    images = [
        ("kCheckboxOnDefaultPng", png_bytes(checkbox(True))),
        ("kCheckboxOffDefaultPng", png_bytes(checkbox(False))),
        ("kStaticDefaultPng", png_bytes(static_panel())),
    ]
    print("// The PNG bytes of the skin's built-in images, written by")
    print("// tools/make_skin_default_images.py (do not edit by hand).")
    print('#include "skin/image/XSkinDefaultImages.h"')
    print()
    print("\n\n".join(c_array(name, data) for name, data in images))


if __name__ == "__main__":
    main()
