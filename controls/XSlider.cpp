/*
 * A single-thumb slider. LoadAttributes reads image paths, draw modes, direction and range from a
 * skin element, and LoadImages turns the paths into bitmaps. Render composes track, fill and one
 * frame of a four-frame thumb strip into the control's content bitmap. CalcThumbRect maps a value
 * to a thumb position, and ValueFromPoint maps a point back over the same travel. The mouse
 * handlers keep state_ as 0 normal, 1 hover, 2 pressed and 3 disabled; they post changing while
 * the value moves and changed on release after capture, and track and fill renderings are cached
 * until the image or size changes.
 */
#include "controls/XSlider.h"

#include <algorithm>
#include <cwchar>

#include "controls/BuildTraits.h"
#include "controls/XControlUtil.h"
#include "controls/XSliderMath.h"
#include "foundation/XXmlNode.h"
#include "skin/layout/XLayout.h"
#include "skin/image/XSkinBitmap.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/image/XSkinDrawMode.h"
#include "skin/values/XSkinError.h"
#include "skin/image/XSkinFileMan.h"
#include "skin/core/XSkinMessages.h"
#include "skin/values/XSkinValues.h"
#include "skin/core/XXSkin.h"

namespace {

// Thumb draw modes DrawThumbFrame handles; any other value draws no thumb.
enum : int { kModeDefault = 0, kModeHFrame = 5, kModeVFrame = 6, kModeFillFrame = 7 };

}  // namespace

XSlider::XSlider(XSkinCreateParam* p) : AControlBase(p) { Reset(); }

XSlider::~XSlider() = default;

void XSlider::Reset() {
    AControlBase::Reset();
    direction_ = 0;
    thumb_.reset();
    track_.reset();
    fill_.reset();
    trackDisabled_.reset();
    fillDisabled_.reset();
    trackCache_ = DrawnImage{};
    fillCache_ = DrawnImage{};
    min_ = 0;
    max_ = 10;
    pos_ = 0;
    imageType_ = thumbImageType_ = 0;
    edgeLeft_ = edgeRight_ = 0;
    state_ = 0;
    ownThumbs_ = false;
    pageSize_ = 0;
    reverseWheel_ = false;
}

int XSlider::SetRect(const RECT* r) {
    // The old size is read before the base changes the rectangle and is handed to
    // RerenderAfterResize.
    const int oldWidth = Width(), oldHeight = Height();
    const int result = AControlBase::SetRect(r);
    RerenderAfterResize(*this, oldWidth, oldHeight);
    return result;
}

void XSlider::Invalidate() { InvalidateSelf(); }

void XSlider::InvalidateArea(const RECT& area) {
    // area is relative to the control; it is moved by the control's origin and clipped to its
    // rectangle, and nothing is invalidated when they do not meet.
    RECT r = area;
    ::OffsetRect(&r, Rect().left, Rect().top);
    if (Skin() && ::IntersectRect(&r, &r, &Rect())) Skin()->Invalidate(r);
}

// ---- Attributes and images ----

