/*
 * Decodes AVIF images through the IAvifCodec table, which makes every library call. AvifStreamIO
 * and AvifReadCallback serve the library's reads from an XReadStream; Open creates the decoder,
 * hands it that reader, parses the file and reports size, layout, depth, gamut, metadata and
 * orientation in the options. Decode must follow Open: it takes the next image from the same
 * decoder_, checks its size against what Open reported, and writes it either through the library's
 * 8-bit conversion or through DecodeHdr's per-pixel colour transform. decoder_ is the shared
 * state; Close, AttachCodec, the destructor and the next Open each destroy it.
 */
#include "image/XLibAvif.h"
#include "image/XHalfFloat.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>
#include "foundation/XReadStream.h"
#include "image/ColorTransform.h"

// ---- the stream reader handed to libavif ----

AvifStreamIO* AvifStreamIO::Create(XReadStream& stream) {
    // Out of memory gives null, which Open reports as XAVIF_E_FAILED.
    auto* record = new (std::nothrow) AvifStreamIO{};
    if (!record) return nullptr;
    record->io.destroy = AvifIoDestroy;
    record->io.read = AvifReadCallback;
    record->io.write = nullptr;
    record->io.sizeHint = 0;
    // With persistent false the library does not keep a returned pointer past the next read, which
    // lets every read reuse one buffer.
    record->io.persistent = AVIF_FALSE;
    record->io.data = nullptr;
    record->stream = &stream;
    record->buffer = nullptr;
    record->capacity = 0;
    return record;
}

void AvifIoDestroy(avifIO* io) {
    // The cast holds because io is the record's first member, so the avifIO pointer the library
    // passes back is the record's address.
    auto* record = reinterpret_cast<AvifStreamIO*>(io);
    if (!record) return;
    // The buffer comes from realloc, so it is released with free, the record itself with delete.
    std::free(record->buffer);
    delete record;
}

avifResult AvifReadCallback(avifIO* io, uint32_t readFlags, uint64_t offset, size_t size, avifROData* out) {
    // A non-null address for empty reads made before any buffer exists.
    static const uint8_t kNothing = 0;
    auto* record = reinterpret_cast<AvifStreamIO*>(io);
    // Any read flag is refused, as is an offset past the end.
    const int64_t streamSize = record->stream->GetSize();
    // A stream of unknown size (-1) cannot serve any offset.
    if (readFlags != 0 || streamSize < 0 || offset > static_cast<uint64_t>(streamSize)) return AVIF_RESULT_IO_ERROR;
    // A read exactly at the end succeeds with zero bytes.
    if (offset == static_cast<uint64_t>(streamSize)) {
        out->data = record->buffer ? record->buffer : &kNothing;
        out->size = 0;
        return AVIF_RESULT_OK;
    }
    const uint64_t left = static_cast<uint64_t>(streamSize) - offset;
    // Example: a 1000-byte stream read at offset 900 for 500 bytes is cut to 100.
    if (size > left) size = static_cast<size_t>(left);
    // One stream read must stay below 4 GiB.
    if (size >= 0xFFFFFFFFull) return AVIF_RESULT_UNKNOWN_ERROR;
    // Seeks only when the stream is elsewhere, so sequential reads need no seek.
    if (record->stream->Tell() != static_cast<int64_t>(offset) &&
        record->stream->Seek(static_cast<int64_t>(offset)) != static_cast<int64_t>(offset))
        return AVIF_RESULT_UNKNOWN_ERROR;
    // The buffer only grows; each read overwrites the previous data, which persistent false
    // allows.
    if (record->capacity < size) {
        auto* grown = static_cast<uint8_t*>(std::realloc(record->buffer, size));
        if (!grown) return AVIF_RESULT_UNKNOWN_ERROR;
        record->buffer = grown;
        record->capacity = size;
    }
    int64_t got = 0;
    // A short read is an error, so the library always gets exactly the clamped size.
    if (size > 0 &&
        (!record->stream->Read(record->buffer, static_cast<int64_t>(size), &got) || got != static_cast<int64_t>(size)))
        return AVIF_RESULT_UNKNOWN_ERROR;
    out->data = record->buffer ? record->buffer : &kNothing;
    out->size = size;
    return AVIF_RESULT_OK;
}

