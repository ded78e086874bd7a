/*
 * Reuses or re-creates the shared bitmaps that a capture writes into, so repeated captures of one
 * size keep their buffers.
 */
#include "capture/CapturedImage.h"

#include <cstring>

namespace {

// An image that is a DIB but has lost its section handle counts as unfit, even when its size and
// depth match.
bool Fits(const XBitmap& image, int width, int height, uint32_t bpp) {
    return image.pixels && image.width == width && image.height == height && image.bpp == bpp &&
           !(image.IsDib() && !image.hBitmap);
}

}  // namespace

bool EnsureSdrImage(std::shared_ptr<XBitmap>& image, int width, int height) {
    if (!image) image = std::make_shared<XBitmap>();
    if (Fits(*image, width, height, 32)) return true;
    return image->Create(width, height, 32);
}

bool EnsureHdrImage(std::shared_ptr<XBitmap>& image, int width, int height) {
    if (!image) image = std::make_shared<XBitmap>();
    if (Fits(*image, width, height, 64)) return true;
    if (!image->CreateHeap(width, height, 64)) return false;
    std::memset(image->pixels, 0, static_cast<size_t>(image->stride) * image->height);
    return true;
}
