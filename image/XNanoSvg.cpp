#include "image/XNanoSvg.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "foundation/XReadStream.h"
#include "image/XSvgRoot.h"

// The parser and rasteriser are header-only C; their bodies live here.
#define NANOSVG_IMPLEMENTATION
#define NANOSVGRAST_IMPLEMENTATION
#include <nanosvg.h>
#include <nanosvgrast.h>

namespace {

// Scales a picture's coordinates in place. The gradient transforms were
// inverted by the parser (picture space -> gradient space), so they take the
// inverse scale on the right; stroke widths take the mean, as the parser's
// own viewBox scaling does.
void ScalePicture(NSVGimage* image, float sx, float sy) {
    const float mean = (sx + sy) / 2.0f;
    for (NSVGshape* shape = image->shapes; shape; shape = shape->next) {
        shape->bounds[0] *= sx;
        shape->bounds[1] *= sy;
        shape->bounds[2] *= sx;
        shape->bounds[3] *= sy;
        for (NSVGpath* path = shape->paths; path; path = path->next) {
            path->bounds[0] *= sx;
            path->bounds[1] *= sy;
            path->bounds[2] *= sx;
            path->bounds[3] *= sy;
            for (int i = 0; i < path->npts; ++i) {
                path->pts[i * 2] *= sx;
                path->pts[i * 2 + 1] *= sy;
            }
        }
        for (NSVGpaint* paint : {&shape->fill, &shape->stroke}) {
            if (paint->type != NSVG_PAINT_LINEAR_GRADIENT && paint->type != NSVG_PAINT_RADIAL_GRADIENT) continue;
            float* t = paint->gradient->xform;
            t[0] /= sx;
            t[1] /= sx;
            t[2] /= sy;
            t[3] /= sy;
        }
        shape->strokeWidth *= mean;
        shape->strokeDashOffset *= mean;
        for (int i = 0; i < shape->strokeDashCount; ++i) shape->strokeDashArray[i] *= mean;
    }
}

// The rasteriser reads 256 stops of a one-stop gradient and the stop before
// the first of an empty one: make those plain colours (or nothing) first.
void FixDegenerateGradients(NSVGimage* image) {
    for (NSVGshape* shape = image->shapes; shape; shape = shape->next) {
        for (NSVGpaint* paint : {&shape->fill, &shape->stroke}) {
            if (paint->type != NSVG_PAINT_LINEAR_GRADIENT && paint->type != NSVG_PAINT_RADIAL_GRADIENT) continue;
            NSVGgradient* gradient = paint->gradient;
            if (gradient->nstops >= 2) continue;
            const bool single = gradient->nstops == 1;
            const unsigned int colour = single ? gradient->stops[0].color : 0;
            std::free(gradient);  // the parser allocated it with malloc
            paint->type = single ? NSVG_PAINT_COLOR : NSVG_PAINT_NONE;
            paint->color = colour;
        }
    }
}

bool Finite(float v) { return std::isfinite(v); }

bool AllFinite(const float* v, int count) {
    for (int i = 0; i < count; ++i) {
        if (!Finite(v[i])) return false;
    }
    return true;
}

void DropPaint(NSVGpaint& paint) {
    if (paint.type == NSVG_PAINT_LINEAR_GRADIENT || paint.type == NSVG_PAINT_RADIAL_GRADIENT) std::free(paint.gradient);
    paint.type = NSVG_PAINT_NONE;
    paint.color = 0;
}

// The rasteriser turns a gradient position into a colour index with a plain
// int cast: a transform, focus or stop offset that is not finite makes the
// index INT_MIN. Such gradients paint nothing; a shape whose geometry or
// stroke is not finite is not drawn (or not stroked).
void NeutraliseNonFinite(NSVGimage* image) {
    for (NSVGshape* shape = image->shapes; shape; shape = shape->next) {
        bool geometry = AllFinite(shape->bounds, 4) && Finite(shape->opacity);
        for (NSVGpath* path = shape->paths; geometry && path; path = path->next) {
            geometry = path->npts >= 0 && AllFinite(path->pts, path->npts * 2) && AllFinite(path->bounds, 4);
        }
        if (!geometry) shape->flags &= static_cast<unsigned char>(~NSVG_FLAGS_VISIBLE);
        const int dashes = std::clamp<int>(shape->strokeDashCount, 0, 8);
        if (!Finite(shape->strokeWidth) || !Finite(shape->strokeDashOffset) || !Finite(shape->miterLimit) ||
            !AllFinite(shape->strokeDashArray, dashes)) {
            DropPaint(shape->stroke);
        }
        for (NSVGpaint* paint : {&shape->fill, &shape->stroke}) {
            if (paint->type != NSVG_PAINT_LINEAR_GRADIENT && paint->type != NSVG_PAINT_RADIAL_GRADIENT) continue;
            const NSVGgradient* g = paint->gradient;
            bool ok = AllFinite(g->xform, 6) && Finite(g->fx) && Finite(g->fy);
            for (int i = 0; ok && i < g->nstops; ++i) ok = Finite(g->stops[i].offset);
            if (!ok) DropPaint(*paint);
        }
    }
}

// Divisions of a round join or cap of radius r, as the rasteriser makes them.
double CurveDivisions(double r, double arc) {
    const double tol = 0.25;
    if (!(r > 0)) return 2;
    const double da = std::acos(r / (r + tol)) * 2.0;
    const double divs = da > 0 ? std::ceil(arc / da) : 1e9;
    return std::max(2.0, divs);
}

// An upper estimate of the rasteriser's work for a width x height output, in
// units of about one pixel or edge step. Every shape pass walks all rows;
// each edge costs its sorting plus the sub-sampled rows it spans; every
// covered pixel of a shape's box costs one blend. A curve flattens into
// about sqrt(3 x its control points' second difference) points (a straight
// segment into one), at most 1024; strokes add two sides, joins and caps;
// dashes multiply the caps; edges that cross the same rows cost their sorted
// insertion into the scanline's edge list.
double EstimateWork(const NSVGimage* image, int32_t width, int32_t height) {
    const double W = width, H = height;
    constexpr double kSubsamples = 5, kPerEdge = 24, kPi = 3.14159265358979;
    double work = 0;
    for (const NSVGshape* shape = image->shapes; shape; shape = shape->next) {
        if (!(shape->flags & NSVG_FLAGS_VISIBLE)) continue;
        const bool fill = shape->fill.type != NSVG_PAINT_NONE;
        const bool stroke = shape->stroke.type != NSVG_PAINT_NONE && shape->strokeWidth > 0.01f;
        if (!fill && !stroke) continue;
        const double lw = stroke ? shape->strokeWidth : 0.0;
        double points = 0, rows = 0, length = 0, paths = 0;
        for (const NSVGpath* path = shape->paths; path; path = path->next) {
            ++paths;
            for (int i = 0; i + 3 < path->npts; i += 3) {
                const float* p = path->pts + i * 2;
                double polygon = 0, dy = 0;
                for (int k = 0; k < 3; ++k) {
                    polygon += std::hypot(double(p[k * 2 + 2]) - p[k * 2], double(p[k * 2 + 3]) - p[k * 2 + 1]);
                    dy += std::fabs(double(p[k * 2 + 3]) - p[k * 2 + 1]);
                }
                double bend = 0;
                for (int k = 0; k < 2; ++k) {
                    bend = std::max(bend, std::hypot(double(p[k * 2]) - 2.0 * p[k * 2 + 2] + p[k * 2 + 4],
                                                     double(p[k * 2 + 1]) - 2.0 * p[k * 2 + 3] + p[k * 2 + 5]));
                }
                points += std::min(1024.0, 1.0 + 2.0 * std::sqrt(3.0 * bend));
                rows += std::min(H, dy + 1.0);
                length += polygon;
            }
        }
        const double clippedW =
            std::clamp(double(shape->bounds[2]) + lw, 0.0, W) - std::clamp(double(shape->bounds[0]) - lw, 0.0, W);
        const double clippedH =
            std::clamp(double(shape->bounds[3]) + lw, 0.0, H) - std::clamp(double(shape->bounds[1]) - lw, 0.0, H);
        const double area = std::max(0.0, clippedW) * std::max(0.0, clippedH);
        // The rasteriser keeps the edges that cross a scanline in a list
        // sorted by x and inserts each new edge by walking it: each insertion
        // costs about the edges crossing an average row of the shape (the
        // edges' summed heights over the shape's visible height). Many short
        // edges in few rows (the dashes of a long horizontal stroke) make
        // this quadratic. A shape outside the output inserts no edge.
        auto insertion = [&](double edges, double heights) {
            return clippedH > 0 ? edges * heights / std::max(1.0, clippedH) / 2 : 0.0;
        };
        if (fill)
            work += kSubsamples * (H + rows) + area + kPerEdge * (points + paths) + insertion(points + paths, rows);
        if (stroke) {
            double ends = paths;
            const int dashes = std::clamp<int>(shape->strokeDashCount, 0, 8);
            if (dashes > 0) {
                double period = 0;
                for (int i = 0; i < dashes; ++i) period += shape->strokeDashArray[i];
                if (dashes & 1) period *= 2;
                ends += period > 0 ? length / period * dashes : 1e30;
            }
            const double divisions = CurveDivisions(lw / 2, kPi) + 2;
            const double joins = points + 2 * ends;
            const double edges = 2 * points + joins * divisions;
            const double reach = std::min(H, lw * std::max(1.0, double(shape->miterLimit) / 2) + 1.0);
            work += kSubsamples * (H + 2 * rows + joins * reach) + area + kPerEdge * edges +
                    insertion(edges, 2 * rows + joins * reach);
        }
        if (!(work < 1e300)) return 1e300;
    }
    return work;
}

// The rasteriser gives straight R,G,B,A and fills fully transparent pixels
// with their neighbours' colour; the bitmap wants B,G,R,A and zero there.
void ToStraightBgra(uint8_t* pixels, int32_t width, int32_t height, int32_t stride) {
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = pixels + static_cast<ptrdiff_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x, p += 4) {
            if (p[3] == 0) {
                p[0] = p[1] = p[2] = 0;
            } else {
                std::swap(p[0], p[2]);
            }
        }
    }
}

