// The focus window of a skinned button.
#include "skin/ui/XShadowWindow.h"

#include "skin/core/AControlBase.h"
#include "skin/source/XSkinCreateParam.h"

namespace {

// Every shadow window uses this class name; RegisterShadowClass registers it again on each Create.
constexpr wchar_t kClassName[] = L"ShadowWindowClass";

// No background brush is set, which does not matter because the window's empty region shows
// nothing.
void RegisterShadowClass(HINSTANCE instance, WNDPROC proc) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    ::RegisterClassExW(&wc);  // a second registration changes nothing
}

}  // namespace

// GWLP_USERDATA is cleared before DestroyWindow. Messages sent during destruction, such as
// WM_KILLFOCUS, then find no object in Proc and go to DefWindowProcW instead of this
// half-destroyed instance.
ShadowWindow::~ShadowWindow() {
    control_ = nullptr;
    if (window_) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        ::DestroyWindow(window_);
        window_ = nullptr;
    }
}

// When Create fails, the unique_ptr deletes the object and the caller gets null. The destructor
// copes with a null window_.
std::unique_ptr<IXSkinFocusWindow> ShadowWindow::Make(HWND parent, const RECT& rect, AControlBase* control) {
    auto window = std::make_unique<ShadowWindow>();
    if (!window->Create(parent, rect, control)) return nullptr;
    return window;
}

// GWLP_USERDATA is set only after CreateWindowExW returns, so messages sent during creation are
// handled by DefWindowProcW alone. The "_" title stays when control is null.
int ShadowWindow::Create(HWND parent, const RECT& rect, AControlBase* control) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    RegisterShadowClass(instance, Proc);
    control_ = control;
    window_ = ::CreateWindowExW(0, kClassName, L"_", WS_CHILD | WS_TABSTOP, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, instance, nullptr);
    if (!window_) return 0;
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (control) {
        // The title falls back in order: the resolved Alt text, then the control's own text, then
        // its tooltip.
        std::wstring title = control->ResolveText(control->Common().alt, std::wstring());
        if (title.empty()) title = control->GetText();
        if (title.empty()) title = control->Common().tooltip;
        ::SetWindowTextW(window_, title.c_str());
    }
    // The window keeps an empty region: it never shows a pixel. Once
    // SetWindowRgn takes the region, the system owns and deletes it.
    if (HRGN region = ::CreateRectRgn(0, 0, 0, 0); region && !::SetWindowRgn(window_, region, FALSE))
        ::DeleteObject(region);
    // An empty or inverted rect leaves the window hidden and visible_ at 0. For example, a 0×20
    // rect is created but never shown.
    if (rect.right > rect.left && rect.bottom > rect.top) {
        visible_ = 1;
        ::ShowWindow(window_, SW_SHOW);
    }
    return 1;
}

void ShadowWindow::SetTitle(const wchar_t* title) {
    if (window_) ::SetWindowTextW(window_, title ? title : L"");
}

void ShadowWindow::MoveTo(const RECT& rect) {
    if (window_) ::MoveWindow(window_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

void ShadowWindow::SetVisible(bool visible) {
    visible_ = visible ? 1 : 0;
    if (window_) ::ShowWindow(window_, visible ? SW_SHOW : SW_HIDE);
}

// Returns 0 when there is no control or no create params. OnMessage gives meaning only to modes 1
// and 2.
int ShadowWindow::KeyboardMode() const {
    return control_ && control_->CreateParams() ? static_cast<int>(control_->CreateParams()->keyboardMode) : 0;
}

LRESULT CALLBACK ShadowWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ShadowWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self) {
        bool handled = false;
        const LRESULT result = self->OnMessage(message, wParam, lParam, &handled);
        if (handled) return result;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

LRESULT ShadowWindow::OnMessage(UINT message, WPARAM wParam, LPARAM, bool* handled) {
    IXSkinButton* button = control_ ? control_->AsButton() : nullptr;
    const bool enabled = control_ && control_->Common().enabled;
    const int mode = KeyboardMode();
    switch (message) {
    // Focus changes are always consumed. In mode 1, gaining focus clicks the button at once.
    // Otherwise the button keeps its current visual state and gets a focus look of 1 on focus and
    // 0 on loss.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        *handled = true;
        if (enabled && button) {
            const int shown = button->VisualState();
            if (message == WM_SETFOCUS && mode == 1) button->PerformClick();
            else button->SetFocusLook(shown, message == WM_SETFOCUS ? 1 : 0);
        }
        return 0;
    // Mode 2 lets the dialog treat this window as a button, and mode 1 keeps the arrow keys for
    // the handler below. Any other mode falls through to DefWindowProcW.
    case WM_GETDLGCODE:
        if (mode == 2) {
            *handled = true;
            return DLGC_BUTTON;
        }
        if (mode == 1) {
            *handled = true;
            return DLGC_WANTARROWS;
        }
        return 0;
    case WM_KEYDOWN:
        // Space clicks only while the button reports the hover state. It is consumed in every
        // mode, even when no click happens.
        if (wParam == VK_SPACE) {
            *handled = true;
            if (enabled && button && button->VisualState() == kSkinButtonHover) button->PerformClick();
            return 0;
        }
        if (mode != 1) return 0;
        *handled = true;
        if (wParam == VK_LEFT || wParam == VK_UP || wParam == VK_RIGHT || wParam == VK_DOWN) {
            // Left and Up walk the previous siblings, Right and Down the next ones. The first
            // enabled, visible sibling whose WM_GETDLGCODE answer is exactly DLGC_WANTARROWS takes
            // the focus. A control that returns combined flags is skipped.
            const UINT direction = (wParam == VK_LEFT || wParam == VK_UP) ? GW_HWNDPREV : GW_HWNDNEXT;
            for (HWND w = ::GetWindow(window_, direction); w; w = ::GetWindow(w, direction)) {
                if (::IsWindowEnabled(w) && ::IsWindowVisible(w) &&
                    ::SendMessageW(w, WM_GETDLGCODE, 0, 0) == DLGC_WANTARROWS) {
                    ::SetFocus(w);
                    break;
                }
            }
        }
        return 0;
    default:
        return 0;
    }
}
