// The push button: attributes and images, drawing by state, cross-fades,
// pointer handling, linked pairs and command delivery.
#include "controls/XButton.h"

#include <algorithm>
#include <cwchar>
#include <typeinfo>

#include "controls/BuildTraits.h"
#include "controls/XControlUtil.h"
#include "foundation/XXmlNode.h"
#include "skin/core/IXSkinCallback.h"
#include "skin/layout/XLayout.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/values/XSkinError.h"
#include "skin/image/XSkinFileMan.h"
#include "skin/text/XSkinText.h"
#include "skin/values/XSkinValues.h"
#include "skin/core/XXSkin.h"

// Accepts a mode only when ParseImageDrawMode knows it and it is in the allowed list; *type is
// left untouched on failure.
bool ParseDrawModeAmong(const wchar_t* text, std::initializer_list<int> allowed, int* type) {
    int mode = 0;
    if (!ParseImageDrawMode(text, &mode) || std::find(allowed.begin(), allowed.end(), mode) == allowed.end())
        return false;
    *type = mode;
    return true;
}

// "follow" is the button's own draw type; any other text must name one of the seven listed image
// draw modes.
bool ParseButtonDrawType(const wchar_t* text, int* type) {
    if (text && std::wcscmp(text, L"follow") == 0) {
        *type = kButtonDrawFollow;
        return true;
    }
    return ParseDrawModeAmong(
        text, {kDrawDefault, kDrawCenter, kDrawTile, kDrawHFrame, kDrawVFrame, kDrawFillFrame, kDrawLeftCenter}, type);
}

// The colour that loaded images sit on: 0 in the setup build, else ClearColor, else the skin's
// default clear value.
uint32_t ControlImageBackground(const AControlBase& control) {
    if (!xbuild::kControlClearColour) return 0;
    if (control.Common().hasClearColor) return control.Common().clearColor;
    return DefaultClearValue(control.CreateParams());
}

void XButtonImageSet::Clear() {
    for (int i = 0; i < 5; ++i) {
        names[i].clear();
        lines[i] = columns[i] = 0;
    }
    widthFromImage = heightFromImage = hasColour = 0;
    colour = 0;
}

// These fade defaults stay unless the skin sets others; Reset does not touch them.
XButton::XButton(XSkinCreateParam* createParams) : AControlBase(createParams) {
    transition_.speed = 128;
    transition_.frameTime = 30;
    Reset();
}

// StopTransition runs first, so no fade timer outlives the bitmaps it blends.
XButton::~XButton() {
    StopTransition();
    // Reset clears the skin, so the base destructor could no longer drop
    // this control's timers and fades: drop them first.
    ForgetTimers();
    Content().Destroy();
    Composition().Destroy();
    // Reset also gives back a mouse capture still held.
    XButton::Reset();
}

// ---- Geometry ----

int XButton::SetRect(const RECT* newRect) {
    // The size is read before the base moves the rectangle, so RerenderAfterResize gets both the
    // old and the new extent.
    const int oldW = Rect().right - Rect().left, oldH = Rect().bottom - Rect().top;
    const int result = AControlBase::SetRect(newRect);
    RerenderAfterResize(*this, oldW, oldH);
    return result;
}

// ---- Attributes and images ----

void XButton::SetImagePosition(int index, const XXmlNode* element) {
    // Remembers the element's position for error reports if that image fails to load.
    set_.lines[index] = element ? element->line : 0;
    set_.columns[index] = element ? element->column : 0;
}