bool Fail(XErrorPair& error, uint32_t code) {
    error = {code, 0};
    return false;
}

}  // namespace

// ---- XSvgDocument ----

XSvgDocument::~XSvgDocument() { Reset(); }

void XSvgDocument::Reset() {
    if (image) nsvgDelete(image);
    image = nullptr;
    scaleX = scaleY = 1.0f;
    width = height = 0;
}

// ---- XNanoSvg ----

bool XNanoSvg::LoadDocument(XSvgDocument& document, XReadStream& stream) {
    // The parser needs a terminated, writable text (it edits it in place).
    XByteBuffer text;
    if (!XReadStream::ReadAll(stream, text, 1)) return Fail(document.error, XSVG_E_READ);
    const char* bytes = reinterpret_cast<const char*>(text.Data());
    XSvgRootSize size;
    if (!ReadSvgRoot(bytes, static_cast<size_t>(text.Length()), size)) return Fail(document.error, XSVG_E_NODOC);
    NSVGimage* image = nsvgParse(reinterpret_cast<char*>(text.Data()), "px", 96.0f);
    if (!image) return Fail(document.error, XSVG_E_PARSE);
    FixDegenerateGradients(image);
    document.Reset();
    document.image = image;
    document.width = size.width;
    document.height = size.height;
    document.error = {};
    return true;
}

