/*
 * Draws a vertical scroll bar along the right edge of a static-based container and turns mouse
 * input into changes of a vertical scroll offset kept in the layout node's spec, or in a fallback
 * field when there is no node. LoadAttributes records the four image names and LoadBarImages loads
 * them, taking the bar width from a quarter of the thumb strip and the button heights from their
 * strips. Each Render draws the static, then DrawBar lays out the button, track and thumb
 * rectangles and calls PlaceThumb, so the input handlers hit-test against the rectangles of the
 * last render. Input changes the offset through ScrollBy or PlaceThumb, asks the skin to re-align
 * the children and repaints; a press captures the mouse and starts a timer that repeats button
 * steps until release.
 */
#include "controls/XScroll.h"

#include <algorithm>
#include <climits>
#include <cwchar>

#include "controls/XControlUtil.h"
#include "controls/XSliderMath.h"
#include "foundation/XXmlNode.h"
#include "skin/layout/XLayout.h"
#include "skin/image/XSkinBitmap.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/image/XSkinDrawMode.h"
#include "skin/values/XSkinError.h"
#include "skin/core/XXSkin.h"

namespace {

// The auto-repeat timer interval, in milliseconds, started on each press.
constexpr UINT kRepeatMs = 30;
// An immediate repaint during a drag at most this often (milliseconds).
constexpr ULONGLONG kDragPaintGap = 9;

// Truncates toward zero; NaN (the only value unequal to itself) gives 0 and values beyond about
// ±9e18 saturate, so the cast never sees an out-of-range value.
int64_t Trunc(float v) {
    if (!(v == v)) return 0;
    if (v >= 9.0e18f) return INT64_MAX;
    if (v <= -9.0e18f) return INT64_MIN;
    return static_cast<int64_t>(v);
}

bool Inside(const RECT& r, POINT p) { return ::PtInRect(&r, p) != 0; }

}  // namespace

XScroll::XScroll(XSkinCreateParam* p) : XStatic(p) { Reset(); }

XScroll::~XScroll() = default;

void XScroll::Reset() {
    XStatic::Reset();
    for (BarImage& b : bar_) b = BarImage{};
    barWidth_ = upHeight_ = downHeight_ = 0;
    track_ = thumb_ = up_ = down_ = RECT{};
    upState_ = downState_ = thumbState_ = 0;
    upPressed_ = downPressed_ = dragging_ = 0;
    press_ = POINT{};
    pressOffset_ = 0;
    barVisible_ = 0;
    autoHide_ = 0;
    fallbackOffset_ = 0;
}

// A reference is returned so writes land in the spec the layout reads when it moves the children;
// without a node they go to fallbackOffset_.
int& XScroll::OffsetRef() { return LayoutNode() ? LayoutNode()->spec.scrollOffsetV : fallbackOffset_; }

int XScroll::Offset() const { return LayoutNode() ? LayoutNode()->spec.scrollOffsetV : fallbackOffset_; }

int XScroll::ContentHeight() const {
    return LayoutNode() ? static_cast<int>(std::min<int64_t>(Trunc(LayoutNode()->spec.scrollHeight), INT_MAX)) : 0;
}

int XScroll::LineStep() const {
    // Without a node the step is 5 pixels at 96 DPI, scaled: 10 at 192 DPI.
    return LayoutNode() ? static_cast<int>(Trunc(LayoutNode()->spec.scrollStepV)) : 5 * Dpi() / 96;
}

// ---- Attributes and images ----

