#!/usr/bin/env python3
"""Draws the images of the installer's skin (setup/data/skerl.xml) into a
folder: our own artwork, flat shapes with soft (supersampled) edges.

The setup program reads them with its own PNG reader (8-bit RGBA, not
interlaced, filter 0 here) and draws them with its own rules, so the sizes
follow those rules:
- button strips hold four states side by side (normal, hover, pressed,
  disabled); a strip drawn with "fillframe" is cut into three even parts
  each way (corners, tiled edges, tiled centre), so its cells are multiples
  of 3 wide and high and only the corners carry the rounding;
- the progress pictures are as high as the bar: "fillframe" then draws them
  as three horizontal parts, (width + 1) / 3 pixels for each end;
- above 96 DPI every picture is scaled by the DPI, so nothing needs more than
  one pixel of detail at 96 DPI.
Each image is decoded again with the reader's checks before it is kept.
Usage: draw_ketterlin_skin.py OUT_FOLDER
"""
import os
import struct
import sys
import zlib

# Colours (r, g, b). The accent is the main program's slate blue.
ACCENT = (0x3C, 0x4C, 0x66)
ACCENT_HOVER = (0x4B, 0x5F, 0x80)
ACCENT_PRESSED = (0x2E, 0x3A, 0x4F)
DISABLED = (0xB4, 0xBA, 0xC4)
TITLE_BAR = (0xF2, 0xF3, 0xF5)
HOVER_GREY = (0xE1, 0xE4, 0xE9)
PRESSED_GREY = (0xD0, 0xD4, 0xDB)
CLOSE_RED = (0xC4, 0x2B, 0x1C)
CLOSE_RED_PRESSED = (0x9E, 0x22, 0x16)
GLYPH = (0x33, 0x33, 0x33)
EDGE = (0x9A, 0xA2, 0xAE)
TRACK = (0xE3, 0xE6, 0xEB)
WHITE = (0xFF, 0xFF, 0xFF)

SAMPLES = 4  # per axis, for the soft edges