bool XSlider::LoadAttributes(const XXmlNode* element, XAlignSpec* spec) {
    StoreEnabled(1);
    SetDrawsNothing(false);
    if (!AControlBase::LoadAttributes(element, spec)) return false;
    if (!element) return true;
    const int atLine = element->line, atColumn = element->column;
    std::wstring v;
    auto read = [&](const wchar_t* name) { return CreateParams()->ReadAttribute(element, name, &v); };
    // An unknown draw mode is reported with the attribute's name and value at the element's
    // position.
    auto mode = [&](const wchar_t* name, int* out) {
        if (ParseImageDrawMode(v.c_str(), out)) return true;
        ReportError(kSkinErrPropertyValue, name, v.c_str(), atLine, atColumn);
        return false;
    };
    auto path = [&](ImagePath& out) { out = ImagePath{v, atLine, atColumn}; };

    // A derived class that sets ownThumbs_, as XSelectionSlider does, reads its own thumb
    // attributes.
    if (!ownThumbs_) {
        if (read(L"ThumbImage")) path(thumbPath_);
        if (read(L"ThumbImageType") && !mode(L"ThumbImageType", &thumbImageType_)) return false;
        if (read(L"PageSize")) pageSize_ = ReadInt(v);
    }
    if (read(L"ImageType") && !mode(L"ImageType", &imageType_)) return false;
    if (read(L"Image")) path(trackPath_);
    if (xbuild::kSliderDisabledImages && read(L"ImageD")) path(trackDisabledPath_);
    if (read(L"ImageFill")) path(fillPath_);
    if (xbuild::kSliderDisabledImages && read(L"ImageFillD")) path(fillDisabledPath_);
    // A failed load ends here, before Direction, range and edges are read.
    if (!LoadImages(spec)) return false;
    if (read(L"Direction")) {
        // The match is exact and case-sensitive; any other text is an error.
        if (v == L"vertical") {
            direction_ = 1;
        } else if (v == L"horizontal") {
            direction_ = 0;
        } else {
            ReportError(kSkinErrPropertyValue, L"Direction", v.c_str(), atLine, atColumn);
            return false;
        }
    }
    if (read(L"Min")) min_ = ReadInt(v);
    if (read(L"Max")) max_ = ReadInt(v);
    if (xbuild::kSliderPosAttribute && read(L"Pos")) pos_ = ReadInt(v);
    // Min and Max are not ordered: with Min 10 and Max 0 the max step runs last and pos_ becomes
    // 0; Min 0, Max 10 and Pos 15 give 10.
    pos_ = std::min(std::max(pos_, min_), max_);
    if (read(L"EdgeLeft")) edgeLeft_ = ReadInt(v);
    if (read(L"EdgeRight")) edgeRight_ = ReadInt(v);
    if (xbuild::kSliderWheel && read(L"ReverseWheel")) reverseWheel_ = ParseBool(v.c_str()) != 0;
    return true;
}

bool XSlider::LoadThumbStrip(const ImagePath& p, std::shared_ptr<XSkinBitmap>& out) {
    out = LoadBarStrip(*this, p.path, p.line, p.column);
    return out != nullptr;
}

bool XSlider::LoadTrackImage(const ImagePath& p, std::shared_ptr<XSkinBitmap>& out) {
    out = LoadBarImage(*this, p.path, ImageKindForDrawMode(imageType_), p.line, p.column);
    return out != nullptr;
}

bool XSlider::LoadImages(XAlignSpec* spec) {
    // A new image may come at an old one's address: draw afresh.
    trackCache_ = DrawnImage{};
    fillCache_ = DrawnImage{};
    // Every image is dropped first, so a failure leaves it and all later images null.
    thumb_.reset();
    track_.reset();
    fill_.reset();
    trackDisabled_.reset();
    fillDisabled_.reset();
    if (!thumbPath_.path.empty() && !LoadThumbStrip(thumbPath_, thumb_)) return false;
    if (!trackPath_.path.empty()) {
        if (!LoadTrackImage(trackPath_, track_)) return false;
        if (spec) {
            // A spec size left at -1 takes the track image's size: width unless aligned top or
            // bottom, height unless aligned left or right.
            if (spec->align != kAlignTop && spec->align != kAlignBottom && spec->width == -1.0f)
                spec->width = static_cast<float>(track_->width);
            if (spec->align != kAlignLeft && spec->align != kAlignRight && spec->height == -1.0f)
                spec->height = static_cast<float>(track_->height);
        }
    }
    if (!trackDisabledPath_.path.empty() && !LoadTrackImage(trackDisabledPath_, trackDisabled_)) return false;
    if (!fillPath_.path.empty() && !LoadTrackImage(fillPath_, fill_)) return false;
    if (!fillDisabledPath_.path.empty() && !LoadTrackImage(fillDisabledPath_, fillDisabled_)) return false;
    return true;
}

void XSlider::OnFontOrDpiChanged() {
    AControlBase::OnFontOrDpiChanged();
    LoadImages(nullptr);
    Render(0);
}

// ---- Geometry ----

