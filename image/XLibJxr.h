#pragma once
// JPEG XR reader and writer over jxrlib. As a decoder it reads 8-bit BGR(A),
// RGB and grey files and the HDR formats (fixed point, 10-bit, half and full
// float) and delivers them at the depth the load asks for: HDR pixels become
// linear floats or halves, or 8-bit sRGB with an SDR white of 203 nits. It can
// decode at 1/2, 1/4 and 1/8 of the size. As an encoder it writes 32-bpp
// BGRA, 64-bpp half-float and 128-bpp float bitmaps.
#include <windows.h>
#include <memory>
#include "image/XBitmapCodec.h"

#ifndef NF_SETUP_BUILD

// Codes of the JPEG XR codec (system error always 0).
inline constexpr uint32_t XJXR_E_NODECODER = 0xBAD20001;  // no library factory, or Decode without Open
inline constexpr uint32_t XJXR_E_OPEN = 0xBAD2000F;       // the stream is not readable as JPEG XR
inline constexpr uint32_t XJXR_E_FORMAT = 0xBAD20003;     // unsupported source pixel format or bit depth
inline constexpr uint32_t XJXR_E_DECODE = 0xBAD20011;     // decoding failed, or the target depth or scale cannot be filled
inline constexpr uint32_t XJXR_E_DEPTH = 0xBAD20012;      // encode source not 32, 64 or 128 bpp
inline constexpr uint32_t XJXR_E_TOOLARGE = 0xBAD2002E;   // encode source too large for the library's buffer
inline constexpr uint32_t XJXR_E_ENCODE = 0xBAD20014;    // the library failed to encode, or the stream refused bytes

// Source pixel format codes the decoder reports in the load options.
inline constexpr int32_t XJXR_SRC_BGR24 = 4;
inline constexpr int32_t XJXR_SRC_BGRA32 = 6;
inline constexpr int32_t XJXR_SRC_RGB101010 = 7;
inline constexpr int32_t XJXR_SRC_FIXED48 = 12;
inline constexpr int32_t XJXR_SRC_HALF64 = 15;
inline constexpr int32_t XJXR_SRC_FLOAT128 = 16;
inline constexpr int32_t XJXR_SRC_GRAY8 = 63;

struct tagPKFactory;
struct tagPKCodecFactory;
struct tagPKImageDecode;

class XLibJxr : public XBitmapDecoder, public XBitmapEncoder {
public:
    XLibJxr();
    ~XLibJxr() override;
    XLibJxr(const XLibJxr&) = delete;
    XLibJxr& operator=(const XLibJxr&) = delete;

    bool Open(XReadStream& stream, XBitmapLoadOptions& options) override;
    // The buffer holds ceil(width / s) x ceil(height / s) pixels at
    // pixels + y * stride, s being options.scaleDenominator (0 = 1; only 1, 2,
    // 4 and 8 can be decoded). The depth written is options.requestedBpp (0 =
    // the source depth Open reported). Closes the decoder in every case.
    bool Decode(XReadStream& stream, XBitmapLoadOptions& options, uint8_t* pixels, int32_t stride,
                int32_t padding, int32_t bytesPerPixel) override;
    void Close() override;
    // Quantisation index from options.jxrQuantIndex; quality is not read.
    bool Encode(XBitmap& bitmap, XWriteStream& stream, XBitmapEncodeOptions& options) override;
    XErrorPair LastError() const override { return error_; }

private:
    void Reset();
    bool Fail(uint32_t code);
    bool DecodeFrames(XBitmapLoadOptions& options, uint32_t width, uint32_t height);

    XErrorPair error_;
    std::shared_ptr<IXBitmapProgress> progress_;
    tagPKFactory* factory_ = nullptr;
    tagPKCodecFactory* codecFactory_ = nullptr;
    tagPKImageDecode* decoder_ = nullptr;
    GUID outputFormat_{};
    uint8_t* target_ = nullptr;
    int32_t targetStride_ = 0;
    int32_t targetBytesPerPixel_ = 0;
};

#endif  // NF_SETUP_BUILD
