/*
 * Builds, at construction, the ordered steps that carry a colour from the source spec to the
 * destination spec, then usually simplifies them. The order is fixed: undo the source range and
 * YUV matrix, linearise, go to XYZ (D50) through the source primaries, turn HDR light into
 * SDR-relative units and tone map, go to the destination's linear RGB, encode, then apply the
 * destination's YUV matrix and range. An invalid source leaves no steps, so the transform is the
 * identity. An invalid destination stops after the source's full-range non-linear RGB. Transform
 * runs each step over the whole buffer in turn.
 */
#include "image/ColorTransform.h"

#include <iterator>
#include <memory>

namespace gfx {

namespace {

bool IsRgbRangeMatrix(uint8_t matrix) {
    // GBR and YCgCo scale every channel like luma, so their range step sits
    // on the RGB side of the matrix.
    return matrix == kMatrixGBR || matrix == kMatrixYCgCo;
}

TransferFn CustomTransferFn(const ColorSpec& spec) {
    const float* t = spec.customTransfer;
    return TransferFn{t[6], t[0], t[1], t[2], t[3], t[4], t[5]};
}

}  // namespace

ColorTransformInternal::ColorTransformInternal(const ColorSpec& src, const ColorSpec& dst,
                                               const ColorTransformBuildOptions& options)
    : src_(src), dst_(dst) {
    AppendSteps(options);
    // Any value other than 0 keeps every built step for inspection through steps().
    if (options.disableSimplify == 0)
        Simplify();
}

void ColorTransformInternal::AppendMatrix(const Matrix44& m) {
    steps_.push_back(std::make_unique<ColorTransformMatrix>(m));
}

void ColorTransformInternal::AppendInverse(const Matrix44& m) {
    // A singular matrix is used unchanged: nothing better is known for it.
    Matrix44 inv;
    AppendMatrix(m.invert(&inv) ? inv : m);
}

void ColorTransformInternal::AppendLinearise() {
    // A source with the RGB matrix gets the sign-mirrored curve, so negative channels survive. PQ
    // and HLG linearise to fractions of their own peak, which AppendSteps later scales into
    // SDR-relative units.
    const bool extended = src_.matrix == kMatrixRGB;
    switch (src_.transfer) {
    case kTransferPQ:
        steps_.push_back(std::make_unique<ColorTransformPQToLinear>());
        return;
    case kTransferHLG:
        steps_.push_back(std::make_unique<ColorTransformHLG_InvOETF>());
        return;
    case kTransferCustom:
    case kTransferCustomHDR:
        steps_.push_back(std::make_unique<ColorTransformSkTransferFn>(CustomTransferFn(src_), extended));
        return;
    case kTransferPiecewiseHDR: {
        const PiecewiseHdrParams p = GetPiecewiseHdrParams(src_);
        steps_.push_back(std::make_unique<ColorTransformPiecewiseHDR>(p.fn, p.p, p.q, p.r));
        return;
    }
    case kTransferScrgbLinear80Nits:
        steps_.push_back(std::make_unique<ColorTransformSrcNitsToSdrRelative>(80.0f, false));
        return;
    default: {
        TransferFn fn;
        if (GetTransferFunction(src_.transfer, &fn))
            steps_.push_back(std::make_unique<ColorTransformSkTransferFn>(fn, extended));
        else
            steps_.push_back(std::make_unique<ColorTransformToLinear>(src_.transfer));
        return;
    }
    }
}

// HDR encoders are preceded by a scale that undoes the SDR-relative units. For PQ the scale is
// sdrWhiteNits / 10000, so with 203 nits SDR white 1.0 becomes 0.0203, the PQ input for 203 nits.
// The default branch passes no SDR white, so only ids with a fixed inverse curve use it.
void ColorTransformInternal::AppendEncode() {
    switch (dst_.transfer) {
    case kTransferPQ:
        steps_.push_back(std::make_unique<ColorTransformSdrToDstNitsRelative>(10000.0f));
        steps_.push_back(std::make_unique<ColorTransformPQFromLinear>());
        return;
    case kTransferHLG:
        steps_.push_back(std::make_unique<ColorTransformSdrToDstNitsRelative>(203.0f));
        steps_.push_back(std::make_unique<ColorTransformHLG_OETF>());
        return;
    case kTransferPiecewiseHDR: {
        const PiecewiseHdrParams p = InvertPiecewiseHdrParams(GetPiecewiseHdrParams(dst_));
        steps_.push_back(std::make_unique<ColorTransformPiecewiseHDR>(p.fn, p.p, p.q, p.r));
        return;
    }
    case kTransferScrgbLinear80Nits:
        steps_.push_back(std::make_unique<ColorTransformSdrToDstNitsRelative>(80.0f));
        return;
    default: {
        TransferFn fn;
        if (GetInverseTransferFunction(dst_, std::nullopt, &fn))
            steps_.push_back(std::make_unique<ColorTransformSkTransferFn>(fn, dst_.matrix == kMatrixRGB));
        else
            steps_.push_back(std::make_unique<ColorTransformFromLinear>(dst_.transfer));
        return;
    }
    }
}

void ColorTransformInternal::AppendSteps(const ColorTransformBuildOptions& options) {
    if (!src_.IsValid())
        return;

    // Coded YUV (or RGB) of the source to full-range non-linear RGB.
    const Matrix44 rangeSrc = GetRangeAdjustMatrix(src_, options.srcBitDepth);
    const bool rgbRangeSrc = IsRgbRangeMatrix(src_.matrix);
    if (!rgbRangeSrc)
        AppendMatrix(rangeSrc);
    // Constant luminance cannot be undone by one matrix. This step yields non-linear R, Y, B, and
    // G is recovered only after linearising, by the inverse R, Y, B matrix below.
    if (src_.matrix == kMatrixBT2020CL)
        steps_.push_back(std::make_unique<ColorTransformFromBT2020CL>());
    else
        AppendInverse(GetTransferMatrix(src_, options.srcBitDepth));
    if (rgbRangeSrc)
        AppendMatrix(rangeSrc);

    if (!dst_.IsValid())
        return;

    AppendLinearise();
    if (src_.matrix == kMatrixBT2020CL)
        AppendInverse(GetTransferMatrix(src_, options.srcBitDepth));  // R, Y, B back to R, G, B

    // Source linear RGB to XYZ (D50), with the HDR scaling and tone map in
    // between where the source is HDR.
    AppendMatrix(GetPrimaryMatrix44(src_));
    const Matrix44 p2020 = GetPrimaryMatrix44(BT2020LinearSpec());
    // A uniform scale gives the same result in XYZ as in any RGB, so PQ's 10000 / white happens
    // here. Tone mapping needs BT.2020 linear RGB, so the inverse BT.2020 matrix goes before it
    // and the forward matrix after it.
    if (src_.transfer == kTransferPQ) {
        steps_.push_back(std::make_unique<ColorTransformSrcNitsToSdrRelative>(10000.0f, true));
        if (options.toneMapPqAndHlg) {
            AppendInverse(p2020);
            steps_.push_back(std::make_unique<ColorTransformToneMapInRec2020Linear>(false));
            AppendMatrix(p2020);
        }
    }
    // The HLG reference OOTF weighs BT.2020 channels, so HLG always leaves XYZ. The 1000 / white
    // scale then turns its 0..1 output into SDR-relative units.
    if (src_.transfer == kTransferHLG) {
        AppendInverse(p2020);
        steps_.push_back(std::make_unique<ColorTransformHLG_RefOOTF>());
        steps_.push_back(std::make_unique<ColorTransformSrcNitsToSdrRelative>(1000.0f, true));
        if (options.toneMapPqAndHlg)
            steps_.push_back(std::make_unique<ColorTransformToneMapInRec2020Linear>(true));
        AppendMatrix(p2020);
    }

    // XYZ (D50) to the destination's linear RGB, then encode.
    AppendInverse(GetPrimaryMatrix44(dst_));
    // A constant-luminance destination forms R, Y, B on linear light before encoding, so its YUV
    // matrix is skipped below.
    if (dst_.matrix == kMatrixBT2020CL)
        AppendMatrix(GetTransferMatrix(dst_, options.dstBitDepth));
    AppendEncode();

    // Full-range RGB to the destination's coded values.
    Matrix44 rangeDst;
    const Matrix44 rangeAdjustDst = GetRangeAdjustMatrix(dst_, options.dstBitDepth);
    if (!rangeAdjustDst.invert(&rangeDst))
        rangeDst = rangeAdjustDst;
    const bool rgbRangeDst = IsRgbRangeMatrix(dst_.matrix);
    if (rgbRangeDst)
        AppendMatrix(rangeDst);
    if (dst_.matrix != kMatrixBT2020CL)
        AppendMatrix(GetTransferMatrix(dst_, options.dstBitDepth));
    if (!rgbRangeDst)
        AppendMatrix(rangeDst);
}

// A step first absorbs its successor if MergeNext allows, and is otherwise dropped if it is an
// identity. After either change the iterator steps back one place, because the neighbour before it
// may now merge. Every retry erases one step, so the loop ends. For two SDR specs with equal
// primaries, the source primaries matrix and the inverse destination one fold into a product
// within tolerance of identity, and that product is removed.
void ColorTransformInternal::Simplify() {
    auto it = steps_.begin();
    while (it != steps_.end()) {
        auto next = std::next(it);
        if (next != steps_.end() && (*it)->MergeNext(next->get())) {
            steps_.erase(next);
            // The merged step may now merge with the one before it.
            if (it != steps_.begin())
                --it;
            continue;
        }
        if ((*it)->IsIdentity()) {
            it = steps_.erase(it);
            if (it != steps_.begin())
                --it;
            continue;
        }
        ++it;
    }
}

void ColorTransformInternal::Transform(float* rgb, size_t count,
                                       const ColorTransformOptions& options) const {
    if (count == 0)
        return;
    for (const ColorTransformStepPtr& step : steps_)
        step->Apply(rgb, count, options);
}

void ColorTransformInternal::TransformDefault(float* rgb, size_t count) const {
    // Default options mean 203-nit SDR white, a destination peak equal to SDR white, and no HDR
    // metadata.
    Transform(rgb, count, ColorTransformOptions());
}

}  // namespace gfx
