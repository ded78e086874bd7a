#pragma once
// Our own declarations of the libavif 1.x public types that the AVIF codec
// exchanges with the AVIF library (the outside DLL in the data folder). The
// program reads and writes these structures field by field, so each one
// follows the public 1.x layout:
//  - avifDecoder, avifImage and avifEncoder are created by the library and
//    only accessed here; since 1.0.0 libavif only appends members to them, so
//    they are declared up to the last member we touch ("leading members").
//  - avifRGBImage and avifPixelFormatInfo are allocated by the caller and
//    filled by the library; they are declared whole and followed by spare
//    room so a later library that fills a longer record cannot write past
//    our copy.
//  - avifIO, avifROData and avifRWData are small fixed records.
// Enum values are libavif's public numbers.
#include <cstddef>
#include <cstdint>

typedef int avifBool;
enum : avifBool { AVIF_FALSE = 0, AVIF_TRUE = 1 };

enum avifResult : int {
    AVIF_RESULT_OK = 0,
    AVIF_RESULT_UNKNOWN_ERROR = 1,
    AVIF_RESULT_INVALID_FTYP = 2,
    AVIF_RESULT_NO_CONTENT = 3,
    AVIF_RESULT_REFORMAT_FAILED = 5,
    AVIF_RESULT_BMFF_PARSE_FAILED = 9,
    AVIF_RESULT_NO_IMAGES_REMAINING = 16,
    AVIF_RESULT_TRUNCATED_DATA = 20,
    AVIF_RESULT_IO_ERROR = 22,
    AVIF_RESULT_INVALID_ARGUMENT = 24,
    AVIF_RESULT_OUT_OF_MEMORY = 26,
};

enum avifPixelFormat : int {
    AVIF_PIXEL_FORMAT_NONE = 0,
    AVIF_PIXEL_FORMAT_YUV444 = 1,
    AVIF_PIXEL_FORMAT_YUV422 = 2,
    AVIF_PIXEL_FORMAT_YUV420 = 3,
    AVIF_PIXEL_FORMAT_YUV400 = 4,
};

enum avifRange : int { AVIF_RANGE_LIMITED = 0, AVIF_RANGE_FULL = 1 };

enum avifChromaSamplePosition : int { AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN = 0 };

enum avifRGBFormat : int {
    AVIF_RGB_FORMAT_RGB = 0,
    AVIF_RGB_FORMAT_RGBA = 1,
    AVIF_RGB_FORMAT_ARGB = 2,
    AVIF_RGB_FORMAT_BGR = 3,
    AVIF_RGB_FORMAT_BGRA = 4,
    AVIF_RGB_FORMAT_ABGR = 5,
};

enum avifChromaUpsampling : int { AVIF_CHROMA_UPSAMPLING_AUTOMATIC = 0 };
enum avifChromaDownsampling : int { AVIF_CHROMA_DOWNSAMPLING_AUTOMATIC = 0 };

// H.273 code points, stored as 16-bit values.
typedef uint16_t avifColorPrimaries;
typedef uint16_t avifTransferCharacteristics;
typedef uint16_t avifMatrixCoefficients;
enum : uint16_t {
    AVIF_COLOR_PRIMARIES_BT709 = 1,
    AVIF_COLOR_PRIMARIES_UNSPECIFIED = 2,
    AVIF_COLOR_PRIMARIES_BT2020 = 9,
    AVIF_COLOR_PRIMARIES_SMPTE432 = 12,  // P3 with D65 white
    AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED = 2,
    AVIF_TRANSFER_CHARACTERISTICS_PQ = 16,
    AVIF_MATRIX_COEFFICIENTS_UNSPECIFIED = 2,
    AVIF_MATRIX_COEFFICIENTS_BT2020_NCL = 9,
};

typedef uint32_t avifAddImageFlags;
enum : uint32_t {
    AVIF_ADD_IMAGE_FLAG_NONE = 0,
    AVIF_ADD_IMAGE_FLAG_FORCE_KEYFRAME = 1,
    AVIF_ADD_IMAGE_FLAG_SINGLE = 2,
};

typedef uint32_t avifTransformFlags;
typedef uint32_t avifStrictFlags;
typedef int avifCodecChoice;
typedef int avifDecoderSource;
typedef int avifProgressiveState;

inline constexpr int AVIF_PLANE_COUNT_YUV = 3;
inline constexpr int AVIF_DIAGNOSTICS_ERROR_BUFFER_SIZE = 256;

struct avifRWData {
    uint8_t* data;
    size_t size;
};

struct avifROData {
    const uint8_t* data;
    size_t size;
};

