#pragma once
// pow() for the colour curves. The C runtime's powf costs 70 to 250 ns a
// call here, and the PQ curve needs two per channel, which made a 4K HDR
// conversion take over ten seconds. This one works in double through log2
// and exp2 polynomials: log2 within 1e-10 absolute, so that even PQ's
// exponent of 78.84 keeps the result within about one float rounding of a
// correctly rounded powf. The SSE2 forms give the same results lane for lane.
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gfx {

namespace colormath {

// Coefficients shared by the scalar and the vector forms, highest first.
// ln(m) = 2·atanh(s) = 2s·(1 + s²/3 + s⁴/5 + ...), |s| <= 0.1716.
inline constexpr double kAtanh[] = {1.0 / 11, 1.0 / 9, 1.0 / 7, 1.0 / 5, 1.0 / 3, 1.0};
// e^t, |t| <= ln2/2: Taylor terms up to t^9.
inline constexpr double kExp[] = {1.0 / 362880, 1.0 / 40320, 1.0 / 5040, 1.0 / 720, 1.0 / 120,
                                  1.0 / 24,     1.0 / 6,      1.0 / 2,    1.0,        1.0};
inline constexpr double kInvLn2 = 1.4426950408889634;
inline constexpr double kLn2 = 0.6931471805599453;
inline constexpr double kSqrt2 = 1.4142135623730951;
inline constexpr double kRoundMagic = 6755399441055744.0;  // 1.5·2^52

inline uint64_t Bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline double FromBits(uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// log2 of a positive, finite, normal double.
inline double Log2Positive(double x) {
    const uint64_t bits = Bits(x);
    // The biased exponent as a double: its bits placed under 2^52.
    const double biased = FromBits(((bits >> 52) & 0x7FF) | 0x4330000000000000ull) - 4503599627370496.0;
    double m = FromBits((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);  // [1, 2)
    const bool high = m > kSqrt2;
    m = high ? m * 0.5 : m;
    const double e = biased - (high ? 1022.0 : 1023.0);
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double p = kAtanh[0];
    for (size_t i = 1; i < sizeof kAtanh / sizeof kAtanh[0]; ++i)
        p = kAtanh[i] + s2 * p;
    return e + 2.0 * s * p * kInvLn2;
}

// 2^y; y is clamped to [-1022, 1022], which as a float result is 0 or
// infinity anyway.
inline double Exp2(double y) {
    y = y > 1022.0 ? 1022.0 : y;
    y = y < -1022.0 ? -1022.0 : y;
    // Adding 1.5·2^52 rounds to an integer n, which then sits in the low bits.
    const double shifted = y + kRoundMagic;
    const double n = shifted - kRoundMagic;
    const double t = (y - n) * kLn2;
    double p = kExp[0];
    for (size_t i = 1; i < sizeof kExp / sizeof kExp[0]; ++i)
        p = kExp[i] + t * p;
    return p * FromBits((Bits(shifted) - 0x4338000000000000ull + 1023) << 52);
}

}  // namespace colormath

// x^y as the curves need it: a positive finite base is computed above;
// 0^y is 0 for y > 0, 1 for y = 0 and infinity for y < 0; an infinite base
// gives infinity for y > 0 and 0 for y < 0; a negative or NaN base gives NaN
// (the curves never raise a negative base to an integer power).
inline float PowF(float x, float y) {
    if (y == 0.0f)
        return 1.0f;
    const bool normal = x > 0.0f && x < HUGE_VALF;
    const float r = static_cast<float>(colormath::Exp2(y * colormath::Log2Positive(normal ? x : 1.0f)));
    const float zeroBase = y > 0.0f ? 0.0f : HUGE_VALF;
    const float infBase = y > 0.0f ? HUGE_VALF : 0.0f;
    const float special = x == 0.0f ? zeroBase : (x == HUGE_VALF ? infBase : NAN);
    return normal ? r : special;
}

#if defined(__SSE2__)
namespace colormath {

inline __m128d Select(__m128d mask, __m128d a, __m128d b) {
    return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}

// Log2Positive on K independent pairs, interleaved step by step so that the
// long dependency chains overlap.
template <int K>
inline void Log2Positive2(__m128d (&v)[K]) {
    __m128d e[K], s[K], s2[K], p[K];
    for (int k = 0; k < K; ++k) {
        const __m128i bits = _mm_castpd_si128(v[k]);
        const __m128d biased = _mm_sub_pd(
            _mm_castsi128_pd(_mm_or_si128(_mm_srli_epi64(bits, 52), _mm_set1_epi64x(0x4330000000000000ll))),
            _mm_set1_pd(4503599627370496.0));
        __m128d m = _mm_castsi128_pd(_mm_or_si128(_mm_and_si128(bits, _mm_set1_epi64x(0x000FFFFFFFFFFFFFll)),
                                                  _mm_set1_epi64x(0x3FF0000000000000ll)));
        const __m128d high = _mm_cmpgt_pd(m, _mm_set1_pd(kSqrt2));
        m = Select(high, _mm_mul_pd(m, _mm_set1_pd(0.5)), m);
        e[k] = _mm_sub_pd(biased, Select(high, _mm_set1_pd(1022.0), _mm_set1_pd(1023.0)));
        s[k] = _mm_div_pd(_mm_sub_pd(m, _mm_set1_pd(1.0)), _mm_add_pd(m, _mm_set1_pd(1.0)));
        s2[k] = _mm_mul_pd(s[k], s[k]);
        p[k] = _mm_set1_pd(kAtanh[0]);
    }
    for (size_t i = 1; i < sizeof kAtanh / sizeof kAtanh[0]; ++i)
        for (int k = 0; k < K; ++k)
            p[k] = _mm_add_pd(_mm_set1_pd(kAtanh[i]), _mm_mul_pd(s2[k], p[k]));
    for (int k = 0; k < K; ++k)
        v[k] = _mm_add_pd(e[k], _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(2.0), s[k]), p[k]),
                                           _mm_set1_pd(kInvLn2)));
}

// Exp2 on K independent pairs.
template <int K>
inline void Exp2_2(__m128d (&v)[K]) {
    const __m128d magic = _mm_set1_pd(kRoundMagic);
    __m128d shifted[K], t[K], p[K];
    for (int k = 0; k < K; ++k) {
        const __m128d y = _mm_min_pd(_mm_max_pd(v[k], _mm_set1_pd(-1022.0)), _mm_set1_pd(1022.0));
        shifted[k] = _mm_add_pd(y, magic);
        t[k] = _mm_mul_pd(_mm_sub_pd(y, _mm_sub_pd(shifted[k], magic)), _mm_set1_pd(kLn2));
        p[k] = _mm_set1_pd(kExp[0]);
    }
    for (size_t i = 1; i < sizeof kExp / sizeof kExp[0]; ++i)
        for (int k = 0; k < K; ++k)
            p[k] = _mm_add_pd(_mm_set1_pd(kExp[i]), _mm_mul_pd(t[k], p[k]));
    for (int k = 0; k < K; ++k) {
        const __m128i scale = _mm_slli_epi64(
            _mm_add_epi64(_mm_sub_epi64(_mm_castpd_si128(shifted[k]), _mm_set1_epi64x(0x4338000000000000ll)),
                          _mm_set1_epi64x(1023)),
            52);
        v[k] = _mm_mul_pd(p[k], _mm_castsi128_pd(scale));
    }
}

}  // namespace colormath

