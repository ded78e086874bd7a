// The control base: tree, rectangle and buffers, common attributes,
// composition of a subtree, hit tests and the default slots.
#include "skin/core/AControlBase.h"

#include <algorithm>
#include <cwchar>

#include "foundation/XDpiApi.h"
#include "foundation/XXmlNode.h"
#include "skin/layout/XLayout.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/values/XSkinError.h"
#include "skin/text/XSkinText.h"
#include "skin/values/XSkinValues.h"
#include "skin/core/XXSkin.h"
#include "skin/BuildTraits.h"

namespace {

// Process-wide number of the next unnamed control.
int g_nonameCounter = 1;

bool Intersect(RECT& out, const RECT& a, const RECT& b) { return ::IntersectRect(&out, &a, &b) != 0; }

// True when inner lies wholly inside outer, shared edges included.
bool Contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Base-10 parse: text with no leading number gives 0.
int ToInt(const std::wstring& text) { return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10)); }

// AlphaComposition="max": colour by exact division, alpha the larger of the
// two. The setup program's image library has no such blend; its skins never
// ask for it (they read no AlphaComposition).
template <class Bitmap>
void BlendMax(const Bitmap& source, Bitmap& dest, int dx, int dy, int sx, int sy, int w, int h) {
    // In builds without layer attributes the call compiles away and the destination keeps its
    // pixels.
    if constexpr (xbuild::kSkinLayerAttributes) source.BlendColorExact(dest, dx, dy, sx, sy, w, h);
}

}  // namespace

AControlBase::AControlBase(XSkinCreateParam* createParams) : createParams_(createParams) {}

AControlBase::~AControlBase() {
    // The time manager keeps no timer or fade of a destroyed control.
    if (skin_ && static_cast<AControlBase*>(skin_) != this) ForgetTimers();
    // Buffers are freed first; ResetBase then releases the children, the text object and the focus
    // window.
    content_.Destroy();
    composition_.Destroy();
    ResetBase();
    DestroyCursor();
}

// One counter for all controls, starting at 1, so unnamed controls become NonameControl-1,
// NonameControl-2 and so on in load order.
int AControlBase::NextNonameNumber() { return g_nonameCounter++; }

// ---- Reference counting ----

HRESULT STDMETHODCALLTYPE AControlBase::QueryInterface(REFIID, void** out) {
    // No interface is ever exposed; out is cleared so a caller cannot read a stale pointer.
    if (out) *out = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE AControlBase::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refCount_)); }

// The control deletes itself when the count reaches zero; the caller must not touch it after that.
ULONG STDMETHODCALLTYPE AControlBase::Release() {
    const LONG count = InterlockedDecrement(&refCount_);
    if (count == 0) {
        delete this;
        return 0;
    }
    return static_cast<ULONG>(count);
}

// ---- Geometry and buffers ----

int AControlBase::Dpi() const {
    // The create parameters' DPI wins when non-zero; otherwise the system DPI is used.
    if (createParams_ && createParams_->dpi) return static_cast<int>(createParams_->dpi);
    return GetSystemDpi();
}

// A control without a layout node counts as visible; with one, only spec.visible == 1 does.
bool AControlBase::IsVisible() const { return !layoutNode_ || layoutNode_->spec.visible == 1; }

// Always returns 1. A null or unchanged rectangle does nothing. One wider and taller than 10000 is
// ignored, with sizes computed in 64 bits so extreme coordinates cannot overflow. An empty control
// that is not a top-level item stores the rectangle but gets no buffers.
int AControlBase::SetRect(const RECT* newRect) {
    if (!newRect) return 1;
    const RECT& r = *newRect;
    if (::EqualRect(&r, &rect_)) return 1;
    const long long w = static_cast<long long>(r.right) - r.left;
    const long long h = static_cast<long long>(r.bottom) - r.top;
    if (w > 10000 && h > 10000) return 1;
    rect_ = r;
    if (empty_ && !common_.topLevelItem) return 1;
    PrepareBuffers();
    if (focusWindow_) {
        focusWindow_->MoveTo(rect_);
        const bool show = IsVisible();
        if (show != focusWindow_->IsVisible()) focusWindow_->SetVisible(show);
    }
    return 1;
}