bool XScroll::LoadAttributes(const XXmlNode* element, XAlignSpec* spec) {
    if (!XStatic::LoadAttributes(element, spec)) return false;
    if (!element) return true;
    std::wstring v;
    auto read = [&](const wchar_t* name) { return CreateParams()->ReadAttribute(element, name, &v); };
    static const wchar_t* const kNames[4] = {L"ScrollBarBkgnd", L"ScrollBarThumb", L"ScrollBarBtnUp",
                                             L"ScrollBarBtnDn"};
    for (int i = 0; i < 4; ++i) {
        // Each name present is kept with the element's position for error reports, and makes the
        // control draw.
        if (!read(kNames[i])) continue;
        bar_[i].name = v;
        bar_[i].line = element->line;
        bar_[i].column = element->column;
        SetDrawsNothing(false);
        SetTextOnly(false);
    }
    if (read(L"ScrollAutoHide")) autoHide_ = ReadInt(v);
    // Images are loaded here so barWidth_ is known when the padding below is widened.
    if (!LoadBarImages()) return false;
    const int dpi = Dpi();
    if (spec) {
        // An empty value or "fit2child" lets the layout measure the content.
        auto length = [&](float& size, int32_t& measure) {
            // v holds the value the read call just before this lambda's call fetched.
            if (v.empty() || v == L"fit2child") {
                measure = 1;
                return;
            }
            // A number is taken as 96-DPI pixels and scaled: 300 at 144 DPI becomes 450.
            size = static_cast<float>(static_cast<double>(_wcstoi64(v.c_str(), nullptr, 10)) * dpi / 96.0);
        };
        if (read(L"ScrollHeight")) length(spec->scrollHeight, spec->measureScrollHeight);
        if (read(L"ScrollWidth")) length(spec->scrollWidth, spec->measureScrollWidth);
        spec->scrollStepV = static_cast<float>(5 * dpi / 96);
        // Children never lie under the bar.
        spec->padding.right += static_cast<float>(barWidth_);
    }
    StoreEnabled(1);
    return true;
}

bool XScroll::LoadBarImages() {
    // Everything is cleared first so a reload after a DPI change starts from nothing.
    for (BarImage& b : bar_) b.image.reset();
    barWidth_ = upHeight_ = downHeight_ = 0;
    BarImage& back = bar_[kBackground];
    if (!back.name.empty()) {
        back.image = LoadBarImage(*this, back.name, ImageKindForDrawMode(drawType_), back.line, back.column);
        if (!back.image) return false;
    }
    for (int i = kThumb; i <= kDown; ++i) {
        if (bar_[i].name.empty()) continue;
        bar_[i].image = LoadBarStrip(*this, bar_[i].name, bar_[i].line, bar_[i].column);
        if (!bar_[i].image) return false;
    }
    // The thumb strip holds four frames side by side, so the bar is one frame wide: a 64-pixel
    // strip gives 16.
    if (bar_[kThumb].image) barWidth_ = bar_[kThumb].image->width / 4;
    if (bar_[kUp].image) upHeight_ = bar_[kUp].image->height;
    if (bar_[kDown].image) downHeight_ = bar_[kDown].image->height;
    return true;
}

void XScroll::OnFontOrDpiChanged() {
    XStatic::OnFontOrDpiChanged();
    LoadBarImages();
    Render(0);
}

// ---- Thumb ----

void XScroll::PlaceThumb(int drag) {
    int& offset = OffsetRef();
    if (!LayoutNode()) {
        barVisible_ = 0;
        thumb_ = RECT{};
        return;
    }
    const XAlignSpec& s = LayoutNode()->spec;
    const RECT& r = LayoutNode()->rect;
    // The view is the node's height minus top and bottom padding, never below 0.
    const int64_t view = std::max<int64_t>(0, (static_cast<int64_t>(r.bottom) - Trunc(s.padding.bottom)) -
                                                  (static_cast<int64_t>(r.top) + Trunc(s.padding.top)));
    const int64_t content = std::min<int64_t>(Trunc(s.scrollHeight), INT_MAX);
    // With auto-hide the bar shows only when the content is at least 2 pixels taller than the view
    // (content 302, view 300 shows it; 301 does not); otherwise content equal to the view already
    // shows it.
    const bool needed = content > 0 && (autoHide_ ? content - 2 >= view : content >= view);
    if (!needed) {
        // An unneeded bar puts the content back at the top.
        offset = 0;
        thumb_ = RECT{};
        barVisible_ = 0;
        return;
    }
    barVisible_ = 1;
    const int64_t track = std::max<int64_t>(0, static_cast<int64_t>(track_.bottom) - track_.top);
    const int64_t least = 20 * static_cast<int64_t>(Dpi()) / 96;
    // The thumb gets the view's share of the track, at least 20 pixels at 96 DPI: track 200, view
    // 300, content 1200 gives 50.
    const int64_t thumbLength = std::max(track * view / content, least);
    const int64_t maxOffset = content - view;
    const int64_t freeTrack = track - thumbLength;
    int64_t next = offset;
    // Thumb travel maps to offset: maxOffset 900 over freeTrack 150 turns a 10-pixel drag into 60.
    if (drag != 0 && freeTrack != 0) next += static_cast<int64_t>(drag) * maxOffset / freeTrack;
    next = std::min(std::max<int64_t>(next, 0), maxOffset);
    offset = static_cast<int>(next);
    // The thumb's top follows the offset: offset 450 of 900 with freeTrack 150 puts it 75 below
    // the track's top.
    const int64_t top = track_.top + (maxOffset ? freeTrack * next / maxOffset : 0);
    thumb_ = RECT{track_.left, ClampToInt(top), track_.right, ClampToInt(top + thumbLength)};
}