bool XNanoSvg::Open(XReadStream& stream, XBitmapLoadOptions& options) {
    error_ = {};
    if (!LoadDocument(document_, stream)) {
        error_ = document_.error;
        return false;
    }
    // Truncated to whole pixels; sizes beyond int32 become the largest value,
    // which the bitmap limits then refuse.
    auto whole = [](float v) -> int32_t {
        if (!(v > 0)) return 0;
        return v >= 2147483647.0f ? INT32_MAX : static_cast<int32_t>(v);
    };
    int32_t width = whole(document_.width);
    int32_t height = whole(document_.height);
    if (width <= 0 || height <= 0) width = height = XSVG_DEFAULT_SIZE;
    if (options.requestedWidth != 0 && options.requestedHeight != 0) {
        width = options.requestedWidth;
        height = options.requestedHeight;
    }
    options.width = width;
    options.height = height;
    options.sourcePixelFormat = XSVG_PIXEL_FORMAT;
    options.sourceBpp = 32;
    return true;
}

bool XNanoSvg::Decode(XReadStream&, XBitmapLoadOptions& options, uint8_t* pixels, int32_t stride, int32_t,
                      int32_t bytesPerPixel) {
    if (bytesPerPixel != 4) return Fail(error_, XSVG_E_PARSE);
    if (!pixels || !document_.image) return Fail(error_, XSVG_E_PARSE);
    const int32_t width = options.width;
    const int32_t height = options.height;
    for (int32_t y = 0; y < height; ++y) std::memset(pixels + static_cast<ptrdiff_t>(y) * stride, 0, stride);
    const uint32_t code = RenderSvgDocument(document_, width, height, pixels, stride);
    if (code != 0) return Fail(error_, code);
    return true;
}