// Buffers only grow: content of 200×100 and a new 150×120 rectangle give 200×120. Only controls
// with a parent get a content buffer. Only top-level items or translucent controls get a
// composition buffer. contentBuilds_ counts the content re-creations.
void AControlBase::PrepareBuffers() {
    if (IsEmptyRect()) return;
    const int w = rect_.right - rect_.left;
    const int h = rect_.bottom - rect_.top;
    if (parent_ && (content_.width < w || content_.height < h)) {
        content_.Create(std::max(w, content_.width), std::max(h, content_.height), 32);
        ++contentBuilds_;
    }
    if ((common_.topLevelItem || common_.alpha < 255) && (composition_.width < w || composition_.height < h)) {
        if (composition_.Create(std::max(w, composition_.width), std::max(h, composition_.height), 32)) {
            // Text is drawn into the buffer through its memory DC: one DC
            // kept for the buffer's life instead of one per text.
            composition_.GetDC();
            uint32_t colour = 0;
            if (CompositionFill(&colour)) composition_.Fill(colour);
        }
    }
}

// A non-layered top-level item that is not a child skin is always filled, with its clear colour or
// else opaque white. Other controls are filled only when a ClearColor was read. The return value
// says whether to fill.
bool AControlBase::CompositionFill(uint32_t* colour) const {
    const bool layered = createParams_ && createParams_->layeredComposition;
    if (!layered && common_.topLevelItem && !childSkin_) {
        *colour = common_.hasClearColor ? common_.clearColor : 0xFFFFFFFFu;
        return true;
    }
    *colour = common_.clearColor;
    return common_.hasClearColor != 0;
}

void AControlBase::InvalidateSelf() {
    if (skin_ && !IsEmptyRect()) skin_->Invalidate(rect_);
}

// Only the layout spec changes; rect_ follows when the skin re-aligns this control. The old area
// is invalidated first. Identical values do nothing.
void AControlBase::MoveTo(float left, float top, float width, float height) {
    if (!layoutNode_) return;
    XAlignSpec& s = layoutNode_->spec;
    if (s.left == left && s.top == top && s.width == width && s.height == height) return;
    s.left = left;
    s.top = top;
    s.width = width;
    s.height = height;
    InvalidateSelf();
    if (skin_) skin_->InvalidateAlign(this);
}

// ---- Attributes ----

void AControlBase::ReportError(DWORD code, const wchar_t* attribute, const wchar_t* value, int errLine, int column) {
    if (skin_) skin_->ReportError(code, attribute, value, errLine, column);
}

// A lone "$" with a fallback key is localized through the key and stays "$" when no translation
// exists. Any other value starting with '$' is localized as itself. Without a skin the value is
// returned unchanged.
std::wstring AControlBase::ResolveText(const std::wstring& value, const std::wstring& fallbackKey) {
    if (!skin_) return value;
    if (value == L"$" && !fallbackKey.empty()) {
        std::wstring t = skin_->Localize(fallbackKey.c_str());
        return t.empty() ? value : t;
    }
    if (!value.empty() && value[0] == L'$') return skin_->Localize(value.c_str());
    return value;
}