struct avifContentLightLevelInformationBox {
    uint16_t maxCLL;
    uint16_t maxPALL;
};

struct avifPixelAspectRatioBox {
    uint32_t hSpacing;
    uint32_t vSpacing;
};

struct avifCleanApertureBox {
    uint32_t widthN, widthD, heightN, heightD, horizOffN, horizOffD, vertOffN, vertOffD;
};

struct avifImageRotation {
    uint8_t angle;  // counter-clockwise quarter turns, 0-3
};

struct avifImageMirror {
    uint8_t axis;
};

// Leading members (1.0.0 layout); created and destroyed by the library.
struct avifImage {
    uint32_t width;
    uint32_t height;
    uint32_t depth;  // above 8: every plane holds 16-bit samples
    avifPixelFormat yuvFormat;
    avifRange yuvRange;
    avifChromaSamplePosition yuvChromaSamplePosition;
    uint8_t* yuvPlanes[AVIF_PLANE_COUNT_YUV];
    uint32_t yuvRowBytes[AVIF_PLANE_COUNT_YUV];
    avifBool imageOwnsYUVPlanes;
    uint8_t* alphaPlane;
    uint32_t alphaRowBytes;
    avifBool imageOwnsAlphaPlane;
    avifBool alphaPremultiplied;
    avifRWData icc;
    avifColorPrimaries colorPrimaries;
    avifTransferCharacteristics transferCharacteristics;
    avifMatrixCoefficients matrixCoefficients;
    avifContentLightLevelInformationBox clli;
    avifTransformFlags transformFlags;
    avifPixelAspectRatioBox pasp;
    avifCleanApertureBox clap;
    avifImageRotation irot;
    avifImageMirror imir;
    avifRWData exif;
    avifRWData xmp;
};

struct avifIOStats {
    size_t colorOBUSize;
    size_t alphaOBUSize;
};

struct avifDiagnostics {
    char error[AVIF_DIAGNOSTICS_ERROR_BUFFER_SIZE];
};

struct avifImageTiming {
    uint64_t timescale;
    double pts;
    uint64_t ptsInTimescales;
    double duration;
    uint64_t durationInTimescales;
};

struct avifIO;

// Leading members (1.0.0 layout); created and destroyed by the library.
struct avifDecoder {
    avifCodecChoice codecChoice;
    int maxThreads;
    avifDecoderSource requestedSource;
    avifBool allowProgressive;
    avifBool allowIncremental;
    avifBool ignoreExif;
    avifBool ignoreXMP;
    uint32_t imageSizeLimit;
    uint32_t imageDimensionLimit;
    uint32_t imageCountLimit;
    avifStrictFlags strictFlags;
    avifImage* image;
    int imageIndex;
    int imageCount;
    avifProgressiveState progressiveState;
    avifImageTiming imageTiming;
    uint64_t timescale;
    double duration;
    uint64_t durationInTimescales;
    int repetitionCount;
    avifBool alphaPresent;
};

// Leading members (1.0.0 layout); created and destroyed by the library.
struct avifEncoder {
    avifCodecChoice codecChoice;
    int maxThreads;
    int speed;
    int keyframeInterval;
    uint64_t timescale;
    int repetitionCount;
    uint32_t extraLayerCount;
    int quality;
    int qualityAlpha;
};

// Whole record plus spare room; filled by avifRGBImageSetDefaults.
struct avifRGBImage {
    uint32_t width;
    uint32_t height;
    uint32_t depth;
    avifRGBFormat format;
    avifChromaUpsampling chromaUpsampling;
    avifChromaDownsampling chromaDownsampling;
    avifBool avoidLibYUV;
    avifBool ignoreAlpha;
    avifBool alphaPremultiplied;
    avifBool isFloat;  // half-float samples (with depth 16)
    int maxThreads;
    uint8_t* pixels;
    uint32_t rowBytes;
    uint8_t spare[64];
};

// Whole record plus spare room; filled by avifGetPixelFormatInfo.
struct avifPixelFormatInfo {
    avifBool monochrome;
    int chromaShiftX;
    int chromaShiftY;
    uint8_t spare[32];
};

typedef void (*avifIODestroyFunc)(avifIO* io);
typedef avifResult (*avifIOReadFunc)(avifIO* io, uint32_t readFlags, uint64_t offset, size_t size,
                                     avifROData* out);
typedef avifResult (*avifIOWriteFunc)(avifIO* io, uint32_t writeFlags, uint64_t offset, const uint8_t* data,
                                      size_t size);