// ---- Drawing ----

void XScroll::DrawStripFrame(const XSkinBitmap* strip, int frame, const RECT& target) {
    if (!strip || target.right <= target.left || target.bottom <= target.top) return;
    // The frame index is a state 0, 1 or 2 set by the input handlers, picking one of the four
    // frames.
    const int fw = strip->width / 4;
    if (fw <= 0 || strip->height <= 0) return;
    strip->DrawFrame(Content(), RECT{frame * fw, 0, (frame + 1) * fw, strip->height}, target, true, true);
}

void XScroll::DrawBar() {
    const int w = Rect().right - Rect().left, h = Rect().bottom - Rect().top;
    // The bar is the control's rightmost barWidth_ columns, full height.
    const RECT bar{w - barWidth_, 0, w, h};
    const XSkinBitmap* back = bar_[kBackground].image.get();
    if (autoHide_) {
        // The bar's ground is the static's colour (opaque white without one).
        uint32_t colour = 0xFFFFFFFFu;
        if (colour_ != -1)
            colour = (colour_ < 0 ? ::GetSysColor(-colour_) : static_cast<uint32_t>(colour_)) | 0xFF000000u;
        if (std::min(barWidth_, h) > 0) Content().FillRect(bar, colour);
    } else if (back) {
        back->DrawFrame(Content(), RECT{0, 0, back->width, back->height}, bar, true, false);
    } else if (colour_ == -1) {
        Content().Fill(0);
    }
    up_ = RECT{bar.left, bar.top, bar.right, bar.top + upHeight_};
    down_ = RECT{bar.left, bar.bottom - downHeight_, bar.right, bar.bottom};
    // The track lies between the buttons and never inverts when they overlap.
    track_ = RECT{bar.left, up_.bottom, bar.right, std::max(up_.bottom, down_.top)};
    PlaceThumb(0);
    // A hidden auto-hide bar paints only its ground.
    if (autoHide_ && !barVisible_) return;
    if (back && track_.bottom > track_.top && track_.right > track_.left)
        back->DrawFrame(Content(), RECT{0, 0, back->width, back->height}, track_, true, false);
    DrawStripFrame(bar_[kUp].image.get(), upState_, up_);
    DrawStripFrame(bar_[kDown].image.get(), downState_, down_);
    DrawStripFrame(bar_[kThumb].image.get(), thumbState_, thumb_);
}

int XScroll::Render(int flags) {
    const int result = XStatic::Render(flags);
    if (!Content().pixels || IsEmptyRect()) return result;
    DrawBar();
    return 1;
}

void XScroll::Refresh() {
    Render(0);
    InvalidateSelf();
}

void XScroll::ScrollBy(int64_t delta) {
    int& offset = OffsetRef();
    offset = ClampToInt(static_cast<int64_t>(offset) + delta);
    PlaceThumb(0);
    if (Skin()) Skin()->InvalidateAlign(this);
    Refresh();
}

// ---- Input ----

int XScroll::OnLButtonDown(POINT point, int) {
    if (!barVisible_) return 0;
    const int step = LineStep();
    // Parts are tested up, down, thumb, then track, so the buttons take precedence.
    if (Inside(up_, point)) {
        upState_ = 2;
        upPressed_ = 1;
        ScrollBy(-step);
    } else if (Inside(down_, point)) {
        downState_ = 2;
        downPressed_ = 1;
        ScrollBy(step);
    } else if (Inside(thumb_, point)) {
        thumbState_ = 2;
        dragging_ = 1;
        press_ = point;
        // The press point and offset are kept; every later move is measured from them.
        pressOffset_ = Offset();
        Render(0);
    } else if (Inside(track_, point)) {
        // The thumb's centre jumps towards the point.
        const int64_t length = static_cast<int64_t>(track_.bottom) - track_.top;
        const int64_t half = (static_cast<int64_t>(thumb_.bottom) - thumb_.top) / 2;
        // Example: track top 20, length 200, thumb 50, click at y 145: (145 - 25 - 20) × 1200 /
        // 200 = 600.
        const int64_t target =
            MulDivRound64(static_cast<int64_t>(point.y) - half - track_.top, ContentHeight(), length);
        ScrollBy(target - Offset());
    } else {
        return 0;
    }
    // Capture and the timer start on every hit; OnTimer acts only for the buttons.
    InvalidateSelf();
    CaptureMouse();
    SetTimer(kRepeatMs);
    return 1;
}

