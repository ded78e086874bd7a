/*
 * Wraps a native child window as a skin control. The control adopts an existing window by handle
 * or by dialog id, or creates its own from a class name, then keeps its position, visibility,
 * enabled state, text and font in step with the skin. Edit and combo box colours come from a
 * subclasser attached to the host window: there is one per parent, found through a window
 * property. It answers the parent's WM_CTLCOLOR* messages from per-child colour records and
 * deletes itself when its last record is removed or the parent is destroyed. XWindow keeps only
 * the parent handle and looks the subclasser up each time.
 */
#include "controls/XWindow.h"

#include <richedit.h>
#include <uxtheme.h>
#include <cstdio>

#include "controls/BuildTraits.h"
#include "controls/ControlsSeams.h"
#include "foundation/XSysUtil.h"
#include "foundation/XXmlNode.h"
#include "skin/layout/XLayout.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/values/XSkinError.h"
#include "skin/values/XSkinIdMap.h"
#include "skin/text/XSkinText.h"
#include "skin/values/XSkinValues.h"
#include "skin/core/XXSkin.h"

namespace {

// CLR_INVALID yields no brush, and WM_CTLCOLORSTATIC then leaves that case to default handling.
HBRUSH BrushOf(COLORREF colour) { return colour == CLR_INVALID ? nullptr : ::CreateSolidBrush(colour); }

// A colour attribute: empty is "not set"; system colours (negative) become
// their current value.
COLORREF EditColor(const std::wstring& text) {
    if (text.empty()) return CLR_INVALID;
    const COLORREF colour = ParseColor(text.c_str());
    if (colour == CLR_INVALID) return CLR_INVALID;
    // A negative parsed value is a system colour index stored as its negative.
    if (static_cast<int32_t>(colour) < 0) return ::GetSysColor(-static_cast<int32_t>(colour));
    return colour;
}

}  // namespace

// ---- XControlColors ----

XControlColors::~XControlColors() {
    // Each record owns its three brushes; null ones are skipped.
    for (HBRUSH b : {brush, disabledBrush, readOnlyBrush}) {
        if (b) ::DeleteObject(b);
    }
}

// ---- XSkinControlSubClasser ----

const wchar_t* XSkinControlSubClasser::PropertyName() { return xbuild::kSubclasserProperty; }

XSkinControlSubClasser* XSkinControlSubClasser::FromWindow(HWND parent) {
    if (!parent) return nullptr;
    // This is the pointer Obtain stored on the parent, or null when no subclasser is attached.
    return static_cast<XSkinControlSubClasser*>(::GetPropW(parent, xbuild::kSubclasserProperty));
}

XSkinControlSubClasser::XSkinControlSubClasser(HWND parent) : parent_(parent) { records_.reserve(17); }

XSkinControlSubClasser::~XSkinControlSubClasser() = default;

XSkinControlSubClasser* XSkinControlSubClasser::Obtain(HWND parent) {
    // There is one subclasser per parent: a second call returns the one already attached.
    if (XSkinControlSubClasser* existing = FromWindow(parent)) return existing;
    if (!parent || !::IsWindow(parent)) return nullptr;
    auto* created = new XSkinControlSubClasser(parent);
    if (!created->Attach(parent)) {
        delete created;
        return nullptr;
    }
    if (!::SetPropW(parent, xbuild::kSubclasserProperty, created)) {
        delete created;
        return nullptr;
    }
    return created;
}

void XSkinControlSubClasser::AddColors(int kind, HWND window, COLORREF text, COLORREF background, COLORREF readOnlyText,
                                       COLORREF readOnlyBackground, COLORREF disabledBackground) {
    auto record = std::make_unique<XControlColors>();
    record->kind = kind;
    record->window = window;
    record->text = text;
    record->background = background;
    record->disabledBackground = disabledBackground;
    record->readOnlyText = readOnlyText;
    record->readOnlyBackground = readOnlyBackground;
    record->brush = BrushOf(background);
    record->disabledBrush = BrushOf(disabledBackground);
    record->readOnlyBrush = BrushOf(readOnlyBackground);
    // A second call for the same window replaces its record, and the old record's destructor
    // deletes its brushes.
    records_[window] = std::move(record);
}

const XControlColors* XSkinControlSubClasser::Find(HWND window) const {
    auto it = records_.find(window);
    return it == records_.end() ? nullptr : it->second.get();
}

int XSkinControlSubClasser::Remove(HWND window) {
    // Removing the last record destroys the subclasser, so callers must not use the pointer
    // afterwards.
    if (records_.erase(window) == 0) return 0;
    if (records_.empty()) Destroy();
    return 1;
}