bool XButton::LoadAttributes(const XXmlNode* element, XAlignSpec* spec) {
    SetTabStop(true);
    if (!AControlBase::LoadAttributes(element, spec)) return false;
    if (!Skin()) return false;
    const XSkinCreateParam& p = *CreateParams();
    std::wstring v;
    auto read = [&](const wchar_t* name) { return p.ReadAttribute(element, name, &v); };

    // A button without an id gets an anonymous one and is registered under it, unless a control
    // already holds that id. This gives Release a command id to fall back on.
    if (Common().id == 0) {
        SetControlId(Skin()->Ids().NewAnonymousId());
        if (!Skin()->Ids().FindControl(Common().id)) Skin()->Ids().RegisterControl(Common().id, this);
    }
    imageIndex_ = 0;
    set_.Clear();

    if (read(L"ImageType") && !ParseButtonDrawType(v.c_str(), &drawType_)) {
        ReportError(kSkinErrPropertyValue, L"ImageType", v.c_str(), element->line, element->column);
        return false;
    }
    if (read(L"Image")) set_.names[0] = v;
    // In a right-to-left skin, ImageRTL overrides Image when both are given.
    if (p.rtl && read(L"ImageRTL")) set_.names[0] = v;
    SetImagePosition(0, element);
    // With an image, width -1 is taken from the state picture unless the button aligns to the top
    // or bottom. Height -1 is taken likewise unless it aligns left or right.
    if (!set_.names[0].empty() && spec) {
        if (spec->align != kAlignTop && spec->align != kAlignBottom && spec->width == -1.0f) set_.widthFromImage = 1;
        if (spec->align != kAlignLeft && spec->align != kAlignRight && spec->height == -1.0f) set_.heightFromImage = 1;
    }
    static const wchar_t* const kNames[] = {L"Image2", L"Image3", L"Image4", L"Image5"};
    static const wchar_t* const kNamesRtl[] = {L"Image2RTL", L"Image3RTL", L"Image4RTL", L"Image5RTL"};
    for (int i = 1; i < 5; ++i) {
        if (read(kNames[i - 1])) set_.names[i] = v;
        if (p.rtl && read(kNamesRtl[i - 1])) set_.names[i] = v;
        SetImagePosition(i, element);
    }
    if (!LoadImages()) return false;
    // LoadImages has set stateWidth_ (a quarter of the strip) and stateHeight_, and these fill the
    // open sizes.
    if (set_.widthFromImage && spec) spec->width = static_cast<float>(stateWidth_);
    if (set_.heightFromImage && spec) spec->height = static_cast<float>(stateHeight_);

    if (read(L"MenuButton")) menuButton_ = ParseBool(v.c_str());

    transition_.enabled = p.alphaTransition ? 1 : 0;
    // Skin-wide fade settings come first; a zero speed falls back to 128.
    transition_.speed = p.alphaTransitionSpeed ? static_cast<int32_t>(p.alphaTransitionSpeed) : 128;
    // The element's AlphaTransition overrides the skin-wide switch. Its speed and frame time are
    // read only when it is present, and noAlphaTransition always wins.
    if (read(L"AlphaTransition")) {
        transition_.enabled = ParseBool(v.c_str()) ? 1 : 0;
        if (p.noAlphaTransition) transition_.enabled = 0;
        if (read(L"AlphaTransitionSpeed")) transition_.speed = ReadInt(v);
        if (read(L"AlphaTransitionFrameTime")) transition_.frameTime = ReadInt(v);
    }
    if (p.noAlphaTransition) transition_.enabled = 0;

    if (read(L"UseAlphaRegion")) alphaRegion_ = ParseBool(v.c_str());
    if (read(L"OnClick")) onClick_ = v;
    if (xbuild::kButtonColour && read(L"Color")) {
        set_.hasColour = 1;
        // The top byte is forced to 0xFF, so the fill is always opaque.
        set_.colour = ParseColor(v.c_str()) | 0xFF000000u;
    }
    std::wstring unused;
    const bool hasBorderWidth = p.ReadAttribute(element, L"BorderWidth", &unused);
    // With no image, colour or BorderWidth, the button is text only; if it also has no text, it
    // draws nothing.
    if (!hasBorderWidth && !current_ && !Text() && !set_.hasColour) SetDrawsNothing(true);
    if (Text() && !p.ReadAttribute(element, L"TextFormat", &unused)) SetTextFormat(*Text(), 0x25);
    if (!current_ && !set_.hasColour && !hasBorderWidth) SetTextOnly(true);
    if (Common().tabStop) MakeFocusWindow(*this);
    if (xbuild::kButtonNcHitTest && read(L"NcHitTest")) SetNcHitTest(ParseHitTest(v.c_str(), p.rtl != 0));
    // The button takes the mouse unless the skin disabled it with Enable.
    if (!p.ReadAttribute(element, L"Enable", &unused)) {
        StoreEnabled(1);
        StoreEnabledLook(1);
    }
    return true;
}

