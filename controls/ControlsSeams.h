#pragma once
// The controls' calls at their boundary that tests replace: the creation of
// a control's native child window. Process-wide; the defaults
// (ControlsSeams.cpp) are the real calls, and tests replace entries only
// through ControlsSeamsOverride. The cursor position and the clock the
// controls read are the skin engine's (skin/SkinSeams.h); the rich edit
// library is always loaded from the system folder, never through a seam.
#include <windows.h>

#include <functional>

#include "foundation/XScopedOverride.h"

struct ControlsSeamTable {
    ControlsSeamTable();

    // CreateWindowExW of a native child window (no title, empty rectangle,
    // the id as its menu handle).
    std::function<HWND(DWORD exStyle, const wchar_t* className, DWORD style, HWND parent, UINT id,
                       HINSTANCE instance)>
        createWindow;
};

ControlsSeamTable& ControlsSeams();

// Restores the process-wide table on scope exit.
using ControlsSeamsOverride = XScopedOverride<ControlsSeamTable, ControlsSeams>;