XSliderThumb XSlider::CalcThumbRect(int64_t value) const {
    const int64_t w = Width(), h = Height();
    const int64_t range = static_cast<int64_t>(max_) - min_;
    const bool vertical = direction_ == 1;
    const int64_t length = vertical ? h : w;
    int64_t tw = 0, th = 0;
    if (thumb_) {
        tw = thumb_->width / 4;
        th = thumb_->height;
    }
    // A non-zero PageSize makes the thumb page/(page+range) of the length along the track, at
    // least the image's length and at most the length: 200 long, page 10 and range 30 give 50; an
    // empty range gives the whole length.
    if (pageSize_ != 0) {
        const int64_t imageLength = vertical ? th : tw;
        int64_t thumbLength = length;
        if (range != 0) {
            const int64_t page = pageSize_;
            thumbLength = std::max(imageLength, std::min(length, MulDivRound64(length, page, page + range)));
        }
        (vertical ? th : tw) = thumbLength;
    }
    XSliderThumb t;
    t.w = ClampToInt(tw);
    t.h = ClampToInt(th);
    const int64_t offset = value - min_;
    if (!vertical) {
        t.y = ClampToInt((h - th) / 2);
        // The thumb travels w - tw: w 200, tw 20, range 10 and offset 5 give x 90 and centre 100;
        // an empty range puts it at half its width.
        t.x = ClampToInt(range != 0 ? MulDivRound64(w - tw, offset, range) : tw / 2);
        t.centre = ClampToInt(static_cast<int64_t>(t.x) + tw / 2);
    } else {
        t.x = ClampToInt((w - tw) / 2);
        t.y = ClampToInt(range != 0 ? MulDivRound64(h - th, offset, range) : th / 2);
        t.centre = ClampToInt(static_cast<int64_t>(t.y) + th / 2);
    }
    return t;
}

RECT XSlider::ThumbChange(const XSliderThumb& before, const XSliderThumb& after) const {
    // A thumb drawn at its image's size may be larger than its rectangle.
    const int frame = thumb_ ? std::max(thumb_->width / 4, thumb_->height) : 0;
    // Each span covers both thumbs and their centres; centre + 1 keeps a zero-sized thumb's centre
    // pixel inside.
    auto span = [frame](int a, int aLength, int aCentre, int b, int bLength, int bCentre, LONG& low, LONG& high) {
        low = std::min({a, b, aCentre, bCentre});
        high = static_cast<LONG>(std::max<int64_t>({int64_t{a} + std::max(aLength, frame),
                                                    int64_t{b} + std::max(bLength, frame), aCentre + 1LL,
                                                    bCentre + 1LL}));
    };
    RECT r{0, 0, Width(), Height()};
    if (direction_ == 1) span(before.y, before.h, before.centre, after.y, after.h, after.centre, r.top, r.bottom);
    else span(before.x, before.w, before.centre, after.x, after.w, after.centre, r.left, r.right);
    return r;
}

bool XSlider::ValueFromPoint(POINT point, int low, int high) {
    const int64_t range = static_cast<int64_t>(max_) - min_;
    // An empty or inverted range has no positions to choose from.
    if (range <= 0) return false;
    // The thumb's size does not depend on the value, so the current position serves.
    const XSliderThumb t = CalcThumbRect(pos_);
    const bool vertical = direction_ == 1;
    const int64_t track = vertical ? static_cast<int64_t>(Height()) - t.h : static_cast<int64_t>(Width()) - t.w;
    if (track <= 0) return false;
    // Measured from half a thumb back, so pressing at the thumb's centre keeps its position.
    int64_t offset = vertical ? static_cast<int64_t>(point.y) - t.h / 2 : static_cast<int64_t>(point.x) - t.w / 2;
    // Past the end of the track every point means the end of the range.
    offset = std::min(std::max<int64_t>(offset, 0), track);
    // Truncating division with half a step added: track 180 and range 10 add 9, so offset 85 gives
    // 940 / 180 = 5.
    const int64_t value = min_ + MulDivTrunc64(offset + (track / range) / 2, range, track);
    // At or above high gives high; otherwise the value is raised to low and narrowed to int.
    const int next = value >= high ? high : ClampToInt(std::max<int64_t>(value, low));
    const bool changed = next != pos_;
    pos_ = next;
    return changed;
}

// ---- Drawing ----

bool XSlider::DrawnImage::Stale(const XSkinBitmap* from, int w, int h, int bw, int bh) {
    // Up to date only for the same image pointer, control size and bitmap size.
    if (image == from && width == w && height == h && bitmap.width == bw && bitmap.height == bh) return false;
    // image stays null when Create fails, so callers can tell the cache is unusable even though
    // true reports it stale.
    image = nullptr;
    if (!bitmap.Create(bw, bh, 32)) return true;
    bitmap.Fill(0);
    image = from;
    width = w;
    height = h;
    return true;
}

