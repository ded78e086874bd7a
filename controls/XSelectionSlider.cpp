// The selection slider: its thumbs, dragging and drawing.
#include "controls/XSelectionSlider.h"

#include <algorithm>
#include <cwchar>

#include "controls/XControlUtil.h"
#include "controls/XSliderMath.h"
#include "foundation/XXmlNode.h"
#include "skin/layout/XLayout.h"
#include "skin/image/XSkinBitmap.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/values/XSkinError.h"
#include "skin/core/XSkinMessages.h"
#include "skin/values/XSkinValues.h"
#include "skin/core/XXSkin.h"

namespace {

// Indices into frames_ and rects_, and the part numbers CalcThumbRect takes; HitPart reports the
// middle thumb as 3 instead.
enum : int { kMiddle = 0, kLeft = 1, kRight = 2 };

int64_t SquaredDistance(POINT p, const RECT& r) {
    const int64_t dx = static_cast<int64_t>(p.x) - (static_cast<int64_t>(r.left) + r.right) / 2;
    const int64_t dy = static_cast<int64_t>(p.y) - (static_cast<int64_t>(r.top) + r.bottom) / 2;
    return dx * dx + dy * dy;
}

POINT Centre(const RECT& r) {
    return POINT{static_cast<LONG>((static_cast<int64_t>(r.left) + r.right) / 2),
                 static_cast<LONG>((static_cast<int64_t>(r.top) + r.bottom) / 2)};
}

}  // namespace

// The base constructor's Reset call runs XSlider::Reset, not this class's, so Reset runs again
// here to set the selection fields.
XSelectionSlider::XSelectionSlider(XSkinCreateParam* p) : XSlider(p) {
    ownThumbs_ = true;
    centerThumbTop_ = true;
    Reset();
}

XSelectionSlider::~XSelectionSlider() = default;

void XSelectionSlider::Reset() {
    XSlider::Reset();
    // XSlider::Reset has just cleared this; true keeps XSlider::LoadAttributes from reading
    // ThumbImage, ThumbImageType and PageSize.
    ownThumbs_ = true;
    leftThumb_.reset();
    rightThumb_.reset();
    start_ = min_;
    end_ = max_;
    leftState_ = rightState_ = state_ = 0;
    for (RECT& r : rects_) r = RECT{};
    dragged_ = 0;
    minimumLength_ = 0;
    centerThumbTop_ = true;
}

bool XSelectionSlider::LoadAttributes(const XXmlNode* element, XAlignSpec* spec) {
    // Must be set before the base call, which checks it to skip the thumb attributes this class
    // reads itself.
    ownThumbs_ = true;
    if (!XSlider::LoadAttributes(element, spec)) return false;
    // The selection is reset to the Min..Max the base just read and has no attributes of its own.
    start_ = min_;
    end_ = max_;
    if (!element) return true;
    const int atLine = element->line, atColumn = element->column;
    std::wstring v;
    auto read = [&](const wchar_t* name) { return CreateParams()->ReadAttribute(element, name, &v); };
    if (read(L"ThumbImageLeft")) leftPath_ = ImagePath{v, atLine, atColumn};
    if (read(L"ThumbImageRight")) rightPath_ = ImagePath{v, atLine, atColumn};
    if (read(L"ThumbImage")) thumbPath_ = ImagePath{v, atLine, atColumn};
    // A negative distance would let the thumbs cross.
    if (read(L"MinimumSelectionLength")) minimumLength_ = std::max(0, ReadInt(v));
    if (read(L"CenterThumbTop")) centerThumbTop_ = ParseBool(v.c_str()) != 0;
    if (leftPath_.path.empty() || rightPath_.path.empty()) {
        ReportError(kSkinErrNoThumbImageLR, L"", L"", atLine, atColumn);
        return false;
    }
    if (!LoadSideThumbs()) return false;
    if (!thumbPath_.path.empty() && !LoadThumbStrip(thumbPath_, thumb_)) return false;
    // Runs after every strip has loaded, since CalcThumbRect and Render read these sizes rather
    // than the bitmaps.
    TakeFrameSizes();
    return true;
}

// Both are cleared first so a failure leaves no thumb from an earlier load; the right strip is not
// tried when the left fails.
bool XSelectionSlider::LoadSideThumbs() {
    leftThumb_.reset();
    rightThumb_.reset();
    return LoadThumbStrip(leftPath_, leftThumb_) && LoadThumbStrip(rightPath_, rightThumb_);
}

