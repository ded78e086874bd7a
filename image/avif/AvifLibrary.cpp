// libavif.enc.x64.dll: the AVIF library the program loads from its data
// folder. Its export "CreateAvif" hands out the IAvifCodec table whose slots
// call libavif (statically linked, with libaom as its only AV1 codec).
//
// The program declares libavif's records itself (platform/AvifLite.h) and
// reads and writes their fields directly, so this file, which sees the real
// header, also proves at compile time that every field the program touches
// has the same offset and size in both declarations.
#include <cstddef>
#include <cstdint>
#include <new>

#include <avif/avif.h>

#include "image/XCodecConfig.h"

// ---- the program's declarations beside the real ones ----
// The program's table and records (image/IAvifCodec.h over
// platform/AvifLite.h) declare the same type names as avif.h; included in a
// namespace of their own, both can be named in one translation unit. Their
// standard includes are already done above, so nothing else lands there.
// The few constants avif.h makes macros are names of their own there.
#pragma push_macro("AVIF_TRUE")
#pragma push_macro("AVIF_FALSE")
#pragma push_macro("AVIF_PLANE_COUNT_YUV")
#pragma push_macro("AVIF_DIAGNOSTICS_ERROR_BUFFER_SIZE")
#undef AVIF_TRUE
#undef AVIF_FALSE
#undef AVIF_PLANE_COUNT_YUV
#undef AVIF_DIAGNOSTICS_ERROR_BUFFER_SIZE
namespace lite {
#include "image/IAvifCodec.h"
static_assert(AVIF_PLANE_COUNT_YUV == 3 && AVIF_DIAGNOSTICS_ERROR_BUFFER_SIZE == 256);
}  // namespace lite
#pragma pop_macro("AVIF_TRUE")
#pragma pop_macro("AVIF_FALSE")
#pragma pop_macro("AVIF_PLANE_COUNT_YUV")
#pragma pop_macro("AVIF_DIAGNOSTICS_ERROR_BUFFER_SIZE")
static_assert(AVIF_PLANE_COUNT_YUV == 3 && AVIF_DIAGNOSTICS_ERROR_BUFFER_SIZE == 256 && AVIF_TRUE == 1);

