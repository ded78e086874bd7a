#pragma once
// What the stand-in AVIF library (FakeAvifLibrary.cpp, built as
// data\libavif.enc.x64.dll beside the AVIF tests) is told and what it
// records. Plain data shared across the DLL boundary; reach it with
// GetProcAddress(module, "FakeAvifGetState"); "FakeAvifReset" restores the
// defaults below.
#include <cstddef>
#include <cstdint>
#include "platform/AvifLite.h"

struct FakeAvifState {
    // ---- control ----
    int failSlot = -1;            // the table slot whose call fails (create: null; others: failResult)
    avifResult failResult = AVIF_RESULT_UNKNOWN_ERROR;
    int createReturnsNull = 0;    // "CreateAvif" gives no table
    int defaultsSetFloat = 0;     // avifRGBImageSetDefaults reports float samples

    // The image the decoder reports after parsing.
    uint32_t width = 4, height = 2, depth = 8;
    avifPixelFormat yuvFormat = AVIF_PIXEL_FORMAT_YUV420;
    avifRange yuvRange = AVIF_RANGE_FULL;
    uint16_t primaries = 1, transfer = 13, matrix = 6;
    uint8_t irotAngle = 0;
    int imageCount = 1;
    int alphaPresent = 0;
    const uint8_t* exif = nullptr;
    size_t exifSize = 0;
    const uint8_t* xmp = nullptr;
    size_t xmpSize = 0;
    // Planes handed out by avifDecoderNextImage (the test owns them).
    uint8_t* planes[3] = {};
    uint32_t rowBytes[3] = {};
    uint8_t* alphaPlane = nullptr;
    uint32_t alphaRowBytes = 0;
    uint32_t nextWidth = 0, nextHeight = 0;  // non-zero: the next image has this size

    // The encoded bytes avifEncoderFinish delivers.
    uint8_t output[32] = {'f', 'a', 'k', 'e', '-', 'a', 'v', 'i', 'f'};
    size_t outputSize = 9;

    // ---- records ----
    char log[8192] = {};          // one line per call: name(arguments)
    int live = 0;                 // library objects not yet released
    unsigned destroyFlags = 0xFFFFFFFFu;  // the flag slot 0 was called with
    uint8_t head[16] = {};        // first bytes the parser read through the avifIO
    avifImage imageAtConvert{};   // the image, rgb and encoder as avifImageRGBToYUV saw them
    avifRGBImage rgbAtConvert{};
    avifEncoder encoderAtAdd{};
    uint8_t pixelsAtConvert[4096] = {};
    size_t pixelBytesAtConvert = 0;
};