// Returns false only for a duplicate ID or a failed text object, and true otherwise, including for
// a null element. IDs, command names, localization and error reports all need skin_ set before
// this call.
bool AControlBase::LoadAttributes(const XXmlNode* element, XAlignSpec* spec) {
    if (!element) return true;
    const XSkinCreateParam& p = *createParams_;
    std::wstring v;
    auto read = [&](const wchar_t* name) { return p.ReadAttribute(element, name, &v); };
    auto idByName = [&](UINT* out) {
        if (!v.empty() && skin_) skin_->Ids().GetIdByName(v.c_str(), out);
    };
    // Pixel attributes scale from 96 DPI: BorderWidth 2 at 144 DPI gives 2*144/96 = 3.
    const int dpi = Dpi();

    if (read(L"Debug")) common_.debug = static_cast<uint8_t>(ParseBool(v.c_str()));
    if (read(L"Name")) {
        common_.name = v;
    } else {
        wchar_t buffer[40];
        std::swprintf(buffer, 40, L"NonameControl-%d", NextNonameNumber());
        common_.name = buffer;
    }
    if (read(L"Alt")) common_.alt = v;
    // The element's source line stays with the control.
    line_ = static_cast<uint32_t>(element->line);
    // An ID already registered to another control reports kSkinErrDuplicateId and stops reading
    // the remaining attributes.
    if (read(L"ID") && !v.empty() && skin_) {
        skin_->Ids().GetIdByName(v.c_str(), &common_.id);
        if (!skin_->Ids().RegisterControl(common_.id, this)) {
            ReportError(kSkinErrDuplicateId, L"ID", v.c_str(), element->line, element->column);
            return false;
        }
    }
    if (read(L"Link")) idByName(&common_.linkId);
    if (read(L"ResizeImageWithDPI") && !v.empty()) common_.resizeImageWithDpi = ParseBool(v.c_str());
    if (read(L"TabStop") && !v.empty()) common_.tabStop = static_cast<uint8_t>(ParseBool(v.c_str()));
    if (read(L"Command")) idByName(&common_.commandId);
    if (read(L"CommandR")) idByName(&common_.commandIdR);
    if (read(L"CommandM")) idByName(&common_.commandIdM);

    // Any one of these attributes gives the control a text object.
    static const wchar_t* const kTextAttributes[] = {L"FontFace",  L"Text",     L"FontSize",  L"FontWeight",
                                                     L"FontStyle", L"HtmlText", L"TextFormat"};
    bool hasText = false;
    for (const wchar_t* name : kTextAttributes) {
        std::wstring unused;
        if (p.ReadAttribute(element, name, &unused)) {
            hasText = true;
            break;
        }
    }
    if (hasText) {
        if (!CreateTextObject(element)) return false;
        // A size that fits its text is measured now and written back into the spec the layout node
        // will be built from.
        if (spec && (spec->widthFitText || spec->heightFitText)) {
            // The node does not exist yet: measure into a node-shaped copy.
            XLayoutNode probe(*spec, nullptr, nullptr);
            RelayoutText(&probe);
            spec->width = probe.spec.width;
            spec->height = probe.spec.height;
        }
    }

    std::wstring borderWidth, borderColor;
    const bool hasWidth = p.ReadAttribute(element, L"BorderWidth", &borderWidth);
    const bool hasColor = p.ReadAttribute(element, L"BorderColor", &borderColor);
    if (hasWidth || hasColor) {
        // BorderColor alone gives a border width of 1. BorderRound is read only when a border
        // exists, and the colour's alpha byte is always forced opaque.
        common_.borderWidth = hasWidth ? ToInt(borderWidth) * dpi / 96 : 1;
        if (hasColor) common_.borderColor = ParseColor(borderColor.c_str());
        if (read(L"BorderRound")) common_.borderRound = ToInt(v) * dpi / 96;
        common_.borderColor |= 0xFF000000u;
    }
    // Enable sets both the enabled state and its look; Enable() later changes only the state.
    if (read(L"Enable")) common_.enabled = common_.enabledLook = ParseBool(v.c_str());
    if (read(L"IgnoreMouseEvent")) common_.ignoreMouseEvent = static_cast<uint8_t>(ParseBool(v.c_str()));
    if (read(L"Tooltip")) {
        std::wstring t = ResolveText(v, L"");
        // Each backslash-n pair becomes a line break. i steps past the inserted character, so
        // scanning resumes after it.
        for (size_t i = 0; (i = t.find(L"\\n", i)) != std::wstring::npos;) t.replace(i, 2, L"\n"), ++i;
        common_.tooltip = t;
    }
    if (read(L"AutoHideTooltip")) common_.autoHideTooltip = static_cast<uint8_t>(ParseBool(v.c_str()));
    // Out-of-range values are clamped: "300" gives 255 and "-5" gives 0.
    if (read(L"Alpha")) common_.alpha = std::clamp(ToInt(v), 0, 255);
    if (xbuild::kSkinLayerAttributes) {
        // Only "add" (1) and "max" (2) change the blend; any other value keeps the current one.
        if (read(L"AlphaComposition")) {
            if (v == L"add") common_.alphaComposition = 1;
            else if (v == L"max") common_.alphaComposition = 2;
        }
        if (read(L"TopLevelItem")) common_.topLevelItem = static_cast<uint8_t>(ParseBool(v.c_str()));
    }
    if (read(L"AlphaText")) common_.alphaText = static_cast<uint8_t>(ParseBool(v.c_str()));
    if (read(L"Blur")) common_.blur = ToInt(v);
    if (read(L"Cursor")) ReadCursor(v);
    if (xbuild::kSkinLayerAttributes && read(L"ClearColor")) {
        common_.hasClearColor = 1;
        common_.clearColor = ParseColor(v.c_str());
    }
    return true;
}

