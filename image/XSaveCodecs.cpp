/*
 * Maps a save format code to an encoder: the public entry goes through ImageSeams, while the
 * built-in factory and the format check cover the same three codes.
 */
#include "image/XSaveCodecs.h"

#include "image/ImageSeams.h"
#include "image/XLibJpeg.h"
#include "image/XLibJxr.h"
#include "image/XLibPng.h"

std::unique_ptr<XBitmapEncoder> CreateEncoderForFormat(int32_t format) { return ImageSeams().createEncoder(format); }

std::unique_ptr<XBitmapEncoder> CreateBuiltInEncoder(int32_t format) {
    switch (format) {
    case XIMG_JPEG: return std::make_unique<XLibJpeg>();
    case XIMG_PNG: return std::make_unique<XLibPng>();
    case XIMG_JXR: return std::make_unique<XLibJxr>();
    // Any other code gives no encoder.
    default: return nullptr;
    }
}

bool IsEncoderFormat(int32_t format) { return format == XIMG_JPEG || format == XIMG_PNG || format == XIMG_JXR; }

// EncodeAvifForSave: XAvifSave.cpp.
