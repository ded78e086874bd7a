#pragma once
// Skin images: an XBitmap that remembers the request it was loaded with and,
// for an SVG file, the file's bytes, so that it can be rendered again at
// another size instead of being resampled.
#include <windows.h>
#include <cstdint>
#include <memory>
#include <vector>
#include "image/XBitmap.h"

struct XBitmapLoadOptions;

// The request fields of a skin image load, copied into the load options.
struct XBitmapDecodeParam {
    int32_t scaleDenominator = 0;
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    int32_t requestedBpp = 32;
    int32_t requestedWidth = 0;  // an SVG file is rendered at this size (0, 0: its own)
    int32_t requestedHeight = 0;
    uint32_t colourWord = 0;  // kept by the image and part of the cache key; decoding ignores it
    bool ignoreAlpha = false;
    bool correctAspect = false;
    int32_t sdrWhiteNits = 0;

    void CopyTo(XBitmapLoadOptions& options) const;
};

// The defaults: everything 0 except 32 bits per pixel. The copy is the
// caller's own.
XBitmapDecodeParam GetSkinBitmapDecodeOptions();

class XSkinBitmap : public XBitmap {
public:
    XSkinBitmap() = default;
    ~XSkinBitmap() override = default;

    // An SVG source, kept by the main program only (xbuild::kSkinSvgSources).
    uint8_t sourceKept = 0;                             // came from an SVG file
    std::shared_ptr<std::vector<uint8_t>> sourceBytes;  // the whole SVG file
    uint32_t colour = 0;                                // the colour word it was loaded with

    // Makes `target` the source at `dpi` (0: the system DPI): width and height
    // times dpi / 96, rounded down to whole states (kind 1, multiples of 4) or
    // thirds (kinds 2 to 4, multiples of 3) where the source has them. An SVG
    // source is rendered again; other images are scaled (each state by
    // itself) or, at 192 DPI, pixel-doubled (the setup program doubles
    // whenever the system runs at 192 DPI). Returns 1.
    static int ScaleForDpi(const XSkinBitmap& source, XSkinBitmap& target, int kind, int dpi);
    // The scaled size of a source of w x h for a kind and a DPI (not 0).
    static SIZE ScaledSize(int32_t w, int32_t h, int kind, int dpi);
};

// One allocation holds the image and its reference count.
std::shared_ptr<XSkinBitmap> MakeSharedSkinBitmap();

// Decodes an image held in memory into the target, an SVG file at width x
// height (0, 0: its own size).
bool DecodeBitmapFromMemory(const std::vector<uint8_t>& bytes, XBitmap& target, int32_t width, int32_t height,
                            uint32_t colour);
