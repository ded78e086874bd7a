// The skin's host window side: the host subclass, input routing (hover,
// capture, focus, wheel), the frame hit test, resizing and DPI changes.
#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <deque>

#include "foundation/XDpiApi.h"
#include "skin/SkinSeams.h"
#include "skin/image/XSkinFileMan.h"
#include "skin/core/XFrameHitTest.h"
#include "skin/core/XSkinHostSubclass.h"
#include "skin/BuildTraits.h"
#include "skin/core/XSkinMessages.h"
#include "skin/core/XXSkin.h"

namespace {

BOOL CursorPos(POINT* point) { return SkinSeams().cursorPos(point); }

POINT Relative(const AControlBase* control, POINT point) {
    return POINT{point.x - control->Rect().left, point.y - control->Rect().top};
}

// Whether a control of the tree has a cursor of its own: a control answers
// the cursor query only with that.
bool AnyCursor(const AControlBase* control) {
    for (const AControlBase* child : control->Children())
        if (child->Common().cursor || AnyCursor(child)) return true;
    return false;
}

}  // namespace

// ---- Host binding ----

void XXSkin::AttachHost() {
    if (!host_) return;
    if (!subclass_) subclass_ = new XSkinMainWindowSubClasser(this);
    if (subclass_->hwnd() != host_) {
        subclass_->Detach();
        subclass_->Attach(host_);
    }
    if (!params_.fullscreenHandler) return;
    if (!fullscreen_) fullscreen_ = new XFullscreenHandler(params_.fullscreenBehaviour);
    fullscreen_->Reset();
    if (fullscreen_->hwnd() != host_) {
        fullscreen_->Detach();
        fullscreen_->Attach(host_);
        ::SetWindowPos(host_, nullptr, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    }
}

void XXSkin::DetachHost() {
    delete subclass_;
    subclass_ = nullptr;
    delete fullscreen_;
    fullscreen_ = nullptr;
}

const XFullscreenHandler* XXSkin::FullscreenHandler() const { return fullscreen_; }

POINT XXSkin::Mirror(POINT point) const {
    if (params_.rtl) point.x = (Rect().right - Rect().left) - point.x;
    return point;
}

bool XXSkin::RoutesInput() const { return !IsChildSkin() && root_->Common().enabled != 0; }

// ---- Sizing ----

bool XXSkin::OnHostSize() {
    if (!host_ || !loaded_) return true;
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    if (::GetWindowPlacement(host_, &wp) && wp.showCmd == SW_SHOWMINIMIZED) {
        // Minimised: the layout runs at 0 x 0; the controls stay.
        StoreRect(RECT{});
        layout_.Arrange(0, 0);
        return true;
    }
    RECT client{};
    ::GetClientRect(host_, &client);
    return Resize(client.right, client.bottom, false);
}

void XXSkin::ApplyPendingRegion() {
    // Region controls build the pending region anew on every layout pass, so
    // it lives for exactly one pass: applied here, or dropped.
    if (!pendingRegion_) {
        // Regions that cut nothing in this pass (hidden, or given no room)
        // take back the shape they set, once; a window they never shaped
        // keeps its own. A pass at no size (minimised) shapes nothing.
        if (regionApplied_ && host_ && !IsEmptyRect() && ::SetWindowRgn(host_, nullptr, TRUE)) regionApplied_ = 0;
        return;
    }
    if (host_) {
        RECT window{}, client{};
        ::GetWindowRect(host_, &window);
        ::GetClientRect(host_, &client);
        ::MapWindowPoints(host_, nullptr, reinterpret_cast<POINT*>(&client), 2);
        if (!::EqualRect(&window, &client))
            ::OffsetRgn(pendingRegion_, client.left - window.left, client.top - window.top);
        // A pass that leaves the shape as it is sets nothing: a new region
        // repaints the whole window.
        HRGN current = ::CreateRectRgn(0, 0, 0, 0);
        const bool same = current && ::GetWindowRgn(host_, current) != ERROR && ::EqualRgn(current, pendingRegion_);
        if (current) ::DeleteObject(current);
        // The window owns the region from here on.
        if (!same && ::SetWindowRgn(host_, pendingRegion_, TRUE)) pendingRegion_ = nullptr;
        regionApplied_ = 1;
    }
    SetPendingRegion(nullptr);
}

void XXSkin::FinishRegionPass() {
    // A pass of a child skin alone places only the child's own Regions: the
    // shape built from it would lose every other hole. The window's pass,
    // queued with it (a child skin queues its re-layouts in its parent
    // too), builds the whole shape.
    if (IsChildSkin()) {
        TopSkin()->SetPendingRegion(nullptr);
    } else {
        ApplyPendingRegion();
    }
}

bool XXSkin::Resize(int width, int height, bool force) {
    if (!loaded_) return false;
    if (!force && Rect().right - Rect().left == width && Rect().bottom - Rect().top == height) return true;
    const RECT area{0, 0, width, height};
    if (params_.callback) params_.callback->OnBeginLayout(&area);
    if (params_.rtl) {
        // Everything is drawn anew at its mirrored place.
        Composition().Destroy();
        StoreRect(RECT{});
    }
    AControlBase::SetRect(&area);
    layout_.Arrange(width, height);
    ApplyPendingRegion();
    // Script events: ONGUIINIT at the first resize only, ONSIZE every time.
    RunEventHandler(kSkinEventOnGuiInit);
    RunEventHandler(kSkinEventOnSize);
    if (params_.callback) params_.callback->OnEndLayout();
    int counter = 0;
    if (params_.layeredComposition) {
        for (AControlBase* item : GetTopLevelItems())
            Compose(item, &counter, &item->Rect(), &item->Composition(), &item->Rect(), &item->Rect());
    } else {
        // A restore after a minimise lays out and composes again: over the
        // background, not over the frame before.
        std::vector<AControlBase*> drawing;
        RepaintRegion(drawing, this, Rect());
        ClearCompositionUnder(drawing, Rect());
        Compose(this, &counter, &Rect(), &Composition(), &Rect(), &Rect());
    }
    if (host_) InvalidateHost(nullptr);
    return true;
}

int XXSkin::SetRect(const RECT* r) {
    if (IsChildSkin() && r) {
        if (params_.callback) params_.callback->OnBeginLayout(r);
        layout_.ArrangeRect(*r);
        if (params_.callback) params_.callback->OnEndLayout();
    }
    return AControlBase::SetRect(r);
}

void XXSkin::Show(int visible) {
    if (IsChildSkin() && layout_.Root()) layout_.Root()->spec.visible = visible ? 1 : 0;
}

// ---- Mouse routing ----

int XXSkin::OnMouseMove(POINT point, int nonClient) {
    if (!RoutesInput()) return 0;
    const ComposingInput composing(this);
    point = Mirror(point);
    UpdateHover(&point);
    AControlBase* target = captureControl_ ? captureControl_ : MouseSearch(point);
    const bool entered = target != mouseTarget_;
    mouseTarget_ = target;
    if (!target) {
        // Off every control: what the controls left paints now, as a hover does.
        if (!dirty_.empty()) InvalidateControl();
        return 0;
    }
    const int result = target->OnMouseMove(Relative(target, point), nonClient);
    // The host hears of a control with an id when the mouse comes onto it;
    // a notice per move over the same control would tell it nothing new and
    // cost a posted message per move.
    if (entered && target->Common().id != 0) {
        if (XXSkin* owner = target->Skin()) owner->PostNotify(WM_XSKINNOTIFY_MOUSEOVER, target->Common().id, 0);
    }
    InvalidateControl();
    if (!hover_.empty() && !tracking_ && host_) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = host_;
        track.dwHoverTime = HOVER_DEFAULT;
        tracking_ = ::TrackMouseEvent(&track) ? 1 : 0;
    }
    return result;
}