// Each strip holds four frames side by side, so a 120x30 strip gives a 30x30 frame; a missing
// image gives 0x0.
void XSelectionSlider::TakeFrameSizes() {
    const XSkinBitmap* images[3] = {thumb_.get(), leftThumb_.get(), rightThumb_.get()};
    for (int i = 0; i < 3; ++i) frames_[i] = images[i] ? SIZE{images[i]->width / 4, images[i]->height} : SIZE{0, 0};
}

void XSelectionSlider::OnFontOrDpiChanged() {
    // The track, the fill and the middle thumb come back from their paths;
    // the side thumbs too, and all three sizes are taken again.
    AControlBase::OnFontOrDpiChanged();
    // This also reloads thumb_ from thumbPath_, which LoadAttributes filled from ThumbImage.
    LoadImages(nullptr);
    LoadSideThumbs();
    TakeFrameSizes();
    Render(0);
}

// ---- Geometry ----

XSliderThumb XSelectionSlider::CalcThumbRect(int part, int64_t value) const {
    const int64_t w = Width(), h = Height();
    int64_t padLeft = 0, padTop = 0, padRight = 0, padBottom = 0;
    if (LayoutNode()) {
        const XInsetF& pad = LayoutNode()->spec.padding;
        padLeft = static_cast<int64_t>(pad.left);
        padTop = static_cast<int64_t>(pad.top);
        padRight = static_cast<int64_t>(pad.right);
        padBottom = static_cast<int64_t>(pad.bottom);
    }
    const int64_t range = static_cast<int64_t>(max_) - min_;
    const SIZE own = frames_[part];
    const int64_t Lw = frames_[kLeft].cx, Rw = frames_[kRight].cx, Mw = frames_[kMiddle].cx;
    const int64_t Lh = frames_[kLeft].cy, Rh = frames_[kRight].cy, Mh = frames_[kMiddle].cy;
    XSliderThumb t;
    t.w = own.cx;
    t.h = own.cy;
    if (direction_ != 1) {
        // The middle thumb is centred across the padded height; a side thumb's top is placed at h
        // - padTop - own.cy.
        const int64_t y = part == kMiddle ? padTop + (h - padBottom - padTop - own.cy) / 2 : h - padTop - own.cy;
        // Both ends keep half of the wider of the side and middle thumb, plus the edges: w 200,
        // side thumbs 20 wide, middle 10 and no edges give 180.
        const int64_t track = w - std::max(Lw, Mw) / 2 - std::max(Rw, Mw) / 2 - edgeLeft_ - edgeRight_;
        const int64_t off = range != 0 ? MulDivRound64(track, value - min_, range) : own.cx / 2;
        // Continuing: value 5 of range 0..10 gives off 90, so a left thumb 20 wide gets x = 10 -
        // 10 + 90 = 90 and centre 100.
        const int64_t x = std::max(Lw, Mw) / 2 - own.cx / 2 + edgeLeft_ + off;
        t.x = ClampToInt(x);
        t.y = ClampToInt(y);
        t.centre = ClampToInt(x + own.cx / 2);
    } else {
        const int64_t x = padLeft + (w - padRight - padLeft - own.cx) / 2;
        const int64_t track = h - std::max(Lh, Mh) / 2 - std::max(Rh, Mh) / 2;
        const int64_t off = range != 0 ? MulDivRound64(track, value - min_, range) : own.cy / 2;
        const int64_t y = std::max(Lh, Mh) / 2 - own.cy / 2 + off;
        t.x = ClampToInt(x);
        t.y = ClampToInt(y);
        t.centre = ClampToInt(y + own.cy / 2);
    }
    return t;
}