// Every image of the button loads through here, over ControlImageBackground's colour, with errors
// pointing at the element.
std::shared_ptr<XSkinBitmap> XButton::LoadStrip(const std::wstring& name, int errLine, int column) {
    return LoadControlImage(*this, name, 1, Common().resizeImageWithDpi, ControlImageBackground(*this), errLine,
                            column);
}

// All images are dropped first, so a failed load leaves the button without pictures rather than
// with stale ones.
bool XButton::LoadImages() {
    for (auto& image : images_) image.reset();
    current_.reset();
    std::wstring name0 = set_.names[0];
    // "default" (and "menu" in the main build) map to built-in pictures drawn as fill frames,
    // overriding ImageType.
    if (name0 == L"default") {
        name0 = L"button_default";
        drawType_ = kDrawFillFrame;
    } else if (xbuild::kButtonMenuImage && name0 == L"menu") {
        name0 = L"button_menu";
        drawType_ = kDrawFillFrame;
    }
    // An empty name or "none" leaves no first image. stateWidth_ and stateHeight_ then keep their
    // earlier values.
    if (!name0.empty() && name0 != L"none") {
        auto image = LoadStrip(name0, set_.lines[0], set_.columns[0]);
        if (!image) return false;
        // The strip holds four states side by side; e.g. a 200x30 strip gives 50x30 states, with
        // state n starting at x = 50n.
        stateWidth_ = image->width / 4;
        stateHeight_ = image->height;
        current_ = image;
        images_[0] = image;
    }
    // Images 2 to 5 are only stored and never change the state size; SetState makes one of them
    // current.
    for (int i = 1; i < 5; ++i) {
        if (set_.names[i].empty()) continue;
        images_[i] = LoadStrip(set_.names[i], set_.lines[i], set_.columns[i]);
        if (!images_[i]) return false;
    }
    return true;
}

void XButton::Reset() {
    // A press held when the button goes must not leave the skin holding
    // the mouse for a control that no longer exists.
    GiveBackMouse();
    // The base reset comes after the mouse is given back, since it clears the skin that
    // GiveBackMouse reads.
    AControlBase::Reset();
    renderedSet_ = false;
    rendered_ = XButtonRenderInputs{};
    current_.reset();
    for (auto& image : images_) image.reset();
    drawType_ = state_ = stateWidth_ = stateHeight_ = 0;
    pressed_ = menuButton_ = inCommand_ = alphaRegion_ = 0;
    SetHoverLook(false);
    imageIndex_ = 0;
    linkedHover_ = 0;
}

// Images are reloaded for the new font or DPI, and a running fade is stopped because its bitmaps
// hold the old look.
void XButton::OnFontOrDpiChanged() {
    AControlBase::OnFontOrDpiChanged();
    StopTransition();
    const std::wstring saved = set_.names[0];
    if (!LoadImages()) return;
    if (LayoutNode()) {
        if (set_.widthFromImage) LayoutNode()->spec.width = static_cast<float>(stateWidth_);
        if (set_.heightFromImage) LayoutNode()->spec.height = static_cast<float>(stateHeight_);
    }
    // The image chosen by SetState stays current across the reload if it loaded again.
    if (imageIndex_ > 0 && imageIndex_ < 5 && images_[imageIndex_]) current_ = images_[imageIndex_];
    Render(0);
}

// ---- Drawing ----

int XButton::DisplayState() const {
    // Disabled takes precedence over pressed, and pressed over the hover or normal state_.
    if (!Common().enabled) return kSkinButtonDisabled;
    if (pressed_) return kSkinButtonPressed;
    return state_;
}

