/*
 * Implements the steps a colour transform chains: an affine matrix, BT.2020 constant-luminance
 * decoding, the HLG reference OOTF, a max-channel tone map, uniform nits scaling, and per-channel
 * curves (parametric, piecewise HDR, log and BT.1361 family, PQ, HLG). Each Apply rewrites count
 * RGB triples in place. MergeNext and IsIdentity let the builder fold neighbours and drop no-ops
 * within the tolerances defined here. The nits and tone-map steps read white levels and peaks from
 * the options on every call, so one built transform serves different displays. Also derives the
 * piecewise HDR curve's parameters and their inverse.
 */
#include "image/ColorTransformSteps.h"

#include "image/ColorMath.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {

// SMPTE ST 2084.
constexpr float kPqM1 = 2610.0f / 4096.0f / 4.0f;
constexpr float kPqM2 = 2523.0f / 4096.0f * 128.0f;
constexpr float kPqC1 = 3424.0f / 4096.0f;
constexpr float kPqC2 = 2413.0f / 4096.0f * 32.0f;
constexpr float kPqC3 = 2392.0f / 4096.0f * 32.0f;

// ARIB STD-B67.
constexpr float kHlgA = 0.17883277f;
constexpr float kHlgB = 0.28466892f;
constexpr float kHlgC = 0.55991073f;

// Two 8-bit-ish curves count as equal when they differ by at most 2.5 codes.
constexpr float kCurveTolerance = 2.5f / 256.0f;
constexpr float kMatrixTolerance = 1.0f / 256.0f;

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

void ScaleAll(float* rgb, size_t count, float k) {
    // Four triples (twelve floats) per iteration, then the rest.
    const size_t n = count * 3;
    size_t i = 0;
    for (; i + 12 <= n; i += 12)
        for (size_t j = 0; j < 12; ++j)
            rgb[i + j] *= k;
    for (; i < n; ++i)
        rgb[i] *= k;
}

}  // namespace

// --- Matrix -----------------------------------------------------------------

bool ColorTransformMatrix::MergeNext(ColorTransformStep* next) {
    // Only a matrix step can be absorbed. The product replaces this step's matrix, and Simplify
    // then erases the next step.
    ColorTransformMatrix* m = next->AsMatrix();
    if (!m)
        return false;
    matrix_ = Matrix44::Concat(m->matrix_, matrix_);
    return true;
}

bool ColorTransformMatrix::IsIdentity() const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(matrix_.rc(r, c) - (r == c ? 1.0f : 0.0f)) > kMatrixTolerance)
                return false;
    return true;
}

// Only the first three rows are read. The fourth column adds as an offset.
void ColorTransformMatrix::Apply(float* rgb, size_t count, const ColorTransformOptions&) const {
    const Matrix44& m = matrix_;
    const float m00 = m.rc(0, 0), m01 = m.rc(0, 1), m02 = m.rc(0, 2), m03 = m.rc(0, 3);
    const float m10 = m.rc(1, 0), m11 = m.rc(1, 1), m12 = m.rc(1, 2), m13 = m.rc(1, 3);
    const float m20 = m.rc(2, 0), m21 = m.rc(2, 1), m22 = m.rc(2, 2), m23 = m.rc(2, 3);
    for (size_t i = 0; i < count; ++i, rgb += 3) {
        const float x = rgb[0], y = rgb[1], z = rgb[2];
        rgb[0] = m00 * x + m01 * y + m02 * z + m03;
        rgb[1] = m10 * x + m11 * y + m12 * z + m13;
        rgb[2] = m20 * x + m21 * y + m22 * z + m23;
    }
}

// --- BT.2020 constant luminance -----------------------------------------------

void ColorTransformFromBT2020CL::Apply(float* rgb, size_t count, const ColorTransformOptions&) const {
    // The input is Y', Cb, Cr with chroma centred on 0.5, and each chroma's scale depends on its
    // sign. For example, cr = −0.1 uses 1.7182, so R' = Y' − 0.17182. The output is R', Y', B'.
    auto one = [](float* p) {
        const double y = p[0];
        const double cb = double(p[1]) - 0.5;
        const double cr = double(p[2]) - 0.5;
        const double k1 = cr <= 0.0 ? 1.7182 : 0.9938;
        const double k2 = cb <= 0.0 ? 1.9404 : 1.582;
        p[0] = static_cast<float>(y + cr * k1);
        p[1] = static_cast<float>(y);
        p[2] = static_cast<float>(y + cb * k2);
    };
    size_t i = 0;
    for (; i + 4 <= count; i += 4, rgb += 12) {
        one(rgb);
        one(rgb + 3);
        one(rgb + 6);
        one(rgb + 9);
    }
    for (; i < count; ++i, rgb += 3)
        one(rgb);
}