// When the control whose tooltip is showing has the same id (no such control counts as id 0), the
// tooltip is rescheduled so the new text appears. The focus window takes the tooltip as its title
// only when there is no text object.
void AControlBase::SetTooltip(const std::wstring& tooltip) {
    if (tooltip == common_.tooltip) return;
    common_.tooltip = tooltip;
    if (skin_) {
        AControlBase* owner = skin_->TooltipControl();
        if ((owner ? owner->common_.id : 0) == common_.id) skin_->ScheduleTooltip(this, 1, common_.autoHideTooltip, 0);
    }
    if (focusWindow_ && !text_) focusWindow_->SetTitle(tooltip.c_str());
}

void AControlBase::DestroyCursor() {
    // Shared system cursors (IDC_*) belong to the system.
    if (common_.cursor && ownsCursor_) ::DestroyCursor(common_.cursor);
    common_.cursor = nullptr;
    ownsCursor_ = 0;
}

// ---- State ----

void AControlBase::Reset() { ResetBase(); }

void AControlBase::ReleaseChildren() {
    // The loader holds one reference on every child and its layout node
    // another; whichever lets go last frees the child.
    for (AControlBase* child : children_) {
        // A child whose count is already zero or less is deleted directly; otherwise one reference
        // is released.
        if (child->refCount_ <= 0) delete child;
        else child->Release();
    }
    children_.clear();
}

// Children are released first. Everything else returns to its default, but the border width,
// colour and rounding are carried over into the fresh common attributes.
void AControlBase::ResetBase() {
    ReleaseChildren();
    rect_ = RECT{};
    ncHitTest_ = -2;
    parent_ = nullptr;
    skin_ = nullptr;
    layoutNode_ = nullptr;
    childSkin_ = empty_ = opaque_ = textOnly_ = 0;
    mouseOver_ = 0;
    line_ = 0;
    capture_ = 0;
    hoverLook_ = 0;
    derivedState_ = 1;
    DestroyCursor();
    XControlCommon defaults;
    defaults.borderWidth = common_.borderWidth;
    defaults.borderColor = common_.borderColor;
    defaults.borderRound = common_.borderRound;
    common_ = std::move(defaults);
    text_.reset();
    focusWindow_.reset();
}

// ---- Default slots ----

int AControlBase::Draw(const RECT* dirty, XBitmap* target, const RECT* targetRect, const RECT* clip) {
    // The default draws the content buffer over rect_ at full alpha, text included.
    return DrawSelf(dirty, &content_, &rect_, target, targetRect, clip, 255, 1);
}

// By default this schedules the tooltip if there is one, sets the cursor if one is set, and
// registers the control as hovered; it always returns 0.
int AControlBase::OnMouseMove(POINT, int) {
    if (!skin_) return 0;
    if (!common_.tooltip.empty()) skin_->ScheduleTooltip(this, 1, common_.autoHideTooltip, 0);
    if (common_.cursor) ::SetCursor(common_.cursor);
    skin_->AddHoverControl(this);
    return 0;
}

void AControlBase::OnMouseLeave() {
    if (!common_.tooltip.empty() && skin_ && skin_->TooltipControl() == this) skin_->ScheduleTooltip(this, 0, 0, 0);
}

