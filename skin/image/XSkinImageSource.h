#pragma once
// What a skin image keeps of the file it was decoded from, one file per
// build: the main program keeps an SVG file's bytes, so that the image can
// be rendered again at another size (XSkinImageSource.cpp); the setup
// program keeps nothing (XSkinImageSourceSetup.cpp).
#include <cstdint>

#include "foundation/XReadStream.h"

struct XBitmapLoadOptions;
class XSkinBitmap;

// Called after `image` was decoded from `stream` (size bytes) with
// `options`; false when what is kept cannot be read.
bool KeepSkinImageSource(XReadStream& stream, int64_t size, const XBitmapLoadOptions& options, XSkinBitmap& image);