// --- HLG reference OOTF -------------------------------------------------------

void ColorTransformHLG_RefOOTF::Apply(float* rgb, size_t count, const ColorTransformOptions&) const {
    for (size_t i = 0; i < count; ++i, rgb += 3) {
        // BT.2020 luminance of linear light. Each pixel is scaled by L^0.2, so L = 0.5 gives a
        // factor of about 0.871. Zero or negative luminance leaves the pixel unchanged.
        const float l = 0.2627f * rgb[0] + 0.678f * rgb[1] + 0.0593f * rgb[2];
        if (l > 0.0f) {
            const float k = PowF(l, 0.2f);
            rgb[0] *= k;
            rgb[1] *= k;
            rgb[2] *= k;
        }
    }
}

// --- Tone map -------------------------------------------------------------------

void ColorTransformToneMapInRec2020Linear::ComputeConstants(const ColorTransformOptions& options,
                                                            float* a, float* b) const {
    // The peak in nits is 1000 for HLG. For PQ it is the mastering maximum, or 10000 if that is
    // absent or zero, replaced by MaxCLL when non-zero. Without metadata it is 10000.
    float peak = 10000.0f;
    if (isHlg_) {
        peak = 1000.0f;
    } else if (options.hdrMetadata) {
        const HdrMetadata& md = *options.hdrMetadata;
        float lmax = 10000.0f;
        if (md.masteringDisplay && md.masteringDisplay->maxLuminance != 0.0f)
            lmax = md.masteringDisplay->maxLuminance;
        peak = lmax;
        if (md.contentLightLevel && md.contentLightLevel->maxContentLightLevel != 0)
            peak = static_cast<float>(md.contentLightLevel->maxContentLightLevel);
    }
    // The reference white of HDR content, not the viewer's SDR white.
    const float s = peak / 203.0f;
    const float d = options.dstMaxLuminanceRelative;
    // With s the peak over 203 and d the destination peak, k(m) = (1 + a·m)/(1 + b·m) maps m = s
    // exactly onto d. For a peak of 1000 and d = 1: s ≈ 4.926, a ≈ 0.0412, b = 1, and k(s) ≈
    // 1.203/5.926 ≈ 0.203, so s lands on 1. When s ≤ d, k stays 1.
    if (s > d) {
        *a = d / (s * s);
        *b = 1.0f / d;
    } else {
        *a = 0.0f;
        *b = 0.0f;
    }
}

void ColorTransformToneMapInRec2020Linear::Apply(float* rgb, size_t count,
                                                 const ColorTransformOptions& options) const {
    float a, b;
    ComputeConstants(options, &a, &b);
    for (size_t i = 0; i < count; ++i, rgb += 3) {
        // The factor comes from the largest channel and applies to all three, which keeps channel
        // ratios.
        const float m = std::max(rgb[0], std::max(rgb[1], rgb[2]));
        if (m > 0.0f) {
            const float k = (1.0f + a * m) / (1.0f + b * m);
            rgb[0] *= k;
            rgb[1] *= k;
            rgb[2] *= k;
        }
    }
}

// --- Nits scaling -----------------------------------------------------------------

void ColorTransformSrcNitsToSdrRelative::Apply(float* rgb, size_t count,
                                               const ColorTransformOptions& options) const {
    // The factor is nits_ / white. For PQ that is 10000/203 ≈ 49.26, so linear 0.0203 (203 nits)
    // becomes 1.0. The metadata flag swaps sdrWhiteNits for the content's nominal diffuse white,
    // or 203 when none is given.
    float white = options.sdrWhiteNits;
    if (useMetadataWhite_) {
        white = 203.0f;
        if (options.hdrMetadata && options.hdrMetadata->nominalDiffuseWhite)
            white = *options.hdrMetadata->nominalDiffuseWhite;
    }
    ScaleAll(rgb, count, nits_ / white);
}

