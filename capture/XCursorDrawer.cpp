/*
 * Draws the cursor into 8-bit capture buffers from images cached per cursor. Update turns the
 * cursor's icon bitmaps into a 32-bpp colour image and a 24-bpp mask image, each scaled and padded
 * by `border`. It also records the scaled hotspot and decides whether the colour image's alpha can
 * be used. DrawCursor rebuilds these only when the handle differs from lastCursor, then passes
 * them to BlitCursorImage in blend, AND or XOR mode. Release drops the images and forgets the
 * handle, so the next draw rebuilds them.
 */
#include "capture/XCursorDrawer.h"

#include <algorithm>
#include <cstdlib>

#include "capture/CaptureSeams.h"
#include "foundation/XOwners.h"

namespace {

// XDibSection has no delete of its own: creating it with no size deletes the
// section and clears its fields.
void DropImage(XDibSection& image) {
    image.Create(0, 0, 0);
}

// The image's side without the margin on both edges; e.g. a 36-wide image with border 2 is 32 wide
// inside.
int InnerWidth(const XDibSection& image, int border) { return image.width - 2 * border; }
int InnerHeight(const XDibSection& image, int border) { return image.height - 2 * border; }

}  // namespace

void BlitCursorImage(const uint8_t* sourceBits, int sourceX, int sourceY, int width, int height,
                     int sourceBytesPerPixel, int sourceStride, uint8_t* target, int targetX, int targetY,
                     int targetWidth, int targetHeight, int targetBytesPerPixel, int targetStride, int mode) {
    if (!sourceBits || !target || width <= 0 || height <= 0) return;
    if (sourceBytesPerPixel != 3 && sourceBytesPerPixel != 4) return;
    if (targetBytesPerPixel != 3 && targetBytesPerPixel != 4) return;
    if (mode == XCURSOR_BLEND && sourceBytesPerPixel != 4) return;
    // With a negative height, target row y lives at memory row rows - 1 - y.
    const bool bottomUp = targetHeight < 0;
    const int rows = std::abs(targetHeight);

    // The drawn span is the cursor rectangle clipped to the target. E.g. targetX -3, width 32 and
    // targetWidth 100 give columns 0 to 28, and the source starts 3 pixels into its row.
    const int x0 = std::max(targetX, 0), x1 = std::min(targetX + width, targetWidth);
    const int y0 = std::max(targetY, 0), y1 = std::min(targetY + height, rows);
    for (int y = y0; y < y1; ++y) {
        const uint8_t* s = sourceBits + static_cast<ptrdiff_t>(sourceY + y - targetY) * sourceStride +
                           static_cast<ptrdiff_t>(sourceX + x0 - targetX) * sourceBytesPerPixel;
        uint8_t* d = target + static_cast<ptrdiff_t>(bottomUp ? rows - 1 - y : y) * targetStride +
                     static_cast<ptrdiff_t>(x0) * targetBytesPerPixel;
        for (int x = x0; x < x1; ++x, s += sourceBytesPerPixel, d += targetBytesPerPixel) {
            switch (mode) {
            case XCURSOR_BLEND: {
                const int a = s[3];
                // Opaque pixels are copied and fully transparent ones leave the target alone, so
                // neither end goes through the shifted blend.
                if (a == 255) {
                    d[0] = s[0], d[1] = s[1], d[2] = s[2];
                } else if (a != 0) {
                    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * a + d[c] * (255 - a)) >> 8);
                }
                break;
            }
            case XCURSOR_AND:
                d[0] &= s[0], d[1] &= s[1], d[2] &= s[2];
                break;
            case XCURSOR_XOR:
                d[0] ^= s[0], d[1] ^= s[1], d[2] ^= s[2];
                break;
            // An unknown mode returns on the very first pixel, so nothing is written.
            default:
                return;
            }
        }
    }
}

// Adds 1 before truncating, then drops an odd remainder. Side 32 at scale 1.5 gives 49, rounded
// down to 48; at scale 1 it gives 33, then 32.
int32_t XCursorDrawer::InnerSize(int32_t side, float scale) {
    const int32_t size = static_cast<int32_t>(static_cast<float>(side) * scale + 1.0f);
    return size - size % 2;
}

bool XCursorDrawer::Draw(uint8_t* pixels, int x, int y, int width, int height, int bytesPerPixel, int stride) {
    CURSORINFO info{};
    info.cbSize = sizeof(info);
    if (!CaptureSeams().getCursorInfo(&info)) return false;
    return DrawCursor(info, pixels, x, y, width, height, bytesPerPixel, stride);
}

