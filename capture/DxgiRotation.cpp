#include "capture/DxgiRotation.h"

#include <algorithm>
#include <cstring>

#include "image/XBitmap.h"

bool RotatedCopyBox(int rotation, const RECT& part, const RECT& desktop, D3D11_BOX& box, UINT& stagingWidth,
                    UINT& stagingHeight) {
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
    box = D3D11_BOX{static_cast<UINT>(l), static_cast<UINT>(t), 0, static_cast<UINT>(r), static_cast<UINT>(b), 1};
    return true;
}

bool UnrotateFrame(const uint8_t* rows, ptrdiff_t rowPitch, int width, int height, int rotation, XBitmap& dest) {
    if (!rows || width <= 0 || height <= 0) return false;
    const bool swap = rotation == DXGI_MODE_ROTATION_ROTATE90 || rotation == DXGI_MODE_ROTATION_ROTATE270;
    if (!dest.CreateHeap(swap ? height : width, swap ? width : height, 64)) return false;
    using Px = uint64_t;
    for (int i = 0; i < height; ++i) {
        const uint8_t* row = rows + i * rowPitch;
        switch (rotation) {
        case DXGI_MODE_ROTATION_ROTATE90:  // (x, i) -> column height-1-i, row x
            for (int x = 0; x < width; ++x)
                std::memcpy(dest.Row(x) + static_cast<size_t>(height - 1 - i) * 8, row + x * 8, sizeof(Px));
            break;
        case DXGI_MODE_ROTATION_ROTATE180:  // -> row height-1-i, column width-1-x
            for (int x = 0; x < width; ++x)
                std::memcpy(dest.Row(height - 1 - i) + static_cast<size_t>(width - 1 - x) * 8, row + x * 8,
                            sizeof(Px));
            break;
        case DXGI_MODE_ROTATION_ROTATE270:  // -> column i, row width-1-x
            for (int x = 0; x < width; ++x)
                std::memcpy(dest.Row(width - 1 - x) + static_cast<size_t>(i) * 8, row + x * 8, sizeof(Px));
            break;
        default:
            std::memcpy(dest.Row(i), row, static_cast<size_t>(width) * 8);
            break;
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
    const size_t bytes = static_cast<size_t>(x1 - x0) * bytesPerPixel;
    for (int y = y0; y < y1; ++y)
        std::memcpy(dest.Row(y) + static_cast<size_t>(x0) * bytesPerPixel,
                    rows + (y - dy) * rowPitch + static_cast<ptrdiff_t>(x0 - dx) * bytesPerPixel, bytes);
    return true;
}

bool CopyFrameRows(const XBitmap& source, XBitmap& dest, int dx, int dy) {
    if (source.bpp != dest.bpp) return false;
    return CopyFrameRows(source.pixels, source.stride, source.width, source.height, source.bytesPerPixel, dest,
                         dx, dy);
}