int AControlBase::OnMouseWheel(UINT, short, POINT) { return 0; }
int AControlBase::OnMouseHWheel(UINT, short, POINT) { return 0; }
int AControlBase::OnLButtonDown(POINT, int) { return 0; }
int AControlBase::OnLButtonUp(POINT, int) { return 0; }
int AControlBase::OnLButtonDblClk(POINT) { return 0; }
int AControlBase::OnRButtonDown(POINT) { return 0; }
int AControlBase::OnRButtonUp(POINT) { return 0; }
int AControlBase::Reserved20() { return 0; }
int AControlBase::OnMButtonDown(POINT) { return 0; }
int AControlBase::OnMButtonUp(POINT) { return 0; }
int AControlBase::Reserved23() { return 0; }

// Returns 1 only when the control set its own cursor, so 0 leaves the choice to the caller.
int AControlBase::OnSetCursor(POINT) {
    if (!common_.cursor) return 0;
    ::SetCursor(common_.cursor);
    return 1;
}

int AControlBase::OnKeyDown(UINT, UINT, UINT) { return 0; }
void AControlBase::Show(int) {}
int AControlBase::Render(int) { return 0; }
int AControlBase::SetState(int) { return 0; }
int AControlBase::GetState() { return 0; }

// Changes only the enabled state, not its look, and repaints the control; always returns 1.
int AControlBase::Enable(int enabled) {
    common_.enabled = enabled;
    InvalidateSelf();
    return 1;
}

void AControlBase::OnEnableChanged() {}
void AControlBase::AttachControl(AControlBase*) {}
void AControlBase::LoadData(const XXmlNode*) {}
int AControlBase::SetFocus() { return 0; }
void AControlBase::KillFocus() {}

// Rectangle test with PtInRect semantics: the right and bottom edges are outside.
int AControlBase::HitTest(POINT point) { return ::PtInRect(&rect_, point) ? 1 : 0; }

void AControlBase::OnTimer() {}
AControlBase* AControlBase::GetLinkedControl() { return nullptr; }

// ---- Hit tests ----

AControlBase* AControlBase::ChildFromPoint(POINT point, int mode) {
    // Children are searched last to first, so the one composed last, on top, wins. A qualifying
    // descendant wins over its parent. Mode 0 accepts any child not ignoring mouse events, and any
    // other mode requires IsMouseTarget. A hit child that does not qualify lets the search go on
    // to earlier siblings.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        AControlBase* child = *it;
        if (!child->IsVisible() || !child->HitTest(point)) continue;
        if (AControlBase* deeper = child->ChildFromPoint(point, mode)) return deeper;
        const bool qualifies = mode == 0 ? child->common_.ignoreMouseEvent == 0 : child->IsMouseTarget();
        if (qualifies) return child;
    }
    return nullptr;
}

int AControlBase::GetNcHitTest(POINT point) {
    // The topmost mouse target under the point, deepest first, supplies its ncHitTest_; with none,
    // the control's own value is returned.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        AControlBase* child = *it;
        if (!child->IsVisible() || !child->HitTest(point)) continue;
        if (AControlBase* deeper = child->ChildFromPoint(point, 1)) return deeper->ncHitTest_;
        if (child->IsMouseTarget()) return child->ncHitTest_;
    }
    return ncHitTest_;
}

void AControlBase::CaptureMouse() {
    if (skin_) {
        // Inside a child skin, capture goes through the parent skin, which owns the host window.
        if (skin_->IsChildSkin() && skin_->ParentSkin()) skin_->ParentSkin()->SetCapture(this);
        else skin_->SetCapture(this);
    }
    capture_ = 1;
}

// ---- Drawing ----

void AControlBase::RenderSubtree() {
    // Pre-order: each control renders before its children whenever its render is not current.
    if (!RenderIsCurrent()) Render(0);
    for (AControlBase* child : children_) child->RenderSubtree();
}

