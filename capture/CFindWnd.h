#pragma once
// The window finder: a red 5-pixel frame that follows the window (or the UI
// element of window type) under the mouse, with a pointer window that
// catches the click. The result, "WM_FINDWINDOW_CLICKED" (wParam 0 picked,
// 1 cancelled), is forwarded unchanged to the owner, which reads the picked
// rectangle from the frame's window rectangle.
#include <windows.h>

#include <optional>

#include "capture/CFindWndSub.h"
#include "foundation/XWndBase.h"
#include "foundation/XOwners.h"
#include "platform/UiaLite.h"

class CFindWnd : public XWndBase {
public:
    enum : UINT_PTR { kPollTimer = 1 };
    static constexpr UINT kPollIntervalMs = 100;
    static constexpr int kProbeOffset = 5;        // the probe point lies this far left of the cursor
    static constexpr int kMaxTargetSide = 10000;  // larger targets are not outlined

    // Takes over one reference of the automation object (may be null).
    CFindWnd(HWND owner, uia::IUIAutomation* automation);
    ~CFindWnd() override;

    // The finder's frame window: visible, top-most, empty until a target is found.
    bool Create();
    // Follows the mouse by raw input (delivered even while another window is
    // active); when raw input cannot be registered, by timer 1 every 100 ms.
    // True when raw input is used.
    bool FollowMouse();
    bool usesRawInput() const { return rawInput_; }

    // One step of following: outlines the target under the cursor.
    void OnTimer();
    // The rectangle of the UI element at the point (screen coordinates), or
    // none (always none without the automation object).
    std::optional<RECT> GetElementRect(POINT point) const;

    HWND owner() const { return owner_; }
    CFindWndSub& sub() { return sub_; }
    uia::IUIAutomation* automation() const { return automation_.get(); }

    // A window's extended frame bounds, or its window rectangle when the
    // window manager gives none.
    static RECT WindowFrameBounds(HWND window);

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void OnInput(HRAWINPUT input);
    void OnFindWindowClicked(WPARAM wParam, LPARAM lParam);
    void StopRawInput();

    HWND owner_ = nullptr;
    CFindWndSub sub_;
    XComPtr<uia::IUIAutomation> automation_;
    bool rawInput_ = false;
};
