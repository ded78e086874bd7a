#pragma once
// PNG reader and writer over libpng (with the animation chunks) and zlib. As a
// decoder it reads the header and metadata (ICC profile, text chunks, EXIF,
// pixel aspect, frame count) into the load options and decodes into a 24- or
// 32-bpp BGR(A) buffer; when no text chunk is found it looks for text hidden
// in the low bits of the alpha channel. As an encoder it writes a 24- or
// 32-bpp bitmap as an 8-bit RGB or RGBA PNG with an optional comment and EXIF.
// Library errors come back through these entry points as error codes.
#include <memory>
#include <string>
#include "image/XBitmapCodec.h"

class XMemoryWriteStream;

#ifndef NF_SETUP_BUILD

// Codes of the PNG codec (system error always 0).
inline constexpr uint32_t XPNG_E_ARGS = 0xBAD10009;         // Encode without pixels/stream
inline constexpr uint32_t XPNG_E_DEPTH = 0xBAD20003;        // Encode of a depth other than 24/32
inline constexpr uint32_t XPNG_E_CANCELLED = 0xBAD20008;
inline constexpr uint32_t XPNG_E_NOTOPEN = 0xBAD2000C;
inline constexpr uint32_t XPNG_E_OPEN = 0xBAD20010;         // any libpng error during Open
inline constexpr uint32_t XPNG_E_READ = 0xBAD20011;         // libpng error while reading rows or EXIF
inline constexpr uint32_t XPNG_E_NOMEMORY = 0xBAD20013;
inline constexpr uint32_t XPNG_E_WRITE = 0xBAD20014;        // libpng error or failed write while encoding
inline constexpr uint32_t XPNG_E_TARGET = 0xBAD20017;       // target depth other than 0/24/32 or changed
inline constexpr uint32_t XPNG_E_TOOLARGE = 0xBAD2002E;     // corrected size beyond the bitmap limits

struct PngReadState;

class XLibPng : public XBitmapDecoder, public XBitmapEncoder {
public:
    XLibPng();
    ~XLibPng() override;
    XLibPng(const XLibPng&) = delete;
    XLibPng& operator=(const XLibPng&) = delete;

    bool Open(XReadStream& stream, XBitmapLoadOptions& options) override;
    // The buffer holds options.width x options.height pixels at pixels + y * stride.
    bool Decode(XReadStream& stream, XBitmapLoadOptions& options, uint8_t* pixels, int32_t stride,
                int32_t padding, int32_t bytesPerPixel) override;
    void Close() override;
    bool Encode(XBitmap& bitmap, XWriteStream& stream, XBitmapEncodeOptions& options) override;
    XErrorPair LastError() const override { return error_; }

    // The text found in the alpha channel by the last Decode (empty when none).
    const std::string& HiddenText() const { return hiddenText_; }

    // Reads text hidden in the alpha low bits of a 32-bpp BGRA image (the
    // options' source format must be 4 or 6); true when some text was found.
    static bool ReadStealthText(const XBitmapLoadOptions& options, const uint8_t* pixels, int32_t width,
                                int32_t height, int32_t stride, int32_t bytesPerPixel, std::string& text);
    // Inflates a gzip member (deflate, no flags; trailer not checked) into the stream.
    static bool InflateGzipBlob(const uint8_t* data, size_t size, XMemoryWriteStream& out);

private:
    bool ReadPngRows(XBitmapLoadOptions& options, int32_t width, int32_t height, uint8_t* pixels,
                     int32_t stride, int32_t bytesPerPixel);
    bool ReadPngRowsStretched(XBitmapLoadOptions& options, int32_t width, int32_t height, uint8_t* pixels,
                              int32_t stride, int32_t bytesPerPixel);
    bool ReadPngImage(XBitmapLoadOptions& options, uint8_t** rows);
    bool ReadPngTextChunks(XBitmapLoadOptions& options);
    bool ReadPngExif(XBitmapLoadOptions& options);
    bool ReadEnd();
    void Reset();
    void DestroyReader();
    bool Fail(uint32_t code);

    XErrorPair error_;
    std::unique_ptr<PngReadState> read_;
    std::shared_ptr<IXBitmapProgress> progress_;
    int targetBpp_ = 0;
    int bgr_ = 1;
    bool endRead_ = false;
    bool endOk_ = false;
    bool rowsStarted_ = false;
    uint32_t fileWidth_ = 0;
    uint32_t fileHeight_ = 0;
    int passes_ = 1;
    std::string hiddenText_;
};

#endif  // NF_SETUP_BUILD
