#!/usr/bin/env python3
"""Draws the program's own images (standard library only) and writes them
into the source tree:

  app/res/Nimbrafocus.ico            the program icon (resource 128), 16, 32 and 48 px
  setup/res/Ketterlin.ico            the same icon for the setup program (icon group 8)
  setup/uninstall/Uninstall.ico      the program icon with a red removal badge, for Uninstall.exe
  app/program/data/magnifier.png     the magnifier's frame: a ring with a cross-hair
  app/program/data/magnifier_mask.png  its shape: an opaque disc
  app/program/data/find_cursor.cur   the window finder's cursor: a target with its hotspot in the centre
  app/program/Skin/*.svg             the skins' button strips (an icon in four states: normal, hover,
                                     pressed, disabled), the settings dialog's tabs (tab_*.svg, plain and
                                     selected) and the one-colour pictures of the frame's focus look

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


def uninstall_icon_pixel(x, y, size):
    """The program icon with a red disc and a white bar (remove) in its lower right corner."""
    s = size / 32.0
    bx = by = size - 1 - 8.5 * s
    d = math.hypot(x - bx, y - by)
    if d <= 8.5 * s:
        if d > 7.2 * s:
            return (255, 255, 255, 255)
        if abs(y - by) <= max(1.6 * s, 0.8) and abs(x - bx) <= 4.6 * s:
            return (255, 255, 255, 255)
        return (205, 40, 40, 255)
    return icon_pixel(x, y, size)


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


# ---- The capture frame's buttons ----
#
# Every button picture is an SVG strip of four states side by side (normal,
# hover, pressed, disabled); the skin engine renders SVG at the skin's DPI,
# so one file serves 96, 144 and 192 DPI. Icons are drawn in a 20x20 box
# with round strokes and centred in their cell.

PANEL = "#1E2533"       # bars and panels behind the buttons
INK = "#E3E8F0"         # icons and labels
INK_DIM = "#A7B0C0"     # icons of an unfocused frame
INK_OFF = "#687387"     # disabled icons
HOVER = "#36435C"
PRESS = "#2B66C7"
PRESS_DEEP = "#1F4F9E"
CLOSE_HOVER = "#C42B1C"
CLOSE_PRESS = "#99200F"

ICONS = {
    # camera: save a file
    "capture": '<rect x="2.5" y="6" width="15" height="10.5" rx="2"/><path d="M7 6 8.5 3.8h3L13 6"/>'
               '<circle cx="10" cy="11.2" r="3"/>',
    # clipboard with a sheet
    "clipboard": '<rect x="4.5" y="4" width="11" height="13.5" rx="1.5"/><rect x="7.5" y="2.5" width="5" height="3" '
                 'rx="1"/><path d="M7.5 10h5M7.5 13h3.5"/>',
    # pencil
    "editor": '<path d="M4 16l.8-3.6L13.2 4l2.8 2.8-8.4 8.4z"/><path d="M11.4 5.8l2.8 2.8"/>',
    # folder
    "folder": '<path d="M2.5 5.5h5l1.6 2h8.4v8.5h-15z"/>',
    # small chevron of a drop-down
    "drop": '<path d="M6.5 8.5 10 12l3.5-3.5"/>',
    # target: fit the frame to a window
    "find": '<circle cx="10" cy="10" r="5.5"/><path d="M10 1.8v4M10 14.2v4M1.8 10h4M14.2 10h4"/>'
            '<circle cx="10" cy="10" r="0.9" fill="{c}"/>',
    # corner marks of a dragged rectangle
    "area": '<path d="M3 7V3.5h3.5M13.5 3.5H17V7M17 13v3.5h-3.5M6.5 16.5H3V13"/><path d="M10 7.5v5M7.5 10h5"/>',
    # three dots: more commands
    "etc": '<circle cx="4.5" cy="10" r="1.3" fill="{c}"/><circle cx="10" cy="10" r="1.3" fill="{c}"/>'
           '<circle cx="15.5" cy="10" r="1.3" fill="{c}"/>',
    # circular arrow: capture repeatedly
    "repeat": '<path d="M15.8 7.6A6.3 6.3 0 1 0 16.3 11.5"/><path d="M16.2 3.6v4.3h-4.3"/>',
    # stopwatch: countdown
    "timer": '<circle cx="10" cy="11.3" r="6.2"/><path d="M10 11.3V7.8M8 2.6h4M10 2.6v2.5"/>',
    # printer
    "print": '<path d="M6 7.5V3h8v4.5"/><rect x="2.5" y="7.5" width="15" height="6.5" rx="1.5"/>'
             '<path d="M6 11.5h8V17H6z"/>',
    # globe: web page
    "web": '<circle cx="10" cy="10" r="7.2"/><ellipse cx="10" cy="10" rx="3.2" ry="7.2"/><path d="M2.8 10h14.4"/>',
    # sliders: settings
    "setting": '<path d="M3 5.5h14M3 10h14M3 14.5h14"/><circle cx="7" cy="5.5" r="1.8" fill="{b}"/>'
               '<circle cx="13" cy="10" r="1.8" fill="{b}"/><circle cx="8.5" cy="14.5" r="1.8" fill="{b}"/>',
    # push pin
    "pin": '<path d="M7.5 3h5l-.8 5.2L14.5 11h-9l2.8-2.8z"/><path d="M10 11v6"/>',
    # two frames: switch between the full and the mini frame
    "mini": '<rect x="2.5" y="3.5" width="15" height="13" rx="1.5"/><rect x="5.5" y="9" width="6" height="4.5" '
            'fill="{c}"/>',
    "menu": '<path d="M3.5 5.5h13M3.5 10h13M3.5 14.5h13"/>',
    # keyboard: hotkeys
    "keys": '<rect x="1.5" y="5" width="17" height="10.5" rx="2"/><path d="M5 8.5h.5M8 8.5h.5M11 8.5h.5M14.5 8.5h.5'
            'M5 12h.5M7.5 12h5M14.5 12h.5"/>',
    "min": '<path d="M5 14.5h10"/>',
    "max": '<rect x="4.5" y="4.5" width="11" height="11" rx="1"/>',
    "close": '<path d="M5 5l10 10M15 5 5 15"/>',
    "dec": '<path d="M5 10h10"/>',
    "inc": '<path d="M5 10h10M10 5v10"/>',
}

# (background or None, ink) per state: normal, hover, pressed, disabled.
PLAIN = [(None, INK), (HOVER, "#FFFFFF"), (PRESS, "#FFFFFF"), (None, INK_OFF)]
DIMMED = [(None, INK_DIM), (HOVER, "#FFFFFF"), (PRESS, "#FFFFFF"), (None, INK_OFF)]
CHECKED = [(PRESS, "#FFFFFF"), ("#3470D0", "#FFFFFF"), (PRESS_DEEP, "#FFFFFF"), (None, INK_OFF)]
CLOSING = [(None, INK), (CLOSE_HOVER, "#FFFFFF"), (CLOSE_PRESS, "#FFFFFF"), (None, INK_OFF)]
CLOSING_DIM = [(None, INK_DIM), (CLOSE_HOVER, "#FFFFFF"), (CLOSE_PRESS, "#FFFFFF"), (None, INK_OFF)]


def svg_strip(icon, cell_w, cell_h, looks, glyph=20.0, stroke=1.6):
    """Four states of one icon button, `cell_w` x `cell_h` pixels each."""
    s = glyph / 20.0
    ox, oy = (cell_w - glyph) / 2.0, (cell_h - glyph) / 2.0
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
             % (cell_w * 4, cell_h, cell_w * 4, cell_h)]
    for i, (back, ink) in enumerate(looks):
        x0 = i * cell_w
        if back:
            parts.append('<rect x="%g" y="2" width="%g" height="%g" rx="4" fill="%s"/>'
                         % (x0 + 2, cell_w - 4, cell_h - 4, back))
        body = ICONS[icon].replace("{c}", ink).replace("{b}", back or PANEL)
        parts.append('<g transform="translate(%g %g) scale(%g)" fill="none" stroke="%s" stroke-width="%g" '
                     'stroke-linecap="round" stroke-linejoin="round">%s</g>' % (x0 + ox, oy, s, ink, stroke / s, body))
    parts.append("</svg>\n")
    return "".join(parts).encode()


def svg_tab(icon, selected, width=126, height=30, glyph=18.0):
    """A settings tab: four states (normal, hover, pressed, disabled) of the
    dark tab column with the tab's icon at the left; the selected tab is
    filled with the accent colour and carries a light bar on its left. White
    labels stay above 4.5:1 on every fill."""
    fills = ["#263040", "#36435C", "#1F4F9E", "#263040"]
    if selected:
        fills = [PRESS, "#3470D0", "#1F4F9E", "#263040"]
    inks = ["#FFFFFF", "#FFFFFF", "#FFFFFF", INK_OFF]
    s = glyph / 20.0
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
             % (width * 4, height, width * 4, height)]
    for i in range(4):
        x0 = i * width
        parts.append('<rect x="%d" y="0" width="%d" height="%d" fill="%s"/>' % (x0, width, height, fills[i]))
        if selected and i != 3:
            parts.append('<rect x="%d" y="0" width="4" height="%d" fill="#9CC4FF"/>' % (x0, height))
        elif not selected:
            parts.append('<rect x="%d" y="%d" width="%d" height="1" fill="#323D50"/>' % (x0, height - 1, width))
        body = ICONS[icon].replace("{c}", inks[i]).replace("{b}", fills[i])
        parts.append('<g transform="translate(%g %g) scale(%g)" fill="none" stroke="%s" stroke-width="%g" '
                     'stroke-linecap="round" stroke-linejoin="round">%s</g>'
                     % (x0 + 14, (height - glyph) / 2.0, s, inks[i], 1.5 / s, body))
    parts.append("</svg>\n")
    return "".join(parts).encode()


def svg_frame(looks, w=12, h=24, border=None):
    """Four states of a text button's background, drawn as a nine-grid."""
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
             % (w * 4, h, w * 4, h)]
    for i, (back, _ink) in enumerate(looks):
        fill = back or "#2A3446"
        edge = ' stroke="%s" stroke-width="1"' % border[i] if border else ""
        parts.append('<rect x="%g" y="0.5" width="%g" height="%g" rx="4" fill="%s"%s/>'
                     % (i * w + 0.5, w - 1, h - 1, fill, edge))
    parts.append("</svg>\n")
    return "".join(parts).encode()


