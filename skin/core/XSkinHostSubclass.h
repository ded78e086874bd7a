#pragma once
// The two subclasses a top skin puts on its host window: the host subclass
// routes paint, input, sizing and DPI messages to the skin; the full-screen
// handler fits a frameless window to the monitor when it is maximised.
// Both sit on the system's subclass chain, so they detach in any order.
#include <windows.h>
#include <cstdint>

#include "foundation/XWndSubclass.h"

class XXSkin;

class XSkinMainWindowSubClasser : public XWndSubclass {
public:
    explicit XSkinMainWindowSubClasser(XXSkin* skin) : skin_(skin) {}

protected:
    bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    bool OnPaint(HWND hwnd);
    // A press: not routed on a resize border; true when a control took it.
    bool OnLButtonDown(HWND hwnd, POINT point, bool nonClient);
    bool OnSetCursor(HWND hwnd);
    // The message's point in client coordinates (from screen coordinates for
    // the non-client messages).
    static POINT ClientPoint(HWND hwnd, LPARAM lParam, bool fromScreen);

    XXSkin* skin_;
};

class XFullscreenHandler : public XWndSubclass {
public:
    enum : int { kStateNormal = 0, kStateMaximized = 2 };
    // The four behaviour flags: set a window region on resize, swallow
    // non-client painting, inset the client area in the normal state, no
    // left inset.
    explicit XFullscreenHandler(const uint8_t flags[4]);
    ~XFullscreenHandler() override;

    // Back to the normal state, with no region and no cached size.
    void Reset();
    int State() const { return state_; }

    // Leaves one pixel of the client rectangle free on the edge where an
    // auto-hide taskbar sits (SkinSeams().autoHideTaskbar), so that the
    // taskbar can still be brought up.
    static void LeaveTaskbarGap(RECT& client);

protected:
    bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void OnSize(HWND hwnd, WPARAM type, LPARAM lParam);
    void OnWindowPosChanging(HWND hwnd);
    // WM_NCCALCSIZE with wParam TRUE: adjusts the proposed client rectangle;
    // false leaves it to the system. Each program fits it its own way
    // (XFullscreenClientRect.cpp, XFullscreenClientRectSetup.cpp).
    bool AdjustClientRect(HWND hwnd, RECT& client);

    uint8_t setRegion_;
    uint8_t swallowNcPaint_;
    uint8_t insetNormal_;
    uint8_t noLeftInset_;
    int state_ = kStateNormal;
    HRGN region_ = nullptr;  // the region set last (the window owns it)
    int regionWidth_ = 0;
    int regionHeight_ = 0;
};