namespace {

bool Intersects(const RECT& a, const RECT& b) {
    RECT r;
    return ::IntersectRect(&r, &a, &b) != 0;
}

// A child that gives every pixel of its rectangle its own colour: visible,
// drawn, fully opaque content at full alpha, and a plain control (no skin
// of its own, no text-only look).
bool PaintsWholeRect(const AControlBase* child) {
    // Such a child overwrites every pixel of its rectangle, so nothing needs clearing or blending
    // beneath it.
    return !child->DrawsNothing() && !child->IsEmptyRect() && child->IsVisible() && child->IsOpaque() &&
           !child->IsTextOnly() && !child->IsChildSkin() && child->Common().alpha == 255;
}

// area less the holes, as rectangles that do not overlap.
std::vector<RECT> RectsOutside(const RECT& area, const std::vector<RECT>& holes) {
    // Each hole cuts every part it meets into up to four pieces: full-width bands above and below
    // the cut, and side pieces limited to the cut's height, so the pieces never overlap. Area
    // {0,0,100,100} less hole {40,40,60,60} gives {0,0,100,40}, {0,60,100,100}, {0,40,40,60} and
    // {60,40,100,60}.
    std::vector<RECT> parts{area}, next;
    for (const RECT& hole : holes) {
        next.clear();
        for (const RECT& p : parts) {
            RECT cut;
            if (!::IntersectRect(&cut, &p, &hole)) {
                next.push_back(p);
                continue;
            }
            if (p.top < cut.top) next.push_back(RECT{p.left, p.top, p.right, cut.top});
            if (cut.bottom < p.bottom) next.push_back(RECT{p.left, cut.bottom, p.right, p.bottom});
            if (p.left < cut.left) next.push_back(RECT{p.left, cut.top, cut.left, cut.bottom});
            if (cut.right < p.right) next.push_back(RECT{cut.right, cut.top, p.right, cut.bottom});
        }
        parts.swap(next);
    }
    return parts;
}

}  // namespace

// Within area and rect_, fills the composition buffer with the fill colour under every control
// that does not paint its whole rectangle. Buffer coordinates are relative to rect_. Without
// buffer pixels nothing happens.
void AControlBase::ClearCompositionUnder(const std::vector<AControlBase*>& controls, const RECT& area) {
    if (!composition_.pixels) return;
    uint32_t colour = 0;  // a new buffer not filled is all zero
    if (!CompositionFill(&colour)) colour = 0;
    // Opaque controls repaint their part whole; of the rest, each pixel is
    // cleared once.
    std::vector<RECT> done;
    // Opaque controls' rectangles are recorded first, and each cleared rectangle is added after
    // its fill, so overlapping controls never clear a pixel twice.
    for (const AControlBase* c : controls)
        if (PaintsWholeRect(c)) done.push_back(c->rect_);
    for (const AControlBase* c : controls) {
        RECT r;
        if (PaintsWholeRect(c) || !Intersect(r, c->rect_, area) || !Intersect(r, r, rect_)) continue;
        for (RECT part : RectsOutside(r, done)) {
            ::OffsetRect(&part, -rect_.left, -rect_.top);
            composition_.FillRect(part, colour);
        }
        done.push_back(r);
    }
}

// True when some descendant that wholly contains area is drawn, visible, opaque and at full alpha.
// The search descends only into children that contain the area.
bool AControlBase::IsAreaCovered(const RECT* area) {
    for (AControlBase* child : children_) {
        if (!Contains(child->rect_, *area)) continue;
        if (!child->empty_ && !child->IsEmptyRect() && child->IsVisible() && child->opaque_ &&
            child->common_.alpha == 255)
            return true;
        if (child->IsAreaCovered(area)) return true;
    }
    return false;
}

