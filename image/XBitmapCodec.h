#pragma once
// The codec interfaces every codec class implements, and the records the
// loading front end, saving and the codecs exchange.
//
// A decoder is driven as Open (header into the load options) -> Decode (top-
// down rows into a caller's buffer) -> Close. An encoder writes one bitmap to
// a write stream. Both keep their last error as an XErrorPair.
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "foundation/XErrorPair.h"
#include "image/BuildTraits.h"
#include "image/XBitmap.h"

class XReadStream;
class XWriteStream;

// Format codes of DetectImageFormat. Only JPEG, PNG, JPEG XR, AVIF and SVG
// have decoders; the others are recognised so that the user gets "no decoder"
// rather than "unknown format".
enum XImageFormat : int32_t {
    XIMG_NONE = 0,
    XIMG_READ_ERROR = 1,
    XIMG_JPEG = 2,
    XIMG_PNG = 3,
    XIMG_GIF = 4,
    XIMG_TIFF = 5,
    XIMG_TGA = 6,
    XIMG_JXR = 7,
    XIMG_BMP = 8,
    XIMG_PNM = 9,
    XIMG_PNM_UTF16 = 10,
    XIMG_PSD = 11,
    XIMG_JP2 = 12,
    XIMG_J2K = 13,
    XIMG_WEBP = 14,
    XIMG_WEBM_VP = 15,
    XIMG_WEBM_AV1 = 16,
    XIMG_DDS = 17,
    XIMG_PCX = 18,
    XIMG_BPG = 19,
    XIMG_CODE20 = 20,
    XIMG_MP4 = 21,
    XIMG_AVI = 23,
    XIMG_ASF = 24,
    XIMG_MATROSKA = 25,
    XIMG_QUICKTIME = 26,
    XIMG_HEIF = 27,
    XIMG_AVIF = 28,
    XIMG_XAVC = 29,
    XIMG_QOI = 30,
    XIMG_EXR = 31,
    XIMG_SVG = 34,
    XIMG_RAW_DNG = 37,
    XIMG_RAW_CR2 = 38,
    XIMG_RAW_CR3 = 39,
    XIMG_RAW_CRW = 40,
    XIMG_RAW_NEF = 41,
    XIMG_RAW_NRW = 42,
    XIMG_RAW_ORF = 43,
    XIMG_RAW_RW2 = 44,
    XIMG_RAW_PEF = 45,
    XIMG_RAW_SR2 = 46,
    XIMG_RAW_SRW = 47,
    XIMG_RAW_3FR = 48,
    XIMG_RAW_ARW = 49,
    XIMG_RAW_ERF = 50,
    XIMG_RAW_KDC = 51,
    XIMG_RAW_MEF = 52,
    XIMG_RAW_MOS = 53,
    XIMG_RAW_FUJI = 54,
    XIMG_RAW_SIGMA = 55,
    XIMG_RAW_MINOLTA = 56,
    XIMG_CSF = 59,
    XIMG_PNG_CGBI = 60,
};

// Image-layer codes of the front end (0xBAD2xxxx; the setup program's build
// numbers them as image/BuildTraits.h says).
// The system error holds the reason (main program).
inline constexpr uint32_t XIMG_E_SYSTEM = 0xBAD10000;
inline constexpr uint32_t XIMG_E_DEPTH0 = xbuild::kImageErrBase + 0x03;       // decoder reported depth 0
inline constexpr uint32_t XIMG_E_EMPTY = xbuild::kImageErrBase + 0x09;        // empty stream
inline constexpr uint32_t XIMG_E_UNKNOWN = xbuild::kImageErrBase + 0x0A;      // no format recognised
inline constexpr uint32_t XIMG_E_NODECODER = xbuild::kImageErrBase + 0x0B;    // recognised, no decoder
inline constexpr uint32_t XIMG_E_NOTOPEN = xbuild::kImageErrBase + 0x0C;      // DecodePixels without Open
inline constexpr uint32_t XIMG_E_ALREADYOPEN = xbuild::kImageErrBase + 0x0D;  // OpenImage twice
// The depth conversion failed, or the decoder lacks the depth.
inline constexpr uint32_t XIMG_E_CONVERT = xbuild::kImageErrBase + 0x12;
#ifdef NF_SETUP_BUILD
inline constexpr uint32_t XIMG_E_CREATE = xbuild::kImageErrBase + 0x04;  // the target bitmap could not be created
#endif

// Optional progress and cancel callback of codecs.
class IXBitmapProgress {
public:
    virtual ~IXBitmapProgress() = default;
    virtual void Progress(int64_t current, int64_t total, bool* cancel, int reserved) = 0;
    virtual void OnError(uint32_t code) = 0;
};

// A metadata blob on the C heap, held by shared pointer.
class XBuffer {
public:
    XBuffer() = default;
    XBuffer(const void* data, size_t size);
    ~XBuffer();
    XBuffer(const XBuffer&) = delete;
    XBuffer& operator=(const XBuffer&) = delete;
    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// The EXIF object a decoder may hand back when asked for one. This program
// does not interpret EXIF: the only object is DummyExif, which knows nothing.
class IExif {
public:
    virtual ~IExif() = default;
};

class DummyExif final : public IExif {};

class XBitmapDecoder;

// One record per load: request fields first, then results.
struct XBitmapLoadOptions {
    XBitmapLoadOptions() = default;
    ~XBitmapLoadOptions();
    XBitmapLoadOptions(const XBitmapLoadOptions&) = delete;
    XBitmapLoadOptions& operator=(const XBitmapLoadOptions&) = delete;