bool XCursorDrawer::DrawCursor(const CURSORINFO& info, uint8_t* pixels, int x, int y, int width, int height,
                               int bytesPerPixel, int stride) {
    if (!pixels || (bytesPerPixel != 3 && bytesPerPixel != 4)) return false;
    if (!(info.flags & CURSOR_SHOWING) || !info.hCursor) return false;
    // The cache is keyed by handle alone. lastCursor is set only after a successful rebuild, so a
    // failed rebuild is tried again on the next draw.
    if (info.hCursor != lastCursor) {
        if (!Update(info)) return false;
        lastCursor = info.hCursor;
    }
    // The hotspot is already scaled, so the inner image's top-left lands that many pixels up and
    // left of the given point.
    const int px = x - hotspotX, py = y - hotspotY;
    if (colorImage.bits) {
        const int w = InnerWidth(colorImage, border), h = InnerHeight(colorImage, border);
        // Without usable alpha, the scaled mask is ANDed in first and the colour image is then
        // XORed over it at the same spot.
        if (noUsableAlpha) {
            if (maskImage.bits)
                BlitCursorImage(maskImage.bits, border, border, InnerWidth(maskImage, border),
                                InnerHeight(maskImage, border), 3, maskImage.stride, pixels, px, py, width, height,
                                bytesPerPixel, stride, XCURSOR_AND);
            BlitCursorImage(colorImage.bits, border, border, w, h, 4, colorImage.stride, pixels, px, py, width, height,
                            bytesPerPixel, stride, XCURSOR_XOR);
        } else {
            BlitCursorImage(colorImage.bits, border, border, w, h, 4, colorImage.stride, pixels, px, py, width, height,
                            bytesPerPixel, stride, XCURSOR_BLEND);
        }
    } else if (maskImage.bits) {
        // Monochrome: the AND half above, the XOR half below.
        const int w = InnerWidth(maskImage, border), half = InnerHeight(maskImage, border) / 2;
        // The monochrome mask's top half is ANDed and its bottom half XORed at the same spot; e.g.
        // 64 inner rows give two 32-row passes.
        BlitCursorImage(maskImage.bits, border, border, w, half, 3, maskImage.stride, pixels, px, py, width, height,
                        bytesPerPixel, stride, XCURSOR_AND);
        BlitCursorImage(maskImage.bits, border, border + half, w, half, 3, maskImage.stride, pixels, px, py, width,
                        height, bytesPerPixel, stride, XCURSOR_XOR);
    }
    return true;
}

bool XCursorDrawer::Update(const CURSORINFO& info) {
    ICONINFO icon{};
    // GetIconInfo hands out bitmaps the caller must delete; the XBitmapHandle owners delete them
    // when Update returns.
    if (!info.hCursor || !::GetIconInfo(info.hCursor, &icon)) return false;
    XBitmapHandle color(icon.hbmColor), mask(icon.hbmMask);

    BITMAP bm{};
    // A colour bitmap gives a cleared 32-bpp image of the scaled size plus the border on each
    // side. Without one, the colour image is dropped and its sizes are zeroed.
    if (color && ::GetObjectW(color.get(), sizeof(bm), &bm)) {
        colorWidth = bm.bmWidth;
        colorHeight = bm.bmHeight;
        if (!colorImage.Create(2 * border + InnerSize(colorWidth, scaleX),
                               2 * border + InnerSize(colorHeight, scaleY), 32))
            return false;
        colorImage.Clear();
    } else {
        DropImage(colorImage);
        colorWidth = colorHeight = 0;
    }
    if (mask && ::GetObjectW(mask.get(), sizeof(bm), &bm)) {
        maskWidth = bm.bmWidth;
        maskHeight = bm.bmHeight;
        if (!maskImage.Create(2 * border + InnerSize(maskWidth, scaleX), 2 * border + InnerSize(maskHeight, scaleY),
                              24))
            return false;
        maskImage.Clear();
    } else {
        DropImage(maskImage);
        maskWidth = maskHeight = 0;
    }
    // Scaled and truncated; e.g. hotspot 7 at scale 1.5 gives 10.
    hotspotX = static_cast<int32_t>(static_cast<float>(icon.xHotspot) * scaleX);
    hotspotY = static_cast<int32_t>(static_cast<float>(icon.yHotspot) * scaleY);

    // DI_IMAGE draws the colour image at its scaled inner size inside the border. GdiFlush makes
    // the pixels readable through `bits` before the alpha scan below.
    if (colorImage.bits) {
        XMemDC dc(::CreateCompatibleDC(nullptr));
        XSelectObject select(dc, colorImage.hBitmap);
        ::DrawIconEx(dc, border, border, info.hCursor, InnerWidth(colorImage, border), InnerHeight(colorImage, border),
                     0, nullptr, DI_IMAGE);
        ::GdiFlush();
    }
    // The cursor's own mask bitmap is stretched from its full size into the inner part of the
    // 24-bpp mask image.
    if (maskImage.bits) {
        XMemDC dc(::CreateCompatibleDC(nullptr)), source(::CreateCompatibleDC(nullptr));
        XSelectObject selectTarget(dc, maskImage.hBitmap);
        XSelectObject selectSource(source, mask.get());
        ::SetStretchBltMode(dc, HALFTONE);
        ::SetBrushOrgEx(dc, 0, 0, nullptr);  // HALFTONE needs the brush origin reset
        ::StretchBlt(dc, border, border, InnerWidth(maskImage, border), InnerHeight(maskImage, border), source, 0, 0,
                     maskWidth, maskHeight, SRCCOPY);
        ::GdiFlush();
    }

    // Cursors whose alpha says nothing (all 0 or all 255) are drawn the old
    // way, with their mask.
    noUsableAlpha = true;
    // Alpha is usable unless a mask exists and every alpha byte, border included, equals the first
    // one, and that value is 0 or 255. A colour cursor without a mask is always blended.
    if (colorImage.bits) {
        noUsableAlpha = false;
        const uint8_t first = colorImage.bits[3];
        if (maskImage.bits && (first == 0 || first == 255)) {
            noUsableAlpha = true;
            for (int32_t y = 0; y < colorImage.height && noUsableAlpha; ++y) {
                const uint8_t* row = colorImage.bits + static_cast<ptrdiff_t>(y) * colorImage.stride;
                for (int32_t x = 0; x < colorImage.width; ++x)
                    if (row[x * 4 + 3] != first) {
                        noUsableAlpha = false;
                        break;
                    }
            }
        }
    }
    return true;
}

void XCursorDrawer::Release() {
    DropImage(colorImage);
    DropImage(maskImage);
    lastCursor = nullptr;  // the next Draw rebuilds the images
}