uint32_t RenderSvgDocument(XSvgDocument& document, int32_t width, int32_t height, uint8_t* pixels, int32_t stride) {
    NSVGimage* image = document.image;
    if (!image || !pixels || width <= 0 || height <= 0 || stride < width * 4) return XSVG_E_READ;

    // The parser's picture space is image->width x image->height. A document
    // with its own size is stretched to the target; one without keeps its
    // proportions, since it has no size to stretch from.
    const float pictureW = image->width / document.scaleX;
    const float pictureH = image->height / document.scaleY;
    if (!(pictureW > 0) || !(pictureH > 0)) return 0;  // nothing drawable
    float sx = width / pictureW;
    float sy = height / pictureH;
    if (!(document.width > 0 && document.height > 0)) sx = sy = std::min(sx, sy);
    if (!std::isfinite(sx) || !std::isfinite(sy) || sx <= 0 || sy <= 0) return 0;
    ScalePicture(image, sx / document.scaleX, sy / document.scaleY);
    image->width = pictureW * sx;
    image->height = pictureH * sy;
    document.scaleX = sx;
    document.scaleY = sy;
    NeutraliseNonFinite(image);

    // The rasteriser addresses rows with int offsets: render in bands that
    // stay below 2 GiB.
    const int32_t bandRows = std::max<int32_t>(1, std::min<int32_t>(height, INT_MAX / stride));
    const double bands = std::ceil(double(height) / bandRows);
    if (EstimateWork(image, width, height) * bands > SvgWorkBudget(width, height)) return XSVG_E_TOOCOMPLEX;

    NSVGrasterizer* rasterizer = nsvgCreateRasterizer();
    if (!rasterizer) return XSVG_E_READ;
    for (int32_t top = 0; top < height; top += bandRows) {
        const int32_t rows = std::min(bandRows, height - top);
        nsvgRasterize(rasterizer, image, 0.0f, -static_cast<float>(top), 1.0f,
                      pixels + static_cast<ptrdiff_t>(top) * stride, width, rows, stride);
    }
    nsvgDeleteRasterizer(rasterizer);
    ToStraightBgra(pixels, width, height, stride);
    return 0;
}

double SvgWorkBudget(int32_t width, int32_t height) { return 64.0e6 + 64.0 * double(width) * double(height); }