// Draws state `display` of the current strip into `area` by drawType_. The state's source x is
// display * stateWidth_; e.g. state 2 of 50-wide states starts at 100.
void XButton::DrawState(XBitmap& target, int display, const RECT& area) {
    const XSkinBitmap* image = current_.get();
    if (!image || stateWidth_ <= 0 || stateHeight_ <= 0) return;
    const int w = area.right - area.left, h = area.bottom - area.top;
    if (w <= 0 || h <= 0) return;
    const int sx = display * stateWidth_;
    const int sw = stateWidth_, sh = stateHeight_;
    const bool rtl = CreateParams() && CreateParams()->rtl;
    // Copies of a part of the state picture, clipped to the area.
    auto put = [&](int dx, int dy, int px, int pw) {
        // The part is placed at (dx, dy), pw wide and one state tall. Its source is shifted by
        // whatever clipping cut off its left and top.
        RECT dst{area.left + dx, area.top + dy, area.left + dx + pw, area.top + dy + sh};
        RECT clipped;
        if (!::IntersectRect(&clipped, &dst, &area)) return;
        image->DrawTo(target, clipped.left, clipped.top, sx + px + (clipped.left - dst.left), clipped.top - dst.top,
                      clipped.right - clipped.left, clipped.bottom - clipped.top);
    };
    switch (drawType_) {
    case kDrawDefault: put(rtl ? w - sw : 0, 0, 0, sw); break;
    // Centred; e.g. 40-wide states in a 100-wide area start at 30. An area narrower than the state
    // gives a negative offset that clipping trims.
    case kDrawCenter: put((w - sw) / 2, (h - sh) / 2, 0, sw); break;
    case kDrawTile: image->TileTo(target, area, sx, 0, sw, sh); break;
    case kDrawHFrame: {
        const int fh = std::min(sh, h);
        image->DrawHFrame(target, RECT{sx, 0, sx + sw, fh}, RECT{area.left, area.top, area.right, area.top + fh},
                          false);
        break;
    }
    case kDrawVFrame: {
        const int fw = std::min(sw, w);
        image->DrawVFrame(target, RECT{sx, 0, sx + fw, sh}, RECT{area.left, area.top, area.left + fw, area.bottom},
                          false);
        break;
    }
    case kDrawFillFrame: image->DrawFrame(target, RECT{sx, 0, sx + sw, sh}, area, true, false); break;
    case kDrawLeftCenter: put(0, (h - sh) / 2, 0, sw); break;
    // Follow draws the whole state at the start, then tiles its right half over the rest. E.g. a
    // 40-wide state in a 100-wide area fills 0..40, and source columns 20..40 tile 40..100.
    // Right-to-left draws only the left half at the right end and tiles the right half to its
    // left.
    case kButtonDrawFollow: {
        const int leftHalf = sw / 2, rightHalf = sw - leftHalf;
        if (!rtl) {
            const int whole = std::min(sw, w);
            put(0, 0, 0, whole);
            if (w > sw && rightHalf > 0)
                image->TileTo(target, RECT{area.left + sw, area.top, area.right, area.top + std::min(sh, h)},
                              sx + leftHalf, 0, rightHalf, sh);
        } else {
            const int part = std::min(leftHalf, w);
            put(w - part, 0, 0, part);
            if (w > part && rightHalf > 0)
                image->TileTo(target, RECT{area.left, area.top, area.right - part, area.top + std::min(sh, h)},
                              sx + leftHalf, 0, rightHalf, sh);
        }
        break;
    }
    default: break;  // 3 and 4 draw nothing
    }
}

// Clears to the clear colour (0 in the setup build), then draws the picture or else the Color
// fill, with the border on top.
void XButton::RenderState(XBitmap& target, int display, int w, int h) {
    const RECT area{0, 0, w, h};
    target.FillRect(area, xbuild::kControlClearColour && Common().hasClearColor ? Common().clearColor : 0u);
    // The picture goes into PictureArea, while the colour fill always takes the whole bitmap.
    if (current_) DrawState(target, display, PictureArea(w, h));
    else if (set_.hasColour) target.FillRect(area, set_.colour);
    DrawControlBorder(*this, target, w, h);
}

// Until the content bitmap exists, this returns 0 and renderedSet_ stays false.
int XButton::Render(int) {
    renderedSet_ = false;
    if (!Content().pixels) return 0;
    const int w = Rect().right - Rect().left, h = Rect().bottom - Rect().top;
    RenderState(Content(), DisplayState(), w, h);
    // A picture that fills the whole area spares the parent's drawing under it.
    SetOpaque(AreaOpaque(Content(), w, h));
    // The inputs are kept so RenderedContentCurrent can later tell whether a new render would draw
    // the same pixels.
    rendered_ = RenderInputs();
    renderedSet_ = true;
    return 1;
}