void XXSkin::OnMouseLeave() {
    if (IsChildSkin()) return;
    const ComposingInput composing(this);
    tracking_ = 0;
    mouseTarget_ = nullptr;  // the next move onto a control is an arrival again
    POINT cursor{};
    RECT client{};
    bool inside = false;
    if (host_ && CursorPos(&cursor) && ::ScreenToClient(host_, &cursor) && ::GetClientRect(host_, &client))
        inside = ::PtInRect(&client, cursor) != FALSE;
    if (inside) {
        cursor = Mirror(cursor);
        UpdateHover(&cursor);
    } else {
        UpdateHover(nullptr);
    }
    InvalidateControl();
    if (tooltip_) {
        if (messageWindow_) ::KillTimer(messageWindow_, kSkinTimerTooltipShow);
        tooltip_->Hide();
    }
}

void XXSkin::AddHoverControl(AControlBase* control) {
    XXSkin* top = TopSkin();
    if (!top->hover_.empty() && top->hover_.back() == control) return;
    top->hover_.push_back(control);
}

void XXSkin::UpdateHover(const POINT* point) {
    XXSkin* top = TopSkin();
    std::vector<AControlBase*> left;
    auto& list = top->hover_;
    for (auto it = list.begin(); it != list.end();) {
        AControlBase* control = *it;
        bool stays = false;
        if (point) {
            stays = control->HitTest(*point) != 0;
            if (!stays) {
                AControlBase* linked = control->GetLinkedControl();
                stays = linked && linked->HitTest(*point);
            }
        }
        if (stays) {
            ++it;
            continue;
        }
        it = list.erase(it);
        if (control != top->captureControl_) left.push_back(control);
    }
    // Leave notices go out after the list is settled: a handler may hover
    // another control.
    for (AControlBase* control : left) {
        control->OnMouseLeave();
        XXSkin* owner = control->Skin() ? control->Skin() : top;
        owner->PostNotify(WM_XSKINNOTIFY_MOUSELEAVE, control->Common().id, 0);
    }
}

