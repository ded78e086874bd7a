#pragma once
// ShadowWindow: the invisible child window that stands in the host window's
// tab order for a skinned button that takes keyboard focus, so that dialog
// navigation, focus and keys reach the button. Its region is empty: it never
// shows a pixel. UI thread only.
#include <windows.h>
#include <memory>

#include "skin/core/XSkinControlInterfaces.h"

class AControlBase;

class ShadowWindow final : public IXSkinFocusWindow {
public:
    ShadowWindow() = default;
    ~ShadowWindow() override;
    ShadowWindow(const ShadowWindow&) = delete;
    ShadowWindow& operator=(const ShadowWindow&) = delete;

    // A child of parent over rect, titled from the control's Alt text, its
    // text or its tooltip. 1 when the window exists.
    int Create(HWND parent, const RECT& rect, AControlBase* control);
    // The focus window a control with TabStop keeps in its focusWindow.
    static std::unique_ptr<IXSkinFocusWindow> Make(HWND parent, const RECT& rect, AControlBase* control);

    HWND Handle() const override { return window_; }
    void SetTitle(const wchar_t* title) override;
    void MoveTo(const RECT& rect) override;
    bool IsVisible() const override { return visible_ != 0; }
    void SetVisible(bool visible) override;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
    int KeyboardMode() const;

    HWND window_ = nullptr;
    AControlBase* control_ = nullptr;
    int visible_ = 0;
};
