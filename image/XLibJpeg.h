#pragma once
// JPEG reader and writer over libjpeg-turbo. As a decoder it reads the header
// (EXIF, XMP, comment, JFIF density) into the load options and decodes into a
// 24- or 32-bpp BGR(A) buffer, scaled by 1/2, 1/4 or 1/8 when asked; as an
// encoder it writes a 24- or 32-bpp bitmap as a baseline JPEG.
// Library errors come back through these entry points as error codes.
#include <memory>
#include "image/XBitmapCodec.h"

#ifndef NF_SETUP_BUILD

// Codes of the JPEG codec (system error always 0).
inline constexpr uint32_t XJPEG_E_ARGS = 0xBAD10009;         // Encode without pixels/stream
inline constexpr uint32_t XJPEG_E_START = 0xBAD20001;        // could not start, or row too narrow / too few rows
inline constexpr uint32_t XJPEG_E_DEPTH = 0xBAD20003;        // depth or output colour space not supported
inline constexpr uint32_t XJPEG_E_CANCELLED = 0xBAD20008;
inline constexpr uint32_t XJPEG_E_UNSUPPORTED = 0xBAD2000F;
inline constexpr uint32_t XJPEG_E_HEADER = 0xBAD20010;       // data ended inside the header
inline constexpr uint32_t XJPEG_E_TRUNCATED = 0xBAD20011;    // decoded, but data were missing
inline constexpr uint32_t XJPEG_E_BPP = 0xBAD20012;          // not 3 or 4 bytes per pixel
inline constexpr uint32_t XJPEG_E_NOMEMORY = 0xBAD20013;
inline constexpr uint32_t XJPEG_E_WRITE = 0xBAD20014;
inline constexpr uint32_t XJPEG_E_FAULT = 0xBAD20015;
inline constexpr uint32_t XJPEG_E_LIBRARY = 0xBAD200FF;

struct JpegDecodeState;

class XLibJpeg : public XBitmapDecoder, public XBitmapEncoder {
public:
    XLibJpeg();
    ~XLibJpeg() override;
    XLibJpeg(const XLibJpeg&) = delete;
    XLibJpeg& operator=(const XLibJpeg&) = delete;

    bool Open(XReadStream& stream, XBitmapLoadOptions& options) override;
    // The stream and the padding are not consulted; rows go to pixels + y * stride.
    bool Decode(XReadStream& stream, XBitmapLoadOptions& options, uint8_t* pixels, int32_t stride,
                int32_t padding, int32_t bytesPerPixel) override;
    void Close() override;
    bool Encode(XBitmap& bitmap, XWriteStream& stream, XBitmapEncodeOptions& options) override;
    XErrorPair LastError() const override { return error_; }

    // The quantisation scale for a quality (the library's standard scaling).
    static int QualityScale(int quality);

private:
    bool ReadHeader(XBitmapLoadOptions& options);
    bool EncodeJpeg(XBitmap& bitmap, XWriteStream& stream, XBitmapEncodeOptions& options);
    bool Fail(uint32_t code);
    void ReportError(uint32_t code);

    XErrorPair error_;
    XReadStream* stream_ = nullptr;
    std::unique_ptr<JpegDecodeState> state_;
    std::shared_ptr<IXBitmapProgress> progress_;
};

#endif  // NF_SETUP_BUILD