// PowF on N groups of four lanes at once (N = 1 or 2 in practice), with the
// same results lane for lane.
template <int N>
inline void PowF4(__m128 (&x)[N], float y) {
    if (y == 0.0f) {
        for (int i = 0; i < N; ++i)
            x[i] = _mm_set1_ps(1.0f);
        return;
    }
    const __m128 zero = _mm_setzero_ps();
    const __m128 inf = _mm_set1_ps(HUGE_VALF);
    const __m128d yd = _mm_set1_pd(static_cast<double>(y));
    __m128 normal[N];
    __m128d d[2 * N];
    for (int i = 0; i < N; ++i) {
        normal[i] = _mm_and_ps(_mm_cmpgt_ps(x[i], zero), _mm_cmplt_ps(x[i], inf));
        const __m128 xs = _mm_or_ps(_mm_and_ps(normal[i], x[i]), _mm_andnot_ps(normal[i], _mm_set1_ps(1.0f)));
        d[2 * i] = _mm_cvtps_pd(xs);
        d[2 * i + 1] = _mm_cvtps_pd(_mm_movehl_ps(xs, xs));
    }
    colormath::Log2Positive2<2 * N>(d);
    for (int k = 0; k < 2 * N; ++k)
        d[k] = _mm_mul_pd(yd, d[k]);
    colormath::Exp2_2<2 * N>(d);
    const __m128 zeroBase = y > 0.0f ? zero : inf;
    const __m128 infBase = y > 0.0f ? inf : zero;
    for (int i = 0; i < N; ++i) {
        const __m128 r = _mm_movelh_ps(_mm_cvtpd_ps(d[2 * i]), _mm_cvtpd_ps(d[2 * i + 1]));
        const __m128 isZero = _mm_cmpeq_ps(x[i], zero);
        const __m128 isInf = _mm_cmpeq_ps(x[i], inf);
        const __m128 special =
            _mm_or_ps(_mm_or_ps(_mm_and_ps(isZero, zeroBase), _mm_and_ps(isInf, infBase)),
                      _mm_andnot_ps(_mm_or_ps(isZero, isInf), _mm_set1_ps(NAN)));
        x[i] = _mm_or_ps(_mm_and_ps(normal[i], r), _mm_andnot_ps(normal[i], special));
    }
}
#endif

}  // namespace gfx