void XSkinControlSubClasser::Destroy() {
    // The destroyed_ flag makes repeated Destroy calls harmless.
    if (destroyed_) return;
    destroyed_ = true;
    records_.clear();
    Detach();
    // The property is removed only while it still points at this object.
    if (::GetPropW(parent_, xbuild::kSubclasserProperty) == this) ::RemovePropW(parent_, xbuild::kSubclasserProperty);
    // Inside one of our messages the frame below still uses the object.
    if (depth_ == 0) delete this;
}

bool XSkinControlSubClasser::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (destroyed_) return false;
    ++depth_;
    const bool handled = Answer(msg, wParam, lParam, result);
    // Destroy called during Answer only marks the object; the outermost message deletes it here
    // once its frame no longer needs it.
    if (--depth_ == 0 && destroyed_) delete this;
    return handled;
}

bool XSkinControlSubClasser::Answer(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    switch (msg) {
    case WM_DESTROY:
        // The parent goes: leave its chain; the message goes on unanswered.
        Destroy();
        return false;
    case WM_CTLCOLOREDIT: {
        const XControlColors* record = Find(control);
        // The edit inside a combo box is the combo box's child.
        if (!record && xbuild::kComboEditColours) record = Find(::GetParent(control));
        if (!record) return false;
        // For records of kind 1 in a dark-combo build, the stock DC brush is recolored to the
        // background, so no stored brush is used.
        if (xbuild::kDarkComboBoxes && record->kind == 1) {
            ::SetBkColor(dc, record->background);
            ::SetTextColor(dc, record->text);
            ::SetDCBrushColor(dc, record->background);
            result = reinterpret_cast<LRESULT>(::GetStockObject(DC_BRUSH));
            return true;
        }
        if (record->background != CLR_INVALID) ::SetBkColor(dc, record->background);
        if (record->text != CLR_INVALID) ::SetTextColor(dc, record->text);
        result = reinterpret_cast<LRESULT>(record->brush);
        return true;
    }
    case WM_CTLCOLORSTATIC: {
        // Read-only and disabled edits; only the window's own record counts.
        const XControlColors* record = Find(control);
        if (!record) return false;
        // An enabled edit that sends WM_CTLCOLORSTATIC is read-only. A disabled one gets only the
        // disabled background and keeps the default text colour.
        if (::IsWindowEnabled(control)) {
            if (!record->readOnlyBrush) return false;
            if (record->readOnlyBackground != CLR_INVALID) ::SetBkColor(dc, record->readOnlyBackground);
            if (record->readOnlyText != CLR_INVALID) ::SetTextColor(dc, record->readOnlyText);
            result = reinterpret_cast<LRESULT>(record->readOnlyBrush);
            return true;
        }
        if (!record->disabledBrush) return false;
        if (record->disabledBackground != CLR_INVALID) ::SetBkColor(dc, record->disabledBackground);
        result = reinterpret_cast<LRESULT>(record->disabledBrush);
        return true;
    }
    case WM_CTLCOLORLISTBOX:
        // Drop-down list colours apply only once listColors_ is set.
        if (!xbuild::kDarkComboBoxes || !listColors_) return false;
        ::SetTextColor(dc, listText_);
        ::SetBkColor(dc, listBackground_);
        ::SetDCBrushColor(dc, listBackground_);
        result = reinterpret_cast<LRESULT>(::GetStockObject(DC_BRUSH));
        return true;
    default: return false;
    }
}

// ---- XWindow ----

XWindow::XWindow(XSkinCreateParam* p) : AControlBase(p) { Reset(); }

XWindow::~XWindow() {
    // The owned window is destroyed before the rich edit module is freed.
    ResetWindow();
    if (richEdit_) ::FreeLibrary(richEdit_);
    richEdit_ = nullptr;
}

void XWindow::ResetWindow() {
    // Windows adopted by handle or id are only let go, never destroyed.
    if (window_ && ownWindow_) {
        // The subclasser may be gone with its parent: look it up, never keep it.
        if (XSkinControlSubClasser* colours = XSkinControlSubClasser::FromWindow(colorParent_))
            colours->Remove(window_);
        if (::IsWindow(window_)) ::DestroyWindow(window_);
    }
    window_ = nullptr;
    ownWindow_ = false;
    colorParent_ = nullptr;
}

void XWindow::Reset() {
    AControlBase::Reset();
    ResetWindow();
}

HWND XWindow::CreateChildWindow(DWORD exStyle, const wchar_t* className, DWORD style, HWND parentWindow, UINT id,
                                HINSTANCE instance) {
    // Creation goes through ControlsSeams rather than calling the API directly.
    return ControlsSeams().createWindow(exStyle, className, style, parentWindow, id, instance);
}

