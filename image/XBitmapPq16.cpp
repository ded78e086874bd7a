// XBitmap: scRGB pixels to 16-bit BT.2020 PQ codes for HDR encoders.
#include "image/XBitmap.h"
#include "image/XHalfFloat.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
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

// The transform is a linear map followed by the PQ curve on each channel.
// This path does the map with the same coefficients and reads the curve from
// a table over the float's exponent and top 9 mantissa bits, interpolating
// linearly between entries (relative error below 1e-7, far inside one
// 16-bit code). It is used only when the transform has that form and a
// check against the transform itself agrees within one code; pixels whose
// values are not finite take the transform.
class PqFastPath {
public:
    explicit PqFastPath(const gfx::ColorTransformInternal& transform, const gfx::ColorTransformOptions& options) {
        const gfx::ColorTransformPQFromLinear* pq = nullptr;
        std::vector<const gfx::ColorTransformStep*> linear;
        for (const gfx::ColorTransformStepPtr& step : transform.steps()) {
            if (pq) return;  // something after the curve
            if ((pq = dynamic_cast<const gfx::ColorTransformPQFromLinear*>(step.get()))) continue;
            if (!dynamic_cast<const gfx::ColorTransformMatrix*>(step.get()) &&
                !dynamic_cast<const gfx::ColorTransformSdrToDstNitsRelative*>(step.get()) &&
                !dynamic_cast<const gfx::ColorTransformSrcNitsToSdrRelative*>(step.get()))
                return;  // not a linear step
            linear.push_back(step.get());
        }
        if (!pq) return;
        float probe[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (const gfx::ColorTransformStep* step : linear) step->Apply(probe, 4, options);
        for (int c = 0; c < 3; ++c) {
            offset_[c] = probe[c];
            for (int j = 0; j < 3; ++j) matrix_[c * 3 + j] = probe[3 + j * 3 + c] - probe[c];
        }
        table_.resize(kOctaves * kSteps + 1);
        for (size_t i = 0; i < table_.size(); ++i) {
            const uint32_t bits = kLowestBits + (static_cast<uint32_t>(i) << kDropBits);
            float y;
            std::memcpy(&y, &bits, 4);
            table_[i] = pq->Evaluate(y);
        }
        below_ = pq->Evaluate(0.0f);
        usable_ = AgreesWith(transform, options);
    }

    bool Usable() const { return usable_; }

    // Codes B, G, R of n pixels given as R, G, B triples; false for a pixel
    // this path does not take (then nothing of it is written).
    bool Pixel(const float* rgb, uint16_t* out) const {
        float y[3];
        for (int c = 0; c < 3; ++c) {
            y[c] = matrix_[c * 3] * rgb[0] + matrix_[c * 3 + 1] * rgb[1] + matrix_[c * 3 + 2] * rgb[2] + offset_[c];
            if (!(y[c] < 1e30f && y[c] > -1e30f)) return false;
        }
        out[0] = Code(y[2]);
        out[1] = Code(y[1]);
        out[2] = Code(y[0]);
        return true;
    }

#if defined(__SSE2__)
    // Four pixels of R, G, B triples at once (SSE2 for the map, the index
    // arithmetic, the interpolation and the rounding; four scalar table
    // reads per channel). False when one of them is not for this path.
    bool Pixels4(const float* t, uint16_t* out) const {
        return Pixels4(_mm_setr_ps(t[0], t[3], t[6], t[9]), _mm_setr_ps(t[1], t[4], t[7], t[10]),
                       _mm_setr_ps(t[2], t[5], t[8], t[11]), out);
    }

    // The same for four half-float RGBA pixels read straight from the row.
    bool Pixels4Half(const uint16_t* px, uint16_t* out) const {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + 8));
        const __m128i zero = _mm_setzero_si128();
        __m128 p0 = Widen(_mm_unpacklo_epi16(lo, zero));
        __m128 p1 = Widen(_mm_unpackhi_epi16(lo, zero));
        __m128 p2 = Widen(_mm_unpacklo_epi16(hi, zero));
        __m128 p3 = Widen(_mm_unpackhi_epi16(hi, zero));
        _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
        return Pixels4(p0, p1, p2, out);
    }

    bool Pixels4(__m128 r, __m128 g, __m128 b, uint16_t* out) const {
        const __m128 sane = _mm_set1_ps(1e30f);
        const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        __m128i codes[3];
        for (int c = 0; c < 3; ++c) {
            const __m128 y = _mm_add_ps(
                _mm_add_ps(_mm_mul_ps(_mm_set1_ps(matrix_[c * 3]), r), _mm_mul_ps(_mm_set1_ps(matrix_[c * 3 + 1]), g)),
                _mm_add_ps(_mm_mul_ps(_mm_set1_ps(matrix_[c * 3 + 2]), b), _mm_set1_ps(offset_[c])));
            if (_mm_movemask_ps(_mm_cmplt_ps(_mm_and_ps(y, absMask), sane)) != 0xF) return false;
            codes[c] = Code4(y);
        }
        alignas(16) int32_t v[3][4];
        for (int c = 0; c < 3; ++c) _mm_store_si128(reinterpret_cast<__m128i*>(v[c]), codes[c]);
        for (int k = 0; k < 4; ++k, out += 4) {
            out[0] = static_cast<uint16_t>(v[2][k]);
            out[1] = static_cast<uint16_t>(v[1][k]);
            out[2] = static_cast<uint16_t>(v[0][k]);
            out[3] = 65535;
        }
        return true;
    }

