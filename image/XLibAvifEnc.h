#pragma once
// AVIF encoder over the AVIF library's interface table: one still image,
// 8-bit SDR from 24/32-bpp bitmaps or 12-bit BT.2020 PQ (HDR) from 64/128-bpp
// scRGB bitmaps. Not an XBitmapEncoder: saving calls it directly.
#ifndef NF_SETUP_BUILD
#include <cstdint>
#include <memory>
#include <vector>
#include "foundation/XErrorPair.h"
#include "image/IAvifCodec.h"

class XBitmap;
class XWriteStream;

struct XAvifEncodeOptions {
    int threadCount = 4;
    int quality = 90;      // 0-100, colour and alpha
    int speed = 8;
    bool hdr = true;
    int subsampling = 0;   // 0 automatic (by quality), 1 4:4:4, 2 4:2:2, 3 4:2:0, 4 4:0:0
    const std::vector<uint8_t>* exif = nullptr;  // not owned; attached when longer than 8 bytes
};

class XLibAvifEnc {
public:
    // Takes ownership of the table (null: Encode fails with 0xBAD20019).
    explicit XLibAvifEnc(IAvifCodec* codec) : codec_(codec) {}
    XLibAvifEnc(const XLibAvifEnc&) = delete;
    XLibAvifEnc& operator=(const XLibAvifEnc&) = delete;

    // Writes the bitmap as AVIF into the stream in one Write. The library's
    // objects are released on every path.
    bool Encode(XWriteStream& stream, const XBitmap& bitmap, const XAvifEncodeOptions& options);
    XErrorPair LastError() const { return error_; }

    // The YUV layout for a subsampling choice and quality.
    static avifPixelFormat ChooseYuvFormat(int subsampling, int quality);

private:
    bool Fail(uint32_t code);

    XErrorPair error_;
    std::unique_ptr<IAvifCodec, IAvifCodecDeleter> codec_;
};

#endif  // NF_SETUP_BUILD
