// Creates the decoder object for a detected format code. Each codec adds its
// case here.
#include "image/XBitmapCodec.h"
#include "image/XLibAvif.h"
#include "image/XLibJpeg.h"
#include "image/XLibJxr.h"
#include "image/XLibPng.h"
#include "image/XNanoSvg.h"

#ifdef NF_SETUP_BUILD
namespace {
XDecoderFactory g_pngFactory = nullptr;
}  // namespace

void SetPngDecoderFactory(XDecoderFactory factory) { g_pngFactory = factory; }
#endif

std::unique_ptr<XBitmapDecoder> CreateDecoderForFormat(int32_t format) {
    switch (format) {
#ifdef NF_SETUP_BUILD
    case XIMG_PNG:
        return g_pngFactory ? g_pngFactory() : nullptr;
#endif
#ifndef NF_SETUP_BUILD
    case XIMG_JPEG:
        return std::make_unique<XLibJpeg>();
    case XIMG_PNG:
        return std::make_unique<XLibPng>();
    case XIMG_JXR:
        return std::make_unique<XLibJxr>();
    case XIMG_SVG:
        return std::make_unique<XNanoSvg>();
    case XIMG_AVIF:  // the loading front end binds the AVIF library to it
        return std::make_unique<XLibAvif>();
#endif
    default:
        return nullptr;
    }
}
