#include "image/XSaveCodecs.h"

#ifndef NF_SETUP_BUILD
#include "image/XLibJpeg.h"
#include "image/XLibJxr.h"
#include "image/XLibPng.h"

#include <atomic>

namespace {
std::atomic<SaveEncoderFactory> g_encoderFactory{nullptr};
}

void SetSaveEncoderFactory(SaveEncoderFactory factory) { g_encoderFactory.store(factory); }

std::unique_ptr<XBitmapEncoder> CreateEncoderForFormat(int32_t format) {
    if (SaveEncoderFactory factory = g_encoderFactory.load()) return factory(format);
    switch (format) {
    case XIMG_JPEG:
        return std::make_unique<XLibJpeg>();
    case XIMG_PNG:
        return std::make_unique<XLibPng>();
    case XIMG_JXR:
        return std::make_unique<XLibJxr>();
    default:
        return nullptr;
    }
}

bool IsEncoderFormat(int32_t format) {
    return format == XIMG_JPEG || format == XIMG_PNG || format == XIMG_JXR;
}

// EncodeAvifForSave: XAvifSave.cpp.

#endif  // NF_SETUP_BUILD