int AControlBase::DrawSelf(const RECT* dirty, XBitmap* source, const RECT* sourceRect, XBitmap* dest,
                           const RECT* destRect, const RECT* clip, int alpha, int withText) {
    const bool layered = createParams_ && createParams_->layeredComposition;
    // Drawing a buffer onto itself, or the root of a layered composition, draws nothing and counts
    // as done.
    if (source == dest || (layered && !parent_)) return 1;
    RECT r;
    // r is the overlap of source, dirty, destination and clip, and 0 tells the caller nothing
    // overlapped. With sourceRect {10,10,110,60}, destRect {0,0,200,200} and a full dirty
    // rectangle and clip: r = {10,10,110,60}, dx = dy = 10, sx = sy = 0, w = 100, h = 50.
    if (!Intersect(r, *sourceRect, *dirty) || !Intersect(r, r, *destRect) || !Intersect(r, r, *clip)) return 0;
    const int dx = r.left - destRect->left, dy = r.top - destRect->top;
    const int sx = r.left - sourceRect->left, sy = r.top - sourceRect->top;
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (!empty_) {
        // Blur softens the destination pixels already inside the padded area, its strength scaled
        // by alpha: blur 10 at alpha 128 gives 10*128/255 = 5.
        if (common_.blur != 0 && layoutNode_ && !common_.topLevelItem) {
            const XInsetF& pad = layoutNode_->spec.padding;
            RECT area{dx + static_cast<LONG>(pad.left), dy + static_cast<LONG>(pad.top),
                      dx + w - static_cast<LONG>(pad.right), dy + h - static_cast<LONG>(pad.bottom)};
            if (!dest->pixels) return 1;
            if (area.right > area.left && area.bottom > area.top)
                dest->BlurRect(common_.blur * common_.alpha / 255, area.left, area.top, area.right - area.left,
                               area.bottom - area.top);
        }
        if (!textOnly_) {
            if (!dest->pixels) return 1;
            if (source->pixels && source->bpp == 32 && dest->bpp == 32) {
                if (alpha == 255) {
                    if (layered && common_.topLevelItem) source->DrawTo(*dest, dx, dy, sx, sy, w, h, false);
                    switch (common_.alphaComposition) {
                    case 1: source->BlendOver(*dest, dx, dy, sx, sy, w, h); break;
                    case 2: BlendMax(*source, *dest, dx, dy, sx, sy, w, h); break;
                    default:
                        // Content going into the control's own composition buffer is copied,
                        // replacing those pixels.
                        if (source == &content_ && dest == &composition_) {
                            source->DrawTo(*dest, dx, dy, sx, sy, w, h, false);
                        } else if (blendHoles_ && !(layered && common_.topLevelItem)) {
                            // The colour blend keeps the alpha, and the holes get
                            // every colour byte from the children: leave them out.
                            for (const RECT& part : RectsOutside(r, *blendHoles_))
                                source->BlendColor(*dest, part.left - destRect->left, part.top - destRect->top,
                                                   part.left - sourceRect->left, part.top - sourceRect->top,
                                                   part.right - part.left, part.bottom - part.top);
                        } else {
                            source->BlendColor(*dest, dx, dy, sx, sy, w, h);
                        }
                        break;
                    }
                } else {
                    // Partial opacity always uses the opacity blend, regardless of
                    // AlphaComposition.
                    source->BlendOverOpacity(alpha, *dest, dx, dy, sx, sy, w, h);
                }
            }
        }
    }
    // Text is clipped to the part drawn here, so it is never drawn twice
    // over pixels this pass did not repaint.
    if (withText && text_) DrawTextOn(dest, destRect, &r, 255);
    return 1;
}