// ---- pixel helpers ----

namespace {

// One sample of a plane: a byte at depth 8, else a 16-bit value.
inline uint16_t Sample(const uint8_t* plane, uint32_t rowBytes, uint32_t row, uint32_t column, bool wide) {
    // The row offset is computed in size_t so row * rowBytes cannot wrap in 32 bits.
    const uint8_t* p = plane + static_cast<size_t>(row) * rowBytes;
    if (!wide) return p[column];
    uint16_t v;
    // memcpy avoids an unaligned 16-bit load; the value keeps the machine's byte order.
    std::memcpy(&v, p + static_cast<size_t>(column) * 2, 2);
    return v;
}

// Linear RGB and alpha to one premultiplied B,G,R,A pixel of 8 bits.
inline void LinearRgbaToBgra8(const float* rgb, float a, uint8_t* out) {
    uint8_t b = XBitmap::LinearToSrgb8(rgb[2]);
    uint8_t g = XBitmap::LinearToSrgb8(rgb[1]);
    uint8_t r = XBitmap::LinearToSrgb8(rgb[0]);
    uint8_t alpha;
    // Alpha is clamped and rounded: 0.5 gives 0.5 * 255 + 0.5 = 128.
    if (a <= 0.0f) alpha = 0;
    else if (a < 1.0f) alpha = static_cast<uint8_t>(a * 255.0f + 0.5f);
    else alpha = 255;
    // Premultiplies the already sRGB-encoded bytes, truncating: with a = 0.5 a value of 200
    // becomes 100. Opaque pixels skip this.
    if (a != 1.0f) {
        b = static_cast<uint8_t>(b * a);
        g = static_cast<uint8_t>(g * a);
        r = static_cast<uint8_t>(r * a);
    }
    out[0] = b;
    out[1] = g;
    out[2] = r;
    out[3] = alpha;
}

// The CICP codes GetColorSpace passes on; one value outside its set sends the image to the fixed
// fallback space.
bool UsablePrimaries(int p) { return p == 1 || (p >= 4 && p <= 12) || p == 22; }
bool UsableTransfer(int t) { return t == 1 || (t >= 4 && t <= 18); }
bool UsableMatrix(int m) { return m >= 0 && m <= 11 && m != 3; }

}  // namespace

// ---- XLibAvif ----

XLibAvif::~XLibAvif() { DestroyDecoder(); }

// The decoder was made by the old table, so it is destroyed through that table before reset
// replaces and deletes it.
void XLibAvif::AttachCodec(IAvifCodec* codec) {
    DestroyDecoder();
    codec_.reset(codec);
}

// Stores the code with 0 as second value and returns false, so callers can write return Fail(...).
bool XLibAvif::Fail(uint32_t code) {
    error_ = {code, 0};
    return false;
}

void XLibAvif::DestroyDecoder() {
    // Without a table the pointer is only dropped.
    if (decoder_ && codec_) codec_->DecoderDestroy(decoder_);
    decoder_ = nullptr;
}

void XLibAvif::Close() { DestroyDecoder(); }