bool XSelectionSlider::ValueFromPoint(POINT point, int64_t low, int64_t high, int& target) {
    const int64_t range = static_cast<int64_t>(max_) - min_;
    const int64_t Lw = frames_[kLeft].cx, Rw = frames_[kRight].cx, Mw = frames_[kMiddle].cx;
    const int64_t Lh = frames_[kLeft].cy, Rh = frames_[kRight].cy, Mh = frames_[kMiddle].cy;
    int64_t off = 0, track = 0;
    if (direction_ != 1) {
        // Inverse of CalcThumbRect's mapping: the point is measured from the same start margin,
        // and negatives count as 0.
        off = std::max<int64_t>(0, static_cast<int64_t>(point.x) - edgeLeft_ - std::max(Lw, Mw) / 2);
        track = static_cast<int64_t>(Width()) - std::max(Lw, Mw) / 2 - std::max(Rw, Mw) / 2 - edgeLeft_ - edgeRight_;
    } else {
        off = std::max<int64_t>(0, static_cast<int64_t>(point.y) - std::max(Lh, Mh) / 2);
        track = static_cast<int64_t>(Height()) - std::max(Lh, Mh) / 2 - std::max(Rh, Mh) / 2;
    }
    // A track with no length has no positions to choose from.
    if (track <= 0) return false;
    // Past the end counts as the end: track 180, range 10 and off 90 give min_ + 5.
    int64_t v = min_ + MulDivRound64(std::min(off, track), range, track);
    // high is applied before low, so when low exceeds high the result is low.
    v = std::min(v, high);
    v = std::max(v, low);
    const int next = ClampToInt(v);
    const bool changed = next != target;
    target = next;
    return changed;
}

int XSelectionSlider::HitPart(POINT point) const {
    // The middle thumb takes part only when a middle strip is loaded.
    const bool middle = thumb_ != nullptr;
    // Only points inside a rectangle recorded by the last Render can hit; before any render all
    // are empty and the result is 0.
    if (!::PtInRect(&rects_[kLeft], point) && !::PtInRect(&rects_[kRight], point) &&
        !(middle && ::PtInRect(&rects_[kMiddle], point)))
        return 0;
    // Squared distances compare as the distances do.
    const int64_t dL = SquaredDistance(point, rects_[kLeft]);
    const int64_t dR = SquaredDistance(point, rects_[kRight]);
    // Without a middle thumb its distance is a very large value, so it loses the comparisons
    // below.
    const int64_t dM = middle ? SquaredDistance(point, rects_[kMiddle]) : 2147483647LL * 2147483647LL;
    const bool vertical = direction_ == 1;
    const POINT m = Centre(rects_[kMiddle]);
    const bool beyondMiddle = vertical ? point.y > m.y : point.x > m.x;
    const bool beforeMiddle = vertical ? point.y < m.y : point.x < m.x;
    if (dL > dM && dR > dM) return 3;
    // On a tie between middle and left past the middle's centre, the right thumb wins if the point
    // is inside it; otherwise centerThumbTop_ picks the middle over the left.
    if (dM == dL && beyondMiddle) {
        if (::PtInRect(&rects_[kRight], point)) return 2;
        return centerThumbTop_ ? 3 : 1;
    }
    if (dM == dR && beforeMiddle) {
        if (::PtInRect(&rects_[kLeft], point)) return 1;
        return centerThumbTop_ ? 3 : 2;
    }
    // Equal distance to both side thumbs, as when they share a value: left when the point lies
    // before the left centre, otherwise right.
    if (dL == dR) {
        const POINT l = Centre(rects_[kLeft]);
        return (vertical ? l.y > point.y : l.x > point.x) ? 1 : 2;
    }
    return dR < dL ? 2 : 1;
}

// ---- Drawing ----

int XSelectionSlider::Render(int) {
    // Returns 0 without drawing when there is no pixel buffer or the rectangle is empty.
    if (!Content().pixels || IsEmptyRect()) return 0;
    const XSliderThumb left = CalcThumbRect(kLeft, start_);
    const XSliderThumb right = CalcThumbRect(kRight, end_);
    DrawTrack();
    if (Common().enabled) {
        // Crossed centres give length 0, which DrawFill skips.
        const int length = std::max(0, right.centre - left.centre);
        if (direction_ != 1) DrawFill(left.centre, 0, length);
        else DrawFill(0, left.centre, length);
    }
    auto draw = [&](const XSkinBitmap& strip, int part, int frame, const XSliderThumb& t) {
        const SIZE size = frames_[part];
        DrawThumbFrame(strip, frame, t.x, t.y, size.cx, size.cy, 0);
        // The rectangle recorded here is what HitPart tests on the next input; the middle thumb is
        // drawn last, on top, at pos_ with state_.
        rects_[part] = RECT{t.x, t.y, t.x + size.cx, t.y + size.cy};
    };
    if (leftThumb_) draw(*leftThumb_, kLeft, leftState_, left);
    if (rightThumb_) draw(*rightThumb_, kRight, rightState_, right);
    if (thumb_) draw(*thumb_, kMiddle, state_, CalcThumbRect(kMiddle, pos_));
    return 1;
}