// Collects everything that decides the rendered pixels: look, display state, state size, picture
// area, colour and direction.
XButtonRenderInputs XButton::RenderInputs() const {
    const int w = Rect().right - Rect().left, h = Rect().bottom - Rect().top;
    const RECT picture = PictureArea(w, h);
    XButtonRenderInputs in;
    in.look = ControlLook(*this, current_, drawType_, Common().hasClearColor ? Common().clearColor : 0u);
    in.display = DisplayState();
    in.stateWidth = stateWidth_;
    in.stateHeight = stateHeight_;
    in.pictureLeft = picture.left;
    in.pictureTop = picture.top;
    in.pictureRight = picture.right;
    in.pictureBottom = picture.bottom;
    in.hasColour = set_.hasColour;
    in.colour = set_.colour;
    in.rtl = CreateParams() && CreateParams()->rtl ? 1 : 0;
    return in;
}

bool XButton::RenderedContentCurrent() const {
    // While a fade runs, the content is a blend and never counts as current.
    return renderedSet_ && Content().pixels && !transition_.running && rendered_ == RenderInputs();
}

// Any class derived from XButton always reports stale content.
bool XButton::RenderIsCurrent() { return typeid(*this) == typeid(XButton) && RenderedContentCurrent(); }

// ---- Visual states and transitions ----

bool XButton::SetVisualState(int oldDisplay, int newState, int release) {
    // Sets state_ (and ends the press when `release` is set), then acts only if the displayed
    // state differs from oldDisplay. Returns whether it did.
    state_ = newState;
    if (release) pressed_ = 0;
    const int display = DisplayState();
    if (display == oldDisplay) return false;
    const int w = Rect().right - Rect().left, h = Rect().bottom - Rect().top;
    // With fades on, both looks are rendered into full-size bitmaps and the timer steps the blend.
    // If either bitmap cannot be made, the new look is rendered at once.
    if (transition_.enabled && Content().pixels && w > 0 && h > 0) {
        StopTransition();
        if (transition_.from.Create(w, h, 32) && transition_.to.Create(w, h, 32)) {
            transition_.running = 1;
            transition_.alpha = 0;
            RenderState(transition_.from, oldDisplay, w, h);
            RenderState(transition_.to, display, w, h);
            StartTimer();
            // The first step runs now, so the fade starts without waiting a timer period.
            TransitionStep();
            return true;
        }
        StopTransition();
    }
    Render(0);
    InvalidateSelf();
    return true;
}

void XButton::StartTimer() {
    // One timer per button: a timer still held from an earlier fade would
    // tick alongside the new one and double the speed.
    StopTimer();
    // A frame time below 1 ms is raised to 1.
    AControlBase::SetTimer(static_cast<UINT>(std::max(transition_.frameTime, 1)));
    timerHeld_ = 1;
    ++timersStarted_;
}

void XButton::StopTimer() {
    if (!timerHeld_) return;
    AControlBase::KillTimer();
    timerHeld_ = 0;
}

void XButton::StopTransition() {
    transition_.from.Destroy();
    transition_.to.Destroy();
    transition_.running = 0;
    transition_.alpha = 0;
    StopTimer();
}

void XButton::TransitionStep() {
    const int w = Rect().right - Rect().left, h = Rect().bottom - Rect().top;
    // A resize or lost content since the fade began leaves the bitmaps the wrong size, so the fade
    // stops where it is.
    if (transition_.to.width != w || transition_.to.height != h || !Content().pixels) {
        StopTransition();
        return;
    }
    // Each step adds the speed (at least 1), capped at 255. E.g. speed 128 gives 128 and then 255,
    // ending the fade after two steps.
    transition_.alpha = std::min(transition_.alpha + std::max(transition_.speed, 1), 255);
    renderedSet_ = false;
    // The cross-fade writes every pixel of the area.
    if (!Content().CrossFade(transition_.to, transition_.from, transition_.alpha))
        Content().FillRect(RECT{0, 0, w, h}, 0);
    SetOpaque(AreaOpaque(Content(), w, h));
    InvalidateSelf();
    // At full alpha the content shows the new look and the fade bitmaps are freed. renderedSet_
    // stays false until the next Render.
    if (transition_.alpha > 254) StopTransition();
}