int XXSkin::DispatchButtonDown(POINT point, int button, int nonClient) {
    if (!RoutesInput()) return 0;
    const ComposingInput composing(this);
    point = Mirror(point);
    AControlBase* target = MouseSearch(point);
    if (!target) {
        // A press on the background takes the keyboard focus away.
        if (focus_) focus_->KillFocus();
        focus_ = nullptr;
        return 0;
    }
    const POINT p = Relative(target, point);
    int result = 0;
    switch (button) {
    case 0: result = target->OnLButtonDown(p, nonClient); break;
    case 2: result = target->OnRButtonDown(p); break;
    case 1: result = target->OnMButtonDown(p); break;
    default: break;
    }
    if (target != focus_ && target->SetFocus()) {
        if (focus_) focus_->KillFocus();
        focus_ = target;
    }
    InvalidateControl();
    return result;
}

int XXSkin::DispatchButtonUp(POINT point, int kind, int nonClient) {
    if (!RoutesInput()) return 0;
    const ComposingInput composing(this);
    point = Mirror(point);
    AControlBase* target = captureControl_ ? captureControl_ : MouseSearch(point);
    if (!target) return 0;
    const POINT p = Relative(target, point);
    int result = 0;
    switch (kind) {
    case 0: result = target->OnLButtonUp(p, nonClient); break;
    case 2: result = target->OnRButtonUp(p); break;
    case 1: result = target->OnMButtonUp(p); break;
    case 3: result = target->OnLButtonDblClk(p); break;
    default: break;
    }
    if (result) InvalidateControl();
    return result;
}

