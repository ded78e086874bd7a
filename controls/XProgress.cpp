// The progress bar.
#include "controls/XProgress.h"

#include <algorithm>

#include "controls/BuildTraits.h"
#include "controls/XControlUtil.h"
#include "foundation/XXmlNode.h"
#include "skin/layout/XLayout.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/image/XSkinDrawMode.h"
#include "skin/values/XSkinError.h"

namespace {

// num / den rounded half away from zero, as MulDiv rounds, in 64 bits so
// that a range wider than an int does not overflow.
int64_t RoundedQuotient(int64_t num, int64_t den) {
    // A negative denominator is moved onto the numerator so that the half-step bias below takes
    // the sign of the quotient; 7 / -2 becomes -7 / 2.
    if (den < 0) num = -num, den = -den;
    // Doubling num and adding or subtracting den before dividing by 2 * den rounds halves away
    // from zero: num 5, den 2 gives (10 + 2) / 4 = 3, and num -5 gives (-10 - 2) / 4 = -3.
    return (num >= 0 ? 2 * num + den : 2 * num - den) / (2 * den);
}

}  // namespace

XProgress::XProgress(XSkinCreateParam* createParams) : AControlBase(createParams) {}

XProgress::~XProgress() {
    Content().Destroy();
    Composition().Destroy();
}

int XProgress::SetRect(const RECT* newRect) {
    // The size before the change is kept so that RerenderAfterResize can compare it with the new
    // rectangle.
    const int oldW = Rect().right - Rect().left, oldH = Rect().bottom - Rect().top;
    const int result = AControlBase::SetRect(newRect);
    RerenderAfterResize(*this, oldW, oldH);
    return result;
}

void XProgress::Reset() {
    AControlBase::Reset();
    // Both images and both cached drawings are dropped, so the next Render draws everything anew.
    back_.reset();
    front_.reset();
    backDrawn_.Reset();
    frontDrawn_.Reset();
    drawType_ = 0;
    min_ = max_ = pos_ = 0;
}

bool XProgress::LoadAttributes(const XXmlNode* element, XAlignSpec* spec) {
    if (!AControlBase::LoadAttributes(element, spec)) return false;
    SetDrawsNothing(false);
    if (!element) return true;
    const XSkinCreateParam& p = *CreateParams();
    std::wstring v;
    auto read = [&](const wchar_t* name) { return p.ReadAttribute(element, name, &v); };
    const uint32_t background = 0;
    // A present but empty name leaves the image unset; a name that fails to load fails the whole
    // load.
    if (read(L"BackImage") && !v.empty()) {
        back_ = LoadControlImage(*this, v, 0, 1, background, element->line, element->column);
        if (!back_) return false;
    }
    if (read(L"FrontImage") && !v.empty()) {
        front_ = LoadControlImage(*this, v, 0, 1, background, element->line, element->column);
        if (!front_) return false;
    }
    // drawType_ is the mode both cached drawings and the direct back drawing use.
    if (read(L"ImageType") && !ParseImageDrawMode(v.c_str(), &drawType_)) {
        ReportError(kSkinErrPropertyValue, L"ImageType", v.c_str(), element->line, element->column);
        return false;
    }
    if (spec) {
        const int w = std::max(back_ ? back_->width : 0, front_ ? front_->width : 0);
        const int h = std::max(back_ ? back_->height : 0, front_ ? front_->height : 0);
        // An unset width (-1) takes the wider of the two images, except under top or bottom
        // alignment; the height is filled the same way except under left or right alignment.
        if (spec->align != kAlignTop && spec->align != kAlignBottom && spec->width == -1.0f)
            spec->width = static_cast<float>(w);
        if (spec->align != kAlignLeft && spec->align != kAlignRight && spec->height == -1.0f)
            spec->height = static_cast<float>(h);
    }
    // Min, Max and Pos are not checked against each other; FillWidth accepts any order and clamps.
    if (read(L"Min")) min_ = ReadInt(v);
    if (read(L"Max")) max_ = ReadInt(v);
    if (read(L"Pos")) pos_ = ReadInt(v);
    return true;
}

int XProgress::FillWidth(int w, int64_t minimum, int64_t maximum, int64_t pos) {
    // An empty range or no width gives no fill and keeps the division below from dividing by zero.
    if (minimum == maximum || w <= 0) return 0;
    // Example: w 200, Min 0, Max 3, Pos 1 gives num 200 and den 3, so a fill of 66 truncated or 67
    // rounded.
    const int64_t num = static_cast<int64_t>(w) * (pos - minimum), den = maximum - minimum;
    const int64_t fill = xbuild::kProgressRoundedFill ? RoundedQuotient(num, den) : num / den;
    // A position before Min is an empty bar, not "up to the edge".
    return static_cast<int>(std::clamp<int64_t>(fill, 0, w));
}

const XBitmap* XProgress::Drawn::Get(const std::shared_ptr<XSkinBitmap>& image, int32_t mode, int w, int h) {
    if (of != image || type != mode || bitmap.width != w || bitmap.height != h) {
        // The source is forgotten first, so a failed Create leaves the cache stale and the next
        // call tries again.
        of.reset();
        // The bitmap is recreated only when the size differs; otherwise its pixels are cleared and
        // reused.
        if (bitmap.width != w || bitmap.height != h) {
            if (!bitmap.Create(w, h, 32)) return nullptr;
        }
        // Clearing before drawing leaves pixels a mode does not cover transparent.
        bitmap.Fill(0);
        DrawBitmapByMode(mode, *image, bitmap, w, h);
        of = image;
        type = mode;
    }
    return &bitmap;
}

void XProgress::Drawn::Reset() {
    bitmap.Destroy();
    of.reset();
}

int XProgress::Render(int) {
    if (!Content().pixels) return 0;
    const int w = Rect().right - Rect().left, h = Rect().bottom - Rect().top;
    // The whole area is cleared first, so pixels past the fill show neither image.
    Content().FillRect(RECT{0, 0, w, h}, 0);
    if (w <= 0 || h <= 0) return 1;
    // Both images at this size are drawn once and kept for later positions.
    if (back_) {
        // When no cached back can be made, the back image is drawn straight into Content.
        if (const XBitmap* back = backDrawn_.Get(back_, drawType_, w, h)) back->DrawTo(Content(), 0, 0, 0, 0, w, h);
        else DrawBitmapByMode(drawType_, *back_, Content(), w, h);
    }
    if (!front_) return 1;
    const XBitmap* front = frontDrawn_.Get(front_, drawType_, w, h);
    const int fill = FillWidth(w, min_, max_, pos_);
    // Only the left fill columns of the front are copied, so the back shows to the right of the
    // position.
    if (front && fill > 0) front->DrawTo(Content(), 0, 0, 0, 0, fill, h);
    return 1;
}

void XProgress::SetPos(int64_t pos) {
    // An unchanged position neither renders nor repaints.
    if (pos == pos_) return;
    pos_ = pos;
    // Rendering comes before InvalidateSelf so the repaint finds the new pixels.
    Render(0);
    InvalidateSelf();
}