def png(width, height, pixel):
    """RGBA PNG of the colour pixel(x, y) -> (r, g, b, a), filter 0."""
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def check_png(data):
    """The checks the setup program's reader makes: signature, RGB(A) 8-bit,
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
    return width, height


def over(top, alpha, bottom):
    """top with coverage alpha (0..1) over the RGBA bottom."""
    r, g, b, a = bottom
    ta = alpha * 255
    out_a = ta + a * (1 - alpha)
    if out_a <= 0:
        return (0, 0, 0, 0)
    mix = [(top[i] * ta + (r, g, b)[i] * a * (1 - alpha)) / out_a for i in range(3)]
    return tuple(int(round(v)) for v in mix) + (int(round(out_a)),)


def coverage(inside, x, y):
    """Share of pixel (x, y) for which inside(px, py) holds."""
    hits = 0
    for i in range(SAMPLES):
        for j in range(SAMPLES):
            if inside(x + (i + 0.5) / SAMPLES, y + (j + 0.5) / SAMPLES):
                hits += 1
    return hits / (SAMPLES * SAMPLES)


def rounded(left, top, right, bottom, radius):
    """Inside test of a rounded rectangle (edges in pixel coordinates)."""
    def inside(px, py):
        if not (left <= px <= right and top <= py <= bottom):
            return False
        cx = min(max(px, left + radius), right - radius)
        cy = min(max(py, top + radius), bottom - radius)
        return (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2
    return inside


def segment(x1, y1, x2, y2, half):
    """Inside test of a line from (x1, y1) to (x2, y2), half as thick."""
    def inside(px, py):
        dx, dy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((px - x1) * dx + (py - y1) * dy) / (dx * dx + dy * dy)))
        qx, qy = x1 + t * dx - px, y1 + t * dy - py
        return qx * qx + qy * qy <= half * half
    return inside


class Canvas:
    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.pixels = [[fill for _ in range(width)] for _ in range(height)]

    def paint(self, inside, colour, box=None):
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                c = coverage(inside, x, y)
                if c > 0:
                    self.pixels[y][x] = over(colour, c, self.pixels[y][x])

    def png(self):
        return png(self.width, self.height, lambda x, y: self.pixels[y][x])


def strip(cell_w, cell_h, draw_state):
    """Four states side by side; draw_state(canvas, x0, state) draws one."""
    canvas = Canvas(cell_w * 4, cell_h)
    for state in range(4):
        draw_state(canvas, state * cell_w, state)
    return canvas


def filled_button(colours, cell=12, radius=3.0, edge=None):
    """A rounded button face for "fillframe": the rounding stays in the
    corner thirds (cell / 3 pixels), the edges and centre are flat."""
    def draw(canvas, x0, state):
        box = (x0, 0, x0 + cell, cell)
        if edge:
            canvas.paint(rounded(x0, 0, x0 + cell, cell, radius), edge[state], box)
            canvas.paint(rounded(x0 + 1, 1, x0 + cell - 1, cell - 1, radius - 1), colours[state], box)
        else:
            canvas.paint(rounded(x0, 0, x0 + cell, cell, radius), colours[state], box)
    return strip(cell, cell, draw)


def window_button(width, height, glyph, backs, glyph_colours):
    """Title bar button: a flat back per state and a centred glyph."""
    def draw(canvas, x0, state):
        back = backs[state]
        if back:
            canvas.paint(lambda px, py: True, back, (x0, 0, x0 + width, height))
        cx, cy = x0 + width / 2, height / 2
        for part in glyph(cx, cy):
            canvas.paint(part, glyph_colours[state], (x0, 0, x0 + width, height))
    return strip(width, height, draw)


def cross(cx, cy):
    r = 5.0
    return [segment(cx - r, cy - r, cx + r, cy + r, 0.55), segment(cx - r, cy + r, cx + r, cy - r, 0.55)]


def dash(cx, cy):
    return [segment(cx - 5.0, cy, cx + 5.0, cy, 0.55)]


def check_box(size, checked):
    """Four states of a check box cell, the box centred in the cell."""
    edge = [EDGE, ACCENT_HOVER, ACCENT_PRESSED, DISABLED]
    fill = [ACCENT, ACCENT_HOVER, ACCENT_PRESSED, DISABLED]

    def draw(canvas, x0, state):
        l, t, r, b = x0 + 1.5, 1.5, x0 + size - 1.5, size - 1.5
        box = (x0, 0, x0 + size, size)
        if checked:
            canvas.paint(rounded(l - 0.5, t - 0.5, r + 0.5, b + 0.5, 2.5), fill[state], box)
            mark = [segment(l + 2.6, t + 6.6, l + 5.2, t + 9.2, 0.85), segment(l + 5.2, t + 9.2, r - 2.4, t + 3.2, 0.85)]
            for part in mark:
                canvas.paint(part, WHITE, box)
        else:
            canvas.paint(rounded(l - 0.5, t - 0.5, r + 0.5, b + 0.5, 2.5), edge[state], box)
            canvas.paint(rounded(l + 0.5, t + 0.5, r - 0.5, b - 0.5, 1.5), WHITE, box)
    return strip(size, size, draw)


def bar(colour, width=18, height=12):
    """A progress picture as high as the bar: rounded ends of height / 2."""
    canvas = Canvas(width, height)
    canvas.paint(rounded(0, 0, width, height, height / 2), colour)
    return canvas


def images():
    accent = [ACCENT, ACCENT_HOVER, ACCENT_PRESSED, DISABLED]
    plain = [WHITE, (0xF4, 0xF6, 0xF8), (0xE8, 0xEB, 0xEF), (0xF4, 0xF5, 0xF7)]
    plain_edge = [EDGE, (0x7E, 0x88, 0x96), (0x6B, 0x74, 0x82), (0xD0, 0xD4, 0xDA)]
    return {
        # The install and close buttons: slate face, white text.
        "button_accent.png": filled_button(accent),
        # The "..." button and the language button: white face, grey edge.
        "button_plain.png": filled_button(plain, edge=plain_edge),
        "close.png": window_button(46, 30, cross, [None, CLOSE_RED, CLOSE_RED_PRESSED, None],
                                   [GLYPH, WHITE, WHITE, DISABLED]),
        "minimize.png": window_button(46, 30, dash, [None, HOVER_GREY, PRESSED_GREY, None],
                                      [GLYPH, GLYPH, GLYPH, DISABLED]),
        "check_off.png": check_box(16, False),
        "check_on.png": check_box(16, True),
        "progress_back.png": bar(TRACK),
        "progress_front.png": bar(ACCENT),
    }


def draw(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    for name, canvas in images().items():
        data = canvas.png()
        check_png(data)
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    draw(sys.argv[1])