int XXSkin::OnMouseWheel(UINT keys, short delta, bool horizontal) {
    if (!RoutesInput() || !host_) return 0;
    // The wheel goes to what is under the cursor, not to where the message
    // says; the position is not mirrored.
    POINT point{};
    if (!CursorPos(&point) || !::ScreenToClient(host_, &point)) return 0;
    AControlBase* target = MouseSearch(point);
    if (!target) target = focus_;
    while (target) {
        const POINT p = Relative(target, point);
        const int handled = horizontal ? target->OnMouseHWheel(keys, delta, p) : target->OnMouseWheel(keys, delta, p);
        if (handled) return 1;
        target = target->Parent();
    }
    return 0;
}

// Slots of a skin nested as a control: a parent skin's search reaches the
// controls inside it directly, so these answer only in a top skin.
int XXSkin::OnLButtonDown(POINT point, int nonClient) {
    const int code = NcHitTest(point);
    if (code >= HTLEFT && code <= HTBOTTOMRIGHT) return 0;
    return DispatchButtonDown(point, 0, nonClient);
}
int XXSkin::OnLButtonUp(POINT point, int nonClient) { return DispatchButtonUp(point, 0, nonClient); }
int XXSkin::OnLButtonDblClk(POINT point) { return DispatchButtonUp(point, 3, 0); }
int XXSkin::OnRButtonDown(POINT point) { return DispatchButtonDown(point, 2, 0); }
int XXSkin::OnRButtonUp(POINT point) { return DispatchButtonUp(point, 2, 0); }
int XXSkin::OnMButtonDown(POINT point) { return DispatchButtonDown(point, 1, 0); }
int XXSkin::OnMButtonUp(POINT point) { return DispatchButtonUp(point, 1, 0); }

int XXSkin::OnKeyDown(UINT key, UINT repeat, UINT flags) { return focus_ ? focus_->OnKeyDown(key, repeat, flags) : 0; }

BOOL XXSkin::CursorPosition(POINT* point) { return CursorPos(point); }

BOOL XXSkin::SetCapture(AControlBase* control) {
    XXSkin* top = TopSkin();
    top->captureControl_ = control;
    if (control) {
        top->capturing_ = 1;
        return top->host_ ? (::SetCapture(top->host_) != nullptr || ::GetCapture() == top->host_) : FALSE;
    }
    top->capturing_ = 0;
    // The capture may already belong to another window of this thread (it
    // was taken from us): that one keeps it.
    if (top->host_ && ::GetCapture() != top->host_) return TRUE;
    return ::ReleaseCapture();
}

void XXSkin::OnCaptureLost() {
    XXSkin* top = TopSkin();
    AControlBase* captured = top->captureControl_;
    if (!captured) return;
    const ComposingInput composing(top);
    top->captureControl_ = nullptr;
    top->capturing_ = 0;
    // The press ends as a release where the pointer is now.
    POINT point{-1, -1};
    if (top->host_ && CursorPos(&point)) ::ScreenToClient(top->host_, &point);
    captured->OnLButtonUp(Relative(captured, top->Mirror(point)), 0);
    top->InvalidateControl();
}

void XXSkin::SetFocusControl(AControlBase* control) {
    XXSkin* top = TopSkin();
    if (control == top->focus_) return;
    if (control && !control->SetFocus()) return;
    if (top->focus_) top->focus_->KillFocus();
    top->focus_ = control;
}

// ---- Frame hit test ----

int XXSkin::GetNcHitTest(POINT point) {
    if (host_) ::ScreenToClient(host_, &point);
    return NcHitTest(Mirror(point));
}

