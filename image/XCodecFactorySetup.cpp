// The setup program's decoders: PNG only, through the factory its own PNG
// reader hands over at start-up.
#include "image/XBitmapCodec.h"

namespace {
XDecoderFactory g_pngFactory = nullptr;
}  // namespace

void SetPngDecoderFactory(XDecoderFactory factory) { g_pngFactory = factory; }

std::unique_ptr<XBitmapDecoder> CreateDecoderForFormat(int32_t format) {
    if (format == XIMG_PNG) return g_pngFactory ? g_pngFactory() : nullptr;
    return nullptr;
}
