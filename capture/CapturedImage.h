#pragma once
// The result of a capture, held by shared pointer: the 8-bit image and, from
// a DXGI capture, the half-float HDR image of the same size.
#include <memory>

#include "image/XBitmap.h"

struct CapturedImage {
    std::shared_ptr<XBitmap> sdr;  // 32 bpp B,G,R,A, top-down DIB section (kind 0)
    std::shared_ptr<XBitmap> hdr;  // 64 bpp R,G,B,A half floats, linear scRGB, heap (kind 2)
};

// Makes sure the image exists as 32-bpp DIB section of the size: a missing
// image is created, one of another size or depth (or without its DIB
// section) is re-created, one that fits is reused with its pixels.
bool EnsureSdrImage(std::shared_ptr<XBitmap>& image, int width, int height);
// The same for the 64-bpp half-float heap image. A newly made image is
// cleared, so parts that no output covers never show stale memory.
bool EnsureHdrImage(std::shared_ptr<XBitmap>& image, int width, int height);
