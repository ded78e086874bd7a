#pragma once
// The steps a colour transform is made of. Each step changes an array of
// float triples in place; the transform is the composition of its steps.
#include <cstddef>
#include <memory>

#include "image/ColorSpace.h"
#include "image/ColorTransformOptions.h"

namespace gfx {

class ColorTransformFromLinear;
class ColorTransformSkTransferFn;
class ColorTransformMatrix;

class ColorTransformStep {
public:
    virtual ~ColorTransformStep() = default;
    virtual ColorTransformFromLinear* AsFromLinear() { return nullptr; }
    virtual ColorTransformSkTransferFn* AsTransferFn() { return nullptr; }
    virtual ColorTransformMatrix* AsMatrix() { return nullptr; }
    // Absorbs the step that follows this one; true when it did (the caller
    // then deletes `next`).
    virtual bool MergeNext(ColorTransformStep* next) { (void)next; return false; }
    virtual bool IsIdentity() const { return false; }
    // `rgb` holds `count` triples.
    virtual void Apply(float* rgb, size_t count, const ColorTransformOptions& options) const = 0;
};

using ColorTransformStepPtr = std::unique_ptr<ColorTransformStep>;

// (x, y, z) <- first three components of M·(x, y, z, 1).
class ColorTransformMatrix : public ColorTransformStep {
public:
    explicit ColorTransformMatrix(const Matrix44& m) : matrix_(m) {}
    ColorTransformMatrix* AsMatrix() override { return this; }
    bool MergeNext(ColorTransformStep* next) override;
    bool IsIdentity() const override;
    void Apply(float* rgb, size_t count, const ColorTransformOptions& options) const override;
    const Matrix44& matrix() const { return matrix_; }

private:
    Matrix44 matrix_;
};

// BT.2020 constant luminance: (Y, Cb, Cr) with chroma centred on 0.5 to
// (R', Y', B') in the encoded domain.
class ColorTransformFromBT2020CL : public ColorTransformStep {
public:
    void Apply(float* rgb, size_t count, const ColorTransformOptions& options) const override;
};

// Reference OOTF of HLG on BT.2020 linear light.
class ColorTransformHLG_RefOOTF : public ColorTransformStep {
public:
    void Apply(float* rgb, size_t count, const ColorTransformOptions& options) const override;
};

// Tone map of BT.2020 linear light relative to SDR white: every channel is
// scaled by (1 + A·m) / (1 + B·m), m being the largest channel.
class ColorTransformToneMapInRec2020Linear : public ColorTransformStep {
public:
    explicit ColorTransformToneMapInRec2020Linear(bool isHlg) : isHlg_(isHlg) {}
    void Apply(float* rgb, size_t count, const ColorTransformOptions& options) const override;
    void ComputeConstants(const ColorTransformOptions& options, float* a, float* b) const;

private:
    bool isHlg_;
};

// Absolute nits to values relative to SDR white: channels × nits / W.
class ColorTransformSrcNitsToSdrRelative : public ColorTransformStep {
public:
    ColorTransformSrcNitsToSdrRelative(float nits, bool useMetadataWhite)
        : nits_(nits), useMetadataWhite_(useMetadataWhite) {}
    void Apply(float* rgb, size_t count, const ColorTransformOptions& options) const override;

private:
    float nits_;
    bool useMetadataWhite_;
};

// Values relative to SDR white to the destination's scale: × sdrWhite / nits.
class ColorTransformSdrToDstNitsRelative : public ColorTransformStep {
public:
    explicit ColorTransformSdrToDstNitsRelative(float nits) : nits_(nits) {}
    void Apply(float* rgb, size_t count, const ColorTransformOptions& options) const override;

private:
    float nits_;
};

// A curve applied to each channel alone. With `extended` the curve is
// mirrored for negative values: v -> sign(v)·|Evaluate(|v|)|.
class ColorTransformPerChannelTransferFn : public ColorTransformStep {
public:
    explicit ColorTransformPerChannelTransferFn(bool extended) : extended_(extended) {}
    void Apply(float* rgb, size_t count, const ColorTransformOptions& options) const override;
    virtual float Evaluate(float x) const = 0;
    bool extended() const { return extended_; }

protected:
    template <typename Eval>
    void ApplyWith(float* rgb, size_t count, Eval eval) const;

private:
    bool extended_;
};

class ColorTransformSkTransferFn final : public ColorTransformPerChannelTransferFn {
public:
    ColorTransformSkTransferFn(const TransferFn& fn, bool extended)
        : ColorTransformPerChannelTransferFn(extended), fn_(fn) {}
    ColorTransformSkTransferFn* AsTransferFn() override { return this; }
    bool MergeNext(ColorTransformStep* next) override;
    bool IsIdentity() const override;
    void Apply(float* rgb, size_t count, const ColorTransformOptions& options) const override;
    float Evaluate(float x) const override { return fn_.Eval(x); }
    const TransferFn& fn() const { return fn_; }

private:
    TransferFn fn_;
};

// The sRGB-shaped curve up to the SDR joint P, then the straight line Q·x + R.
class ColorTransformPiecewiseHDR final : public ColorTransformPerChannelTransferFn {
public:
    ColorTransformPiecewiseHDR(const TransferFn& fn, float p, float q, float r)
        : ColorTransformPerChannelTransferFn(false), fn_(fn), p_(p), q_(q), r_(r) {}
    void Apply(float* rgb, size_t count, const ColorTransformOptions& options) const override;
    float Evaluate(float x) const override;

private:
    TransferFn fn_;
    float p_, q_, r_;
};

// Dedicated decoding curves of the ids that have no parametric function.
class ColorTransformToLinear final : public ColorTransformPerChannelTransferFn {
public:
    explicit ColorTransformToLinear(uint8_t transfer)
        : ColorTransformPerChannelTransferFn(false), transfer_(transfer) {}
    bool MergeNext(ColorTransformStep* next) override;
    bool IsIdentity() const override { return transfer_ == kTransferLinear; }
    void Apply(float* rgb, size_t count, const ColorTransformOptions& options) const override;
    float Evaluate(float x) const override;
    uint8_t transfer() const { return transfer_; }

private:
    uint8_t transfer_;
};

// Dedicated encoding curves of the ids that have no parametric function.
class ColorTransformFromLinear final : public ColorTransformPerChannelTransferFn {
public:
    explicit ColorTransformFromLinear(uint8_t transfer)
        : ColorTransformPerChannelTransferFn(false), transfer_(transfer) {}
    ColorTransformFromLinear* AsFromLinear() override { return this; }
    bool IsIdentity() const override { return transfer_ == kTransferLinear; }
    void Apply(float* rgb, size_t count, const ColorTransformOptions& options) const override;
    float Evaluate(float x) const override;
    uint8_t transfer() const { return transfer_; }

private:
    uint8_t transfer_;
};

// SMPTE ST 2084 (PQ); 1.0 linear is 10000 nits.
class ColorTransformPQToLinear final : public ColorTransformPerChannelTransferFn {
public:
    ColorTransformPQToLinear() : ColorTransformPerChannelTransferFn(false) {}
    void Apply(float* rgb, size_t count, const ColorTransformOptions& options) const override;
    float Evaluate(float x) const override;
};

class ColorTransformPQFromLinear final : public ColorTransformPerChannelTransferFn {
public:
    ColorTransformPQFromLinear() : ColorTransformPerChannelTransferFn(false) {}
    void Apply(float* rgb, size_t count, const ColorTransformOptions& options) const override;
    float Evaluate(float x) const override;
};

// ARIB STD-B67 (HLG); the linear side spans 0 to 1 (12 before the division).
class ColorTransformHLG_InvOETF final : public ColorTransformPerChannelTransferFn {
public:
    ColorTransformHLG_InvOETF() : ColorTransformPerChannelTransferFn(false) {}
    void Apply(float* rgb, size_t count, const ColorTransformOptions& options) const override;
    float Evaluate(float x) const override;
};

class ColorTransformHLG_OETF final : public ColorTransformPerChannelTransferFn {
public:
    ColorTransformHLG_OETF() : ColorTransformPerChannelTransferFn(false) {}
    void Apply(float* rgb, size_t count, const ColorTransformOptions& options) const override;
    float Evaluate(float x) const override;
};

// Piecewise-HDR curve parameters of a colour space, and their inverse.
struct PiecewiseHdrParams {
    TransferFn fn;
    float p, q, r;
};
PiecewiseHdrParams GetPiecewiseHdrParams(const ColorSpec& spec);
PiecewiseHdrParams InvertPiecewiseHdrParams(const PiecewiseHdrParams& params);

}  // namespace gfx