int XXSkin::NcHitTest(POINT point) {
    const bool maximised =
        params_.fullscreenHandler && fullscreen_ && fullscreen_->State() == XFullscreenHandler::kStateMaximized;
    const bool resizable = params_.resizableFrame && !maximised;
    // The border and corner part; 0 inside.
    const auto band = [&] {
        const XFrameBands bands = FrameBandsAt(GetDpi(), params_.frameWidth, params_.frameHeight, params_.cornerSize,
                                               ::GetSystemMetrics(SM_CXFRAME), ::GetSystemMetrics(SM_CYFRAME));
        return FrameHitTest(root_->Rect().right - root_->Rect().left, root_->Rect().bottom - root_->Rect().top, point,
                            bands);
    };
    AControlBase* target = MouseSearch(point);
    if (target && (target->AsCheckBox() || target->AsButton())) {
        const int own = !target->AsCheckBox() && target->OwnNcHitTest() > 0 ? target->OwnNcHitTest() : 0;
        // A button or check box laid out against the window's edge does not
        // take the sizing band away: the frame stays resizable on all sides.
        if (resizable && !(own >= HTLEFT && own <= HTBOTTOMRIGHT))
            if (const int code = band()) return code;
        return own;
    }
    if (resizable) {
        const int own = AControlBase::GetNcHitTest(point);
        if (own >= HTLEFT && own <= HTBOTTOMRIGHT) return own;
        if (const int code = band()) return code;
    }
    const int code = AControlBase::GetNcHitTest(point);
    return code == -2 ? 0 : code;
}

// ---- DPI ----

void ScaleRectF(int dpi, XInsetF& r, bool toDevice) {
    for (float* v : {&r.left, &r.top, &r.right, &r.bottom}) *v = ScaleByDpi(*v, dpi, toDevice);
}

float ScaleByDpi(float value, int dpi, bool toDevice) {
    if (dpi <= 0) return value;
    return toDevice ? value * static_cast<float>(dpi) / 96.0f : value * 96.0f / static_cast<float>(dpi);
}

void XXSkin::ApplyDpi(int dpi, XLayoutNode* node, bool toDevice) {
    if (!node) return;
    for (auto& child : node->children) ApplyDpi(dpi, child.get(), toDevice);
    XAlignSpec& s = node->spec;
    if (!s.widthPercent) s.width = ScaleByDpi(s.width, dpi, toDevice);
    if (!s.heightPercent) s.height = ScaleByDpi(s.height, dpi, toDevice);
    s.minWidth = ScaleByDpi(s.minWidth, dpi, toDevice);
    s.minHeight = ScaleByDpi(s.minHeight, dpi, toDevice);
    s.left = ScaleByDpi(s.left, dpi, toDevice);
    s.top = ScaleByDpi(s.top, dpi, toDevice);
    ScaleRectF(dpi, s.margin, toDevice);
    ScaleRectF(dpi, s.padding, toDevice);
    ScaleRectF(dpi, s.textPadding, toDevice);
    ScaleRectF(dpi, s.textMargin, toDevice);
    // The scroll content size (-1: none) and the vertical step and offset.
    if (s.scrollWidth >= 0.0f) s.scrollWidth = ScaleByDpi(s.scrollWidth, dpi, toDevice);
    if (s.scrollHeight >= 0.0f) s.scrollHeight = ScaleByDpi(s.scrollHeight, dpi, toDevice);
    s.scrollStepV = ScaleByDpi(s.scrollStepV, dpi, toDevice);
    s.scrollOffsetV = static_cast<int32_t>(ScaleByDpi(static_cast<float>(s.scrollOffsetV), dpi, toDevice));
}