bool XWindow::LoadAttributes(const XXmlNode* element, XAlignSpec* spec) {
    // The native window paints itself, so the skin draws nothing for this control.
    SetDrawsNothing(true);  // draws nothing into the skin's buffers
    if (spec) spec->alwaysSetRect = 1;
    if (!AControlBase::LoadAttributes(element, spec)) return false;
    if (!Skin() || !element) return false;
    XSkinIdMap& ids = Skin()->Ids();
    // A control without an id gets an anonymous one, so its own child window is created with a
    // registered id.
    if (Common().id == 0) {
        SetControlId(ids.NewAnonymousId());
        ids.RegisterControl(Common().id, this);
    }
    const int atLine = element->line;
    const int atColumn = element->column;
    std::wstring value;
    if (CreateParams()->ReadAttribute(element, L"WindowHandle", &value)) {
        HWND found = nullptr;
        if (!ids.LookupHandle(value.c_str(), &found) || !found) {
            ReportError(kSkinErrBadId, L"WindowHandle", value.c_str(), atLine, atColumn);
            return false;
        }
        // An adopted handle is registered only if no control claims it yet.
        if (!ids.FindWindowControl(found)) ids.RegisterWindow(found, this);
        window_ = found;
    } else if (CreateParams()->ReadAttribute(element, L"WindowID", &value)) {
        UINT id = 0;
        HWND item = nullptr;
        // The plain look-up: an unknown name must not become a new id.
        if (ids.LookupName(value.c_str(), &id) && id != 0)
            item = ::GetDlgItem(Skin()->HostWindow(), static_cast<int>(id));
        // This error covers both an unknown name and a dialog that has no item with that id.
        if (!item) {
            ReportError(kSkinErrBadId, L"WindowID", value.c_str(), atLine, atColumn);
            return false;
        }
        ids.RegisterWindow(item, this);
        window_ = item;
    } else if (CreateParams()->ReadAttribute(element, L"WindowClass", &value)) {
        if (!CreateOwnWindow(element, value)) return false;
    } else {
        // A window control needs one of WindowHandle, WindowID or WindowClass.
        ReportError(kSkinErrNoWindowHandle, L"", L"", atLine, atColumn);
        return false;
    }
    ::ShowWindow(window_, IsVisible() && (!spec || spec->visible == 1) ? SW_SHOW : SW_HIDE);
    return true;
}

bool XWindow::CreateOwnWindow(const XXmlNode* element, const std::wstring& className) {
    std::wstring value;
    // WindowStyle replaces the whole default style, including WS_CHILD and WS_VISIBLE.
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
    if (CreateParams()->ReadAttribute(element, L"WindowStyle", &value)) style = ParseWindowStyle(value.c_str());
    if (CreateParams()->ReadAttribute(element, L"WindowStyleEx", &value)) exStyle = ParseWindowStyleEx(value.c_str());
    HWND host = Skin()->HostWindow();
    HWND created = CreateChildWindow(exStyle, className.c_str(), style, host, Common().id, Skin()->Instance());
    DWORD error = created ? 0 : ::GetLastError();
    // The retry is made only for RichEdit20W or Edit, using RICHEDIT50W from the loaded module.
    // When that retry fails, its own error is the one reported.
    if (!created && (className == L"RichEdit20W" || className == L"Edit")) {
        // The rich edit classes exist once the module is loaded, and only
        // from the system folder.
        if (!richEdit_) richEdit_ = LoadSystemLibrary(xbuild::kRichEditModule);
        if (richEdit_) {
            created = CreateChildWindow(exStyle, L"RICHEDIT50W", style, host, Common().id, Skin()->Instance());
            if (!created) error = ::GetLastError();
        }
    }
    if (!created) {
        wchar_t detail[512];
        // swprintf truncates the detail text at 512 characters.
        std::swprintf(detail, 512, L"ClassName:%ls, GetLastError:%u", className.c_str(), static_cast<unsigned>(error));
        ReportError(kSkinErrWindowClass, detail, L"", element->line, element->column);
        return false;
    }
    window_ = created;
    ownWindow_ = true;

    // Colours are applied only after window_ is set, because the colour records are keyed by it.
    ApplyEditColors(element);
    if (CreateParams()->ReadAttribute(element, L"RichEditBkgndColor", &value))
        ::SendMessageW(window_, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(ParseColor(value.c_str())));
    if (CreateParams()->ReadAttribute(element, L"WindowText", &value)) ::SetWindowTextW(window_, value.c_str());
    if (CreateParams()->ReadAttribute(element, L"WindowEnable", &value))
        ::EnableWindow(window_, ParseBool(value.c_str()));
    if (Text()) ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(Text()->GetGdiFont()), 0);
    if constexpr (xbuild::kDarkComboBoxes) {
        if (CreateParams()->darkMode && className == L"ComboBox") {
            ::SetWindowTheme(window_, L"darkmode_cfd", nullptr);
            // The install is skipped when ApplyEditColors already set colorParent_, so the combo
            // box keeps its edit colour record.
            if (!colorParent_ && XSkinControlSubClasser::Install(host, window_)) colorParent_ = host;
        }
    }
    return true;
}