void XButton::OnTimer() {
    if (transition_.running) TransitionStep();
    else StopTimer();
}

// A press sets pressed_ only when the look changed, and then lights the linked button too.
void XButton::SetVisualState(int visual) {
    if (visual == kSkinButtonPressed) {
        SetHoverLook(true);
        if (SetVisualState(DisplayState(), kSkinButtonPressed, 0)) {
            pressed_ = 1;
            HoverLinkedButtons();
        }
        return;
    }
    SetHoverLook(visual == kSkinButtonHover);
    SetVisualState(pressed_ ? kSkinButtonPressed : DisplayState(), visual, 0);
}

// Keyboard focus shows as hover and its loss as normal; shownState is the look before the change.
void XButton::SetFocusLook(int shownState, int focused) {
    SetHoverLook(focused);
    SetVisualState(shownState, focused ? kSkinButtonHover : kSkinButtonNormal, 0);
}

// ---- Linked pairs ----

XButton* XButton::GetLinkedButton() {
    // Links by linkId; a missing control, this button itself or a control that is not a button
    // gives no link.
    if (!Common().linkId || !Skin()) return nullptr;
    AControlBase* control = Skin()->Ids().FindControl(Common().linkId);
    if (!control || control == this) return nullptr;
    return dynamic_cast<XButton*>(control);
}

void XButton::HoverLinkedButtons() {
    // A button lit only by its partner does not light others, so a pair cannot keep lighting each
    // other.
    if (linkedHover_) return;
    XButton* linked = GetLinkedButton();
    if (!linked || !linked->Common().enabled) return;
    linked->linkedHover_ = 1;
    // A partner with a tooltip shows it as if it were hovered itself.
    if (!linked->Common().tooltip.empty() && linked->Skin())
        linked->Skin()->ScheduleTooltip(linked, 1, linked->Common().autoHideTooltip, 0);
    linked->SetHoverLook(true);
    linked->SetVisualState(linked->DisplayState(), kSkinButtonHover, 0);
}

// ---- Pointer ----

int XButton::OnMouseMove(POINT point, int nonClient) {
    // A held press that moves off the button ends there, as leaving does.
    if (HasCapture() && !HitTest(POINT{point.x + Rect().left, point.y + Rect().top})) {
        GiveBackMouse();
        OnMouseLeave();
        return 0;
    }
    // A button lit by its partner skips the base move handling and only schedules its own tooltip.
    if (!linkedHover_) AControlBase::OnMouseMove(point, nonClient);
    else if (!Common().tooltip.empty() && Skin()) Skin()->ScheduleTooltip(this, 1, Common().autoHideTooltip, 0);
    if (Common().enabled) {
        SetHoverLook(true);
        // The partner is lit only when this button's look actually changed.
        if (SetVisualState(DisplayState(), kSkinButtonHover, 0)) HoverLinkedButtons();
    }
    return 0;
}

void XButton::ClearHoverOf(XButton* button, bool) {
    button->SetHoverLook(false);
    button->pressed_ = 0;
    button->SetVisualState(button->state_, kSkinButtonNormal, 0);
}

// A menu button inside its command ignores the leave, and so does the partner of one. SendCommand
// calls OnMouseLeave for both once the command returns.
void XButton::OnMouseLeave() {
    XButton* linked = GetLinkedButton();
    if (menuButton_ && inCommand_) return;
    if (linked && linked->menuButton_ && linked->inCommand_) return;
    AControlBase::OnMouseLeave();
    if (Common().enabled && !linkedHover_ && !inCommand_) ClearHoverOf(this, false);
    // A button that is itself only partner-lit leaves its partner alone. Otherwise the partner's
    // link mark is cleared and it returns to normal too.
    if (!linkedHover_ && linked) {
        linked->linkedHover_ = 0;
        linked->AControlBase::OnMouseLeave();
        if (linked->Common().enabled && !linked->inCommand_) ClearHoverOf(linked, true);
    }
}