#define NF_SAME_FIELD(type, member)                                                         \
    static_assert(offsetof(::type, member) == offsetof(lite::type, member), #type "." #member " offset"); \
    static_assert(sizeof(::type::member) == sizeof(lite::type::member), #type "." #member " size")

NF_SAME_FIELD(avifRWData, data);
NF_SAME_FIELD(avifRWData, size);
NF_SAME_FIELD(avifROData, data);
NF_SAME_FIELD(avifROData, size);

NF_SAME_FIELD(avifImage, width);
NF_SAME_FIELD(avifImage, height);
NF_SAME_FIELD(avifImage, depth);
NF_SAME_FIELD(avifImage, yuvFormat);
NF_SAME_FIELD(avifImage, yuvRange);
NF_SAME_FIELD(avifImage, yuvPlanes);
NF_SAME_FIELD(avifImage, yuvRowBytes);
NF_SAME_FIELD(avifImage, alphaPlane);
NF_SAME_FIELD(avifImage, alphaRowBytes);
NF_SAME_FIELD(avifImage, colorPrimaries);
NF_SAME_FIELD(avifImage, transferCharacteristics);
NF_SAME_FIELD(avifImage, matrixCoefficients);
NF_SAME_FIELD(avifImage, irot);
NF_SAME_FIELD(avifImage, exif);
NF_SAME_FIELD(avifImage, xmp);
static_assert(offsetof(::avifImageRotation, angle) == offsetof(lite::avifImageRotation, angle));

NF_SAME_FIELD(avifDecoder, ignoreExif);
NF_SAME_FIELD(avifDecoder, ignoreXMP);
NF_SAME_FIELD(avifDecoder, image);
NF_SAME_FIELD(avifDecoder, imageCount);
NF_SAME_FIELD(avifDecoder, alphaPresent);

NF_SAME_FIELD(avifEncoder, maxThreads);
NF_SAME_FIELD(avifEncoder, speed);
NF_SAME_FIELD(avifEncoder, timescale);
NF_SAME_FIELD(avifEncoder, quality);
NF_SAME_FIELD(avifEncoder, qualityAlpha);

// Caller-allocated records: the program's copy must hold the library's whole record.
NF_SAME_FIELD(avifRGBImage, width);
NF_SAME_FIELD(avifRGBImage, height);
NF_SAME_FIELD(avifRGBImage, depth);
NF_SAME_FIELD(avifRGBImage, format);
NF_SAME_FIELD(avifRGBImage, isFloat);
NF_SAME_FIELD(avifRGBImage, pixels);
NF_SAME_FIELD(avifRGBImage, rowBytes);
static_assert(sizeof(lite::avifRGBImage) >= sizeof(::avifRGBImage), "avifRGBImage is larger in libavif");
NF_SAME_FIELD(avifPixelFormatInfo, monochrome);
NF_SAME_FIELD(avifPixelFormatInfo, chromaShiftX);
NF_SAME_FIELD(avifPixelFormatInfo, chromaShiftY);
static_assert(sizeof(lite::avifPixelFormatInfo) >= sizeof(::avifPixelFormatInfo),
              "avifPixelFormatInfo is larger in libavif");

NF_SAME_FIELD(avifIO, destroy);
NF_SAME_FIELD(avifIO, read);
NF_SAME_FIELD(avifIO, write);
NF_SAME_FIELD(avifIO, sizeHint);
NF_SAME_FIELD(avifIO, persistent);
NF_SAME_FIELD(avifIO, data);
static_assert(sizeof(lite::avifIO) == sizeof(::avifIO), "avifIO size");
#undef NF_SAME_FIELD

// The enum values the program passes.
#define NF_SAME_VALUE(name) static_assert(static_cast<long>(lite::name) == static_cast<long>(name), #name)
NF_SAME_VALUE(AVIF_RGB_FORMAT_BGRA);
NF_SAME_VALUE(AVIF_RGB_FORMAT_BGR);
NF_SAME_VALUE(AVIF_PIXEL_FORMAT_YUV444);
NF_SAME_VALUE(AVIF_PIXEL_FORMAT_YUV422);
NF_SAME_VALUE(AVIF_PIXEL_FORMAT_YUV420);
NF_SAME_VALUE(AVIF_PIXEL_FORMAT_YUV400);
NF_SAME_VALUE(AVIF_RANGE_FULL);
NF_SAME_VALUE(AVIF_RESULT_OK);
NF_SAME_VALUE(AVIF_RESULT_UNKNOWN_ERROR);
NF_SAME_VALUE(AVIF_RESULT_IO_ERROR);
NF_SAME_VALUE(AVIF_RESULT_TRUNCATED_DATA);
NF_SAME_VALUE(AVIF_RESULT_BMFF_PARSE_FAILED);
NF_SAME_VALUE(AVIF_ADD_IMAGE_FLAG_SINGLE);
NF_SAME_VALUE(AVIF_COLOR_PRIMARIES_BT709);
NF_SAME_VALUE(AVIF_COLOR_PRIMARIES_BT2020);
NF_SAME_VALUE(AVIF_COLOR_PRIMARIES_SMPTE432);
NF_SAME_VALUE(AVIF_TRANSFER_CHARACTERISTICS_PQ);
NF_SAME_VALUE(AVIF_MATRIX_COEFFICIENTS_BT2020_NCL);
#undef NF_SAME_VALUE
static_assert(AVIF_VERSION_MAJOR == 1, "the table's slots are libavif 1.x functions");

namespace {

// The program's records and libavif's are the same bytes (checked above):
// the table converts pointers between the two declarations.
template <typename Real, typename Ours>
Real* R(Ours* p) {
    return reinterpret_cast<Real*>(p);
}
template <typename Real, typename Ours>
const Real* R(const Ours* p) {
    return reinterpret_cast<const Real*>(p);
}
template <typename Ours, typename Real>
Ours* O(Real* p) {
    return reinterpret_cast<Ours*>(p);
}
lite::avifResult Ours(::avifResult r) { return static_cast<lite::avifResult>(r); }

using lite::avifDecoder;
using lite::avifEncoder;
using lite::avifImage;
using lite::avifIO;
using lite::avifPixelFormat;
using lite::avifPixelFormatInfo;
using lite::avifResult;
using lite::avifRGBImage;
using lite::avifRWData;
using lite::avifAddImageFlags;

class AvifCodec final : public lite::IAvifCodec {
public:
    // Slot 0 is called with the delete flag set; a plain destroy is enough.
    void Destroy(unsigned int) override { delete this; }
    avifDecoder* DecoderCreate() override { return O<avifDecoder>(::avifDecoderCreate()); }
    void DecoderDestroy(avifDecoder* d) override { ::avifDecoderDestroy(R<::avifDecoder>(d)); }
    void DecoderSetIO(avifDecoder* d, avifIO* io) override {
        ::avifDecoderSetIO(R<::avifDecoder>(d), R<::avifIO>(io));
    }
    avifResult DecoderParse(avifDecoder* d) override { return Ours(::avifDecoderParse(R<::avifDecoder>(d))); }
    avifResult DecoderNextImage(avifDecoder* d) override {
        return Ours(::avifDecoderNextImage(R<::avifDecoder>(d)));
    }
    void* UnusedSlot6() override { return nullptr; }
    avifResult ImageYUVToRGB(const avifImage* image, avifRGBImage* rgb) override {
        return Ours(::avifImageYUVToRGB(R<::avifImage>(image), R<::avifRGBImage>(rgb)));
    }
    void RGBImageSetDefaults(avifRGBImage* rgb, const avifImage* image) override {
        ::avifRGBImageSetDefaults(R<::avifRGBImage>(rgb), R<::avifImage>(image));
    }
    void* UnusedSlot9() override { return nullptr; }
    void* UnusedSlot10() override { return nullptr; }
    void GetPixelFormatInfo(avifPixelFormat format, avifPixelFormatInfo* info) override {
        ::avifGetPixelFormatInfo(static_cast<::avifPixelFormat>(format), R<::avifPixelFormatInfo>(info));
    }
    avifEncoder* EncoderCreate() override { return O<avifEncoder>(::avifEncoderCreate()); }
    avifImage* ImageCreate(uint32_t width, uint32_t height, uint32_t depth, avifPixelFormat format) override {
        return O<avifImage>(::avifImageCreate(width, height, depth, static_cast<::avifPixelFormat>(format)));
    }
    void ImageDestroy(avifImage* image) override { ::avifImageDestroy(R<::avifImage>(image)); }
    avifResult ImageRGBToYUV(avifImage* image, const avifRGBImage* rgb) override {
        return Ours(::avifImageRGBToYUV(R<::avifImage>(image), R<::avifRGBImage>(rgb)));
    }
    void EncoderDestroy(avifEncoder* e) override { ::avifEncoderDestroy(R<::avifEncoder>(e)); }
    void RWDataFree(avifRWData* data) override { ::avifRWDataFree(R<::avifRWData>(data)); }
    avifResult EncoderAddImage(avifEncoder* e, const avifImage* image, uint64_t duration,
                               avifAddImageFlags flags) override {
        return Ours(::avifEncoderAddImage(R<::avifEncoder>(e), R<::avifImage>(image), duration, flags));
    }
    avifResult EncoderFinish(avifEncoder* e, avifRWData* output) override {
        return Ours(::avifEncoderFinish(R<::avifEncoder>(e), R<::avifRWData>(output)));
    }
    avifResult ImageSetMetadataExif(avifImage* image, const uint8_t* exif, size_t size) override {
        return Ours(::avifImageSetMetadataExif(R<::avifImage>(image), exif, size));
    }
};

// The libavif this library was built with must be a 1.x release at run time
// too (a static link makes them one and the same; the check keeps it so).
bool LinkedLibavifIsMajor1() {
    const char* v = ::avifVersion();
    return v && v[0] == '1' && v[1] == '.';
}

}  // namespace

extern "C" __declspec(dllexport) lite::IAvifCodec* CreateAvif(uint32_t interfaceVersion) {
    if (interfaceVersion != XCODEC_INTERFACE_VERSION || !LinkedLibavifIsMajor1()) return nullptr;
    return new (std::nothrow) AvifCodec();
}