void XWindow::ApplyEditColors(const XXmlNode* element) {
    static const wchar_t* const kNames[5] = {L"EditTextColor", L"EditBkgndColor", L"EditTextColorRO",
                                             L"EditBkgndColorRO", L"EditBkgndColorDisable"};
    std::wstring values[5];
    bool any = false;
    // All five attributes are read; any non-empty value makes the colours apply, and empty ones
    // stay CLR_INVALID.
    for (int i = 0; i < 5; ++i) {
        CreateParams()->ReadAttribute(element, kNames[i], &values[i]);
        any = any || !values[i].empty();
    }
    if (!any) return;
    HWND host = Skin()->HostWindow();
    XSkinControlSubClasser* subclasser = XSkinControlSubClasser::Obtain(host);
    if (!subclasser) return;  // the control works without colours
    // The parent is remembered so ResetWindow can remove this window's record.
    colorParent_ = host;
    subclasser->AddColors(0, window_, EditColor(values[0]), EditColor(values[1]), EditColor(values[2]),
                          EditColor(values[3]), EditColor(values[4]));
}

int XWindow::SetRect(const RECT* r) {
    // Without a window or a rect the call does nothing, does not store the rect, and still returns
    // 1.
    if (!window_ || !r) return 1;
    StoreRect(*r);
    // With hideWhenSmall the window is hidden as soon as its rect sticks out of any ancestor's
    // rect, checked all the way to the root.
    if (LayoutNode() && LayoutNode()->spec.hideWhenSmall) {
        for (AControlBase* ancestor = Parent(); ancestor; ancestor = ancestor->Parent()) {
            RECT inside{};
            ::IntersectRect(&inside, &Rect(), &ancestor->Rect());
            if (!::EqualRect(&inside, &Rect())) {
                Hide();
                return 1;
            }
        }
    }
    Place(Rect());
    return 1;
}

void XWindow::Place(const RECT& r) {
    // An empty rect hides the window by moving it away rather than sizing it to zero in place.
    if (r.right <= r.left || r.bottom <= r.top) {
        Hide();
        return;
    }
    int left = r.left;
    if (CreateParams() && CreateParams()->rtl && Skin()) {
        const int width = Skin()->Rect().right - Skin()->Rect().left;
        // In a right-to-left skin the x position is mirrored: with a skin width of 800, a rect
        // from 100 to 300 is placed at left 500.
        left = width - r.right;
    }
    ::MoveWindow(window_, left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void XWindow::FocusHostIfFocused() {
    HWND focus = ::GetFocus();
    const bool focused = focus && (focus == window_ || ::IsChild(window_, focus));
    if (focused && Skin() && Skin()->HostWindow()) ::SetFocus(Skin()->HostWindow());
}

void XWindow::Hide() {
    if (!window_) return;
    ::MoveWindow(window_, -10000, -10000, 0, 0, TRUE);
    FocusHostIfFocused();
}

void XWindow::Show(int visible) {
    if (!window_) return;
    // Showing runs SetRect again, so hideWhenSmall and right-to-left mirroring apply.
    if (visible) SetRect(&Rect());
    else FocusHostIfFocused();
    ::ShowWindow(window_, visible ? SW_SHOW : SW_HIDE);
}

int XWindow::SetText(const std::wstring& newText) {
    if (!window_) return 0;
    return ::SetWindowTextW(window_, newText.c_str());
}

std::wstring XWindow::GetText() {
    if (!window_) return std::wstring();
    const int length = ::GetWindowTextLengthW(window_);
    if (length <= 0) return std::wstring();
    // One extra character is allocated for the terminator. The string is then cut to the count
    // actually copied, which can be shorter if the text changed in between.
    std::wstring out(static_cast<size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(window_, out.data(), length + 1);
    out.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return out;
}

int XWindow::SetFocus() {
    if (window_) ::SetFocus(window_);
    return 1;
}

int XWindow::Enable(int enabled) {
    StoreEnabled(enabled);
    StoreEnabledLook(enabled);
    InvalidateSelf();
    // The native window's enabled state follows the stored one.
    if (window_) ::EnableWindow(window_, enabled ? TRUE : FALSE);
    return 1;
}

void XWindow::OnEnableChanged() {
    if (window_) ::EnableWindow(window_, Common().enabled ? TRUE : FALSE);
}

void XWindow::OnTextObjectReplaced() {
    // The new text object's font is sent again, so the native window does not keep the old one.
    if (Text() && window_) ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(Text()->GetGdiFont()), 0);
}
