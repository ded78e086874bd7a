#pragma once
// The finder's pointer window: a 6 x 6 pixel window kept under the mouse
// pointer, carrying the finder's cursor, that catches the click (or Esc)
// and reports it to the finder as "WM_FINDWINDOW_CLICKED".
#include <windows.h>

#include <string>

#include "foundation/XWndBase.h"
#include "foundation/XOwners.h"

class CFindWndSub : public XWndBase {
public:
    enum : UINT_PTR { kFollowTimer = 1 };
    static constexpr UINT kFollowIntervalMs = 10;

    CFindWndSub() = default;
    ~CFindWndSub() override;

    // Creates the window, sets the finder's cursor file as the class cursor
    // and starts following the pointer.
    bool Create(HWND target);
    HWND target() const { return target_; }

    // The cursor file: program folder + "data\" + "/find_cursor.cur".
    static std::wstring CursorPath();

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void OnTimer(UINT_PTR id);
    void Report(WPARAM result);

    HWND target_ = nullptr;
    HCURSOR cursor_ = nullptr;  // loaded from the file; destroyed with the window
};
