// XBitmap: scRGB pixels to 16-bit BT.2020 PQ codes for HDR encoders.
#include "image/XBitmap.h"
#include "image/XHalfFloat.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "image/ColorTransform.h"
#include "image/XRowBands.h"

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
    try {
        // Other depths leave a zero buffer; for these two every code is written below.
        if (bitmap.bpp != 64 && bitmap.bpp != 128) {
            buffer.assign(width * height * 4, 0);
            return false;
        }
        buffer.resize(width * height * 4);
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

    // Rows go out in bands to the thread pool; each band converts through a
    // small buffer of its own on the stack.
    const bool half = bitmap.bpp == 64;
    uint16_t* const codes = buffer.data();
    ForRowBands(bitmap.width, bitmap.height, [&](int first, int end) {
        constexpr size_t kChunk = 512;
        alignas(16) float tri[kChunk * 3];
        for (int y = first; y < end; ++y) {
            const uint8_t* src = bitmap.Row(y);
            uint16_t* out = codes + static_cast<size_t>(y) * width * 4;
            for (size_t x0 = 0; x0 < width; x0 += kChunk) {
                const size_t n = std::min(kChunk, width - x0);
                float* t = tri;
                if (half) {
                    const uint16_t* px = reinterpret_cast<const uint16_t*>(src) + x0 * 4;
                    for (size_t x = 0; x < n; ++x, px += 4, t += 3) {
                        t[0] = HalfToFloat(px[0]);
                        t[1] = HalfToFloat(px[1]);
                        t[2] = HalfToFloat(px[2]);
                    }
                } else {
                    const float* px = reinterpret_cast<const float*>(src) + x0 * 4;
                    for (size_t x = 0; x < n; ++x, px += 4, t += 3) {
                        t[0] = px[0];
                        t[1] = px[1];
                        t[2] = px[2];
                    }
                }
                transform.Transform(tri, n, options);
                t = tri;
                for (size_t x = 0; x < n; ++x, out += 4, t += 3) {
                    out[0] = ToCode16(t[2]);
                    out[1] = ToCode16(t[1]);
                    out[2] = ToCode16(t[0]);
                    out[3] = 65535;
                }
            }
        }
    });
    return true;
}