bool XLibAvif::Open(XReadStream& stream, XBitmapLoadOptions& options) {
    if (!codec_) return Fail(XAVIF_E_NOCODEC);
    // The previous decoder is released first, so one object can open several streams in turn.
    DestroyDecoder();
    error_ = {};

    decoder_ = codec_->DecoderCreate();
    if (!decoder_) return Fail(XAVIF_E_FAILED);
    // The raw EXIF bytes therefore arrive only when the EXIF object is wanted too.
    decoder_->ignoreExif = options.wantExif ? AVIF_FALSE : AVIF_TRUE;
    decoder_->ignoreXMP = options.wantXmp ? AVIF_FALSE : AVIF_TRUE;
    AvifStreamIO* io = AvifStreamIO::Create(stream);
    // On failure the new decoder stays in decoder_ until Close or the next Open.
    if (!io) return Fail(XAVIF_E_FAILED);
    // From here the library owns io and frees it through AvifIoDestroy along with the decoder.
    codec_->DecoderSetIO(decoder_, &io->io);
    // Parsing pulls bytes through AvifReadCallback, so a stream of unknown size fails here.
    if (codec_->DecoderParse(decoder_) != AVIF_RESULT_OK) return Fail(XAVIF_E_PARSE);

    const avifImage* image = decoder_->image;
    if (!image) return Fail(XAVIF_E_PARSE);
    options.width = static_cast<int32_t>(image->width);
    options.height = static_cast<int32_t>(image->height);
    options.sourceBpp = 32;
    const bool alpha = decoder_->alphaPresent != AVIF_FALSE;
    // Alpha picks the first code of each pair; any other layout leaves sourcePixelFormat as the
    // caller set it.
    switch (image->yuvFormat) {
    case AVIF_PIXEL_FORMAT_YUV444: options.sourcePixelFormat = alpha ? 42 : 38; break;
    case AVIF_PIXEL_FORMAT_YUV422: options.sourcePixelFormat = alpha ? 43 : 39; break;
    case AVIF_PIXEL_FORMAT_YUV420: options.sourcePixelFormat = alpha ? 44 : 40; break;
    case AVIF_PIXEL_FORMAT_YUV400: options.sourcePixelFormat = alpha ? 45 : 41; break;
    default: break;
    }
    // Other depths leave bitsPerChannel untouched.
    if (image->depth == 8 || image->depth == 10 || image->depth == 12)
        options.bitsPerChannel = static_cast<int32_t>(image->depth);
    // Only these three primaries set a gamut; all others leave it as it was.
    switch (image->colorPrimaries) {
    case 1: options.colourGamut = 2; break;
    case 9: options.colourGamut = 4; break;
    case 12: options.colourGamut = 5; break;
    default: break;
    }
    // A depth above 8 marks the source as HDR; Decode sends such images to DecodeHdr.
    if (image->depth > 8) options.hdrSource = true;
    if (decoder_->imageCount > 1) options.multipleImages = true;
    CopyMetadata(options);
    return true;
}

void XLibAvif::CopyMetadata(XBitmapLoadOptions& options) const {
    const avifImage& image = *decoder_->image;
    // The raw bytes are copied into a vector the options share, so nothing refers to the library's
    // buffer after the decoder is destroyed.
    if (image.exif.size > 0 && image.exif.data) {
        if (options.wantExif) options.exif = std::make_shared<DummyExif>();
        if (options.wantRawExif)
            options.rawExif =
                std::make_shared<std::vector<uint8_t>>(image.exif.data, image.exif.data + image.exif.size);
    }
    // The string is built with an explicit size, so the library's data needs no terminating zero.
    if (image.xmp.size > 0 && image.xmp.data && options.wantXmp)
        options.xmp = std::make_shared<std::string>(reinterpret_cast<const char*>(image.xmp.data), image.xmp.size);
    switch (image.irot.angle) {  // counter-clockwise quarter turns to EXIF orientation
    // Example: one counter-clockwise quarter turn gives orientation 8; angle 0 leaves the field
    // unchanged.
    case 1: options.exifOrientation = 8; break;
    case 2: options.exifOrientation = 3; break;
    case 3: options.exifOrientation = 6; break;
    default: break;
    }
}