def svg_fill(colour):
    """A one-colour picture that a static stretches over its rectangle."""
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4" fill="%s"/>'
            '</svg>\n' % colour).encode()


def frame_images():
    out = {}
    full = ["capture", "clipboard", "editor", "folder", "find", "area", "etc", "repeat", "timer", "print", "web",
            "setting", "dec", "inc"]
    for name in full:
        out["btn_%s.svg" % name] = svg_strip(name, 32, 34, PLAIN)
    out["btn_drop.svg"] = svg_strip("drop", 16, 34, PLAIN, glyph=16.0)
    for name in ("pin", "mini", "menu", "min", "max"):
        out["win_%s.svg" % name] = svg_strip(name, 32, 30, PLAIN, glyph=18.0)
    out["win_min_blur.svg"] = svg_strip("min", 32, 30, DIMMED, glyph=18.0)
    out["win_pin_on.svg"] = svg_strip("pin", 32, 30, CHECKED, glyph=18.0)
    out["win_close.svg"] = svg_strip("close", 32, 30, CLOSING, glyph=18.0)
    out["win_close_blur.svg"] = svg_strip("close", 32, 30, CLOSING_DIM, glyph=18.0)
    # the mini frame: one 24-pixel bar
    for name in ("capture", "clipboard", "pin", "mini"):
        out["mini_%s.svg" % name] = svg_strip(name, 24, 24, PLAIN, glyph=16.0, stroke=1.4)
    out["mini_pin_on.svg"] = svg_strip("pin", 24, 24, CHECKED, glyph=16.0, stroke=1.4)
    out["mini_close.svg"] = svg_strip("close", 24, 24, CLOSING, glyph=16.0, stroke=1.4)
    out["mini_close_blur.svg"] = svg_strip("close", 24, 24, CLOSING_DIM, glyph=16.0, stroke=1.4)
    # text buttons (size, stop, reset; OK in the accent colour): a filled rounded box per state
    out["btn_text.svg"] = svg_frame([("#2A3446", INK), ("#3A4760", INK), (PRESS, INK), ("#242B38", INK_OFF)],
                                    border=["#46536C", "#5B6B88", PRESS, "#333C4C"])
    out["btn_ok.svg"] = svg_frame([(PRESS, INK), ("#3470D0", INK), (PRESS_DEEP, INK), ("#242B38", INK_OFF)])
    out["btn_stop.svg"] = svg_frame([("#8E1F14", INK), ("#A8281B", INK), ("#6E160E", INK), ("#3A2A2A", INK_OFF)])
    # the settings dialog's tabs, each with its icon: plain and selected
    for name, icon in (("general", "setting"), ("shortcut", "keys"), ("etc", "etc"), ("language", "web")):
        out["tab_%s.svg" % name] = svg_tab(icon, False)
        out["tab_%s_sel.svg" % name] = svg_tab(icon, True)
    # focus look of bars and border lines: focused, then not focused
    out["bar_on.svg"] = svg_fill(PANEL)
    out["bar_off.svg"] = svg_fill("#272C36")
    out["line_on.svg"] = svg_fill("#4C8DF6")
    out["line_off.svg"] = svg_fill("#3A4354")
    out["edge_on.svg"] = svg_fill("#2B3445")
    out["edge_off.svg"] = svg_fill("#2D323C")
    return out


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
    write("setup/uninstall/Uninstall.ico",
          icon_file(1, [(n, dib_entry(n, uninstall_icon_pixel), 0, 0) for n in (16, 32, 48)]))
    write("app/program/data/find_cursor.cur", icon_file(2, [(32, dib_entry(32, cursor_pixel), 16, 16)]))
    frame, mask = magnifier_images()
    write("app/program/data/magnifier.png", frame)
    write("app/program/data/magnifier_mask.png", mask)
    for name, data in sorted(frame_images().items()):
        write("app/program/Skin/" + name, data)


if __name__ == "__main__":
    main()
