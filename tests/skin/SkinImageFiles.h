#pragma once
// Images for the skin tests, made with the project's own encoder.
#include <cstdint>
#include <string>
#include "foundation/XMemoryWriteStream.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"

namespace skintest {

// A colour of its own for every pixel of images up to 255 x 255 (0xAABBGGRR).
inline uint32_t UniqueColour(int x, int y) {
    return 0xFF400000u | (static_cast<uint32_t>(y + 1) << 8) | static_cast<uint32_t>(x + 1);
}

// A 32-bpp image whose every pixel has its own colour.
inline bool MakeUniqueImage(XBitmap& b, int w, int h) {
    if (!b.Create(w, h, 32)) return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, UniqueColour(x, y));
    return true;
}

inline std::string EncodePng(XBitmap& b) {
    XBitmapEncodeOptions options;
    options.format = XIMG_PNG;
    XMemoryWriteStream stream;
    if (!XBitmap::EncodeWithCodec(b, stream, &options)) return std::string();
    return std::string(reinterpret_cast<const char*>(stream.Data()), static_cast<size_t>(stream.GetSize()));
}

// PNG bytes of a unique-colour image of w x h.
inline std::string UniquePng(int w, int h) {
    XBitmap b;
    return MakeUniqueImage(b, w, h) ? EncodePng(b) : std::string();
}

}  // namespace skintest