bool XLibAvif::Decode(XReadStream&, XBitmapLoadOptions& options, uint8_t* pixels, int32_t stride, int32_t,
                      int32_t bytesPerPixel) {
    // Checked before the decoder is touched, so a bad target fails even without Open.
    if (bytesPerPixel != 4 && bytesPerPixel != 8 && bytesPerPixel != 16) return Fail(XAVIF_E_TARGETDEPTH);
    if (!codec_ || !decoder_) return Fail(XAVIF_E_FAILED);
    // Each call advances the decoder by one image; the first call after Open gives the first
    // frame.
    if (codec_->DecoderNextImage(decoder_) != AVIF_RESULT_OK) return Fail(XAVIF_E_FAILED);
    const avifImage* image = decoder_->image;
    // The target was made for the size Open reported; a frame of another
    // size would not fit into it.
    if (!image || static_cast<int64_t>(image->width) != options.width ||
        static_cast<int64_t>(image->height) != options.height)
        return Fail(XAVIF_E_FAILED);
    if (!DecodeRgb8(options, pixels, stride, bytesPerPixel)) return false;
    // Only 32-bpp output is forced opaque; half-float and float targets keep their alpha.
    if (options.ignoreAlpha && bytesPerPixel == 4) {
        for (int32_t y = 0; y < options.height; ++y) {
            // Computed in ptrdiff_t so y * stride does not overflow int32 on tall images.
            uint8_t* p = pixels + static_cast<ptrdiff_t>(y) * stride;
            for (int32_t x = 0; x < options.width; ++x) p[x * 4 + 3] = 255;
        }
    }
    return true;
}

bool XLibAvif::DecodeRgb8(XBitmapLoadOptions& options, uint8_t* pixels, int32_t stride, int32_t bytesPerPixel) {
    const avifImage* image = decoder_->image;
    // The library's conversion gives 8-bit rows; half-float and float targets
    // go through the colour transform, whatever the source depth.
    if (image->depth > 8 || bytesPerPixel != 4) return DecodeHdr(options, pixels, stride, bytesPerPixel);
    avifRGBImage rgb{};
    // Defaults come from the image; format, pixels and rowBytes then override them, so the library
    // writes straight into the caller's rows with the caller's stride.
    codec_->RGBImageSetDefaults(&rgb, image);
    rgb.format = AVIF_RGB_FORMAT_BGRA;
    rgb.pixels = pixels;
    rgb.rowBytes = static_cast<uint32_t>(stride);
    if (codec_->ImageYUVToRGB(image, &rgb) != AVIF_RESULT_OK) return Fail(XAVIF_E_FAILED);
    return true;
}