// pressed_ is set only when the look changed, so pressing an already pressed or disabled button
// does nothing.
void XButton::Press() {
    SetHoverLook(true);
    if (SetVisualState(DisplayState(), kSkinButtonPressed, 0)) {
        pressed_ = 1;
        HoverLinkedButtons();
    }
}

int XButton::OnLButtonDown(POINT, int nonClient) {
    if (FocusWindow()) ::SetFocus(FocusWindow()->Handle());
    if (!Common().enabled) return 0;
    if (nonClient && OwnNcHitTest() == -2) return 0;
    Press();
    // The press holds the mouse until it ends, so that the move off the
    // button, the release and the loss of the mouse to another window all
    // come here wherever the pointer is.
    if (!nonClient && pressed_) CaptureMouse();
    return 1;
}

// Drops this control's capture and, if the top skin still routes the mouse here, clears that too.
void XButton::GiveBackMouse() {
    if (!HasCapture()) return;
    ClearCapture();
    XXSkin* top = Skin() ? Skin()->TopSkin() : nullptr;
    if (top && top->CaptureControl() == this) top->SetCapture(nullptr);
}

// True when the release counts as a click: either no press was held, or the press is still this
// button's and ends over it. Otherwise the button is handled as on a mouse leave.
bool XButton::EndHeldPress(POINT point) {
    if (!HasCapture()) return true;
    XXSkin* top = Skin() ? Skin()->TopSkin() : nullptr;
    // Another window took the mouse: the skin has already let go.
    const bool lost = !top || top->CaptureControl() != this;
    GiveBackMouse();
    if (!lost && HitTest(POINT{point.x + Rect().left, point.y + Rect().top})) return true;
    OnMouseLeave();
    return false;
}

// Right and middle presses show only when the button has a command for that mouse button.
int XButton::OnRButtonDown(POINT) {
    if (!Common().enabled || !Common().commandIdR) return 0;
    Press();
    return 1;
}

int XButton::OnMButtonDown(POINT) {
    if (!Common().enabled || !Common().commandIdM) return 0;
    Press();
    return 1;
}

// Shared by the three releases: kind 0 left, 1 right, 2 middle. Returns 0 when disabled or when
// the look did not change. The out flags report whether the press went through, whether a command
// was sent and whether the button survived it.
int XButton::Release(int kind, bool* wentThrough, bool* sent, bool* alive) {
    if (wentThrough) *wentThrough = false;
    if (sent) *sent = false;
    if (alive) *alive = true;
    if (!Common().enabled) return 0;
    const bool wasPressed = DisplayState() == kSkinButtonPressed;
    // Clearing pressed_ turns the look from pressed to hover; a release with no earlier press
    // still lights the button if it was not lit.
    if (!SetVisualState(DisplayState(), kSkinButtonHover, 1)) return 0;
    SetHoverLook(true);
    if (Skin()) Skin()->AddHoverControl(this);
    if (!wasPressed) return 1;
    if (wentThrough) *wentThrough = true;
    UINT id = kind == 1 ? Common().commandIdR : kind == 2 ? Common().commandIdM : Common().commandId;
    // A left click without CommandId sends the control id instead; right and middle send nothing
    // without their own ids.
    if (kind == 0 && id == 0) id = Common().id;
    if (id != 0) {
        if (sent) *sent = true;
        // False means the button was deleted during the command, so nothing of it may be touched
        // afterwards.
        if (!SendCommand(id)) {
            if (alive) *alive = false;
            return 0;
        }
    }
    return 1;
}

void XButton::RunClickScript() {
    if (!onClick_.empty() && Skin()) RunSkinScript(*Skin(), onClick_);
}

int XButton::OnLButtonUp(POINT point, int) {
    if (!EndHeldPress(point)) return 0;
    bool through = false, sent = false, alive = true;
    const int result = Release(0, &through, &sent, &alive);
    // The button may be gone after its command, so this returns without touching it.
    if (!alive) return 0;
    // A script runs only after a click that went through, as the command does.
    if (result && through) RunClickScript();
    return result;
}

