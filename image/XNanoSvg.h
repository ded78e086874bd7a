#pragma once
// SVG reader over the nanosvg parser and rasteriser. Open reads the whole
// stream and parses it; Decode renders the picture into a 32-bpp B,G,R,A
// buffer (straight alpha) at the requested size or the document's own size.
//
// The parser knows the shape elements (path, rect, circle, ellipse, line,
// polyline, polygon), groups, and linear and radial gradients; text, use,
// clip paths, masks, patterns, embedded images, style sheets and filters are
// ignored.
#include <memory>
#include "image/XBitmapCodec.h"

#ifndef NF_SETUP_BUILD

struct NSVGimage;

// Codes of the SVG decoder (system error always 0).
inline constexpr uint32_t XSVG_E_PARSE = 0xBAD20001;    // the parser failed; Decode of other than 4 bytes per pixel
inline constexpr uint32_t XSVG_E_NODOC = 0xBAD2000B;    // the text holds no SVG document
inline constexpr uint32_t XSVG_E_READ = 0xBAD20013;     // no buffer, or the stream could not be read whole
inline constexpr uint32_t XSVG_E_TOOCOMPLEX = 0xBAD20011;  // drawing it needs more work than its output size allows

inline constexpr int32_t XSVG_DEFAULT_SIZE = 1024;      // for documents that give no size
inline constexpr int32_t XSVG_PIXEL_FORMAT = 6;         // source pixel format code

// A parsed document with its own last error.
struct XSvgDocument {
    XSvgDocument() = default;
    ~XSvgDocument();
    XSvgDocument(const XSvgDocument&) = delete;
    XSvgDocument& operator=(const XSvgDocument&) = delete;
    void Reset();

    NSVGimage* image = nullptr;   // coordinates in pixels of the parser's picture space
    float scaleX = 1.0f;          // scale already applied to the coordinates
    float scaleY = 1.0f;
    float width = 0;              // the document's own size (0 = none)
    float height = 0;
    XErrorPair error;
};

class XNanoSvg : public XBitmapDecoder {
public:
    XNanoSvg() = default;
    ~XNanoSvg() override = default;
    XNanoSvg(const XNanoSvg&) = delete;
    XNanoSvg& operator=(const XNanoSvg&) = delete;

    bool Open(XReadStream& stream, XBitmapLoadOptions& options) override;
    // Renders options.width x options.height pixels; the stream is not read.
    bool Decode(XReadStream& stream, XBitmapLoadOptions& options, uint8_t* pixels, int32_t stride,
                int32_t padding, int32_t bytesPerPixel) override;
    void Close() override {}
    XErrorPair LastError() const override { return error_; }

    // Reads the whole stream (from position 0) and parses it into the
    // document, replacing an earlier one; false with the document's error.
    static bool LoadDocument(XSvgDocument& document, XReadStream& stream);

private:
    XErrorPair error_;
    XSvgDocument document_;
};

// Draws the document into a zeroed 32-bpp buffer of width x height pixels,
// stretched from the document's size (a document without a size keeps its
// proportions), and leaves straight-alpha B,G,R,A bytes; fully transparent
// pixels are all zero. Gradients, strokes and shapes with values that are
// not finite are left out. Returns 0, or XSVG_E_TOOCOMPLEX (nothing drawn)
// when the estimated work passes SvgWorkBudget, or XSVG_E_READ for bad
// arguments.
uint32_t RenderSvgDocument(XSvgDocument& document, int32_t width, int32_t height, uint8_t* pixels, int32_t stride);

// The rendering work a width x height output may take: a fixed part for small
// outputs plus a multiple of the pixel count (about a second at most here).
double SvgWorkBudget(int32_t width, int32_t height);

#endif  // NF_SETUP_BUILD