void XXSkin::OnDpiChanged(int dpi) {
    if (!loaded_ || dpi <= 0) return;
    if (!IsChildSkin()) {
        if (!fileMan_) return;
        // Images load again for the new DPI.
        fileMan_->ClearCache();
    }
    const int old = GetDpi();
    params_.dpi = static_cast<uint32_t>(dpi);
    ApplyDpi(old, layout_.Root(), false);
    ApplyDpi(dpi, layout_.Root(), true);

    std::vector<XXSkin*> childSkins;
    std::vector<HWND> windows;
    std::deque<AControlBase*> queue(root_->Children().begin(), root_->Children().end());
    while (!queue.empty()) {
        AControlBase* control = queue.front();
        queue.pop_front();
        if (XXSkin* nested = control->AsSkin(); nested && nested != this && nested->IsChildSkin()) {
            childSkins.push_back(nested);
            continue;
        }
        control->OnFontOrDpiChanged();
        queue.insert(queue.end(), control->Children().begin(), control->Children().end());
        if (IXSkinWindow* window = control->AsWindow()) {
            if (HWND handle = window->GetWindowHandle()) windows.push_back(handle);
        }
    }
    for (XXSkin* nested : childSkins) nested->OnDpiChanged(dpi);
    if (IsChildSkin()) {
        // It takes its parent's tooltip again when it needs one.
        tooltip_.reset();
        return;
    }
    layout_.ArrangeRect(Rect());
    ApplyPendingRegion();
    CreateTooltip();
    RedrawAll();
    for (HWND window : windows)
        ::RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

// ---- The host subclass ----

POINT XSkinMainWindowSubClasser::ClientPoint(HWND hwnd, LPARAM lParam, bool fromScreen) {
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (fromScreen) ::ScreenToClient(hwnd, &point);
    return point;
}

bool XSkinMainWindowSubClasser::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                                     LRESULT& result) {
    XXSkin& skin = *skin_;
    const XSkinCreateParam& params = skin.Params();
    switch (msg) {
    case WM_DESTROY:
        Detach();
        result = CallPrevious(msg, wParam, lParam);
        return true;
    case WM_PARENTNOTIFY:
        if (LOWORD(wParam) != WM_LBUTTONDOWN) return false;
        // A click in a native child window: the skin's focus goes.
        if (skin.focus_) skin.focus_->KillFocus();
        skin.focus_ = nullptr;
        result = CallPrevious(msg, wParam, lParam);
        return true;
    case WM_PAINT: result = 0; return OnPaint(hwnd);
    case WM_ERASEBKGND: result = 0; return true;
    case WM_SIZE: skin.OnHostSize(); return false;
    case WM_MOUSELEAVE: skin.OnMouseLeave(); return false;
    case WM_CAPTURECHANGED:
        // Another window took the capture, or it was released behind the
        // skin's back: a press or drag in progress ends as a release.
        if (reinterpret_cast<HWND>(lParam) != hwnd) skin.OnCaptureLost();
        return false;
    case WM_NCHITTEST: {
        const int code = skin.NcHitTest(skin.Mirror(ClientPoint(hwnd, lParam, true)));
        if (!code) return false;
        result = code;
        return true;
    }
    case WM_LBUTTONDBLCLK: {
        const int r = skin.DispatchButtonUp(ClientPoint(hwnd, lParam, false), 3, 0);
        if (!r) return false;
        result = r;
        return true;
    }
    case WM_MOUSEWHEEL:
        if (!skin.OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), false)) return false;
        result = 0;
        return true;
    case WM_KEYDOWN: {
        const UINT high = HIWORD(wParam);
        const int r = skin.OnKeyDown(LOWORD(wParam), high, (high & 0x8000) ? 0xFFFF : 0);
        if (!r) return false;
        result = r;
        return true;
    }
    case WM_NCCALCSIZE:
        if (!params.customFrame) return false;
        result = 0;  // the whole window is client area
        return true;
    case WM_NCACTIVATE: {
        if (!params.customFrame) return false;
        BOOL composition = FALSE;
        if (XXSkin::SkinDwmIsCompositionEnabled(&composition) && composition) return false;
        result = 1;
        return true;
    }
    case WM_SETCURSOR:
        if (!OnSetCursor(hwnd)) return false;
        result = 1;
        return true;
    case WM_RBUTTONDOWN: skin.DispatchButtonDown(ClientPoint(hwnd, lParam, false), 2, 0); return false;
    case WM_RBUTTONUP: skin.DispatchButtonUp(ClientPoint(hwnd, lParam, false), 2, 0); return false;
    case WM_MBUTTONDOWN:
        if (xbuild::kHostMiddleButton) skin.DispatchButtonDown(ClientPoint(hwnd, lParam, false), 1, 0);
        return false;
    case WM_MBUTTONUP:
        if (xbuild::kHostMiddleButton) skin.DispatchButtonUp(ClientPoint(hwnd, lParam, false), 1, 0);
        return false;
    case WM_MOUSEMOVE: skin.OnMouseMove(ClientPoint(hwnd, lParam, false), 0); return false;
    case WM_LBUTTONDOWN: OnLButtonDown(hwnd, ClientPoint(hwnd, lParam, false), false); return false;
    case WM_LBUTTONUP: skin.DispatchButtonUp(ClientPoint(hwnd, lParam, false), 0, 0); return false;
    case WM_DISPLAYCHANGE: skin.RedrawAll(); return false;
    case WM_MOUSEHWHEEL:
        if (!xbuild::kHostHorizontalWheel ||
            !skin.OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), true))
            return false;
        result = 0;
        return true;
    case WM_DPICHANGED:
        if (!xbuild::kHostFollowsDpi || !params.followDpiChanges) return false;
        if (const RECT* suggested = reinterpret_cast<const RECT*>(lParam)) {
            ::SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                           suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        skin.OnDpiChanged(HIWORD(wParam));
        result = 0;
        return true;
    case WM_NCMOUSEMOVE:
        if (xbuild::kHostNonClientMouse) skin.OnMouseMove(ClientPoint(hwnd, lParam, true), 1);
        return false;
    case WM_NCLBUTTONDOWN:
        if (!xbuild::kHostNonClientMouse || !OnLButtonDown(hwnd, ClientPoint(hwnd, lParam, true), true)) return false;
        result = 0;
        return true;
    case WM_NCLBUTTONUP:
        if (xbuild::kHostNonClientMouse) skin.DispatchButtonUp(ClientPoint(hwnd, lParam, true), 0, 1);
        return false;
    default: return false;
    }
}

