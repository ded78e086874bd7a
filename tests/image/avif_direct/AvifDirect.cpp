// libavif called directly (see AvifDirect.h).
#include "tests/image/avif_direct/AvifDirect.h"

#include <avif/avif.h>

namespace avifdirect {
namespace {

// Releases the libavif objects of one call on every path.
struct Objects {
    avifImage* image = nullptr;
    avifEncoder* encoder = nullptr;
    avifDecoder* decoder = nullptr;
    avifRWData output = AVIF_DATA_EMPTY;
    ~Objects() {
        if (image) avifImageDestroy(image);
        if (encoder) avifEncoderDestroy(encoder);
        if (decoder) avifDecoderDestroy(decoder);
        avifRWDataFree(&output);
    }
};

bool Failed(std::string* error, const char* step, avifResult r) {
    if (error) *error = std::string(step) + ": " + avifResultToString(r);
    return false;
}

// The numbering of EncodeSpec::yuvFormat (1 for 4:4:4 up to 4 for 4:0:0) matches avifPixelFormat,
// so the cast passes it straight through. Without pq the image keeps libavif's default colour
// signalling. Rotation 0 leaves transformFlags untouched, so no irot property is written.
avifImage* NewImage(uint32_t width, uint32_t height, uint32_t depth, const EncodeSpec& spec) {
    avifImage* image = avifImageCreate(width, height, depth, static_cast<avifPixelFormat>(spec.yuvFormat));
    if (!image) return nullptr;
    if (spec.pq) {
        image->colorPrimaries = AVIF_COLOR_PRIMARIES_BT2020;
        image->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_PQ;
        image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT2020_NCL;
        image->yuvRange = AVIF_RANGE_FULL;
    }
    if (spec.rotation) {
        image->transformFlags |= AVIF_TRANSFORM_IROT;
        image->irot.angle = static_cast<uint8_t>(spec.rotation);
    }
    return image;
}

// Exif is attached to the image before avifEncoderAddImage, because the encoder reads the metadata
// from the image it is given. The alpha plane uses the same quality as colour. On success the
// encoded bytes are copied out of o.output, which the Objects destructor then frees.
bool Finish(Objects& o, const EncodeSpec& spec, std::vector<uint8_t>& file, std::string* error) {
    if (!spec.exif.empty()) {
        const avifResult r = avifImageSetMetadataExif(o.image, spec.exif.data(), spec.exif.size());
        if (r != AVIF_RESULT_OK) return Failed(error, "exif", r);
    }
    o.encoder = avifEncoderCreate();
    if (!o.encoder) return Failed(error, "encoder", AVIF_RESULT_OUT_OF_MEMORY);
    o.encoder->quality = spec.quality;
    o.encoder->qualityAlpha = spec.quality;
    o.encoder->speed = spec.speed;
    o.encoder->maxThreads = spec.threads;
    // Duration 1 with AVIF_ADD_IMAGE_FLAG_SINGLE asks for one still image rather than a sequence.
    avifResult r = avifEncoderAddImage(o.encoder, o.image, 1, AVIF_ADD_IMAGE_FLAG_SINGLE);
    if (r != AVIF_RESULT_OK) return Failed(error, "add image", r);
    r = avifEncoderFinish(o.encoder, &o.output);
    if (r != AVIF_RESULT_OK) return Failed(error, "finish", r);
    file.assign(o.output.data, o.output.data + o.output.size);
    return true;
}

}  // namespace

std::string Version() { return avifVersion(); }

// The rgb view takes its depth from the image, so the samples must already be at picture.depth.
bool Encode(const Picture& picture, const EncodeSpec& spec, std::vector<uint8_t>& file, std::string* error) {
    Objects o;
    o.image = NewImage(picture.width, picture.height, picture.depth, spec);
    if (!o.image) return Failed(error, "image", AVIF_RESULT_OUT_OF_MEMORY);
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, o.image);
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    // With alpha off, libavif ignores the fourth sample and writes no alpha plane.
    rgb.ignoreAlpha = spec.alpha ? AVIF_FALSE : AVIF_TRUE;
    std::vector<uint8_t> bytes;
    // At depth 8 each uint16_t sample is narrowed into a separate byte buffer, 4 bytes per pixel.
    // Deeper pictures are handed over in place as 16-bit samples, 8 bytes per pixel.
    if (picture.depth == 8) {
        bytes.assign(picture.rgba.begin(), picture.rgba.end());
        rgb.pixels = bytes.data();
        rgb.rowBytes = picture.width * 4;
    } else {
        rgb.pixels = reinterpret_cast<uint8_t*>(const_cast<uint16_t*>(picture.rgba.data()));
        rgb.rowBytes = picture.width * 8;
    }
    const avifResult r = avifImageRGBToYUV(o.image, &rgb);
    if (r != AVIF_RESULT_OK) return Failed(error, "rgb to yuv", r);
    return Finish(o, spec, file, error);
}