#else
    // Without SSE2 (the 32-bit build) every pixel goes through Pixel.
    bool Pixels4(const float*, uint16_t*) const { return false; }
    bool Pixels4Half(const uint16_t*, uint16_t*) const { return false; }
#endif

private:
    static constexpr int kOctaves = 64;                 // 2^-64 up to 1
    static constexpr int kSteps = 512;                  // per octave
    static constexpr int kDropBits = 23 - 9;            // mantissa bits below the table's
    static constexpr uint32_t kLowestBits = (127u - kOctaves) << 23;
    static constexpr uint32_t kOneBits = 127u << 23;

    uint16_t Code(float y) const {
        uint32_t bits;
        std::memcpy(&bits, &y, 4);
        if (bits >= kOneBits && bits < 0x80000000u) return 65535;  // 1 and above
        if (bits < kLowestBits || bits >= 0x80000000u) return ToCode16(below_);  // tiny, zero, negative
        const uint32_t rel = bits - kLowestBits;
        const uint32_t i = rel >> kDropBits;
        const float frac = static_cast<float>(rel & ((1u << kDropBits) - 1)) * (1.0f / (1u << kDropBits));
        return ToCode16(table_[i] + (table_[i + 1] - table_[i]) * frac);
    }

#if defined(__SSE2__)
    // Four halves (in 32-bit lanes) to floats, as HalfToFloat.
    static __m128 Widen(__m128i h) {
        const __m128i sign = _mm_slli_epi32(_mm_and_si128(h, _mm_set1_epi32(0x8000)), 16);
        const __m128i magnitude = _mm_slli_epi32(_mm_and_si128(h, _mm_set1_epi32(0x7FFF)), 13);
        return _mm_mul_ps(_mm_castsi128_ps(_mm_or_si128(sign, magnitude)), _mm_set1_ps(5.192296858534828e33f));
    }

    // Code of four finite values, as Code gives them.
    __m128i Code4(__m128 y) const {
        const __m128i bits = _mm_castps_si128(y);
        // As signed integers, negative floats are below every positive one.
        const __m128i one = _mm_cmpgt_epi32(bits, _mm_set1_epi32(static_cast<int32_t>(kOneBits) - 1));
        const __m128i low = _mm_cmplt_epi32(bits, _mm_set1_epi32(static_cast<int32_t>(kLowestBits)));
        const __m128i rel = _mm_andnot_si128(_mm_or_si128(one, low), _mm_sub_epi32(bits, _mm_set1_epi32(kLowestBits)));
        alignas(16) int32_t index[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_srli_epi32(rel, kDropBits));
        const float* tab = table_.data();
        const __m128 t0 = _mm_setr_ps(tab[index[0]], tab[index[1]], tab[index[2]], tab[index[3]]);
        const __m128 t1 = _mm_setr_ps(tab[index[0] + 1], tab[index[1] + 1], tab[index[2] + 1], tab[index[3] + 1]);
        const __m128 frac = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(rel, _mm_set1_epi32((1 << kDropBits) - 1))),
                                       _mm_set1_ps(1.0f / (1u << kDropBits)));
        const __m128 v = _mm_add_ps(t0, _mm_mul_ps(_mm_sub_ps(t1, t0), frac));
        // trunc(clamp(v * 65535, 0, 65535)), as ToCode16.
        const __m128 scaled = _mm_min_ps(_mm_max_ps(_mm_mul_ps(v, _mm_set1_ps(65535.0f)), _mm_setzero_ps()),
                                         _mm_set1_ps(65535.0f));
        __m128i code = _mm_cvttps_epi32(scaled);
        code = _mm_or_si128(_mm_andnot_si128(one, code), _mm_and_si128(one, _mm_set1_epi32(65535)));
        code = _mm_or_si128(_mm_andnot_si128(low, code), _mm_and_si128(low, _mm_set1_epi32(ToCode16(below_))));
        return code;
    }

