#pragma once
// The skin engine's calls at its boundary that tests replace: the host
// window's invalidation, the clock, the cursor position, the fonts, the
// script built-ins' message box and shell start, popup menus and the
// auto-hide taskbar. Process-wide; the defaults (SkinSeams.cpp) are the real
// calls, and tests replace entries only through SkinSeamsOverride. The table
// lies under every room of the engine (nf_skin_base), so its defaults call
// nothing of the rooms.
#include <windows.h>

#include <functional>
#include <memory>

#include "foundation/XScopedOverride.h"

class XFont;

struct SkinSeamTable {
    SkinSeamTable();

    // InvalidateRect (no erase) of a rectangle of the host window; nothing
    // without a host.
    std::function<void(HWND host, const RECT* rect)> invalidateHost;
    // The skin's clock (GetTickCount64): the paint ticks, the controls'
    // throttles.
    std::function<ULONGLONG()> tick;
    // GetCursorPos: the host input's wheel, leave and cursor search, the
    // window tooltip's placement, the splitter's drag.
    std::function<BOOL(POINT* point)> cursorPos;
    // The font behind CreateXFont: a new font of an engine (0 GDI, 1 GDI+),
    // null for an engine the build lacks. Empty by default: CreateXFont
    // then makes the engine's own font (CreateEngineFont).
    std::function<std::shared_ptr<XFont>(int engine)> makeFont;
    // MessageBoxW of the script built-ins; the box's result.
    std::function<int(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type)> messageBox;
    // ShellExecuteW of the script built-ins (a web address opened).
    std::function<HINSTANCE(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                            const wchar_t* folder, int show)>
        shellExecute;
    // TrackPopupMenuEx of a menu button's popup menu.
    std::function<BOOL(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params)> trackPopup;
    // The auto-hide taskbar's window rectangle; false when there is none.
    std::function<bool(RECT* taskbar)> autoHideTaskbar;
};

SkinSeamTable& SkinSeams();

// Restores the process-wide table on scope exit.
using SkinSeamsOverride = XScopedOverride<SkinSeamTable, SkinSeams>;