void ColorTransformSdrToDstNitsRelative::Apply(float* rgb, size_t count,
                                               const ColorTransformOptions& options) const {
    ScaleAll(rgb, count, options.sdrWhiteNits / nits_);
}

// --- Per-channel curves -------------------------------------------------------------

template <typename Eval>
void ColorTransformPerChannelTransferFn::ApplyWith(float* rgb, size_t count, Eval eval) const {
    const size_t n = count * 3;
    // The extended form makes the curve odd: negatives get −|f(−v)|, and exact zero stays zero
    // even if f(0) is not zero.
    if (!extended_) {
        for (size_t i = 0; i < n; ++i)
            rgb[i] = eval(rgb[i]);
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const float v = rgb[i];
        if (v > 0.0f)
            rgb[i] = std::fabs(eval(v));
        else if (v < 0.0f)
            rgb[i] = -std::fabs(eval(-v));
        else
            rgb[i] = 0.0f;
    }
}

void ColorTransformPerChannelTransferFn::Apply(float* rgb, size_t count,
                                               const ColorTransformOptions&) const {
    ApplyWith(rgb, count, [this](float x) { return Evaluate(x); });
}

// The subclasses are final, so their Apply can call Evaluate without a
// virtual call per channel; the result is the same as the shared Apply's.
#define NF_PER_CHANNEL_APPLY(Class)                                                       \
    void Class::Apply(float* rgb, size_t count, const ColorTransformOptions&) const {    \
        ApplyWith(rgb, count, [this](float x) { return Class::Evaluate(x); });          \
    }

NF_PER_CHANNEL_APPLY(ColorTransformSkTransferFn)
NF_PER_CHANNEL_APPLY(ColorTransformPiecewiseHDR)
NF_PER_CHANNEL_APPLY(ColorTransformToLinear)
NF_PER_CHANNEL_APPLY(ColorTransformFromLinear)
NF_PER_CHANNEL_APPLY(ColorTransformHLG_InvOETF)
NF_PER_CHANNEL_APPLY(ColorTransformHLG_OETF)

#undef NF_PER_CHANNEL_APPLY