void XScroll::OnTimer() {
    if (!upPressed_ && !downPressed_) return;
    POINT cursor{};
    if (!Skin() || !XXSkin::CursorPosition(&cursor)) return;
    XXSkin* top = Skin()->TopSkin();
    // The screen position is made client-relative to the host window, mirrored by the top skin,
    // then made relative to this control.
    if (!top->HostWindow() || !::ScreenToClient(top->HostWindow(), &cursor)) return;
    cursor = top->Mirror(cursor);
    const POINT p{cursor.x - Rect().left, cursor.y - Rect().top};
    const int step = LineStep();
    // Steps repeat only while the cursor stays over the pressed button; leaving it pauses without
    // releasing.
    if (upPressed_ && Inside(up_, p)) ScrollBy(-step);
    else if (downPressed_ && Inside(down_, p)) ScrollBy(step);
}

void XScroll::UpdateHover(POINT point) {
    // 0 outside, 1 hovered, 2 hovered while pressed.
    auto state = [&](const RECT& r, bool pressed) { return Inside(r, point) ? (pressed ? 2 : 1) : 0; };
    const int up = state(up_, upPressed_), down = state(down_, downPressed_), thumb = state(thumb_, dragging_);
    const RECT* last = nullptr;
    if (up != upState_) last = &up_;
    if (down != downState_) last = &down_;
    // A thumb change marks the whole track, which contains the thumb; only the last changed area,
    // moved into skin coordinates, is invalidated.
    if (thumb != thumbState_) last = &track_;
    upState_ = up;
    downState_ = down;
    thumbState_ = thumb;
    if (!last) return;
    Render(0);
    if (Skin()) {
        RECT area = *last;
        ::OffsetRect(&area, Rect().left, Rect().top);
        Skin()->Invalidate(area);
    }
}

int XScroll::OnMouseMove(POINT point, int nonClient) {
    XStatic::OnMouseMove(point, nonClient);
    if (!barVisible_) return 0;
    if (!dragging_) {
        UpdateHover(point);
        return 1;
    }
    int& offset = OffsetRef();
    const int before = offset;
    // Each move restarts from the press offset with the total drag, so rounding never accumulates.
    offset = pressOffset_;
    PlaceThumb(point.y - press_.y);
    if (offset == before) return 1;
    if (!Skin()) return 1;
    Skin()->InvalidateAlign(this);
    Refresh();
    // Paint at once, but not more often than every few milliseconds.
    XXSkin* top = Skin()->TopSkin();
    // Painting at once happens only when more than kDragPaintGap has passed since the last
    // invalidation.
    if (XXSkin::Tick() - top->LastInvalidateTick() > kDragPaintGap) RepaintRootSkin(Skin());
    return 1;
}

void XScroll::OnMouseLeave() {
    XStatic::OnMouseLeave();
    // INT_MIN lies outside every rectangle, so all states return to 0.
    UpdateHover(POINT{INT_MIN, INT_MIN});
}

int XScroll::OnLButtonUp(POINT point, int) {
    if (!HasCapture()) return 1;
    ClearCapture();
    if (Skin()) Skin()->SetCapture(nullptr);
    KillTimer();
    auto release = [&](uint8_t& flag, int& state, const RECT& r) {
        if (!flag) return;
        flag = 0;
        // A released part shows hover when the cursor is still over it.
        state = Inside(r, point) ? 1 : 0;
    };
    release(upPressed_, upState_, up_);
    release(downPressed_, downState_, down_);
    release(dragging_, thumbState_, thumb_);
    Refresh();
    return 1;
}

int XScroll::OnMouseWheel(UINT, short delta, POINT) {
    // One notch of 120 makes 12 steps, 60 pixels at 96 DPI; positive deltas scroll up.
    int64_t n = delta / 10;
    if (n < 0) n = -n;
    const int64_t step = static_cast<int64_t>(LineStep()) * n;
    ScrollBy(delta > 0 ? -step : step);
    return 1;
}