void XSlider::DrawTrack() {
    const XSkinBitmap* image = (!Common().enabled && trackDisabled_) ? trackDisabled_.get() : track_.get();
    XBitmap& content = Content();
    // Without an image, or with content not at 32 bits per pixel, the track is drawn straight into
    // cleared content with no cache.
    if (!image || content.bpp != 32) {
        content.Fill(0);
        if (image) DrawBitmapByMode(imageType_, *image, content, Width(), Height());
        return;
    }
    if (trackCache_.Stale(image, Width(), Height(), content.width, content.height)) {
        if (!trackCache_.image) {
            content.Fill(0);
            DrawBitmapByMode(imageType_, *image, content, Width(), Height());
            return;
        }
        DrawBitmapByMode(imageType_, *image, trackCache_.bitmap, Width(), Height());
    }
    trackCache_.bitmap.DrawTo(content, 0, 0, 0, 0, content.width, content.height, false);
}

void XSlider::DrawFill(int x0, int y0, int length) {
    const XSkinBitmap* image = (!Common().enabled && fillDisabled_) ? fillDisabled_.get() : fill_.get();
    if (!image || IsEmptyRect()) return;
    const int w = Width(), h = Height();
    if (fillCache_.Stale(image, w, h, w, h)) {
        // A fill cache that cannot be made means no fill is drawn.
        if (!fillCache_.image) return;
        DrawBitmapByMode(imageType_, *image, fillCache_.bitmap, w, h);
    }
    const XBitmap& fill = fillCache_.bitmap;
    // The copy never reaches past the control, and an empty length copies
    // nothing (a negative width would mean "to the edge").
    if (direction_ == 1) {
        const int n = std::min(length, h - std::max(y0, 0));
        if (n > 0) fill.DrawTo(Content(), x0, y0, x0, y0, w, n, false);
    } else {
        // Example: w 200, x0 150 and length 100 copy only 50 columns.
        const int n = std::min(length, w - std::max(x0, 0));
        if (n > 0) fill.DrawTo(Content(), x0, y0, x0, y0, n, h, false);
    }
}

void XSlider::DrawThumbFrame(const XSkinBitmap& strip, int frame, int x, int y, int w, int h, int mode) {
    // Frames are a quarter of the strip wide; frame picks the column, 3 being the disabled frame
    // Render uses.
    const int fw = strip.width / 4, fh = strip.height;
    if (fw <= 0 || fh <= 0) return;
    const RECT source{frame * fw, 0, (frame + 1) * fw, fh};
    const RECT target{x, y, x + w, y + h};
    switch (mode) {
    // The default mode copies one frame at its image size, ignoring w and h; the frame modes draw
    // into the w by h target.
    case kModeDefault: strip.DrawTo(Content(), x, y, frame * fw, 0, fw, fh, true); break;
    case kModeHFrame: strip.DrawHFrame(Content(), source, target, true); break;
    case kModeVFrame: strip.DrawVFrame(Content(), source, target, true); break;
    case kModeFillFrame: strip.DrawFrame(Content(), source, target, true, true); break;
    default: break;
    }
}

int XSlider::Render(int) {
    if (!Content().pixels || IsEmptyRect()) return 0;
    const XSliderThumb t = CalcThumbRect(pos_);
    DrawTrack();
    DrawFill(0, 0, t.centre);
    // No thumb is drawn for an empty or inverted range; a disabled control uses frame 3 whatever
    // state_ holds.
    if (thumb_ && min_ < max_)
        DrawThumbFrame(*thumb_, Common().enabled ? state_ : 3, t.x, t.y, t.w, t.h, thumbImageType_);
    return 1;
}

// ---- Position and notifications ----

int XSlider::SetPos(int64_t value) {
    // The first call applies even when value equals pos_; later equal values return at once.
    if (firstSet_) {
        firstSet_ = false;
    } else if (value == pos_) {
        return pos_;
    }
    // While pressed the drag owns the position, so outside calls are ignored.
    if (state_ == 2) return pos_;
    // Clamped in 64 bits before narrowing, min first, so an inverted range ends at max_.
    if (value < min_) value = min_;
    if (value > max_) value = max_;
    pos_ = static_cast<int>(value);
    Render(0);
    Invalidate();
    return pos_;
}

