#pragma once
// A red 5-pixel outline without logic of its own: a top-most tool window
// that its owner moves and sizes to preview a size, a monitor or a window.
#include <windows.h>

#include "foundation/XWndBase.h"

class CFrameWnd : public XWndBase {
public:
    CFrameWnd() = default;
    ~CFrameWnd() override { DestroyWnd(); }

    // Visible, top-most, empty until the owner moves it.
    bool Create(HWND owner);
    HWND owner() const { return owner_; }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    HWND owner_ = nullptr;
};