bool ColorTransformSkTransferFn::MergeNext(ColorTransformStep* next) {
    // Samples the composition at 0, 1/8, …, 1, clamping each stage to 0..1. If every sample comes
    // back within 2.5/256, the pair becomes one curve that gives x on both segments, and
    // IsIdentity then lets Simplify drop it. Inputs outside 0..1 are not tested.
    ColorTransformSkTransferFn* other = next->AsTransferFn();
    if (!other)
        return false;
    for (int i = 0; i <= 8; ++i) {
        const float x = i / 8.0f;
        const float y = Clamp01(fn_.Eval(x));
        const float z = Clamp01(other->fn_.Eval(y));
        if (!(std::fabs(z - x) <= kCurveTolerance))
            return false;
    }
    fn_ = TransferFn{1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    return true;
}

bool ColorTransformSkTransferFn::IsIdentity() const {
    // Gamma(2.2) already fails at 1/8, where it gives about 0.0103.
    for (int i = 0; i <= 8; ++i) {
        const float x = i / 8.0f;
        if (!(std::fabs(Clamp01(fn_.Eval(x)) - x) <= kCurveTolerance))
            return false;
    }
    return true;
}

// Negatives become 0. Below p the rescaled sRGB curve applies, and from p up the line q·x + r.
float ColorTransformPiecewiseHDR::Evaluate(float x) const {
    if (x < 0.0f)
        return 0.0f;
    if (x < fn_.d)
        return fn_.c * x + fn_.f;
    if (x < p_)
        return PowF(fn_.a * x + fn_.b, fn_.g) + fn_.e;
    return q_ * x + r_;
}

bool ColorTransformToLinear::MergeNext(ColorTransformStep* next) {
    ColorTransformFromLinear* from = next->AsFromLinear();
    // Only a FromLinear step with the same id merges.
    if (!from || from->transfer() != transfer_)
        return false;
    transfer_ = kTransferLinear;
    return true;
}

float ColorTransformToLinear::Evaluate(float x) const {
    switch (transfer_) {
    case kTransferLog:
        // 10^(2·(x − 1)) maps 1 to 1 and 0 to 0.01. LogSqrt's 0 maps to 10^−2.5 ≈ 0.00316. These
        // are FromLinear's cut-offs.
        return x < 0.0f ? 0.0f : PowF(10.0f, 2.0f * (x - 1.0f));
    case kTransferLogSqrt:
        return x < 0.0f ? 0.0f : PowF(10.0f, 2.5f * (x - 1.0f));
    case kTransferIEC61966_2_4: {
        constexpr float a = 1.099296826809442f;
        if (x < -0.081243f)
            return -PowF((a - 1.0f - x) / a, 1.0f / 0.45f);
        if (x <= 0.081243f)
            return x / 4.5f;
        return PowF((x + a - 1.0f) / a, 1.0f / 0.45f);
    }
    case kTransferBT1361ECG: {
        constexpr float a = 1.099f;
        if (x < -0.02025f)
            return -PowF((a - 1.0f - 4.0f * x) / a, 1.0f / 0.45f) / 4.0f;
        if (x <= 0.081f)
            return x / 4.5f;
        return PowF((x + a - 1.0f) / a, 1.0f / 0.45f);
    }
    default:
        // Ids without a curve here give 0 for every input.
        return 0.0f;
    }
}

float ColorTransformFromLinear::Evaluate(float x) const {
    switch (transfer_) {
    case kTransferLog:
        return x < 0.01f ? 0.0f : 1.0f + std::log10(x) / 2.0f;
    case kTransferLogSqrt:
        return x < 0.0031622776f ? 0.0f : 1.0f + std::log10(x) / 2.5f;
    case kTransferIEC61966_2_4: {
        constexpr float a = 1.099296826809442f;
        constexpr float b = 0.018053968510807f;
        if (x < -b)
            return -a * PowF(-x, 0.45f) + (a - 1.0f);
        if (x <= b)
            return 4.5f * x;
        return a * PowF(x, 0.45f) - (a - 1.0f);
    }
    case kTransferBT1361ECG: {
        constexpr float a = 1.099f;
        if (x < -0.0045f)
            return -(a * PowF(-4.0f * x, 0.45f) - (a - 1.0f)) / 4.0f;
        if (x <= 0.018f)
            return 4.5f * x;
        return a * PowF(x, 0.45f) - (a - 1.0f);
    }
    default:
        return 0.0f;
    }
}

// The PQ curves carry the HDR save (two powers per channel), so they take
// eight channels at a time where SSE2 is there (two groups of four keep the
// long dependency chains overlapping); the results are Evaluate's, lane for
// lane.
#if defined(__SSE2__)
namespace {

// Handles N groups of four floats of the flat channel array. A group may straddle triples, which
// is harmless because every channel gets the same curve.
template <int N>
void PqToLinear4(float* v) {
    const __m128 zero = _mm_setzero_ps();
    __m128 x[N];
    for (int i = 0; i < N; ++i)
        x[i] = _mm_max_ps(zero, _mm_loadu_ps(v + 4 * i));
    PowF4<N>(x, 1.0f / kPqM2);
    for (int i = 0; i < N; ++i) {
        const __m128 num = _mm_max_ps(zero, _mm_sub_ps(x[i], _mm_set1_ps(kPqC1)));
        const __m128 den = _mm_sub_ps(_mm_set1_ps(kPqC2), _mm_mul_ps(_mm_set1_ps(kPqC3), x[i]));
        x[i] = _mm_div_ps(num, den);
    }
    PowF4<N>(x, 1.0f / kPqM1);
    for (int i = 0; i < N; ++i)
        _mm_storeu_ps(v + 4 * i, x[i]);
}

template <int N>
void PqFromLinear4(float* v) {
    const __m128 zero = _mm_setzero_ps();
    __m128 x[N];
    for (int i = 0; i < N; ++i)
        x[i] = _mm_max_ps(zero, _mm_loadu_ps(v + 4 * i));
    PowF4<N>(x, kPqM1);
    for (int i = 0; i < N; ++i) {
        const __m128 num = _mm_add_ps(_mm_set1_ps(kPqC1), _mm_mul_ps(_mm_set1_ps(kPqC2), x[i]));
        const __m128 den = _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_set1_ps(kPqC3), x[i]));
        x[i] = _mm_div_ps(num, den);
    }
    PowF4<N>(x, kPqM2);
    for (int i = 0; i < N; ++i)
        _mm_storeu_ps(v + 4 * i, x[i]);
}

}  // namespace
#endif

