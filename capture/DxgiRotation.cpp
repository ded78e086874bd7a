/*
 * Maps between a rotated output's texture and the upright desktop. RotatedCopyBox finds the box of
 * the texture that holds a desktop part. UnrotateFrameInto turns the copied pixels back upright
 * into a 64-bpp image at an offset, and hands the unrotated case to CopyFrameRows. Placement clips
 * to the destination image and fails when none of the frame falls inside it.
 */
#include "capture/DxgiRotation.h"

#include <algorithm>
#include <cstring>

#include "image/XBitmap.h"

bool RotatedCopyBox(int rotation, const RECT& part, const RECT& desktop, D3D11_BOX& box, UINT& stagingWidth,
                    UINT& stagingHeight) {
    // These are the part's edges relative to the output, and w x h is the output's desktop size,
    // which is the size after rotation.
    const LONG rl = part.left - desktop.left, rt = part.top - desktop.top;
    const LONG rr = part.right - desktop.left, rb = part.bottom - desktop.top;
    const LONG w = desktop.right - desktop.left, h = desktop.bottom - desktop.top;
    const UINT partWidth = static_cast<UINT>(part.right - part.left);
    const UINT partHeight = static_cast<UINT>(part.bottom - part.top);
    LONG l, t, r, b;
    switch (rotation) {
    case DXGI_MODE_ROTATION_IDENTITY:
        l = rl, t = rt, r = rr, b = rb;
        stagingWidth = partWidth, stagingHeight = partHeight;
        break;
    case DXGI_MODE_ROTATION_ROTATE90:
        // At 90 degrees, desktop rows become texture columns and desktop columns become texture
        // rows counted from the bottom. For example, w = 1080 with part columns 100 to 300 and
        // rows 0 to 50 gives the box left 0, top 780, right 50, bottom 980.
        l = rt, t = w - rr, r = rb, b = w - rl;
        stagingWidth = partHeight, stagingHeight = partWidth;
        break;
    case DXGI_MODE_ROTATION_ROTATE180:
        l = w - rr, t = h - rb, r = w - rl, b = h - rt;
        stagingWidth = partWidth, stagingHeight = partHeight;
        break;
    case DXGI_MODE_ROTATION_ROTATE270:
        l = h - rb, t = rl, r = h - rt, b = rr;
        stagingWidth = partHeight, stagingHeight = partWidth;
        break;
    default:
        return false;
    }
    // Front 0 and back 1 select the single slice of a 2D texture.
    box = D3D11_BOX{static_cast<UINT>(l), static_cast<UINT>(t), 0, static_cast<UINT>(r), static_cast<UINT>(b), 1};
    return true;
}

bool UnrotateFrameInto(const uint8_t* rows, ptrdiff_t rowPitch, int width, int height, int rotation, XBitmap& dest,
                       int dx, int dy) {
    // Pixels are moved as 8-byte half-float quads, so only 64-bpp destinations are accepted.
    if (!rows || width <= 0 || height <= 0 || !dest.pixels || dest.bpp != 64) return false;
    if (rotation == DXGI_MODE_ROTATION_IDENTITY) return CopyFrameRows(rows, rowPitch, width, height, 8, dest, dx, dy);
    if (rotation != DXGI_MODE_ROTATION_ROTATE90 && rotation != DXGI_MODE_ROTATION_ROTATE180 &&
        rotation != DXGI_MODE_ROTATION_ROTATE270)
        return false;
    const bool swap = rotation != DXGI_MODE_ROTATION_ROTATE180;
    // Width and height are the staging texture's, so 90 and 270 degrees swap them to get the
    // upright size.
    const int uprightWidth = swap ? height : width, uprightHeight = swap ? width : height;
    const int x0 = std::max(dx, 0), y0 = std::max(dy, 0);
    const int x1 = std::min(dx + uprightWidth, dest.width), y1 = std::min(dy + uprightHeight, dest.height);
    // Fails when the frame lies wholly outside the image, for example when dx is at least
    // dest.width.
    if (x1 <= x0 || y1 <= y0) return false;

    // Source pixel (x, i) of upright pixel (X, Y):
    //   90: x = Y, i = height-1-X;  180: x = width-1-X, i = height-1-Y;  270: x = width-1-Y, i = X.
    // Walked in tiles so that both the rows read and the rows written stay
    // in the cache.
    constexpr int kTile = 64;
    for (int ty = y0; ty < y1; ty += kTile) {
        const int tyEnd = std::min(ty + kTile, y1);
        for (int tx = x0; tx < x1; tx += kTile) {
            const int txEnd = std::min(tx + kTile, x1);
            for (int y = ty; y < tyEnd; ++y) {
                const int Y = y - dy;
                uint8_t* out = dest.Row(y) + static_cast<size_t>(tx) * 8;
                for (int x = tx; x < txEnd; ++x, out += 8) {
                    const int X = x - dx;
                    int sx, si;
                    if (rotation == DXGI_MODE_ROTATION_ROTATE90) sx = Y, si = height - 1 - X;
                    else if (rotation == DXGI_MODE_ROTATION_ROTATE180) sx = width - 1 - X, si = height - 1 - Y;
                    else sx = width - 1 - Y, si = X;
                    // Source rows are addressed by the mapped row pitch, which may exceed width *
                    // 8.
                    std::memcpy(out, rows + si * rowPitch + static_cast<ptrdiff_t>(sx) * 8, 8);
                }
            }
        }
    }
    return true;
}

bool CopyFrameRows(const uint8_t* rows, ptrdiff_t rowPitch, int width, int height, int bytesPerPixel,
                   XBitmap& dest, int dx, int dy) {
    if (!rows || !dest.pixels || bytesPerPixel != dest.bytesPerPixel) return false;
    const int x0 = std::max(dx, 0), y0 = std::max(dy, 0);
    const int x1 = std::min(dx + width, dest.width), y1 = std::min(dy + height, dest.height);
    if (x1 <= x0 || y1 <= y0) return false;
    // Only the clipped span of each row is copied. For example, dx = -5, width 100 and dest width
    // 80 give x0 0 and x1 80, reading from source column 5.
    const size_t bytes = static_cast<size_t>(x1 - x0) * bytesPerPixel;
    for (int y = y0; y < y1; ++y)
        std::memcpy(dest.Row(y) + static_cast<size_t>(x0) * bytesPerPixel,
                    rows + (y - dy) * rowPitch + static_cast<ptrdiff_t>(x0 - dx) * bytesPerPixel, bytes);
    return true;
}

bool CopyFrameRows(const XBitmap& source, XBitmap& dest, int dx, int dy) {
    // The depths must match here, and the inner CopyFrameRows also checks bytes per pixel against
    // the destination.
    if (source.bpp != dest.bpp) return false;
    return CopyFrameRows(source.pixels, source.stride, source.width, source.height, source.bytesPerPixel, dest,
                         dx, dy);
}
