#pragma once
// Quantiser state of one palette PNG write: libimagequant's attribute,
// histogram and result, and the row table of the image handed to it.
#ifndef NF_SETUP_BUILD
#include <cstdint>
#include <libimagequant.h>
#include "foundation/XErrorPair.h"

class XBitmap;

class LiqImageWrapper {
public:
    LiqImageWrapper() = default;
    ~LiqImageWrapper() { Reset(); }
    LiqImageWrapper(const LiqImageWrapper&) = delete;
    LiqImageWrapper& operator=(const LiqImageWrapper&) = delete;

    // Sets the size and the constants below, allocates the row table and
    // creates the attribute handle; false with lastError on failure.
    bool Setup(int32_t w, int32_t h);
    // Wraps the 32-bpp bitmap's pixels, in R,G,B,A order, as a libimagequant
    // image; null unless 32 bpp and within the state's size.
    liq_image* CreateImage(XBitmap& bitmap);
    // Adds an image made by CreateImage to the histogram (created on first
    // use); the same image can be remapped afterwards.
    bool AddToHistogram(liq_image* image);
    void Reset();

    XErrorPair lastError;
    int32_t width = 0;
    int32_t height = 0;
    int32_t maxColors = 256;
    int32_t maxQuality = 80;
    int32_t speed = 4;
    float ditheringLevel = 1.0f;
    liq_attr* attr = nullptr;
    liq_result* result = nullptr;
    liq_histogram* histogram = nullptr;
    void** rows = nullptr;
};
#endif  // NF_SETUP_BUILD