bool XSkinMainWindowSubClasser::OnPaint(HWND hwnd) {
    // The host paints itself unless the skin is asked to.
    if (xbuild::kHostPaintsUnlessAsked && !skin_->Params().paint) return false;
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(hwnd, &ps);
    if (!dc) return true;
    XBitmap& buffer = skin_->root_->Composition();
    // After an unload there is no buffer and nothing to paint.
    if (!buffer.IsEmpty()) {
        RECT r = ps.rcPaint;
        RECT whole{0, 0, buffer.width, buffer.height};
        if (::IntersectRect(&r, &r, &whole))
            buffer.BltToDC(dc, r.left, r.top, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    ::EndPaint(hwnd, &ps);
    return true;
}

bool XSkinMainWindowSubClasser::OnLButtonDown(HWND, POINT point, bool nonClient) {
    XXSkin& skin = *skin_;
    // A press on a resize border belongs to the system's sizing.
    if (xbuild::kHostBorderPressSizes) {
        const int code = skin.NcHitTest(skin.Mirror(point));
        if (code >= HTLEFT && code <= HTBOTTOMRIGHT) return false;
    }
    return skin.DispatchButtonDown(point, 0, nonClient ? 1 : 0) != 0;
}

bool XSkinMainWindowSubClasser::OnSetCursor(HWND hwnd) {
    XXSkin& skin = *skin_;
    // Without a cursor in the skin the answer is known: the host decides,
    // and the cursor position (a server round trip) is not asked for.
    if (skin.IsChildSkin() || !skin.IsLoaded() || !AnyCursor(skin.root_)) return false;
    POINT point{};
    if (!CursorPos(&point) || !::ScreenToClient(hwnd, &point)) return false;
    point = skin.Mirror(point);
    AControlBase* control = skin.CursorSearch(point);
    return control && control->OnSetCursor(Relative(control, point));
}