    // ---- requests ----
    XBitmapAllocSpec allocSpec;
    int32_t scaleDenominator = 0;  // 1, 2, 4, 8; 0 = none or from maxWidth/maxHeight
    int32_t maxWidth = 0;          // 0 = no limit
    int32_t maxHeight = 0;
    int32_t requestedBpp = 0;  // 0 = source depth; 24, 32, 64, 128
    bool wantExif = false;
    bool wantRawExif = false;
    bool wantXmp = false;
    bool wantIcc = false;
    int32_t requestedWidth = 0;  // SVG renders at this size when both are set
    int32_t requestedHeight = 0;
    int32_t colourWord = 0;  // not read by decoders; keys the skin's image cache
    bool wantText = false;
    bool ignoreAlpha = false;           // 4-byte targets get alpha 255
    int32_t sdrWhiteNits = 0;           // 0 = 203
    const wchar_t* fileName = nullptr;  // not owned
    std::shared_ptr<IXBitmapProgress> progress;
    bool correctAspect = false;
    uint64_t flushInterval = 0x100000000ull;
    uint16_t fallbackCodePage = 0;

    // ---- state and results ----
    std::unique_ptr<XBitmapDecoder> decoder;
    int32_t format = 0;  // XImageFormat
    int32_t sourcePixelFormat = 0;
    int32_t bitsPerChannel = 0;
    int32_t colourGamut = 0;
    int32_t bitsPerSample = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t openedWidth = 0;
    int32_t openedHeight = 0;
    bool sizeDiffers = false;
    int32_t decodedWidth = 0;
    int32_t decodedHeight = 0;
    bool canDecodeScaled = false;
    int32_t scaleUsed = 0;
    int32_t dpiX = 0;
    int32_t dpiY = 0;
    int32_t sourceBpp = 0;
    int32_t resultBpp = 0;
    bool decoderConverts = false;  // the decoder delivers 24 or 32 bpp itself
    bool hdrSource = false;
    bool multipleImages = false;
    uint64_t streamSize = 0;
    bool convertedThroughTemporary = false;

    // ---- metadata ----
    std::shared_ptr<XBuffer> icc;
    std::shared_ptr<IExif> exif;
    std::wstring comment;
    std::vector<std::pair<std::wstring, std::wstring>> texts;
    std::shared_ptr<std::string> xmp;
    std::shared_ptr<std::vector<uint8_t>> rawExif;
    int32_t exifOrientation = 0;

    // Closes and deletes the decoder and clears the results (format .. the
    // converted flag); Reset also drops the metadata.
    void Close();
    void Reset();
};

// One record per save.
struct XBitmapEncodeOptions {
    int32_t quality = 90;        // 1-100
    int32_t subsampling = 0;     // 0 automatic, 1 4:4:4, 2 4:2:2, 3 4:2:0
    int32_t jxrQuantIndex = 40;  // read as a byte
    int32_t pngCompression = 9;
    // PNG: a 32-bpp bitmap is written as RGB, each colour laid over black by
    // its alpha (as a 24-bpp copy made with XBitmap::DrawTo would hold it).
    bool pngOpaque = false;
    int32_t format = XIMG_JPEG;  // 2 JPEG, 3 PNG, 7 JPEG XR
    std::shared_ptr<std::vector<uint8_t>> exif;
    std::shared_ptr<IXBitmapProgress> progress;
    std::wstring comment;
};

class XBitmapDecoder {
public:
    virtual ~XBitmapDecoder() = default;
    // Reads the header; fills size, source depth, pixel format, density and
    // the metadata asked for.
    virtual bool Open(XReadStream& stream, XBitmapLoadOptions& options) = 0;
    // Writes top-down rows into the buffer.
    virtual bool Decode(XReadStream& stream, XBitmapLoadOptions& options, uint8_t* pixels, int32_t stride,
                        int32_t padding, int32_t bytesPerPixel) = 0;
    virtual void Close() = 0;
    virtual XErrorPair LastError() const = 0;
};

class XBitmapEncoder {
public:
    virtual ~XBitmapEncoder() = default;
    virtual bool Encode(XBitmap& bitmap, XWriteStream& stream, XBitmapEncodeOptions& options) = 0;
    virtual XErrorPair LastError() const = 0;
};

// Recognises a format from the first bytes (at least 26) and, for some
// formats, the file name's extension.
int32_t DetectImageFormat(const uint8_t* bytes, size_t length, const wchar_t* fileName);

// The decoder for a format code, or null when the format has none. The AVIF
// decoder comes bound to the AVIF library (or, when it cannot be bound,
// without it: its Open then fails).
std::unique_ptr<XBitmapDecoder> CreateDecoderForFormat(int32_t format);

#ifdef NF_SETUP_BUILD
// The setup program decodes PNG with its own small reader, which lives in a
// layer above this one: it hands its factory here at start-up, and PNG is the
// only format that then gets a decoder.
using XDecoderFactory = std::unique_ptr<XBitmapDecoder> (*)();
void SetPngDecoderFactory(XDecoderFactory factory);
#endif
