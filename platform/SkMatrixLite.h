#pragma once
// Small matrix helpers for the colour code: 3x3 colour matrices, the matrix
// from linear RGB to CIE XYZ (D50) built from chromaticities, and an affine
// 4x4 float matrix. Our own stand-in for the few graphics-kit helpers the
// colour transforms need; nothing else of that kit is used.
#include <array>

namespace sklite {

// Row-major 3x3 matrix: vals[row][column].
struct Matrix3x3 {
    float vals[3][3];
};

Matrix3x3 Identity3x3();

// a·b (b is applied first when the result maps column vectors).
Matrix3x3 Concat3x3(const Matrix3x3& a, const Matrix3x3& b);

// False for a singular (or non-finite) matrix; *out is then left unchanged.
bool Invert3x3(const Matrix3x3& src, Matrix3x3* out);

// The CIE D50 white point (x, y) that every profile connection uses.
constexpr float kD50x = 0.34567f;
constexpr float kD50y = 0.35850f;

// Matrix from linear RGB with the given red, green and blue chromaticities
// and white point to XYZ relative to D50 (Bradford chromatic adaptation).
// False when a coordinate lies outside [0, 1], the white has y = 0 or the
// primaries are collinear; *out is then left unchanged.
bool PrimariesToXYZD50(float rx, float ry, float gx, float gy, float bx, float by,
                       float wx, float wy, Matrix3x3* out);

// 4x4 float matrix used affinely on column vectors (x, y, z, 1). Storage is
// row-major; rc(r, c) is row r, column c.
class M44 {
public:
    M44();  // identity
    M44(float m00, float m01, float m02, float m03,
        float m10, float m11, float m12, float m13,
        float m20, float m21, float m22, float m23,
        float m30, float m31, float m32, float m33);

    static M44 Identity() { return M44(); }
    static M44 Scale(float sx, float sy, float sz);
    // The 3x3 in the upper left, no offset, last row (0, 0, 0, 1).
    static M44 From3x3(const Matrix3x3& m);
    // a·b: the result applies b first, then a.
    static M44 Concat(const M44& a, const M44& b);

    float rc(int r, int c) const { return m_[r * 4 + c]; }
    void setRC(int r, int c, float v) { m_[r * 4 + c] = v; }

    // After this matrix is applied, (tx, ty, tz) is added to the result.
    M44& postTranslate(float tx, float ty, float tz);

    // False for a singular (or non-finite) matrix; *out is then unchanged.
    bool invert(M44* out) const;

    // This matrix times the column (x, y, z, w).
    std::array<float, 4> map(float x, float y, float z, float w) const;

    bool operator==(const M44& o) const;

private:
    float m_[16];
};

}  // namespace sklite