// The reader libavif pulls the file through. Whoever hands it to
// avifDecoderSetIO gives up ownership: libavif calls `destroy`.
struct avifIO {
    avifIODestroyFunc destroy;
    avifIOReadFunc read;
    avifIOWriteFunc write;
    uint64_t sizeHint;
    avifBool persistent;
    void* data;
};

// ---- layout pins ----
// The offsets and sizes of every member the program reads or writes, as the
// libavif 1.0 release lays them out on x86_64. A change to a declaration
// above that moves one of them fails here instead of corrupting the
// library's records at run time. (The setup program's 32-bit build never
// loads the AVIF library.)
#if defined(__x86_64__) || defined(_M_X64)
#define NF_AVIF_PIN(type, member, offset, size)                                      \
    static_assert(offsetof(type, member) == (offset), #type "." #member " offset"); \
    static_assert(sizeof(type::member) == (size), #type "." #member " size")

NF_AVIF_PIN(avifRWData, data, 0, 8);
NF_AVIF_PIN(avifRWData, size, 8, 8);
static_assert(sizeof(avifRWData) == 16 && sizeof(avifROData) == 16, "avifRWData / avifROData size");
NF_AVIF_PIN(avifROData, data, 0, 8);
NF_AVIF_PIN(avifROData, size, 8, 8);

NF_AVIF_PIN(avifImage, width, 0, 4);
NF_AVIF_PIN(avifImage, height, 4, 4);
NF_AVIF_PIN(avifImage, depth, 8, 4);
NF_AVIF_PIN(avifImage, yuvFormat, 12, 4);
NF_AVIF_PIN(avifImage, yuvRange, 16, 4);
NF_AVIF_PIN(avifImage, yuvPlanes, 24, 24);
NF_AVIF_PIN(avifImage, yuvRowBytes, 48, 12);
NF_AVIF_PIN(avifImage, alphaPlane, 64, 8);
NF_AVIF_PIN(avifImage, alphaRowBytes, 72, 4);
NF_AVIF_PIN(avifImage, colorPrimaries, 104, 2);
NF_AVIF_PIN(avifImage, transferCharacteristics, 106, 2);
NF_AVIF_PIN(avifImage, matrixCoefficients, 108, 2);
NF_AVIF_PIN(avifImage, irot, 160, 1);
NF_AVIF_PIN(avifImage, exif, 168, 16);
NF_AVIF_PIN(avifImage, xmp, 184, 16);

NF_AVIF_PIN(avifDecoder, ignoreExif, 20, 4);
NF_AVIF_PIN(avifDecoder, ignoreXMP, 24, 4);
NF_AVIF_PIN(avifDecoder, image, 48, 8);
NF_AVIF_PIN(avifDecoder, imageCount, 60, 4);
NF_AVIF_PIN(avifDecoder, imageTiming, 72, 40);
NF_AVIF_PIN(avifDecoder, alphaPresent, 140, 4);

NF_AVIF_PIN(avifEncoder, maxThreads, 4, 4);
NF_AVIF_PIN(avifEncoder, speed, 8, 4);
NF_AVIF_PIN(avifEncoder, timescale, 16, 8);
NF_AVIF_PIN(avifEncoder, quality, 32, 4);
NF_AVIF_PIN(avifEncoder, qualityAlpha, 36, 4);

// Caller-allocated: the library's record is 64 bytes, ours at least that.
NF_AVIF_PIN(avifRGBImage, depth, 8, 4);
NF_AVIF_PIN(avifRGBImage, format, 12, 4);
NF_AVIF_PIN(avifRGBImage, isFloat, 36, 4);
NF_AVIF_PIN(avifRGBImage, pixels, 48, 8);
NF_AVIF_PIN(avifRGBImage, rowBytes, 56, 4);
static_assert(sizeof(avifRGBImage) >= 64, "avifRGBImage holds the library's whole record");
NF_AVIF_PIN(avifPixelFormatInfo, chromaShiftX, 4, 4);
NF_AVIF_PIN(avifPixelFormatInfo, chromaShiftY, 8, 4);
static_assert(sizeof(avifPixelFormatInfo) >= 12, "avifPixelFormatInfo holds the library's whole record");

NF_AVIF_PIN(avifIO, destroy, 0, 8);
NF_AVIF_PIN(avifIO, read, 8, 8);
NF_AVIF_PIN(avifIO, write, 16, 8);
NF_AVIF_PIN(avifIO, sizeHint, 24, 8);
NF_AVIF_PIN(avifIO, persistent, 32, 4);
NF_AVIF_PIN(avifIO, data, 40, 8);
static_assert(sizeof(avifIO) == 48, "avifIO size");

#undef NF_AVIF_PIN
#endif
