/*
 * Maps the program's one-byte colour-space ids to numbers: chromaticities and a linear-RGB-to-XYZ
 * (D50) matrix for primaries, parametric decode curves and their inverses for transfers,
 * RGB-to-YUV matrices, and range-expansion matrices for a bit depth. Each lookup is a switch on
 * one id. An id without a row gets a fallback rather than an error: all-zero chromaticities, an
 * identity matrix, or false. ColorSpaceFromCicp turns H.273 code points into these ids and returns
 * the default, invalid spec when any of the four ends up zero.
 */
#include "image/ColorSpace.h"

#include <cmath>

#include "image/ColorMath.h"

namespace gfx {

namespace {

constexpr float kD65x = 0.3127f, kD65y = 0.3290f;
// White point shared by the BT470M and Film rows.
constexpr float kCx = 0.31f, kCy = 0.316f;

// The sRGB curve that BT.709, SMPTE 170M and both BT.2020 ids decode with as
// well (not the curves of their own standards: displays show them that way).
constexpr TransferFn kSrgbFn{2.4f, 0.9478673f, 0.0521327f, 0.0773994f, 0.04045f, 0.0f, 0.0f};

// A pure power curve: only g and a are set, so b through f stay zero. Eval then gives x^g for x ≥
// 0 and 0 for x < 0, through the linear branch with c = f = 0 below d = 0. Gamma(2.2) maps 0.5 to
// about 0.218.
TransferFn Gamma(float g) {
    TransferFn fn;
    fn.g = g;
    fn.a = 1.0f;
    return fn;
}

// Treats a depth of 16 as 10: 16-bit buffers carry 10-bit content here.
int EffectiveDepth(int bitDepth) {
    return bitDepth == 16 ? 10 : bitDepth;
}

// The rows give Y = kr·R + kg·G + kb·B, Cb = u·(B − Y) + 0.5 and Cr = v·(R − Y) + 0.5, with u and
// v scaling the largest chroma swing to ±0.5. For BT.709: kg = 0.7152 and u = 0.5 / 0.9278 ≈
// 0.5389, and white (1, 1, 1) gives Y = 1 with both chroma at 0.5.
Matrix44 KrKbMatrix(float kr, float kb) {
    const float kg = 1.0f - kr - kb;
    const float u = 0.5f / (1.0f - kb);
    const float v = 0.5f / (1.0f - kr);
    return Matrix44(kr, kg, kb, 0.0f,
                    -u * kr, -u * kg, u * (1.0f - kb), 0.5f,
                    v * (1.0f - kr), -v * kg, -v * kb, 0.5f,
                    0.0f, 0.0f, 0.0f, 1.0f);
}

}  // namespace

float TransferFn::Eval(float x) const {
    if (x < d)
        return c * x + f;
    return PowF(a * x + b, g) + e;
}

// Each row holds the red, green, blue and white chromaticities as (x, y) pairs. Some ids share a
// row, and P3 DCI and P3 D65 differ only in the white point. Ids without a row, including 0 and
// 15, return all zeros.
Primaries GetPrimaries(uint8_t id) {
    switch (id) {
    case kPrimariesBT709: return {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, kD65x, kD65y};
    case kPrimariesBT470M: return {0.67f, 0.33f, 0.21f, 0.71f, 0.14f, 0.08f, kCx, kCy};
    case kPrimariesBT470BG: return {0.64f, 0.33f, 0.29f, 0.60f, 0.15f, 0.06f, kD65x, kD65y};
    case kPrimariesSMPTE170M:
    case kPrimariesSMPTE240M: return {0.63f, 0.34f, 0.31f, 0.595f, 0.155f, 0.07f, kD65x, kD65y};
    case kPrimariesFilm: return {0.681f, 0.319f, 0.243f, 0.692f, 0.145f, 0.049f, kCx, kCy};
    case kPrimariesBT2020: return {0.708f, 0.292f, 0.170f, 0.797f, 0.131f, 0.046f, kD65x, kD65y};
    case kPrimariesSMPTEST428: return {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f / 3.0f, 1.0f / 3.0f};
    case kPrimariesP3DCI: return {0.68f, 0.32f, 0.265f, 0.69f, 0.15f, 0.06f, 0.314f, 0.351f};
    case kPrimariesP3D65: return {0.68f, 0.32f, 0.265f, 0.69f, 0.15f, 0.06f, kD65x, kD65y};
    case kPrimariesXYZD50: return {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.34567f, 0.3585f};
    case kPrimariesAdobeRGB: return {0.64f, 0.33f, 0.21f, 0.71f, 0.15f, 0.06f, kD65x, kD65y};
    case kPrimariesMonitor:
        return {0.63002f, 0.34f, 0.29505f, 0.60498f, 0.15501f, 0.07701f, kD65x, kD65y};
    case kPrimariesWideGamutTest: return {0.01f, 0.98f, 0.01f, 0.01f, 0.98f, 0.01f, kD65x, kD65y};
    default: return {0, 0, 0, 0, 0, 0, 0, 0};
    }
}

// Custom primaries copy the nine stored floats row by row (i / 3 is the row, i % 3 the column) and
// skip the chromaticity tables.
Matrix3x3 GetPrimaryMatrix(const ColorSpec& spec) {
    if (spec.primaries == kPrimariesCustom) {
        Matrix3x3 m;
        for (int i = 0; i < 9; ++i)
            m.vals[i / 3][i % 3] = spec.customPrimaryMatrix[i];
        return m;
    }
    const Primaries p = GetPrimaries(spec.primaries);
    Matrix3x3 m = sklite::Identity3x3();
    // Ids without chromaticities (0 and unknown ones) keep the identity.
    sklite::PrimariesToXYZD50(p.rx, p.ry, p.gx, p.gy, p.bx, p.by, p.wx, p.wy, &m);
    return m;
}

Matrix44 GetPrimaryMatrix44(const ColorSpec& spec) {
    return Matrix44::From3x3(GetPrimaryMatrix(spec));
}

// The six sRGB-family ids share one curve. Ids that return false here (log, IEC 61966-2-4,
// BT.1361, PQ, HLG, custom and HDR ids) are linearised by dedicated steps in ColorTransform.cpp.
bool GetTransferFunction(uint8_t transfer, TransferFn* fn) {
    switch (transfer) {
    case kTransferBT709:
    case kTransferSMPTE170M:
    case kTransferSRGB:
    case kTransferBT2020_10:
    case kTransferBT2020_12:
    case kTransferSRGBExtended:
        *fn = kSrgbFn;
        return true;
    case kTransferGamma1961: *fn = Gamma(1.961f); return true;
    case kTransferGamma1801: *fn = Gamma(1.801f); return true;
    case kTransferGamma22: *fn = Gamma(2.2f); return true;
    case kTransferGamma24: *fn = Gamma(2.4f); return true;
    case kTransferGamma28: *fn = Gamma(2.8f); return true;
    case kTransferSMPTE240M:
        *fn = TransferFn{2.222222f, 0.8996267f, 0.1003733f, 0.25f, 0.0912863f, 0.0f, 0.0f};
        return true;
    case kTransferLinear:
    case kTransferLinearExtended:
        *fn = Gamma(1.0f);
        return true;
    case kTransferSMPTEST428:
        *fn = TransferFn{2.6f, 1.0340805f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        return true;
    default:
        return false;
    }
}

// Each segment is inverted on its own. For x ≥ d, y = (a·x + b)^g + e solves to x = (y −
// e)^(1/g)/a − b/a, which is written back in the same form as g' = 1/g, a' = a^−g, b' = −e·a^−g,
// e' = −b/a. The linear part gives c' = 1/c and f' = −f/c. The joint moves to the output value
// there, d' = c·d + f. Gamma(2.2) inverts to g' ≈ 0.4545, a' = 1, and zeros elsewhere.
TransferFn InvertTransferFunction(const TransferFn& fn) {
    TransferFn inv{0, 0, 0, 0, 0, 0, 0};
    if (fn.a > 0.0f && fn.g > 0.0f) {
        const float aPowG = std::pow(fn.a, fn.g);
        inv.g = 1.0f / fn.g;
        inv.a = 1.0f / aPowG;
        inv.b = -fn.e / aPowG;
    }
    // With a = 0 this gives ±inf or NaN, as the inverse of a constant curve is
    // undefined; no table function has a = 0.
    inv.e = -fn.b / fn.a;
    inv.d = fn.c * fn.d + fn.f;
    if (fn.c != 0.0f) {
        inv.c = 1.0f / fn.c;
        inv.f = -fn.f / fn.c;
    }
    return inv;
}

bool GetInverseTransferFunction(const ColorSpec& spec, std::optional<float> sdrWhiteNits,
                                TransferFn* fn) {
    // Custom ids store a, b, …, g, and are reordered into TransferFn's g-first layout before
    // inverting.
    if (spec.transfer == kTransferCustom || spec.transfer == kTransferCustomHDR) {
        const float* t = spec.customTransfer;
        *fn = InvertTransferFunction(TransferFn{t[6], t[0], t[1], t[2], t[3], t[4], t[5]});
        return true;
    }
    // scRGB decodes as y = (80 / W)·x, with W the SDR white in nits. Its inverse multiplies by W /
    // 80, about 2.54 for W = 203. Without W the call fails.
    if (spec.transfer == kTransferScrgbLinear80Nits) {
        if (!sdrWhiteNits)
            return false;
        TransferFn linear = Gamma(1.0f);
        linear.a = 80.0f / *sdrWhiteNits;
        *fn = InvertTransferFunction(linear);
        return true;
    }
    TransferFn decode;
    if (!GetTransferFunction(spec.transfer, &decode))
        return false;
    *fn = InvertTransferFunction(decode);
    return true;
}

// Bit depth matters only for YCgCo. Its chroma offset is the mid code over the largest code,
// 2^(n−1)/(2^n − 1): 128/255 ≈ 0.50196 at 8 bits, and 512/1023 ≈ 0.50049 at 10 or 16. Unlisted
// ids, RGB among them, give the identity.
Matrix44 GetTransferMatrix(const ColorSpec& spec, int bitDepth) {
    switch (spec.matrix) {
    case kMatrixBT709: return KrKbMatrix(0.2126f, 0.0722f);
    case kMatrixFCC: return KrKbMatrix(0.30f, 0.11f);
    case kMatrixBT470BG:
    case kMatrixSMPTE170M: return KrKbMatrix(0.299f, 0.114f);
    case kMatrixSMPTE240M: return KrKbMatrix(0.212f, 0.087f);
    case kMatrixBT2020NCL: return KrKbMatrix(0.2627f, 0.0593f);
    case kMatrixYCgCo: {
        const int n = EffectiveDepth(bitDepth);
        const float h = static_cast<float>(std::ldexp(1.0, n - 1) / (std::ldexp(1.0, n) - 1.0));
        return Matrix44(0.25f, 0.5f, 0.25f, 0.0f,
                        -0.25f, 0.5f, -0.25f, h,
                        0.5f, 0.0f, -0.5f, h,
                        0.0f, 0.0f, 0.0f, 1.0f);
    }
    case kMatrixBT2020CL:
        // R, Y, B: the luminance is formed from linear light elsewhere.
        return Matrix44(1.0f, 0.0f, 0.0f, 0.0f,
                        0.2627f, 0.678f, 0.0593f, 0.0f,
                        0.0f, 0.0f, 1.0f, 0.0f,
                        0.0f, 0.0f, 0.0f, 1.0f);
    case kMatrixYDzDx:
        return Matrix44(0.0f, 1.0f, 0.0f, 0.0f,
                        0.0f, -0.5f, 0.493283f, 0.5f,
                        0.5f, -0.495951f, 0.0f, 0.5f,
                        0.0f, 0.0f, 0.0f, 1.0f);
    case kMatrixGBR:
        return Matrix44(0.0f, 1.0f, 0.0f, 0.0f,
                        0.0f, 0.0f, 1.0f, 0.0f,
                        1.0f, 0.0f, 0.0f, 0.0f,
                        0.0f, 0.0f, 0.0f, 1.0f);
    default:
        return Matrix44();
    }
}

// Limited-range luma maps as y·(2^n − 1)/(219·2^(n−8)) − 16/219, so at 8 bits code 16 goes to 0
// and code 235 to 1 (scale 255/219 ≈ 1.1644). Chroma uses 224 instead of 219 and the offset (aC −
// c)/(2·aC), about 1.1384 and −0.0692 at 8 bits. Limited and derived ranges both take this path.
Matrix44 GetRangeAdjustMatrix(const ColorSpec& spec, int bitDepth) {
    if (spec.range == kRangeInvalid || spec.range == kRangeFull)
        return Matrix44();
    const int n = EffectiveDepth(bitDepth);
    const double c = std::ldexp(1.0, n) - 1.0;
    const double aY = 219.0 * std::ldexp(1.0, n - 8);
    const float sY = static_cast<float>(c / aY);
    const float oY = -16.0f / 219.0f;
    switch (spec.matrix) {
    case kMatrixBT709:
    case kMatrixFCC:
    case kMatrixBT470BG:
    case kMatrixSMPTE170M:
    case kMatrixSMPTE240M:
    case kMatrixBT2020NCL:
    case kMatrixBT2020CL:
    case kMatrixYDzDx: {
        const double aC = 224.0 * std::ldexp(1.0, n - 8);
        const float sC = static_cast<float>(c / aC);
        const float oC = static_cast<float>((aC - c) / (2.0 * aC));
        return Matrix44(sY, 0.0f, 0.0f, oY,
                        0.0f, sC, 0.0f, oC,
                        0.0f, 0.0f, sC, oC,
                        0.0f, 0.0f, 0.0f, 1.0f);
    }
    case kMatrixInvalid:
    case kMatrixRGB:
    case kMatrixYCgCo:
    case kMatrixGBR:
        return Matrix44(sY, 0.0f, 0.0f, oY,
                        0.0f, sY, 0.0f, oY,
                        0.0f, 0.0f, sY, oY,
                        0.0f, 0.0f, 0.0f, 1.0f);
    default:
        return Matrix44();
    }
}

// Code points that are not listed become 0. Primaries codes 4 to 12 go two lower (9 → 7, BT.2020).
// Transfer codes 6 to 18 go one higher (16 → 17, PQ). Matrix codes 4 to 11 go one lower (9 → 8,
// BT.2020 NCL). The range id is not translated, only bounded to a byte.
ColorSpec ColorSpaceFromCicp(int colourPrimaries, int transferCharacteristics,
                             int matrixCoefficients, int rangeId) {
    ColorSpec spec;
    switch (colourPrimaries) {
    case 1: spec.primaries = 1; break;
    case 4: spec.primaries = 2; break;
    case 5: spec.primaries = 3; break;
    case 6: spec.primaries = 4; break;
    case 7: spec.primaries = 5; break;
    case 8: spec.primaries = 6; break;
    case 9: spec.primaries = 7; break;
    case 10: spec.primaries = 8; break;
    case 11: spec.primaries = 9; break;
    case 12: spec.primaries = 10; break;
    default: spec.primaries = 0; break;
    }
    switch (transferCharacteristics) {
    case 1: spec.transfer = 1; break;
    case 4: spec.transfer = 4; break;
    case 5: spec.transfer = 6; break;
    default:
        // Codes 6 to 18 map to ids one above the code.
        spec.transfer = (transferCharacteristics >= 6 && transferCharacteristics <= 18)
                            ? static_cast<uint8_t>(transferCharacteristics + 1)
                            : 0;
        break;
    }
    switch (matrixCoefficients) {
    case 0: spec.matrix = kMatrixGBR; break;
    case 1: spec.matrix = kMatrixBT709; break;
    default:
        // Codes 4 to 11 map to ids one below the code.
        spec.matrix = (matrixCoefficients >= 4 && matrixCoefficients <= 11)
                          ? static_cast<uint8_t>(matrixCoefficients - 1)
                          : 0;
        break;
    }
    spec.range = static_cast<uint8_t>(rangeId >= 0 && rangeId <= 255 ? rangeId : 0);
    // A single zero id, such as from CICP primaries 2, makes the whole result the all-zero
    // default.
    if (!spec.IsValid())
        return ColorSpec();
    return spec;
}

}  // namespace gfx