void ColorTransformPQToLinear::Apply(float* rgb, size_t count, const ColorTransformOptions&) const {
    const size_t n = count * 3;
    size_t i = 0;
#if defined(__SSE2__)
    // count = 5 gives 15 floats: one block of eight, one of four, then three scalar.
    for (; i + 8 <= n; i += 8)
        PqToLinear4<2>(rgb + i);
    for (; i + 4 <= n; i += 4)
        PqToLinear4<1>(rgb + i);
#endif
    for (; i < n; ++i)
        rgb[i] = ColorTransformPQToLinear::Evaluate(rgb[i]);
}

void ColorTransformPQFromLinear::Apply(float* rgb, size_t count, const ColorTransformOptions&) const {
    const size_t n = count * 3;
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8)
        PqFromLinear4<2>(rgb + i);
    for (; i + 4 <= n; i += 4)
        PqFromLinear4<1>(rgb + i);
#endif
    for (; i < n; ++i)
        rgb[i] = ColorTransformPQFromLinear::Evaluate(rgb[i]);
}

float ColorTransformPQToLinear::Evaluate(float x) const {
    // At x = 1, p = 1 and (1 − c1)/(c2 − c3) = 0.1640625/0.1640625 = 1, so full code decodes to 1
    // (10000 nits).
    const float p = PowF(std::max(x, 0.0f), 1.0f / kPqM2);
    return PowF(std::max(p - kPqC1, 0.0f) / (kPqC2 - kPqC3 * p), 1.0f / kPqM1);
}

float ColorTransformPQFromLinear::Evaluate(float x) const {
    const float p = PowF(std::max(x, 0.0f), kPqM1);
    return PowF((kPqC1 + kPqC2 * p) / (1.0f + kPqC3 * p), kPqM2);
}

float ColorTransformHLG_InvOETF::Evaluate(float x) const {
    x = std::max(x, 0.0f);
    // Both branches give 1 at x = 0.5 before the division by 12: 4·0.25 = 1, and exp(−0.335) +
    // 0.2847 ≈ 1.
    const float v = x <= 0.5f ? 4.0f * x * x : std::exp((x - kHlgC) / kHlgA) + kHlgB;
    return v / 12.0f;
}

float ColorTransformHLG_OETF::Evaluate(float x) const {
    x = std::max(x, 0.0f);
    // Both branches give 0.5 at 1, since 0.1788·ln(0.7153) + 0.5599 ≈ 0.5.
    if (x <= 1.0f)
        return 0.5f * std::sqrt(x);
    return kHlgA * std::log(x - kHlgB) + kHlgC;
}

// --- Piecewise-HDR parameters -------------------------------------------------------

PiecewiseHdrParams GetPiecewiseHdrParams(const ColorSpec& spec) {
    // Non-piecewise specs keep p = l = 1, which gives plain sRGB with no line. Otherwise the line
    // runs through (p, 1) and (1, l): with p = 0.75 and l = 4, q = 12 and r = −8.
    float p = 1.0f, l = 1.0f;
    if (spec.transfer == kTransferPiecewiseHDR) {
        p = spec.customTransfer[0];
        l = spec.customTransfer[1];
    }
    PiecewiseHdrParams out;
    out.p = p;
    if (p < 1.0f) {
        out.q = (l - 1.0f) / (1.0f - p);
        out.r = (1.0f - l * p) / (1.0f - p);
    } else {
        out.q = 0.0f;
        out.r = 1.0f;
    }
    GetTransferFunction(kTransferSRGB, &out.fn);
    // This stretches sRGB to sRGB(x / p), so input p reaches what input 1 did.
    out.fn.d *= p;
    if (p != 0.0f) {
        out.fn.a /= p;
        out.fn.c /= p;
    }
    return out;
}

PiecewiseHdrParams InvertPiecewiseHdrParams(const PiecewiseHdrParams& params) {
    PiecewiseHdrParams out;
    out.fn = InvertTransferFunction(params.fn);
    // The new joint is the line's value at p, and the line inverts to (y − r)/q. In the example
    // that is q = 1/12 and r ≈ 0.667, so y = 4 maps back to 1.
    out.p = params.q * params.p + params.r;
    if (params.q != 0.0f) {
        out.q = 1.0f / params.q;
        out.r = -params.r / params.q;
    } else {
        out.q = 0.0f;
        out.r = 1.0f;
    }
    return out;
}

}  // namespace gfx
