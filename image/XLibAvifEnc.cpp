/*
 * Encodes one bitmap as a single AVIF image through the IAvifCodec table. Encode picks the YUV
 * layout and creates the image and encoder inside an AvifEncodeObjects, so every return releases
 * them. It then sets BT.2020 PQ colour for HDR, attaches EXIF, and describes the source as an
 * avifRGBImage: the bitmap's own rows for 24/32 bpp, or a 16-bit PQ copy for HDR. RGB-to-YUV
 * conversion, adding the image and finishing run in that order, and the finished bytes go out in
 * one Write.
 */
#include "image/XLibAvifEnc.h"

#include "foundation/XWriteStream.h"
#include "image/XBitmap.h"
#include "image/XLibAvif.h"

namespace {

// The library objects of one encode, released through the table on every
// path: encoder, image, then the output bytes.
class AvifEncodeObjects {
public:
    // Holds the table by reference, so the table must outlive this object; Encode keeps both in
    // one stack frame.
    explicit AvifEncodeObjects(IAvifCodec& codec) : codec_(codec) {}
    ~AvifEncodeObjects() {
        if (encoder) codec_.EncoderDestroy(encoder);
        if (image) codec_.ImageDestroy(image);
        // Called even when nothing was encoded; output starts as null data and zero size.
        codec_.RWDataFree(&output);
    }
    AvifEncodeObjects(const AvifEncodeObjects&) = delete;
    AvifEncodeObjects& operator=(const AvifEncodeObjects&) = delete;

    avifImage* image = nullptr;
    avifEncoder* encoder = nullptr;
    avifRWData output{nullptr, 0};

private:
    IAvifCodec& codec_;
};

}  // namespace

avifPixelFormat XLibAvifEnc::ChooseYuvFormat(int subsampling, int quality) {
    switch (subsampling) {
    case 1: return AVIF_PIXEL_FORMAT_YUV444;
    case 2: return AVIF_PIXEL_FORMAT_YUV422;
    case 3: return AVIF_PIXEL_FORMAT_YUV420;
    case 4: return AVIF_PIXEL_FORMAT_YUV400;
    case 0:
        // Example: quality 80 gives 4:4:4, 60 gives 4:2:2, 40 gives 4:2:0; a subsampling value
        // outside 0 to 4 gives 4:2:2.
        if (quality >= 74) return AVIF_PIXEL_FORMAT_YUV444;
        if (quality >= 50) return AVIF_PIXEL_FORMAT_YUV422;
        return AVIF_PIXEL_FORMAT_YUV420;
    default: return AVIF_PIXEL_FORMAT_YUV422;
    }
}

bool XLibAvifEnc::Fail(uint32_t code) {
    error_ = {code, 0};
    return false;
}

bool XLibAvifEnc::Encode(XWriteStream& stream, const XBitmap& bitmap, const XAvifEncodeOptions& options) {
    if (!codec_) return Fail(XAVIF_E_NOCODEC);
    error_ = {};
    IAvifCodec& codec = *codec_;
    const avifPixelFormat format = ChooseYuvFormat(options.subsampling, options.quality);

    AvifEncodeObjects objects(codec);
    std::vector<uint16_t> converted;  // the HDR pixels as 16-bit PQ codes
    // 12 bits per sample for HDR, 8 for SDR.
    objects.image = codec.ImageCreate(static_cast<uint32_t>(bitmap.width), static_cast<uint32_t>(bitmap.height),
                                      options.hdr ? 12 : 8, format);
    objects.encoder = codec.EncoderCreate();
    if (!objects.image || !objects.encoder) return Fail(XAVIF_E_FAILED);
    avifImage& image = *objects.image;
    avifEncoder& encoder = *objects.encoder;

    if (options.hdr) {
        image.colorPrimaries = AVIF_COLOR_PRIMARIES_BT2020;
        image.transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_PQ;
        image.matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT2020_NCL;
        image.yuvRange = AVIF_RANGE_FULL;
    }
    encoder.maxThreads = options.threadCount;
    encoder.quality = options.quality;
    encoder.qualityAlpha = options.quality;
    encoder.speed = options.speed;
    encoder.timescale = 1000;

    // A refused EXIF block would silently drop the caller's metadata.
    if (options.exif && options.exif->size() > 8 &&
        codec.ImageSetMetadataExif(&image, options.exif->data(), options.exif->size()) != AVIF_RESULT_OK)
        return Fail(XAVIF_E_FAILED);

    avifRGBImage rgb{};
    codec.RGBImageSetDefaults(&rgb, &image);
    if (options.hdr) {
        if (bitmap.bpp != 64 && bitmap.bpp != 128) return Fail(XAVIF_E_SOURCEDEPTH);
        if (!XBitmap::ToPq16Rgba(bitmap, converted)) return Fail(XBMP_E_NOMEMORY);
        rgb.depth = 16;
        rgb.format = AVIF_RGB_FORMAT_BGRA;
        // Four 16-bit samples per pixel with no row padding, so a row is width * 8 bytes.
        rgb.rowBytes = static_cast<uint32_t>(bitmap.width) * 8;
        rgb.pixels = reinterpret_cast<uint8_t*>(converted.data());
    } else {
        if (bitmap.bpp == 32) rgb.format = AVIF_RGB_FORMAT_BGRA;
        else if (bitmap.bpp == 24) rgb.format = AVIF_RGB_FORMAT_BGR;
        else return Fail(XAVIF_E_SOURCEDEPTH);
        rgb.rowBytes = static_cast<uint32_t>(bitmap.stride);
        // SDR rows are read in place with the bitmap's own stride; no copy is made.
        rgb.pixels = bitmap.pixels;
    }
    // Checked after the defaults are filled in.
    if (rgb.isFloat) return Fail(XAVIF_E_FLOATRGB);

    // The chain stops at the first failing step; each step reports XAVIF_E_FAILED.
    if (codec.ImageRGBToYUV(&image, &rgb) != AVIF_RESULT_OK ||
        codec.EncoderAddImage(&encoder, &image, 0, AVIF_ADD_IMAGE_FLAG_SINGLE) != AVIF_RESULT_OK ||
        codec.EncoderFinish(&encoder, &objects.output) != AVIF_RESULT_OK)
        return Fail(XAVIF_E_FAILED);

    if (!stream.Write(objects.output.data, static_cast<int64_t>(objects.output.size))) return Fail(XAVIF_E_WRITE);
    return true;
}
