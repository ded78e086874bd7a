/*
 * Implements the matrix helpers with float storage and double arithmetic, rounding to float once
 * per entry at the end. One Gauss-Jordan routine, InvertN, serves both Invert3x3 and M44::invert;
 * each copies into double arrays and writes *out only after it succeeds. PrimariesToXYZD50 chains
 * InvertN, column scaling and two Mul3 products: first primaries to XYZ under their own white,
 * then Bradford adaptation to D50. M44 keeps sixteen row-major floats and treats them as a
 * transform of column vectors in Concat and map.
 */
#include "platform/SkMatrixLite.h"

#include <cmath>
#include <utility>

namespace sklite {

namespace {

// Gauss-Jordan elimination with partial pivoting, in double so that the
// float results are as exact as float allows. A pivot that is tiny against
// the largest entry counts as singular: float input that is singular in
// exact arithmetic rarely gives an exact zero pivot.
template <int N>
bool InvertN(const double (&src)[N][N], double (&dst)[N][N]) {
    // Augmented matrix [src | I]: once the left half has been reduced to I, the right half holds
    // the inverse.
    double a[N][2 * N];
    double scale = 0.0;
    for (int r = 0; r < N; ++r) {
        for (int c = 0; c < N; ++c) {
            a[r][c] = src[r][c];
            a[r][N + c] = (r == c) ? 1.0 : 0.0;
            if (!std::isfinite(src[r][c]))
                return false;
            // scale is the largest absolute entry; with a largest entry of 2.0, tiny becomes 2e-9.
            scale = std::fmax(scale, std::fabs(src[r][c]));
        }
    }
    // An all-zero matrix would make tiny zero and let any pivot pass, so it is rejected here.
    if (scale == 0.0)
        return false;
    const double tiny = scale * 1e-9;
    for (int col = 0; col < N; ++col) {
        int pivot = col;
        // Partial pivoting: the row with the largest magnitude in this column becomes the pivot
        // row, which keeps rounding error small.
        for (int r = col + 1; r < N; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        if (std::fabs(a[pivot][col]) <= tiny)
            return false;
        if (pivot != col)
            for (int c = 0; c < 2 * N; ++c)
                std::swap(a[pivot][c], a[col][c]);
        const double inv = 1.0 / a[col][col];
        for (int c = 0; c < 2 * N; ++c)
            a[col][c] *= inv;
        // Jordan step: the column is cleared in rows above the pivot as well as below, so no back
        // substitution is needed afterwards.
        for (int r = 0; r < N; ++r) {
            if (r == col || a[r][col] == 0.0)
                continue;
            const double f = a[r][col];
            for (int c = 0; c < 2 * N; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) {
            dst[r][c] = a[r][N + c];
            // 3.4e38 is about the float maximum, so an entry that would overflow when narrowed to
            // float fails the inversion.
            if (!std::isfinite(dst[r][c]) || std::fabs(dst[r][c]) > 3.4e38)
                return false;
        }
    return true;
}

using D3 = double[3][3];

// out must be a different array from a and b, since its entries are written while a and b are
// still being read.
void Mul3(const D3& a, const D3& b, D3& out) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
}

}  // namespace

Matrix3x3 Identity3x3() {
    return Matrix3x3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}

// Each entry is summed in double and rounded to float once.
Matrix3x3 Concat3x3(const Matrix3x3& a, const Matrix3x3& b) {
    Matrix3x3 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.vals[r][c] = static_cast<float>(
                double(a.vals[r][0]) * b.vals[0][c] + double(a.vals[r][1]) * b.vals[1][c] +
                double(a.vals[r][2]) * b.vals[2][c]);
    return out;
}

bool Invert3x3(const Matrix3x3& src, Matrix3x3* out) {
    double s[3][3], d[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            s[r][c] = src.vals[r][c];
    if (!InvertN<3>(s, d))
        return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out->vals[r][c] = static_cast<float>(d[r][c]);
    return true;
}

bool PrimariesToXYZD50(float rx, float ry, float gx, float gy, float bx, float by,
                       float wx, float wy, Matrix3x3* out) {
    const float coords[8] = {rx, ry, gx, gy, bx, by, wx, wy};
    // Written as a negated range test so that NaN, which fails every comparison, is rejected too.
    for (float v : coords)
        if (!(v >= 0.0f && v <= 1.0f))
            return false;
    if (wy == 0.0f)
        return false;

    // Columns are the primaries' xyz; this form needs no division by a
    // primary's y, so the XYZ-like sets with y = 0 primaries work too.
    const double prim[3][3] = {
        {rx, gx, bx},
        {ry, gy, by},
        {1.0 - rx - ry, 1.0 - gx - gy, 1.0 - bx - by},
    };
    double primInv[3][3];
    if (!InvertN<3>(prim, primInv))
        return false;

    // Scale each primary so that RGB (1, 1, 1) lands on the white point.
    const double white[3] = {double(wx) / wy, 1.0, (1.0 - wx - wy) / wy};
    double s[3];
    for (int r = 0; r < 3; ++r)
        s[r] = primInv[r][0] * white[0] + primInv[r][1] * white[1] + primInv[r][2] * white[2];
    double toXYZ[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            toXYZ[r][c] = prim[r][c] * s[c];

    // Bradford adaptation from the white point to D50.
    static const double kBradford[3][3] = {
        {0.8951, 0.2664, -0.1614},
        {-0.7502, 1.7135, 0.0367},
        {0.0389, -0.0685, 1.0296},
    };
    double bradfordInv[3][3];
    InvertN<3>(kBradford, bradfordInv);
    const double d50[3] = {double(kD50x) / kD50y, 1.0, (1.0 - kD50x - kD50y) / kD50y};
    double srcCone[3], dstCone[3];
    for (int r = 0; r < 3; ++r) {
        srcCone[r] = kBradford[r][0] * white[0] + kBradford[r][1] * white[1] + kBradford[r][2] * white[2];
        dstCone[r] = kBradford[r][0] * d50[0] + kBradford[r][1] * d50[1] + kBradford[r][2] * d50[2];
        // A zero cone response of the source white would divide by zero in the scaling below.
        if (srcCone[r] == 0.0)
            return false;
    }
    double scaled[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            scaled[r][c] = kBradford[r][c] * (dstCone[r] / srcCone[r]);
    double adapt[3][3], result[3][3];
    Mul3(bradfordInv, scaled, adapt);
    // adapt = Bradford⁻¹ · diag · Bradford maps the source white onto D50, and result applies
    // toXYZ first, then adapt. When the white already is D50, adapt is the identity up to
    // rounding.
    Mul3(adapt, toXYZ, result);

    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out->vals[r][c] = static_cast<float>(result[r][c]);
    return true;
}

M44::M44() : m_{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

M44::M44(float m00, float m01, float m02, float m03,
         float m10, float m11, float m12, float m13,
         float m20, float m21, float m22, float m23,
         float m30, float m31, float m32, float m33)
    : m_{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33} {}

M44 M44::Scale(float sx, float sy, float sz) {
    return M44(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
}

M44 M44::From3x3(const Matrix3x3& m) {
    return M44(m.vals[0][0], m.vals[0][1], m.vals[0][2], 0,
               m.vals[1][0], m.vals[1][1], m.vals[1][2], 0,
               m.vals[2][0], m.vals[2][1], m.vals[2][2], 0,
               0, 0, 0, 1);
}

// Row r of a times column c of b in double, so mapping with the result equals mapping with b, then
// with a.
M44 M44::Concat(const M44& a, const M44& b) {
    M44 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += double(a.rc(r, k)) * b.rc(k, c);
            out.setRC(r, c, static_cast<float>(sum));
        }
    return out;
}

M44& M44::postTranslate(float tx, float ty, float tz) {
    // Adding t after the matrix is T·M: row r gains t[r] times the last row.
    const float t[3] = {tx, ty, tz};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m_[r * 4 + c] += t[r] * m_[12 + c];
    return *this;
}

bool M44::invert(M44* out) const {
    double s[4][4], d[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            s[r][c] = rc(r, c);
    if (!InvertN<4>(s, d))
        return false;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out->setRC(r, c, static_cast<float>(d[r][c]));
    return true;
}

std::array<float, 4> M44::map(float x, float y, float z, float w) const {
    std::array<float, 4> out;
    for (int r = 0; r < 4; ++r)
        out[r] = m_[r * 4] * x + m_[r * 4 + 1] * y + m_[r * 4 + 2] * z + m_[r * 4 + 3] * w;
    return out;
}

bool M44::operator==(const M44& o) const {
    for (int i = 0; i < 16; ++i)
        if (m_[i] != o.m_[i])
            return false;
    return true;
}

}  // namespace sklite