// The RGB depth defaults to the decoded image's depth. A 12-bit file therefore converts into
// 16-bit samples holding 0..4095, and an 8-bit file into bytes.
bool Decode(const std::vector<uint8_t>& file, Picture& picture, int* transfer, std::string* error) {
    Objects o;
    o.decoder = avifDecoderCreate();
    if (!o.decoder) return Failed(error, "decoder", AVIF_RESULT_OUT_OF_MEMORY);
    o.image = avifImageCreateEmpty();
    avifResult r = avifDecoderReadMemory(o.decoder, o.image, file.data(), file.size());
    if (r != AVIF_RESULT_OK) return Failed(error, "read", r);
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, o.image);
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    picture.width = o.image->width;
    picture.height = o.image->height;
    picture.depth = o.image->depth;
    // The staging buffer is 8 bytes per pixel above depth 8 and 4 bytes otherwise, matching
    // rowBytes. For example, 32x16 at depth 12 needs 4096 bytes.
    std::vector<uint8_t> bytes(static_cast<size_t>(picture.width) * picture.height * (picture.depth > 8 ? 8 : 4));
    rgb.pixels = bytes.data();
    rgb.rowBytes = picture.width * (picture.depth > 8 ? 8 : 4);
    r = avifImageYUVToRGB(o.image, &rgb);
    if (r != AVIF_RESULT_OK) return Failed(error, "yuv to rgb", r);
    // picture.rgba always holds four samples per pixel. Deep samples are reread as uint16_t, and
    // 8-bit ones are widened.
    picture.rgba.resize(static_cast<size_t>(picture.width) * picture.height * 4);
    for (size_t i = 0; i < picture.rgba.size(); ++i)
        picture.rgba[i] = picture.depth > 8 ? reinterpret_cast<const uint16_t*>(bytes.data())[i] : bytes[i];
    if (transfer) *transfer = o.image->transferCharacteristics;
    return true;
}

// The caller's BGRA rows are read in place with their own stride, which may be wider than width *
// 4. Failures return false with no message.
bool EncodeBgra8(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride, const EncodeSpec& spec,
                 std::vector<uint8_t>& file) {
    Objects o;
    o.image = NewImage(width, height, 8, spec);
    if (!o.image) return false;
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, o.image);
    rgb.format = AVIF_RGB_FORMAT_BGRA;
    rgb.pixels = const_cast<uint8_t*>(pixels);
    rgb.rowBytes = stride;
    if (avifImageRGBToYUV(o.image, &rgb) != AVIF_RESULT_OK) return false;
    return Finish(o, spec, file, nullptr);
}

// Setting rgb.depth to 8 makes deep files convert down to 8-bit BGRA too. The output is packed at
// exactly width * 4 bytes per row.
bool DecodeBgra8(const std::vector<uint8_t>& file, uint32_t& width, uint32_t& height, std::vector<uint8_t>& pixels) {
    Objects o;
    o.decoder = avifDecoderCreate();
    if (!o.decoder) return false;
    o.image = avifImageCreateEmpty();
    if (avifDecoderReadMemory(o.decoder, o.image, file.data(), file.size()) != AVIF_RESULT_OK) return false;
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, o.image);
    rgb.format = AVIF_RGB_FORMAT_BGRA;
    rgb.depth = 8;
    width = o.image->width;
    height = o.image->height;
    pixels.resize(static_cast<size_t>(width) * height * 4);
    rgb.pixels = pixels.data();
    rgb.rowBytes = width * 4;
    return avifImageYUVToRGB(o.image, &rgb) == AVIF_RESULT_OK;
}

}  // namespace avifdirect
