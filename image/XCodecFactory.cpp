// Creates the decoder object for a detected format code. Each codec adds its
// case here (the setup program's factory is in XCodecFactorySetup.cpp).
#include "image/XAvifLibrary.h"
#include "image/XBitmapCodec.h"
#include "image/XLibAvif.h"
#include "image/XLibJpeg.h"
#include "image/XLibJxr.h"
#include "image/XLibPng.h"
#include "image/XNanoSvg.h"

std::unique_ptr<XBitmapDecoder> CreateDecoderForFormat(int32_t format) {
    switch (format) {
    case XIMG_JPEG: return std::make_unique<XLibJpeg>();
    case XIMG_PNG: return std::make_unique<XLibPng>();
    case XIMG_JXR: return std::make_unique<XLibJxr>();
    case XIMG_SVG: return std::make_unique<XNanoSvg>();
    case XIMG_AVIF:
        // A library that cannot be bound still leaves a decoder, whose Open fails.
        return std::make_unique<XLibAvif>(BindAvifForLoading());
    default: return nullptr;
    }
}