int XButton::OnRButtonUp(POINT) { return Release(1, nullptr, nullptr, nullptr); }
int XButton::OnMButtonUp(POINT) { return Release(2, nullptr, nullptr, nullptr); }

// ---- Commands ----

bool XButton::SendCommand(UINT id) {
    // Ordinary buttons post the command and return at once. Menu buttons deliver it synchronously:
    // WM_COMMAND to the host first (only with postCommands), then the callback.
    if (!Skin()) return true;
    if (!menuButton_) {
        Skin()->PostCommand(id);
        return true;
    }
    // The host may unload, reload or delete the skin inside its WM_COMMAND
    // (a popup menu runs there); the skin then deletes this button and its
    // linked one directly. Their liveness tokens tell whether they survived.
    XButton* linked = GetLinkedButton();
    const std::weak_ptr<void> self = Liveness();
    const std::weak_ptr<void> other = linked ? linked->Liveness() : std::weak_ptr<void>();
    auto gone = [&] { return self.expired() || (linked && other.expired()); };
    XXSkin* owner = Skin();
    const HWND host = owner->HostWindow();
    // inCommand_ holds the look while the command runs, and it is cleared only when both buttons
    // survive.
    inCommand_ = 1;
    if (CreateParams()->postCommands && host && ::IsWindow(host)) {
        ::SendMessageW(host, WM_COMMAND, id, 0);
        if (!::IsWindow(host) || gone()) return false;
    }
    if (IXSkinCallback* callback = owner->Callback()) {
        // The callback is told only of ids that have a name in the skin's id table.
        const wchar_t* name = owner->Ids().GetNameById(id);
        if (name && *name) {
            callback->OnCommand(id, name);
            if (gone()) return false;
        }
    }
    inCommand_ = 0;
    // The hover held during the command is cleared now for both buttons.
    OnMouseLeave();
    if (linked) linked->OnMouseLeave();
    return true;
}

// ---- State, focus, hit test ----

int XButton::SetState(int index) {
    // Accepts index 0 to 4, and only a slot whose image loaded. Choosing the current slot again
    // just succeeds.
    if (index < 0 || index > 4 || !images_[index]) return 0;
    if (index == imageIndex_) return 1;
    StopTransition();
    imageIndex_ = index;
    current_ = images_[index];
    Render(0);
    InvalidateSelf();
    return 1;
}

int XButton::Enable(int enable) {
    if ((Common().enabled != 0) == (enable != 0)) return 1;
    // The old look is read before the flag changes, so SetVisualState can see that the look
    // changed.
    const int remembered = DisplayState();
    StoreEnabled(enable ? 1 : 0);
    StoreEnabledLook(enable ? 1 : 0);
    InvalidateSelf();
    SetHoverLook(false);
    SetVisualState(remembered, enable ? kSkinButtonNormal : kSkinButtonDisabled, 0);
    return 1;
}

int XButton::SetFocus() {
    if (FocusWindow()) ::SetFocus(FocusWindow()->Handle());
    return 1;
}

int XButton::HitTest(POINT point) {
    // With UseAlphaRegion, points beyond the first state's columns or the picture's height miss.
    // On a 32-bpp picture, any nonzero alpha at the point hits.
    if (!::PtInRect(&Rect(), point)) return 0;
    if (!alphaRegion_ || !current_) return 1;
    const int x = point.x - Rect().left, y = point.y - Rect().top;
    if (x >= stateWidth_ || y >= current_->height) return 0;
    if (current_->bpp != 32) return 1;
    return (current_->GetPixel(x, y) >> 24) >= 1 ? 1 : 0;
}

// A programmatic click: the button becomes the focused control and is pressed if enabled, then
// released as a left click. A disabled button therefore only takes focus.
void XButton::PerformClick() {
    if (!Skin()) return;
    // The top skin keeps the focused control (a child skin hands it over).
    Skin()->SetFocusControl(this);
    if (FocusWindow()) ::SetFocus(FocusWindow()->Handle());
    if (Common().enabled) Press();
    OnLButtonUp(POINT{0, 0}, 0);
}