// ---- Input ----

int XSelectionSlider::OnLButtonDown(POINT point, int) {
    CaptureMouse();
    if (!Common().enabled) return 0;
    switch (HitPart(point)) {
    case 1:
    case 2: {
        const bool left = HitPart(point) == 1;
        int& partState = left ? leftState_ : rightState_;
        const int old = partState;
        partState = 2;
        dragged_ = left ? 1 : 2;
        // A press while already pressed changes nothing more and returns 0.
        if (old == 2) return 0;
        // press_ lets OnMouseMove ignore side-thumb drags until the pointer leaves this point.
        press_ = point;
        return 1;
    }
    default: {
        // Any other hit, none included, presses the middle thumb and moves pos_ to the point;
        // unlike XSlider, no changing notification is posted here.
        const int old = state_;
        state_ = 2;
        dragged_ = 0;
        if (old == 2) return 0;
        ValueFromPoint(point, min_, max_, pos_);
        Render(0);
        Invalidate();
        return 1;
    }
    }
}

int XSelectionSlider::OnMouseMove(POINT point, int nonClient) {
    if (!Common().enabled) return 0;
    AControlBase::OnMouseMove(point, nonClient);
    bool valueChanged = false, stateChanged = false;
    // A side thumb does not jump to the pointer on a click alone; it moves once the pointer leaves
    // the press point.
    const bool moved = point.x != press_.x || point.y != press_.y;
    if (HasCapture()) {
        if (leftState_ == 2 && moved)
            valueChanged |= ValueFromPoint(point, min_, static_cast<int64_t>(end_) - minimumLength_, start_);
        if (rightState_ == 2 && moved)
            valueChanged |= ValueFromPoint(point, static_cast<int64_t>(start_) + minimumLength_, max_, end_);
        if (state_ == 2) valueChanged |= ValueFromPoint(point, min_, max_, pos_);
    } else {
        // Without capture only hover is tracked: the part under the pointer gets state 1 and the
        // others 0.
        const int part = HitPart(point);
        const int left = part == 1 ? 1 : 0, right = part == 2 ? 1 : 0, middle = part == 3 ? 1 : 0;
        stateChanged = left != leftState_ || right != rightState_ || middle != state_;
        leftState_ = left;
        rightState_ = right;
        state_ = middle;
    }
    if (!valueChanged && !stateChanged) return 1;
    Render(0);
    Invalidate();
    // Changing is posted only for value changes, with dragged_ as the part; hover changes only
    // redraw.
    if (valueChanged && Skin()) Skin()->PostNotify(WM_XSKINNOTIFY_SLIDER_CHANGING, Common().id, dragged_);
    return 1;
}

int XSelectionSlider::OnLButtonUp(POINT, int) {
    const bool held = EndCapture();
    if (!Common().enabled) return 0;
    bool changed = false;
    // Every pressed part returns to hover; changed is posted only when the capture was still held.
    for (int* s : {&leftState_, &rightState_, &state_}) {
        if (*s == 2) {
            *s = 1;
            changed = true;
        }
    }
    if (!changed) return 0;
    Render(0);
    Invalidate();
    if (held && Skin()) Skin()->PostNotify(WM_XSKINNOTIFY_SLIDER_CHANGED, Common().id, dragged_);
    return 1;
}

void XSelectionSlider::OnMouseLeave() {
    AControlBase::OnMouseLeave();
    if (!Common().enabled) return;
    const bool any = leftState_ || rightState_ || state_;
    leftState_ = rightState_ = state_ = 0;
    if (any) {
        Render(0);
        Invalidate();
    }
}

int XSelectionSlider::OnMouseWheel(UINT, short, POINT) { return 0; }

int XSelectionSlider::Enable(int enabled) {
    if ((enabled ? 1 : 0) == Common().enabled) return 1;
    // The middle thumb first, then both side thumbs.
    XSlider::Enable(enabled);
    // 3 selects the fourth, disabled frame of each side strip, as the base does for the middle
    // thumb.
    leftState_ = rightState_ = Common().enabled ? 0 : 3;
    Render(0);
    Invalidate();
    return 1;
}
