#pragma once
// Conversion of colour triples from one colour space to another on the CPU:
// an ordered list of small steps (range and YUV matrix, linearise, change of
// primaries through XYZ, nits scaling, tone map, encode), built once,
// simplified, then applied to arrays of float triples.
#include <cstddef>
#include <list>
#include <string>
#include <vector>

#include "image/ColorSpace.h"
#include "image/ColorTransformOptions.h"
#include "image/ColorTransformSteps.h"

namespace gfx {

class ColorTransform {
public:
    virtual ~ColorTransform() = default;
    virtual ColorSpec GetSrcColorSpace() const = 0;
    virtual ColorSpec GetDstColorSpace() const = 0;
    // `rgb` holds `count` triples (three floats each), changed in place.
    virtual void Transform(float* rgb, size_t count, const ColorTransformOptions& options) const = 0;
    virtual void TransformDefault(float* rgb, size_t count) const = 0;
    // The GPU form is not used; these stay empty.
    virtual std::string GetShaderSource() const { return std::string(); }
    virtual std::vector<float> GetShaderUniforms(const ColorTransformOptions&) const { return {}; }
    virtual bool IsIdentity() const = 0;
    virtual size_t StepCount() const = 0;
};

class ColorTransformInternal : public ColorTransform {
public:
    ColorTransformInternal(const ColorSpec& src, const ColorSpec& dst,
                           const ColorTransformBuildOptions& options);
    ColorTransformInternal(const ColorTransformInternal&) = delete;
    ColorTransformInternal& operator=(const ColorTransformInternal&) = delete;

    ColorSpec GetSrcColorSpace() const override { return src_; }
    ColorSpec GetDstColorSpace() const override { return dst_; }
    void Transform(float* rgb, size_t count, const ColorTransformOptions& options) const override;
    void TransformDefault(float* rgb, size_t count) const override;
    bool IsIdentity() const override { return steps_.empty(); }
    size_t StepCount() const override { return steps_.size(); }

    // The steps in order, for inspection.
    const std::list<ColorTransformStepPtr>& steps() const { return steps_; }

private:
    void AppendSteps(const ColorTransformBuildOptions& options);
    void AppendMatrix(const Matrix44& m);
    void AppendInverse(const Matrix44& m);
    void AppendLinearise();
    void AppendEncode();
    void Simplify();

    ColorSpec src_;
    ColorSpec dst_;
    std::list<ColorTransformStepPtr> steps_;
};

}  // namespace gfx
