#pragma once
// "WM_FINDWINDOW_CLICKED": the window finder's result, registered once per
// process. wParam 0 = a target was picked, 1 = cancelled; lParam 0.
#include <windows.h>

UINT GetFindWindowClickedMessage();

enum : WPARAM { FINDWINDOW_PICKED = 0, FINDWINDOW_CANCELLED = 1 };