// Neither redraws nor notifies; pos_ is clamped as in LoadAttributes.
void XSlider::SetRange(int minimum, int maximum) {
    min_ = minimum;
    max_ = maximum;
    pos_ = std::min(std::max(pos_, min_), max_);
}

void XSlider::NotifyChanging() {
    if (Skin()) Skin()->PostNotify(WM_XSKINNOTIFY_SLIDER_CHANGING, Common().id, 0);
    // Besides the posted message, a set notifier_ is called directly.
    if (notifier_) notifier_->OnSliderChanged(Common().id);
}

// ---- Input ----

int XSlider::OnMouseMove(POINT point, int nonClient) {
    if (!Common().enabled) return 0;
    AControlBase::OnMouseMove(point, nonClient);
    if (HasCapture()) {
        const XSliderThumb before = CalcThumbRect(pos_);
        if (!ValueFromPoint(point, min_, max_)) return 1;
        Render(0);
        // Only the stretch between the old and the new thumb changed.
        InvalidateArea(ThumbChange(before, CalcThumbRect(pos_)));
        NotifyChanging();
        return 1;
    }
    if (state_ == 1) return 1;
    state_ = 1;
    Render(0);
    Invalidate();
    return 1;
}

int XSlider::OnLButtonDown(POINT point, int) {
    // Capture is taken even when disabled; OnLButtonUp releases it before checking.
    CaptureMouse();
    if (!Common().enabled) return 0;
    if (state_ == 2) return 0;
    state_ = 2;
    const bool changed = ValueFromPoint(point, min_, max_);
    Render(0);
    Invalidate();
    // The thumb jumps to the point; changing is posted only if the value moved.
    if (changed) NotifyChanging();
    return 1;
}

bool XSlider::EndCapture() {
    // Read before release so callers can tell a drag ending from a stray button-up.
    const bool held = HasCapture();
    if (Skin()) Skin()->SetCapture(nullptr);
    ClearCapture();
    return held;
}

int XSlider::OnLButtonUp(POINT, int) {
    const bool held = EndCapture();
    if (!Common().enabled) return 0;
    // Already hovering returns with no notification; any other state becomes hover.
    if (state_ == 1) return 0;
    state_ = 1;
    Render(0);
    Invalidate();
    // Changed is posted only when this control still held the capture.
    if (held && Skin()) Skin()->PostNotify(WM_XSKINNOTIFY_SLIDER_CHANGED, Common().id, 0);
    return 1;
}

void XSlider::OnMouseLeave() {
    AControlBase::OnMouseLeave();
    if (!Common().enabled) return;
    const int old = state_;
    state_ = 0;
    if (old != 0) {
        Render(0);
        Invalidate();
    }
}

int XSlider::OnMouseWheel(UINT keys, short delta, POINT point) {
    // The setup program's slider leaves the wheel alone.
    if (!xbuild::kSliderWheel) return AControlBase::OnMouseWheel(keys, delta, point);
    if (!Common().enabled) return 0;
    const int d = reverseWheel_ ? -static_cast<int>(delta) : static_cast<int>(delta);
    // Each 30 units of delta is one step, truncated: a 120 notch moves 4 and less than 30 does
    // nothing; holding Ctrl makes it one step.
    int64_t n = d / 30;
    if (n < 0) n = -n;
    if (n == 0) return 1;
    if (::GetKeyState(VK_CONTROL) < 0) n = 1;
    SetPos(d >= 0 ? static_cast<int64_t>(pos_) + n : static_cast<int64_t>(pos_) - n);
    // Posted even when SetPos left the value unchanged, at an end or while pressed.
    NotifyChanging();
    return 1;
}

int XSlider::Enable(int enabled) {
    enabled = enabled ? 1 : 0;
    if (enabled == Common().enabled) return 1;
    StoreEnabled(enabled);
    StoreEnabledLook(enabled);
    Invalidate();
    state_ = enabled ? 0 : 3;
    Render(0);
    Invalidate();
    return 1;
}
