#pragma once
// AVIF decoder (format code 28) over the AVIF library's interface table. It
// holds no AV1 code: parsing, decoding and YUV-to-RGB of 8-bit images happen
// in the library; images deeper than 8 bits are converted here through the
// colour transforms, one pixel at a time, into 32-bpp SDR or 64/128-bpp scRGB.
#ifndef NF_SETUP_BUILD
#include <cstdint>
#include <memory>
#include "image/ColorSpace.h"
#include "image/IAvifCodec.h"
#include "image/XBitmapCodec.h"

// Error codes of the AVIF codec (decoder and encoder).
inline constexpr uint32_t XAVIF_E_FAILED = 0xBAD20001;       // object creation, next image, conversion, add, finish
inline constexpr uint32_t XAVIF_E_PARSE = 0xBAD20010;        // avifDecoderParse failed
inline constexpr uint32_t XAVIF_E_WRITE = 0xBAD20014;        // writing the encoded bytes failed
inline constexpr uint32_t XAVIF_E_SOURCEDEPTH = 0xBAD20017;  // encode source depth not usable
inline constexpr uint32_t XAVIF_E_NOCODEC = 0xBAD20019;      // no interface table
inline constexpr uint32_t XAVIF_E_TARGETDEPTH = 0xBAD20020;  // decode target not 4, 8 or 16 bytes per pixel
inline constexpr uint32_t XAVIF_E_FLOATRGB = 0xBAD20026;     // the RGB description reports float samples

// The avifIO handed to libavif: pulls the file through an XReadStream into
// one reusable buffer. libavif owns it after avifDecoderSetIO and frees it
// through `io.destroy` (AvifIoDestroy).
struct AvifStreamIO {
    avifIO io;
    XReadStream* stream;  // not owned
    uint8_t* buffer;      // malloc'd, owned
    size_t capacity;

    // A new record over the stream (null when out of memory).
    static AvifStreamIO* Create(XReadStream& stream);
};
void AvifIoDestroy(avifIO* io);
avifResult AvifReadCallback(avifIO* io, uint32_t readFlags, uint64_t offset, size_t size, avifROData* out);

class XLibAvif final : public XBitmapDecoder {
public:
    // Takes ownership of the table (null: every Open fails with 0xBAD20019).
    explicit XLibAvif(IAvifCodec* codec = nullptr) : codec_(codec) {}
    ~XLibAvif() override;
    XLibAvif(const XLibAvif&) = delete;
    XLibAvif& operator=(const XLibAvif&) = delete;

    // Gives the decoder its table when the creator binds it after creation;
    // a table held before is destroyed.
    void AttachCodec(IAvifCodec* codec);
    bool HasCodec() const { return codec_ != nullptr; }

    bool Open(XReadStream& stream, XBitmapLoadOptions& options) override;
    bool Decode(XReadStream& stream, XBitmapLoadOptions& options, uint8_t* pixels, int32_t stride, int32_t padding,
                int32_t bytesPerPixel) override;
    void Close() override;
    XErrorPair LastError() const override { return error_; }

    // The colour space of an image from its CICP values and range, with
    // unspecified values replaced and unusable ones mapped to fixed spaces.
    static gfx::ColorSpec GetColorSpace(const avifImage& image);

private:
    void CopyMetadata(XBitmapLoadOptions& options) const;
    bool DecodeRgb8(XBitmapLoadOptions& options, uint8_t* pixels, int32_t stride, int32_t bytesPerPixel);
    bool DecodeHdr(XBitmapLoadOptions& options, uint8_t* pixels, int32_t stride, int32_t bytesPerPixel);
    void DestroyDecoder();
    bool Fail(uint32_t code);

    XErrorPair error_;
    std::unique_ptr<IAvifCodec, IAvifCodecDeleter> codec_;
    avifDecoder* decoder_ = nullptr;
};

#endif  // NF_SETUP_BUILD
