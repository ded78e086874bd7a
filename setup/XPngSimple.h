#pragma once
// The setup program's PNG reader: 8-bit RGB, RGBA and palette images (with
// tRNS alpha), not interlaced, decoded into top-down BGR or BGRA rows. The
// image data is inflated with XInflate chunk by chunk.
#include <cstdint>
#include <memory>
#include <vector>
#include "image/XBitmapCodec.h"
#include "setup/XInflate.h"

class XReadStream;

// The decoder core: signature and IHDR at Open, the chunk loop at Decode.
class XPngDecoder {
public:
    enum Error : int {
        kErrSignature = 1,
        kErrHeader = 2,       // bad IHDR, or PLTE/tRNS longer than its table
        kErrUnsupported = 3,  // colour type, depth, interlace, or palette data without PLTE
        kErrRead = 4,         // read/seek failure, no IEND, damaged deflate data, or too
                              // few bytes left for the image's rows
        kErrCrc = 5,
        kErrFilter = 6,
        kErrNoMemory = 7,     // out of memory, or an image over kMaxSide or kMaxPixels
    };
    static constexpr uint32_t kPieceSize = 32768;
    // Skin images are small: larger images are refused at Open (kErrNoMemory)
    // before anything is allocated for them.
    static constexpr uint32_t kMaxSide = 16384;
    static constexpr uint64_t kMaxPixels = 16u * 1024 * 1024;
    // DEFLATE's best ratio: a 258-byte match in two bits. An image whose rows
    // need more than this many bytes per byte left in the stream cannot be
    // there, and is refused at Open (kErrRead).
    static constexpr uint64_t kMaxInflateRatio = 1032;

    explicit XPngDecoder(XReadStream& stream) : stream_(stream) {}
    bool Open();
    // Rows top-down from `pixels`; bytesPerPixel must be what Open reported.
    bool Decode(uint8_t* pixels, int32_t stride, int32_t padding, int32_t bytesPerPixel);

    // The last error (Error), 0 while none.
    int error() const { return error_; }
    // The image's size from IHDR (after Open).
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    int OutputBytesPerPixel() const { return colourType_ == 2 ? 3 : 4; }

private:
    bool Fail(int code) {
        error_ = code;
        return false;
    }
    bool ReadChunkHeader(uint32_t* length, uint32_t* type);
    bool ReadSmallChunk(uint32_t length, uint8_t* target);
    bool OnIdat(uint32_t length);
    bool Feed(const uint8_t* data, size_t n);
    bool FinishRow();

    XReadStream& stream_;
    int error_ = 0;
    uint32_t width_ = 0, height_ = 0;
    uint8_t bitDepth_ = 0, colourType_ = 0, compression_ = 0, filter_ = 0, interlace_ = 0;
    uint32_t crc_ = 0;
    XInflate inflate_;
    bool finished_ = false;
    int headerLeft_ = 2;  // zlib header bytes still to skip
    bool havePalette_ = false;
    uint8_t palette_[768] = {};
    uint8_t alpha_[256];
    // Output description.
    uint8_t* pixels_ = nullptr;
    int32_t stride_ = 0;
    int32_t outBpp_ = 0;
    // Row machine: source bytes of the current and the previous row (unfiltered).
    int rawBpp_ = 0;
    size_t rowBytes_ = 0;
    std::vector<uint8_t> cur_, prev_;
    size_t rowPos_ = 0;
    bool needFilterByte_ = true;
    uint8_t rowFilter_ = 0;
    uint32_t row_ = 0;
};

class XPngSimple : public XBitmapDecoder {
public:
    XPngSimple() = default;
    ~XPngSimple() override = default;

    bool ReadHeader(XReadStream& stream, XBitmapLoadOptions& options);
    bool Open(XReadStream& stream, XBitmapLoadOptions& options) override { return ReadHeader(stream, options); }
    bool Decode(XReadStream& stream, XBitmapLoadOptions& options, uint8_t* pixels, int32_t stride, int32_t padding,
                int32_t bytesPerPixel) override;
    void Close() override;
    int GetError() const { return error_ ? error_ : core_ ? core_->error() : 0; }
    XErrorPair LastError() const override { return XErrorPair(static_cast<uint32_t>(GetError())); }

private:
    std::unique_ptr<XPngDecoder> core_;
    int error_ = 0;   // what a failed open left, or a wrong target depth
    bool decoded_ = false;
};

// Makes XPngSimple the PNG decoder of the setup build's loading front end.
void RegisterSetupImageDecoders();
