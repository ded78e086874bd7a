// The skin's host window side: the host subclass, input routing, the frame
// hit test, resizing and DPI changes.
// (Being completed: the routing and subclass members below are placeholders.)
#include "skin/XXSkin.h"

void XXSkin::AttachHost() {}
void XXSkin::DetachHost() {}

// While the host is minimized the skin's rectangle is emptied and the layout arranged at 0×0
// rather than to the minimized client area. Otherwise the client size goes to Resize without
// force, so an unchanged size costs nothing. Returns true when there is no host or nothing is
// loaded.
bool XXSkin::OnHostSize() {
    if (!host_ || !loaded_) return true;
    WINDOWPLACEMENT wp{sizeof(wp)};
    if (::GetWindowPlacement(host_, &wp) && wp.showCmd == SW_SHOWMINIMIZED) {
        rect = RECT{};
        layout_.Arrange(0, 0);
        return true;
    }
    RECT client{};
    ::GetClientRect(host_, &client);
    return Resize(client.right, client.bottom, false);
}

bool XXSkin::Resize(int width, int height, bool force) {
    if (!loaded_) return false;
    // Unless forced, a size equal to the current rectangle keeps layout and buffers as they are;
    // for example 800×600 to 800×600 returns at once.
    if (!force && rect.right - rect.left == width && rect.bottom - rect.top == height) return true;
    const RECT area{0, 0, width, height};
    if (params_.callback) params_.callback->OnBeginLayout(&area);
    // Right-to-left drops the composition buffer and empties the rectangle, so the base SetRect
    // below sees a changed rectangle and its PrepareBuffers creates the buffer anew.
    if (params_.rtl) {
        composition.Destroy();
        rect = RECT{};
    }
    AControlBase::SetRect(&area);
    layout_.Arrange(width, height);
    if (params_.callback) params_.callback->OnEndLayout();
    int counter = 0;
    // With layered composition each top-level item is composed into its own composition buffer
    // over its own rectangle; otherwise the whole skin is composed into the skin's buffer. The
    // counter counts the controls visited.
    if (params_.layeredComposition) {
        for (AControlBase* item : GetTopLevelItems())
            Compose(item, &counter, &item->rect, &item->composition, &item->rect, &item->rect);
    } else {
        Compose(this, &counter, &rect, &composition, &rect, &rect);
    }
    if (host_) ::InvalidateRect(host_, nullptr, FALSE);
    return true;
}

int XXSkin::SetRect(const RECT* r) {
    // A child skin arranges its layout to the given rectangle before the base stores it; a
    // top-level skin is arranged through Resize instead.
    if (childSkin && r) {
        if (params_.callback) params_.callback->OnBeginLayout(r);
        layout_.ArrangeRect(*r);
        if (params_.callback) params_.callback->OnEndLayout();
    }
    return AControlBase::SetRect(r);
}

void XXSkin::Show(int visible) {
    if (childSkin && layout_.Root()) layout_.Root()->spec.visible = visible ? 1 : 0;
}

int XXSkin::OnMouseMove(POINT, int) { return 0; }
void XXSkin::OnMouseLeave() {}
int XXSkin::OnLButtonDown(POINT, int) { return 0; }
int XXSkin::OnLButtonUp(POINT, int) { return 0; }
int XXSkin::OnLButtonDblClk(POINT) { return 0; }
int XXSkin::OnRButtonDown(POINT) { return 0; }
int XXSkin::OnRButtonUp(POINT) { return 0; }
int XXSkin::OnMButtonDown(POINT) { return 0; }
int XXSkin::OnMButtonUp(POINT) { return 0; }
int XXSkin::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    return focus_ ? focus_->OnKeyDown(key, repeat, flags) : 0;
}
int XXSkin::GetNcHitTest(POINT point) { return AControlBase::GetNcHitTest(point); }
int XXSkin::DispatchButtonDown(POINT, int, int) { return 0; }
int XXSkin::DispatchButtonUp(POINT, int, int) { return 0; }
int XXSkin::OnMouseWheel(UINT, short, bool) { return 0; }
int XXSkin::NcHitTest(POINT) { return 0; }

// The hover list lives on the top skin. Only its last entry is compared, so repeated moves over
// one control add it once.
void XXSkin::AddHoverControl(AControlBase* control) {
    XXSkin* top = TopSkin();
    if (!top->hover_.empty() && top->hover_.back() == control) return;
    top->hover_.push_back(control);
}

void XXSkin::UpdateHover(const POINT*) {}

// Capture state is kept on the top skin. A control takes the host window's mouse capture (FALSE
// without a host); null releases it.
BOOL XXSkin::SetCapture(AControlBase* control) {
    XXSkin* top = TopSkin();
    top->captureControl_ = control;
    if (control) {
        top->capturing_ = 1;
        return top->host_ ? (::SetCapture(top->host_) != nullptr) : FALSE;
    }
    top->capturing_ = 0;
    return ::ReleaseCapture();
}

// Focus moves only when the new control accepts it (SetFocus non-zero), and the old one loses
// focus only after that, so a refusal leaves the old focus in place. Null clears focus without
// asking.
void XXSkin::SetFocusControl(AControlBase* control) {
    XXSkin* top = TopSkin();
    if (control == top->focus_) return;
    if (control && !control->SetFocus()) return;
    if (top->focus_) top->focus_->KillFocus();
    top->focus_ = control;
}

void XXSkin::OnDpiChanged(int) {}
void XXSkin::ApplyDpi(int, XLayoutNode*, bool) {}