#endif

    bool AgreesWith(const gfx::ColorTransformInternal& transform, const gfx::ColorTransformOptions& options) const {
        // Every half from 0 up (in steps) on each channel against the others'
        // mixes, negatives included.
        std::vector<float> exact;
        std::vector<float> inputs;
        for (uint32_t h = 0; h < 0x7C00; h += 61) {
            const float v = HalfToFloat(static_cast<uint16_t>(h));
            const float w = HalfToFloat(static_cast<uint16_t>((h * 7919u) % 0x7C00u));
            const float tri[4][3] = {{v, 0, 0}, {0, v, w}, {w, 0.25f, v}, {-w, v, 0.5f}};
            for (const auto& t : tri) inputs.insert(inputs.end(), t, t + 3);
        }
        exact = inputs;
        transform.Transform(exact.data(), exact.size() / 3, options);
        for (size_t i = 0; i < inputs.size(); i += 3) {
            uint16_t fast[3];
            if (!Pixel(&inputs[i], fast)) continue;
            for (int c = 0; c < 3; ++c) {
                const int want = ToCode16(exact[i + 2 - c]);
                if (std::abs(static_cast<int>(fast[c]) - want) > 1) return false;
            }
        }
        for (size_t i = 0; i + 12 <= inputs.size(); i += 12) {
            uint16_t four[16];
            if (!Pixels4(&inputs[i], four)) continue;
            for (int k = 0; k < 4; ++k) {
                for (int c = 0; c < 3; ++c) {
                    const int want = ToCode16(exact[i + k * 3 + 2 - c]);
                    if (std::abs(static_cast<int>(four[k * 4 + c]) - want) > 1) return false;
                }
            }
        }
        return true;
    }

    float matrix_[9] = {};
    float offset_[3] = {};
    float below_ = 0;
    std::vector<float> table_;
    bool usable_ = false;
};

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

    // Built once: the transform never changes.
    static const PqFastPath fast(transform, options);

    // Rows go out in bands to the thread pool; each band converts through a
    // small buffer of its own on the stack.
    const bool half = bitmap.bpp == 64;
    uint16_t* const codes = buffer.data();
    auto writeCodes = [](const float* t, uint16_t* out) {
        out[0] = ToCode16(t[2]);
        out[1] = ToCode16(t[1]);
        out[2] = ToCode16(t[0]);
        out[3] = 65535;
    };
    // One pixel: the fast path, or the transform where it does not take it.
    auto single = [&](float* t, uint16_t* out) {
        out[3] = 65535;
        if (fast.Pixel(t, out)) return;
        transform.Transform(t, 1, options);
        writeCodes(t, out);
    };
    ForRowBands(bitmap.width, bitmap.height, [&](int first, int end) {
        constexpr size_t kChunk = 512;
        alignas(16) float tri[kChunk * 3];
        for (int y = first; y < end; ++y) {
            const uint8_t* src = bitmap.Row(y);
            uint16_t* out = codes + static_cast<size_t>(y) * width * 4;
            for (size_t x0 = 0; x0 < width; x0 += kChunk) {
                const size_t n = std::min(kChunk, width - x0);
                size_t x = 0;
                if (half && fast.Usable()) {
                    // Straight from the row, four pixels at a time.
                    const uint16_t* px = reinterpret_cast<const uint16_t*>(src) + x0 * 4;
                    for (; x + 4 <= n && fast.Pixels4Half(px + x * 4, out); x += 4) out += 16;
                    if (x == n) continue;
                }
                // The rest of the chunk (all of it on the other paths) as triples.
                const size_t m = n - x;
                float* t = tri;
                if (half) {
                    const uint16_t* px = reinterpret_cast<const uint16_t*>(src) + (x0 + x) * 4;
                    for (size_t k = 0; k < m; ++k, px += 4, t += 3) {
                        t[0] = HalfToFloat(px[0]);
                        t[1] = HalfToFloat(px[1]);
                        t[2] = HalfToFloat(px[2]);
                    }
                } else {
                    const float* px = reinterpret_cast<const float*>(src) + (x0 + x) * 4;
                    for (size_t k = 0; k < m; ++k, px += 4, t += 3) {
                        t[0] = px[0];
                        t[1] = px[1];
                        t[2] = px[2];
                    }
                }
                if (!fast.Usable()) {
                    transform.Transform(tri, m, options);
                    for (size_t k = 0; k < m; ++k, out += 4) writeCodes(tri + k * 3, out);
                    continue;
                }
                size_t k = 0;
                for (; k + 4 <= m; k += 4) {
                    if (fast.Pixels4(tri + k * 3, out + k * 4)) continue;
                    for (size_t j = k; j < k + 4; ++j) single(tri + j * 3, out + j * 4);
                }
                for (; k < m; ++k) single(tri + k * 3, out + k * 4);
                out += m * 4;
            }
        }
    });
    return true;
}