// Depth-first and non-empty controls only; the counter counts each one visited. Layered top-level
// items and translucent controls draw themselves and their children into their composition buffer,
// then put that buffer onto the target at their alpha. Other controls draw straight onto the
// target unless an opaque descendant covers r, and their children follow onto the same target.
void AControlBase::Compose(AControlBase* c, int* counter, const RECT* dirty, XBitmap* target, const RECT* targetRect,
                           const RECT* clip) {
    if (c->IsEmptyRect()) return;
    if (counter) ++*counter;
    RECT r;
    if (!Intersect(r, *targetRect, c->rect_) || !Intersect(r, r, *clip) || !Intersect(r, r, *dirty)) return;
    const XSkinCreateParam* p = c->createParams_;
    const bool layered = p && p->layeredComposition;
    const AControlBase* root = c->skin_;  // the root of the control's own skin
    // For a child skin the top-level flag counts only under layered composition. A top-level
    // item's layer is not drawn onto the target here.
    const bool topLevel = c->common_.topLevelItem && !(!layered && c->childSkin_);
    if ((c->common_.topLevelItem && layered) || c->common_.alpha < 255) {
        auto clearLayer = [&](const RECT& area) {
            // The layer is cleared to the ClearColor when one was read, else opaque white when the
            // root is a layer, else zero.
            const uint32_t colour = c->common_.hasClearColor ? c->common_.clearColor
                                    : (p && p->rootAsLayer)  ? 0xFFFFFFFFu
                                                             : 0u;
            RECT local = area;
            ::OffsetRect(&local, -c->rect_.left, -c->rect_.top);
            c->composition_.FillRect(local, colour);
        };
        // A text-only control without children needs no layer: only its text is drawn, at the
        // control's alpha.
        if (!c->textOnly_ || !c->children_.empty()) {
            if (!c->composition_.pixels) return;
            RECT b;
            Intersect(b, *targetRect, c->rect_);
            if (layered && c->common_.topLevelItem) clearLayer(b);
            else if (!layered && c->childSkin_) c->composition_.Fill(0);
            c->DrawSelf(dirty, &c->content_, &c->rect_, &c->composition_, &c->rect_, &r, 255, !c->common_.alphaText);
            for (AControlBase* child : c->children_) Compose(child, counter, dirty, &c->composition_, &c->rect_, &r);
            // Under non-layered composition a direct child of its skin's root clears the target
            // under r to zero, so its translucent layer replaces the old pixels instead of
            // blending over them.
            if (!layered && c->parent_ && root && c->parent_ == root) {
                // Only the part being redrawn: the rest keeps its pixels.
                RECT local = r;
                ::OffsetRect(&local, -targetRect->left, -targetRect->top);
                target->FillRect(local, 0);
            }
            if (!topLevel) c->DrawSelf(dirty, &c->composition_, &c->rect_, target, targetRect, &r, c->common_.alpha, 0);
            // With AlphaText the text is left out of the layer (see the DrawSelf call above) and
            // drawn on the target at the control's alpha.
            if (c->common_.alphaText) c->DrawTextOn(target, targetRect, &r, c->common_.alpha);
        } else {
            if (layered && c->common_.topLevelItem) clearLayer(c->rect_);
            c->DrawTextOn(target, targetRect, &r, c->common_.alpha);
        }
    } else {
        if (!c->IsAreaCovered(&r)) {
            // Opaque children repaint their part of r whole: each of those
            // pixels gets its colour once, from the child.
            std::vector<RECT> holes;
            if (c->common_.blur == 0 && c->common_.alphaComposition == 0)
                for (AControlBase* child : c->children_)
                    if (PaintsWholeRect(child) && Intersects(child->rect_, r)) holes.push_back(child->rect_);
            // blendHoles_ points at this local vector only during Draw and is reset right after,
            // so it never outlives the vector.
            c->blendHoles_ = holes.empty() ? nullptr : &holes;
            const int drawn = c->Draw(dirty, target, targetRect, &r);
            c->blendHoles_ = nullptr;
            // When Draw found nothing overlapping, the children are skipped as well.
            if (!drawn) return;
        }
        // Children get the caller's clip, not r; each narrows it again itself.
        for (AControlBase* child : c->children_) Compose(child, counter, dirty, target, targetRect, clip);
    }
    // Debug frames show the margin box in green, the padding box in red and the rectangle in blue,
    // all opaque. Right and bottom are decremented because the lines include their end points.
    if ((c->common_.debug || (c->skin_ && c->skin_->DebugFrames())) && c->layoutNode_) {
        const XAlignSpec& s = c->layoutNode_->spec;
        RECT box = c->rect_;
        ::OffsetRect(&box, -targetRect->left, -targetRect->top);
        auto frame = [&](RECT f, uint32_t colour) {
            --f.right;
            --f.bottom;
            target->HLine(f.left, f.top, f.right, colour);
            target->HLine(f.left, f.bottom, f.right, colour);
            target->VLine(f.left, f.top, f.bottom, colour);
            target->VLine(f.right, f.top, f.bottom, colour);
        };
        frame(RECT{box.left - static_cast<LONG>(s.margin.left), box.top - static_cast<LONG>(s.margin.top),
                   box.right + static_cast<LONG>(s.margin.right), box.bottom + static_cast<LONG>(s.margin.bottom)},
              0xFF00FF00u);
        frame(RECT{box.left + static_cast<LONG>(s.padding.left), box.top + static_cast<LONG>(s.padding.top),
                   box.right - static_cast<LONG>(s.padding.right), box.bottom - static_cast<LONG>(s.padding.bottom)},
              0xFFFF0000u);
        frame(box, 0xFF0000FFu);
    }
}
