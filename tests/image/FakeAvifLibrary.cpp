// A stand-in for the AVIF library in the data folder: it exports
// "CreateAvif", records every call of the table with its arguments, serves
// the image the test describes and fails at the slot the test names.
#include <windows.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "image/IAvifCodec.h"
#include "tests/image/FakeAvifState.h"

namespace {

// The single shared control and record block: every codec method and export reads or writes it,
// and FakeAvifReset restores its defaults.
FakeAvifState g_state;

// Appends one formatted line to the fixed log. Once only the terminator's byte is left, further
// lines are dropped, and vsnprintf truncates a line that does not fit.
void Log(const char* format, ...) {
    size_t used = strlen(g_state.log);
    if (used + 1 >= sizeof g_state.log) return;
    va_list args;
    va_start(args, format);
    vsnprintf(g_state.log + used, sizeof g_state.log - used, format, args);
    va_end(args);
    // Keeps the last byte of the buffer a terminator whatever vsnprintf wrote.
    g_state.log[sizeof g_state.log - 1] = 0;
}

// Each method passes its position in the class's method order, so a test makes method n fail by
// setting failSlot to n; the default -1 matches none.
bool Fails(int slot) { return g_state.failSlot == slot; }

// One allocation holds the decoder together with its image. The decoder must stay the first
// member, because the methods cast an avifDecoder* back to a FakeDecoder*.
struct FakeDecoder {
    avifDecoder decoder;
    avifImage image;
    // The decoder owns this IO: it is destroyed when it is replaced or when the decoder is
    // destroyed.
    avifIO* io;
};

class FakeCodec final : public IAvifCodec {
public:
    // Behaves as a compiler's deleting destructor: frees only when asked to.
    void Destroy(unsigned int deleteFlags) override {
        Log("Destroy\n");
        g_state.destroyFlags = deleteFlags;
        // The object is freed only when bit 0 is set; otherwise the flags are recorded and the
        // object stays alive.
        if (!(deleteFlags & 1)) return;
        --g_state.live;
        delete this;
    }
    avifDecoder* DecoderCreate() override {
        Log("DecoderCreate\n");
        if (Fails(1)) return nullptr;
        // Value-initialised, so io starts null and the image starts zeroed; decoder.image points
        // into the same block.
        auto* d = new FakeDecoder{};
        d->decoder.image = &d->image;
        // live rises for every object handed out and falls for each release, so it returns to its
        // start value once everything has been released.
        ++g_state.live;
        return &d->decoder;
    }
    void DecoderDestroy(avifDecoder* decoder) override {
        Log("DecoderDestroy\n");
        auto* d = reinterpret_cast<FakeDecoder*>(decoder);
        if (d->io && d->io->destroy) d->io->destroy(d->io);
        --g_state.live;
        delete d;
    }
    void DecoderSetIO(avifDecoder* decoder, avifIO* io) override {
        // Logs which callbacks and fields the caller filled in, not their contents.
        Log("DecoderSetIO(read=%d,destroy=%d,write=%d,sizeHint=%llu,persistent=%d,data=%d)\n", io->read != nullptr,
            io->destroy != nullptr, io->write != nullptr, static_cast<unsigned long long>(io->sizeHint),
            io->persistent, io->data != nullptr);
        auto* d = reinterpret_cast<FakeDecoder*>(decoder);
        if (d->io && d->io->destroy) d->io->destroy(d->io);
        d->io = io;
    }
    avifResult DecoderParse(avifDecoder* decoder) override {
        auto* d = reinterpret_cast<FakeDecoder*>(decoder);
        // Read the whole file as libavif would: from the start, then at its end.
        avifROData data{};
        size_t total = 0;
        // The first read asks for up to 1 MiB from offset 0 and takes the returned size as the
        // file length. A second read at that offset must return no bytes, otherwise parsing fails.
        // For example, a 300-byte file returns 300 bytes, and a read at offset 300 must then give
        // size 0.
        avifResult r = d->io->read(d->io, 0, 0, 1u << 20, &data);
        if (r == AVIF_RESULT_OK) {
            total = data.size;
            // Keeps at most the first 16 bytes so that tests can inspect what the caller supplied.
            memcpy(g_state.head, data.data, data.size < 16 ? data.size : 16);
            r = d->io->read(d->io, 0, total, 64, &data);
            if (r == AVIF_RESULT_OK && data.size != 0) r = AVIF_RESULT_BMFF_PARSE_FAILED;
        }
        // Logged before any failure is returned, so a failed parse still appears in the log, with
        // bytes=0 if the first read failed.
        Log("DecoderParse(ignoreExif=%d,ignoreXMP=%d,bytes=%zu)\n", decoder->ignoreExif, decoder->ignoreXMP, total);
        if (r != AVIF_RESULT_OK) return r;
        // The slot-4 failure is only reached after both reads have succeeded.
        if (Fails(4)) return g_state.failResult;
        avifImage& image = d->image;
        image.width = g_state.width;
        image.height = g_state.height;
        image.depth = g_state.depth;
        image.yuvFormat = g_state.yuvFormat;
        image.yuvRange = g_state.yuvRange;
        image.colorPrimaries = g_state.primaries;
        image.transferCharacteristics = g_state.transfer;
        image.matrixCoefficients = g_state.matrix;
        image.irot.angle = g_state.irotAngle;
        // Metadata is attached only when it is not ignored, and the image borrows the state's
        // pointers rather than copying the bytes.
        if (!decoder->ignoreExif) image.exif = {const_cast<uint8_t*>(g_state.exif), g_state.exifSize};
        if (!decoder->ignoreXMP) image.xmp = {const_cast<uint8_t*>(g_state.xmp), g_state.xmpSize};
        decoder->imageCount = g_state.imageCount;
        decoder->alphaPresent = g_state.alphaPresent;
        return AVIF_RESULT_OK;
    }
    avifResult DecoderNextImage(avifDecoder* decoder) override {
        Log("DecoderNextImage\n");
        if (Fails(5)) return g_state.failResult;
        // Hands out the test's planes directly, with no copy. A non-zero nextWidth or nextHeight
        // changes the size that parsing reported.
        avifImage& image = *decoder->image;
        for (int i = 0; i < 3; ++i) {
            image.yuvPlanes[i] = g_state.planes[i];
            image.yuvRowBytes[i] = g_state.rowBytes[i];
        }
        image.alphaPlane = g_state.alphaPlane;
        image.alphaRowBytes = g_state.alphaRowBytes;
        if (g_state.nextWidth) image.width = g_state.nextWidth;
        if (g_state.nextHeight) image.height = g_state.nextHeight;
        return AVIF_RESULT_OK;
    }
    void* UnusedSlot6() override { Log("UnusedSlot6\n"); return nullptr; }
    avifResult ImageYUVToRGB(const avifImage* image, avifRGBImage* rgb) override {
        Log("ImageYUVToRGB(width=%u,height=%u,depth=%u,format=%d,rowBytes=%u)\n", rgb->width, rgb->height,
            rgb->depth, rgb->format, rgb->rowBytes);
        if (Fails(7)) return g_state.failResult;
        // B = column, G = row, R = 0x40, A = 0x80 + depth of the image.
        for (uint32_t y = 0; y < rgb->height; ++y)
            for (uint32_t x = 0; x < rgb->width; ++x) {
                // Writes 4 bytes per pixel at a stride of rowBytes, whatever rgb->format says; for
                // example, pixel (3,1) gets B=3 and G=1.
                uint8_t* p = rgb->pixels + static_cast<size_t>(y) * rgb->rowBytes + x * 4;
                p[0] = static_cast<uint8_t>(x);
                p[1] = static_cast<uint8_t>(y);
                p[2] = 0x40;
                p[3] = static_cast<uint8_t>(0x80 + image->depth);
            }
        return AVIF_RESULT_OK;
    }
    void RGBImageSetDefaults(avifRGBImage* rgb, const avifImage* image) override {
        Log("RGBImageSetDefaults(depth=%u)\n", image->depth);
        // Only the bytes before the spare member are zeroed, so spare and anything after it keep
        // their values.
        memset(rgb, 0, offsetof(avifRGBImage, spare));
        rgb->width = image->width;
        rgb->height = image->height;
        rgb->depth = image->depth;
        rgb->format = AVIF_RGB_FORMAT_RGBA;
        rgb->maxThreads = 1;
        rgb->isFloat = g_state.defaultsSetFloat ? AVIF_TRUE : AVIF_FALSE;
    }
    void* UnusedSlot9() override { Log("UnusedSlot9\n"); return nullptr; }
    void* UnusedSlot10() override { Log("UnusedSlot10\n"); return nullptr; }
    void GetPixelFormatInfo(avifPixelFormat format, avifPixelFormatInfo* info) override {
        Log("GetPixelFormatInfo(%d)\n", format);
        memset(info, 0, offsetof(avifPixelFormatInfo, spare));
        switch (format) {
        case AVIF_PIXEL_FORMAT_YUV422: info->chromaShiftX = 1; break;
        // A shift of 1 halves the chroma along that axis, so a 4x2 image in 4:2:0 has 2x1 chroma
        // planes; formats not listed keep zero shifts.
        case AVIF_PIXEL_FORMAT_YUV420: info->chromaShiftX = info->chromaShiftY = 1; break;
        case AVIF_PIXEL_FORMAT_YUV400:
            info->monochrome = AVIF_TRUE;
            info->chromaShiftX = info->chromaShiftY = 1;
            break;
        default: break;
        }
    }
    avifEncoder* EncoderCreate() override {
        Log("EncoderCreate\n");
        if (Fails(12)) return nullptr;
        // Allocated with calloc and released with free in EncoderDestroy. Speed and both qualities
        // start at -1, so a value the caller never set is logged as -1.
        auto* e = static_cast<avifEncoder*>(calloc(1, sizeof(avifEncoder)));
        e->maxThreads = 1;
        e->speed = -1;
        e->quality = e->qualityAlpha = -1;
        ++g_state.live;
        return e;
    }
    avifImage* ImageCreate(uint32_t width, uint32_t height, uint32_t depth, avifPixelFormat format) override {
        Log("ImageCreate(%u,%u,%u,%d)\n", width, height, depth, format);
        if (Fails(13)) return nullptr;
        auto* image = static_cast<avifImage*>(calloc(1, sizeof(avifImage)));
        image->width = width;
        image->height = height;
        image->depth = depth;
        image->yuvFormat = format;
        image->colorPrimaries = image->transferCharacteristics = image->matrixCoefficients = 2;
        ++g_state.live;
        return image;
    }
    void ImageDestroy(avifImage* image) override {
        Log("ImageDestroy\n");
        // Releases the Exif copy made by ImageSetMetadataExif together with the image.
        free(image->exif.data);
        free(image);
        --g_state.live;
    }
    avifResult ImageRGBToYUV(avifImage* image, const avifRGBImage* rgb) override {
        Log("ImageRGBToYUV(depth=%u,format=%d,rowBytes=%u,isFloat=%d)\n", rgb->depth, rgb->format, rgb->rowBytes,
            rgb->isFloat);
        // Snapshots the image and rgb by value, then copies at most sizeof pixelsAtConvert bytes
        // of pixels; for example, 64 rows of 256 bytes (16384 bytes) are cut to 4096.
        g_state.imageAtConvert = *image;
        g_state.rgbAtConvert = *rgb;
        const size_t bytes = static_cast<size_t>(rgb->rowBytes) * rgb->height;
        g_state.pixelBytesAtConvert = bytes < sizeof g_state.pixelsAtConvert ? bytes : sizeof g_state.pixelsAtConvert;
        if (rgb->pixels) memcpy(g_state.pixelsAtConvert, rgb->pixels, g_state.pixelBytesAtConvert);
        // The conversion is recorded even when slot 15 is set to fail.
        return Fails(15) ? g_state.failResult : AVIF_RESULT_OK;
    }
    void EncoderDestroy(avifEncoder* encoder) override {
        Log("EncoderDestroy\n");
        free(encoder);
        --g_state.live;
    }
    void RWDataFree(avifRWData* data) override {
        Log("RWDataFree\n");
        // Only a non-null buffer counts as a live object, so a second free of the same emptied
        // RWData leaves live unchanged.
        if (data->data) --g_state.live;
        free(data->data);
        data->data = nullptr;
        data->size = 0;
    }
    avifResult EncoderAddImage(avifEncoder* encoder, const avifImage*, uint64_t duration,
                               avifAddImageFlags flags) override {
        Log("EncoderAddImage(maxThreads=%d,quality=%d,qualityAlpha=%d,speed=%d,timescale=%llu,duration=%llu,"
            "flags=%u)\n",
            encoder->maxThreads, encoder->quality, encoder->qualityAlpha, encoder->speed,
            static_cast<unsigned long long>(encoder->timescale), static_cast<unsigned long long>(duration), flags);
        // Copies the encoder settings as they were when the image was added.
        g_state.encoderAtAdd = *encoder;
        return Fails(18) ? g_state.failResult : AVIF_RESULT_OK;
    }
    avifResult EncoderFinish(avifEncoder*, avifRWData* output) override {
        Log("EncoderFinish\n");
        if (Fails(19)) return g_state.failResult;
        // Delivers a malloc'd copy of the state's output bytes, counted as one live object until
        // RWDataFree releases it.
        output->data = static_cast<uint8_t*>(malloc(g_state.outputSize));
        memcpy(output->data, g_state.output, g_state.outputSize);
        output->size = g_state.outputSize;
        ++g_state.live;
        return AVIF_RESULT_OK;
    }
    avifResult ImageSetMetadataExif(avifImage* image, const uint8_t* exif, size_t size) override {
        Log("ImageSetMetadataExif(%zu)\n", size);
        if (Fails(20)) return g_state.failResult;
        // Keeps its own copy of the Exif bytes, which ImageDestroy frees.
        image->exif.data = static_cast<uint8_t*>(malloc(size));
        memcpy(image->exif.data, exif, size);
        image->exif.size = size;
        return AVIF_RESULT_OK;
    }
};

}  // namespace

// The exported entry point; the version is only logged. It returns a new codec counted as live, or
// null when createReturnsNull is set, and it does not consult failSlot.
extern "C" __declspec(dllexport) IAvifCodec* CreateAvif(uint32_t version) {
    Log("CreateAvif(0x%08x)\n", version);
    if (g_state.createReturnsNull) return nullptr;
    ++g_state.live;
    return new FakeCodec;
}

// Gives tests direct access to the shared state across the DLL boundary.
extern "C" __declspec(dllexport) FakeAvifState* FakeAvifGetState() { return &g_state; }

// Assigning a default-constructed state clears the log, the counters and every control setting.
extern "C" __declspec(dllexport) void FakeAvifReset() { g_state = FakeAvifState{}; }
