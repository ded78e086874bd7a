/*
 * Holds the libimagequant state for one palette PNG write. Setup must run first: it clears any
 * earlier state, stores the size and settings, and creates the row table and the attribute handle.
 * CreateImage points the row table at a bitmap's rows and wraps them as an image. AddToHistogram
 * feeds such images into one histogram. Reset frees every handle and the table, and runs from
 * Setup and the destructor.
 */
#include "image/LiqImageWrapper.h"
#include <cstdlib>
#include "image/XBitmap.h"
#include "image/XPng8Writer.h"

bool LiqImageWrapper::Setup(int32_t w, int32_t h) {
    // Frees handles left by an earlier Setup, so calling Setup twice does not leak.
    Reset();
    if (w <= 0 || h <= 0) {
        lastError.set(XPNG8_E_DEPTH, 0);
        return false;
    }
    width = w;
    height = h;
    maxColors = 256;
    maxQuality = 80;
    speed = 4;
    ditheringLevel = 1.0f;
    // One zeroed pointer per row of the largest allowed bitmap; CreateImage fills the first
    // bitmap.height entries.
    rows = static_cast<void**>(calloc(static_cast<size_t>(h), sizeof(void*)));
    if (!rows) {
        lastError.set(XPNG8_E_NOMEMORY, 0);
        return false;
    }
    attr = liq_attr_create();
    if (!attr) {
        lastError.set(XPNG8_E_NOMEMORY, 0);
        return false;
    }
    liq_set_max_colors(attr, maxColors);
    liq_set_speed(attr, speed);
    liq_set_quality(attr, 0, maxQuality);
    return true;
}

liq_image* LiqImageWrapper::CreateImage(XBitmap& bitmap) {
    // A smaller bitmap is accepted; table entries past its height keep their old values.
    if (bitmap.bpp != 32 || !bitmap.pixels || !attr || !rows || bitmap.width > width || bitmap.height > height)
        return nullptr;
    for (int32_t y = 0; y < bitmap.height; ++y) rows[y] = bitmap.Row(y);
    return liq_image_create_rgba_rows(attr, rows, bitmap.width, bitmap.height, 0);
}

bool LiqImageWrapper::AddToHistogram(liq_image* image) {
    // Made with the current attr on the first call and reused afterwards, so several images add up
    // in one histogram.
    if (!histogram) histogram = liq_histogram_create(attr);
    if (!histogram) {
        lastError.set(XPNG8_E_NOMEMORY, 0);
        return false;
    }
    if (liq_histogram_add_image(histogram, attr, image) != LIQ_OK) {
        lastError.set(XPNG8_E_QUANTIZE, 0);
        return false;
    }
    return true;
}

void LiqImageWrapper::Reset() {
    if (histogram) liq_histogram_destroy(histogram);
    if (result) liq_result_destroy(result);
    if (attr) liq_attr_destroy(attr);
    // free(nullptr) does nothing, so no check is needed here.
    free(rows);
    histogram = nullptr;
    result = nullptr;
    attr = nullptr;
    rows = nullptr;
    lastError.clear();
    width = height = 0;
}
