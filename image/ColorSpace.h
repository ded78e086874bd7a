#pragma once
// Colour-space descriptions: the four one-byte ids of a colour space in this
// program's own numbering (not the H.273 code points), and the tables that
// turn them into chromaticities, matrices and transfer functions.
#include <cstdint>
#include <optional>

#include "platform/SkMatrixLite.h"

namespace gfx {

// Affine 4x4 float matrix on (x, y, z, 1).
using Matrix44 = sklite::M44;
using Matrix3x3 = sklite::Matrix3x3;

// Primaries ids.
enum : uint8_t {
    kPrimariesInvalid = 0,
    kPrimariesBT709 = 1,
    kPrimariesBT470M = 2,
    kPrimariesBT470BG = 3,
    kPrimariesSMPTE170M = 4,
    kPrimariesSMPTE240M = 5,
    kPrimariesFilm = 6,
    kPrimariesBT2020 = 7,
    kPrimariesSMPTEST428 = 8,
    kPrimariesP3DCI = 9,
    kPrimariesP3D65 = 10,
    kPrimariesXYZD50 = 11,
    kPrimariesAdobeRGB = 12,
    kPrimariesMonitor = 13,
    kPrimariesWideGamutTest = 14,
    kPrimariesCustom = 15,
};

// Transfer ids.
enum : uint8_t {
    kTransferInvalid = 0,
    kTransferBT709 = 1,
    kTransferGamma1961 = 2,
    kTransferGamma1801 = 3,
    kTransferGamma22 = 4,
    kTransferGamma24 = 5,
    kTransferGamma28 = 6,
    kTransferSMPTE170M = 7,
    kTransferSMPTE240M = 8,
    kTransferLinear = 9,
    kTransferLog = 10,
    kTransferLogSqrt = 11,
    kTransferIEC61966_2_4 = 12,
    kTransferBT1361ECG = 13,
    kTransferSRGB = 14,
    kTransferBT2020_10 = 15,
    kTransferBT2020_12 = 16,
    kTransferPQ = 17,
    kTransferSMPTEST428 = 18,
    kTransferHLG = 19,
    kTransferSRGBExtended = 20,
    kTransferLinearExtended = 21,
    kTransferCustom = 22,
    kTransferCustomHDR = 23,
    kTransferPiecewiseHDR = 24,
    kTransferScrgbLinear80Nits = 25,
};

// YUV matrix ids.
enum : uint8_t {
    kMatrixInvalid = 0,
    kMatrixRGB = 1,
    kMatrixBT709 = 2,
    kMatrixFCC = 3,
    kMatrixBT470BG = 4,
    kMatrixSMPTE170M = 5,
    kMatrixSMPTE240M = 6,
    kMatrixYCgCo = 7,
    kMatrixBT2020NCL = 8,
    kMatrixBT2020CL = 9,
    kMatrixYDzDx = 10,
    kMatrixGBR = 11,
};

// Range ids.
enum : uint8_t {
    kRangeInvalid = 0,
    kRangeLimited = 1,
    kRangeFull = 2,
    kRangeDerived = 3,
};

// Parametric transfer function: y = c·x + f for x < d, else (a·x + b)^g + e.
// The table functions decode (encoded value to linear light).
struct TransferFn {
    float g = 1, a = 1, b = 0, c = 0, d = 0, e = 0, f = 0;

    float Eval(float x) const;
};

struct ColorSpec {
    uint8_t primaries = 0;
    uint8_t transfer = 0;
    uint8_t matrix = 0;
    uint8_t range = 0;
    // Linear RGB to XYZ (D50), row-major; only with primaries 15.
    float customPrimaryMatrix[9] = {};
    // a, b, c, d, e, f, g; with transfer 22 and 23 a parametric function,
    // with transfer 24 the SDR joint and the HDR level.
    float customTransfer[7] = {};

    ColorSpec() = default;
    constexpr ColorSpec(uint8_t p, uint8_t t, uint8_t m, uint8_t r)
        : primaries(p), transfer(t), matrix(m), range(r) {}

    bool IsValid() const { return primaries && transfer && matrix && range; }
};

// The colour spaces the program writes as constants.
inline ColorSpec ScrgbLinearSpec() { return ColorSpec(1, 25, 1, 2); }
inline ColorSpec BT2020PQSpec() { return ColorSpec(7, 17, 1, 2); }
inline ColorSpec LinearExtendedBT709Spec() { return ColorSpec(1, 21, 1, 2); }
inline ColorSpec BT2020LinearSpec() { return ColorSpec(7, 9, 1, 2); }

struct Primaries {
    float rx, ry, gx, gy, bx, by, wx, wy;
};

// Chromaticities of a primaries id; all zero for ids without a row.
Primaries GetPrimaries(uint8_t id);
// Linear RGB of the colour space to XYZ (D50).
Matrix3x3 GetPrimaryMatrix(const ColorSpec& spec);
Matrix44 GetPrimaryMatrix44(const ColorSpec& spec);

// The decoding function of a transfer id; false when the id has none.
bool GetTransferFunction(uint8_t transfer, TransferFn* fn);
TransferFn InvertTransferFunction(const TransferFn& fn);
// The encoding function of the colour space; false when there is none.
bool GetInverseTransferFunction(const ColorSpec& spec, std::optional<float> sdrWhiteNits,
                                TransferFn* fn);

// RGB to YUV for the bit depth of that side (16 counts as 10).
Matrix44 GetTransferMatrix(const ColorSpec& spec, int bitDepth);
// Coded values to full-range values (16 counts as 10).
Matrix44 GetRangeAdjustMatrix(const ColorSpec& spec, int bitDepth);

// H.273 (CICP) code points to a colour space; invalid as a whole when any
// code has no id.
ColorSpec ColorSpaceFromCicp(int colourPrimaries, int transferCharacteristics,
                             int matrixCoefficients, int rangeId);

}  // namespace gfx
