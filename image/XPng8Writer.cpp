// Palette PNG writer: libimagequant picks at most 256 colours (with alpha)
// and remaps with dithering; libpng writes PLTE, tRNS and the indices.
#include "image/XPng8Writer.h"
#include <cstdlib>
#include <new>
#include "foundation/XWriteStream.h"
#include "image/LiqImageWrapper.h"
#include "image/XBitmap.h"
#include "image/XBitmapAutoPtr.h"
#include "image/XBitmapCodec.h"
#include "image/XPngIo.h"

namespace {

// The 32-bpp bitmap's pixels in R,G,B,A order, as libimagequant reads them.
void CopyToRgba(const XBitmap& bitmap, XBitmap& rgba) {
    for (int32_t y = 0; y < bitmap.height; ++y) {
        const uint8_t* s = bitmap.Row(y);
        uint8_t* d = rgba.Row(y);
        for (int32_t x = 0; x < bitmap.width; ++x, s += 4, d += 4) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = s[3];
        }
    }
}

// Quantises the bitmap and remaps it into `indices` (width x height bytes),
// from one R,G,B,A copy that serves both the histogram and the remap. False
// with the reason in quantiser.lastError.
bool QuantizeAndRemap(LiqImageWrapper& quantiser, const XBitmap& bitmap, XBitmapAutoByte& indices) {
    if (!quantiser.attr) return false;
    const uint64_t size = static_cast<uint64_t>(bitmap.width) * static_cast<uint64_t>(bitmap.height);
    if (size > SIZE_MAX) {
        quantiser.lastError.set(XPNG8_E_NOMEMORY, 0);
        return false;
    }
    indices.reset(static_cast<unsigned char*>(malloc(static_cast<size_t>(size))));
    // The copy comes from where the picture's pixels came from (a heap block
    // for a caller's buffer); one that cannot be made is a failed save, not
    // the end of the process.
    XBitmap copy;
    XBitmapAllocSpec spec;
    spec.kind = bitmap.allocKind == XBMP_EXTERNAL ? XBMP_HEAP : bitmap.allocKind;
    spec.allocator = bitmap.allocator;
    spec.allocatorOwner = bitmap.allocatorOwner;
    spec.maxWidth = bitmap.maxWidth;
    spec.maxHeight = bitmap.maxHeight;
    if (!indices || !copy.CreateEx(bitmap.width, bitmap.height, 32, spec)) {
        quantiser.lastError.set(XPNG8_E_NOMEMORY, 0);
        return false;
    }
    CopyToRgba(bitmap, copy);
    liq_image* image = quantiser.CreateImage(copy);
    if (!image) {
        quantiser.lastError.set(XPNG8_E_NOMEMORY, 0);
        return false;
    }
    bool ok = quantiser.AddToHistogram(image);
    if (ok && liq_histogram_quantize(quantiser.histogram, quantiser.attr, &quantiser.result) != LIQ_OK) {
        quantiser.lastError.set(XPNG8_E_QUANTIZE, 0);
        ok = false;
    }
    if (ok) {
        liq_set_dithering_level(quantiser.result, quantiser.ditheringLevel);
        ok = liq_write_remapped_image(quantiser.result, image, indices.get(), static_cast<size_t>(size)) == LIQ_OK;
        if (!ok) quantiser.lastError.set(XPNG8_E_QUANTIZE, 0);
    }
    liq_image_destroy(image);
    return ok;
}

}  // namespace

bool WritePng8(Png8WriteState& state, XBitmap& bitmap, XWriteStream& stream, const XPng8Options& options) {
    if (bitmap.bpp != 32 || !bitmap.pixels) {
        state.error.set(XPNG8_E_DEPTH, 0);
        return false;
    }
    state.progress = options.progress;
    state.error.clear();
    LiqImageWrapper quantiser;
    XBitmapAutoByte indices;
    if (!quantiser.Setup(bitmap.width, bitmap.height) || !QuantizeAndRemap(quantiser, bitmap, indices)) {
        // Nothing was written; the quantiser's reason is the save's reason.
        state.error = quantiser.lastError.failed() ? quantiser.lastError : XErrorPair(XPNG8_E_QUANTIZE, 0);
        return false;
    }

    XBitmapAutoPtr<unsigned char*> rows = MakeRowTable(indices.get(), bitmap.width, bitmap.height);
    if (!rows) {
        state.error.set(XPNG8_E_NOMEMORY, 0);
        return false;
    }

    const liq_palette* palette = liq_get_palette(quantiser.result);
    uint8_t plte[256 * 3];
    uint8_t alpha[256];
    const int count = palette ? static_cast<int>(palette->count) : 0;
    int alphaCount = 0;
    for (int i = 0; i < count && i < 256; ++i) {
        plte[i * 3] = palette->entries[i].r;
        plte[i * 3 + 1] = palette->entries[i].g;
        plte[i * 3 + 2] = palette->entries[i].b;
        alpha[i] = palette->entries[i].a;
        if (alpha[i] < 255) alphaCount = i + 1;
    }
    return WritePngStream(state, stream, rows.get(), bitmap.width, bitmap.height, options, plte, count, alpha,
                          alphaCount);
}

bool WritePngStream(Png8WriteState& state, XWriteStream& stream, uint8_t** rows, int32_t width, int32_t height,
                    const XPng8Options& options, const uint8_t* plte, int entryCount, const uint8_t* alpha,
                    int alphaCount) {
    try {
        PngWriteObjects w;
        png_set_compression_level(w.png, options.compressionLevel);
        png_set_write_fn(w.png, &stream, PngWriteCallback, nullptr);
        // IHDR first: libpng checks PLTE and tRNS against the colour type.
        png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (entryCount != 0) {
            png_color colours[256];
            const int n = entryCount < 256 ? entryCount : 256;
            for (int i = 0; i < n; ++i) colours[i] = {plte[i * 3], plte[i * 3 + 1], plte[i * 3 + 2]};
            png_set_PLTE(w.png, w.info, colours, n);
        }
        if (options.writeTransparency && alphaCount > 0)
            png_set_tRNS(w.png, w.info, const_cast<png_bytep>(alpha), alphaCount, nullptr);
        png_write_info(w.png, w.info);
        png_set_bgr(w.png);
        for (int32_t y = 0; y < height; ++y) png_write_row(w.png, rows[y]);
        png_write_end(w.png, nullptr);
        return true;
    } catch (const PngLibraryError&) {
        state.error.set(XPNG8_E_WRITE, 0);
        if (state.progress) state.progress->OnError(XPNG8_E_WRITE);
        return false;
    }
}