bool XLibAvif::DecodeHdr(XBitmapLoadOptions& options, uint8_t* pixels, int32_t stride, int32_t bytesPerPixel) {
    const avifImage& image = *decoder_->image;
    const bool monochrome = image.yuvFormat == AVIF_PIXEL_FORMAT_YUV400;
    // Accepts depths 8 to 16; a monochrome image needs only the luma plane, all others three
    // planes.
    if (image.depth < 8 || image.depth > 16 || !image.yuvPlanes[0] ||
        (!monochrome && (!image.yuvPlanes[1] || !image.yuvPlanes[2])))
        return Fail(XAVIF_E_FAILED);

    gfx::ColorTransformBuildOptions build;
    build.disableSimplify = 0;
    build.srcBitDepth = static_cast<int>(image.depth);
    gfx::ColorSpec target;
    // 32-bpp targets get linear extended BT.709 at 8 bits with PQ and HLG tone-mapped; wider
    // targets get linear scRGB at the source depth with no tone mapping.
    if (bytesPerPixel == 4) {
        target = gfx::LinearExtendedBT709Spec();
        build.dstBitDepth = 8;
        build.toneMapPqAndHlg = true;
    } else {
        target = gfx::ScrgbLinearSpec();
        build.dstBitDepth = static_cast<int>(image.depth);
        build.toneMapPqAndHlg = false;
    }
    const gfx::ColorTransformInternal transform(GetColorSpace(image), target, build);
    gfx::ColorTransformOptions runtime;
    runtime.dstMaxLuminanceRelative = 1.0f;
    // 0 means unset and becomes 203 nits.
    runtime.sdrWhiteNits = options.sdrWhiteNits ? static_cast<float>(options.sdrWhiteNits) : 203.0f;

    avifPixelFormatInfo info{};
    codec_->GetPixelFormatInfo(image.yuvFormat, &info);
    // Masked so a shift never reaches 32. For 4:2:0 both shifts are 1, so pixel row 5, column 7
    // reads chroma sample row 2, column 3.
    const uint32_t shiftX = static_cast<uint32_t>(info.chromaShiftX) & 31;
    const uint32_t shiftY = static_cast<uint32_t>(info.chromaShiftY) & 31;
    // Example: depth 10 gives 1023, so a sample of 512 becomes about 0.5005.
    const float max = static_cast<float>((1u << image.depth) - 1);
    const bool wide = image.depth > 8;

    for (uint32_t i = 0; i < image.height; ++i) {
        uint8_t* out = pixels + static_cast<ptrdiff_t>(i) * stride;
        for (uint32_t j = 0; j < image.width; ++j, out += bytesPerPixel) {
            float t[3];
            t[0] = Sample(image.yuvPlanes[0], image.yuvRowBytes[0], i, j, wide) / max;
            if (monochrome) {
                // Grey images use neutral chroma.
                t[1] = t[2] = 0.5f;
            } else {
                t[1] = Sample(image.yuvPlanes[1], image.yuvRowBytes[1], i >> shiftY, j >> shiftX, wide) / max;
                t[2] = Sample(image.yuvPlanes[2], image.yuvRowBytes[2], i >> shiftY, j >> shiftX, wide) / max;
            }
            // The alpha plane is read with the colour planes' depth; no alpha plane means opaque.
            const float a = image.alphaPlane ? Sample(image.alphaPlane, image.alphaRowBytes, i, j, wide) / max : 1.0f;
            // One call per pixel: the tone-map constants are worked out again each time.
            transform.Transform(t, 1, runtime);
            if (bytesPerPixel == 4) {
                LinearRgbaToBgra8(t, a, out);
                continue;
            }
            // Wide targets are premultiplied after the transform, in linear light.
            if (a != 1.0f) {
                t[0] *= a;
                t[1] *= a;
                t[2] *= a;
            }
            // 8 bytes hold four half floats and 16 bytes four floats, both in R, G, B, A order,
            // unlike the B, G, R, A of 32-bpp output.
            if (bytesPerPixel == 8) {
                const uint16_t half[4] = {FloatToHalf(t[0]), FloatToHalf(t[1]), FloatToHalf(t[2]), FloatToHalf(a)};
                std::memcpy(out, half, sizeof half);
            } else {
                const float value[4] = {t[0], t[1], t[2], a};
                std::memcpy(out, value, sizeof value);
            }
        }
    }
    return true;
}

gfx::ColorSpec XLibAvif::GetColorSpace(const avifImage& image) {
    int primaries = image.colorPrimaries;
    int transfer = image.transferCharacteristics;
    int matrix = image.matrixCoefficients;
    if (primaries == AVIF_COLOR_PRIMARIES_UNSPECIFIED) primaries = 1;          // BT.709
    if (transfer == AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED) transfer = 13;  // sRGB
    if (matrix == AVIF_MATRIX_COEFFICIENTS_UNSPECIFIED) matrix = 6;            // BT.601
    // Range code 2 for full range, 1 for limited, in both the CICP path and the fallback.
    const bool full = image.yuvRange == AVIF_RANGE_FULL;
    // Example: primaries 3 is outside UsablePrimaries, so even with a usable transfer and matrix
    // the fallback below is returned.
    if (UsablePrimaries(primaries) && UsableTransfer(transfer) && UsableMatrix(matrix))
        return gfx::ColorSpaceFromCicp(primaries, transfer, matrix, full ? 2 : 1);
    // The fallback depends only on the range.
    return full ? gfx::ColorSpec(1, 14, 5, 2) : gfx::ColorSpec(1, 1, 2, 1);
}
