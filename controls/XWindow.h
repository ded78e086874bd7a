#pragma once
// XWindow: a real Win32 child window inside a skin ("Window" tag). It either
// adopts a window the host registered or owns (WindowHandle, WindowID), or
// creates one of a class (WindowClass). The control moves, shows, hides,
// enables and focuses the window with the layout, and gives created edit and
// combo boxes the skin's colours through XSkinControlSubClasser, a subclass
// of the host window that answers the hosted windows' WM_CTLCOLOR* messages.
// UI thread of the skin's host window only.
#include <windows.h>
#include <memory>
#include <string>
#include <unordered_map>

#include "foundation/XWndSubclass.h"
#include "skin/core/AControlBase.h"
#include "skin/core/XSkinControlInterfaces.h"

// The colours of one hosted window; -1 (CLR_INVALID) means "not set".
struct XControlColors {
    int kind = 0;  // 0 explicit colours, 1 dark theme
    HWND window = nullptr;
    HBRUSH brush = nullptr;
    HBRUSH disabledBrush = nullptr;
    HBRUSH readOnlyBrush = nullptr;
    COLORREF text = CLR_INVALID;
    COLORREF background = CLR_INVALID;
    COLORREF disabledBackground = CLR_INVALID;
    COLORREF readOnlyText = CLR_INVALID;
    COLORREF readOnlyBackground = CLR_INVALID;

    XControlColors() = default;
    XControlColors(const XControlColors&) = delete;
    XControlColors& operator=(const XControlColors&) = delete;
    ~XControlColors();
};

// One per coloured parent window, found through a window property. It sits
// on the parent's subclass chain (SetWindowSubclass), so it leaves in any
// order with the other subclasses of that window, and it answers only the
// messages it handles.
class XSkinControlSubClasser : private XWndSubclass {
public:
    // The property that finds the subclasser of a parent window.
    static const wchar_t* PropertyName();
    // The parent's subclasser, or null.
    static XSkinControlSubClasser* FromWindow(HWND parent);
    // The parent's subclasser, created when missing; null when the parent
    // cannot be subclassed (the window then gets no colours).
    static XSkinControlSubClasser* Obtain(HWND parent);
    // Subclasses parent when needed, turns the list colours on and registers
    // the dark record of window; 0 when parent cannot be subclassed. Main
    // program only (XWindowDarkMode.cpp).
    static int Install(HWND parent, HWND window);

    // Stores a record for window (replacing an earlier one).
    void AddColors(int kind, HWND window, COLORREF text, COLORREF background, COLORREF readOnlyText,
                   COLORREF readOnlyBackground, COLORREF disabledBackground);
    // Drops window's record; 1 when one was found. The last removal destroys
    // the subclasser (the pointer is invalid afterwards).
    int Remove(HWND window);
    // Drops every record, leaves the parent's chain, removes the property
    // and deletes the subclasser (at once, or when the message it is inside
    // of returns).
    void Destroy();

    HWND Parent() const { return parent_; }
    size_t Count() const { return records_.size(); }
    bool ListColors() const { return listColors_; }
    const XControlColors* Find(HWND window) const;

private:
    explicit XSkinControlSubClasser(HWND parent);
    ~XSkinControlSubClasser() override;

    // True when handled, with the answer in result.
    bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool Answer(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

    HWND parent_ = nullptr;
    int depth_ = 0;  // messages of ours on the stack
    bool destroyed_ = false;
    std::unordered_map<HWND, std::unique_ptr<XControlColors>> records_;
    bool listColors_ = false;
    COLORREF listText_ = 0xFFFFFF;
    COLORREF listBackground_ = 0x202020;
};

class XWindow : public AControlBase, public IXSkinWindow {
public:
    explicit XWindow(XSkinCreateParam* params);
    ~XWindow() override;

    int SetRect(const RECT* rect) override;
    int SetText(const std::wstring& text) override;
    std::wstring GetText() override;
    bool LoadAttributes(const XXmlNode* element, XAlignSpec* spec) override;
    void Reset() override;
    void OnTextObjectReplaced() override;
    void Show(int visible) override;
    int Enable(int enabled) override;
    void OnEnableChanged() override;
    int SetFocus() override;
    IXSkinWindow* AsWindow() override { return this; }
    HWND GetWindowHandle() const override { return window_; }

    // Moves the window out of sight; a focused window hands the focus to the
    // host window.
    void Hide();
    bool OwnsWindow() const { return ownWindow_; }
    HWND ColorParent() const { return colorParent_; }
    HMODULE RichEditModule() const { return richEdit_; }

    // The native child window (ControlsSeams().createWindow). The rich edit
    // module is always loaded from the system folder.
    static HWND CreateChildWindow(DWORD exStyle, const wchar_t* className, DWORD style, HWND parent, UINT id,
                                  HINSTANCE instance);

private:
    bool CreateOwnWindow(const XXmlNode* element, const std::wstring& className);
    void ApplyEditColors(const XXmlNode* element);
    void Place(const RECT& r);
    // A focused hosted window (or a child of it) hands the focus to the host.
    void FocusHostIfFocused();
    void ResetWindow();

    HWND window_ = nullptr;
    bool ownWindow_ = false;
    HWND colorParent_ = nullptr;
    HMODULE richEdit_ = nullptr;
};
