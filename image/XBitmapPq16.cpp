// XBitmap: scRGB pixels to 16-bit BT.2020 PQ codes for HDR encoders.
#include "image/XBitmap.h"
#include "image/XHalfFloat.h"

#include <cstring>
#include <new>

#include "image/ColorTransform.h"

namespace {


// trunc(clamp(v · 65535, 0, 65535)); NaN gives 0.
inline uint16_t ToCode16(float v) {
    const float s = v * 65535.0f;
    if (!(s > 0.0f))
        return 0;
    if (s >= 65535.0f)
        return 65535;
    return static_cast<uint16_t>(s);
}

}  // namespace

bool XBitmap::ToPq16Rgba(const XBitmap& bitmap, std::vector<uint16_t>& buffer) {
    buffer.clear();
    if (bitmap.IsEmpty() || bitmap.width < 1 || bitmap.height < 1)
        return false;
    const size_t width = static_cast<size_t>(bitmap.width);
    const size_t height = static_cast<size_t>(bitmap.height);
    std::vector<float> row;
    try {
        buffer.assign(width * height * 4, 0);
        if (bitmap.bpp != 64 && bitmap.bpp != 128)
            return false;
        row.resize(width * 3);
    } catch (const std::bad_alloc&) {
        buffer.clear();
        return false;
    }

    gfx::ColorTransformBuildOptions build;
    build.disableSimplify = 0;
    build.srcBitDepth = 32;
    build.dstBitDepth = 16;
    build.toneMapPqAndHlg = false;
    const gfx::ColorTransformInternal transform(gfx::ScrgbLinearSpec(), gfx::BT2020PQSpec(), build);
    gfx::ColorTransformOptions options;
    options.sdrWhiteNits = 203.0f;
    options.dstMaxLuminanceRelative = 1.0f;

    for (size_t y = 0; y < height; ++y) {
        const uint8_t* src = bitmap.Row(static_cast<int32_t>(y));
        float* tri = row.data();
        if (bitmap.bpp == 64) {
            const uint16_t* px = reinterpret_cast<const uint16_t*>(src);
            for (size_t x = 0; x < width; ++x, px += 4, tri += 3) {
                tri[0] = HalfToFloat(px[0]);
                tri[1] = HalfToFloat(px[1]);
                tri[2] = HalfToFloat(px[2]);
            }
        } else {
            const float* px = reinterpret_cast<const float*>(src);
            for (size_t x = 0; x < width; ++x, px += 4, tri += 3) {
                tri[0] = px[0];
                tri[1] = px[1];
                tri[2] = px[2];
            }
        }
        transform.Transform(row.data(), width, options);
        uint16_t* out = buffer.data() + y * width * 4;
        tri = row.data();
        for (size_t x = 0; x < width; ++x, out += 4, tri += 3) {
            out[0] = ToCode16(tri[2]);
            out[1] = ToCode16(tri[1]);
            out[2] = ToCode16(tri[0]);
            out[3] = 65535;
        }
    }
    return true;
}
