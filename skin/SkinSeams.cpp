// The real calls behind the skin engine's test seams.
#include "skin/SkinSeams.h"

#include <shellapi.h>

namespace {

// Fills `taskbar` and returns true only when the shell's tray window exists, auto-hide is on and
// its rectangle can be read.
bool SystemAutoHideTaskbar(RECT* taskbar) {
    HWND tray = ::FindWindowW(L"Shell_TrayWnd", nullptr);
    if (!tray) return false;
    APPBARDATA data{};
    data.cbSize = sizeof(data);
    if (!(::SHAppBarMessage(ABM_GETSTATE, &data) & ABS_AUTOHIDE)) return false;
    return ::GetWindowRect(tray, taskbar) != FALSE;
}

}  // namespace

SkinSeamTable::SkinSeamTable()
    : invalidateHost([](HWND host, const RECT* rect) {
          // A null host is skipped; FALSE leaves the background unerased.
          if (host) ::InvalidateRect(host, rect, FALSE);
      }),
      tick(::GetTickCount64),
      cursorPos(::GetCursorPos),
      messageBox(::MessageBoxW),
      shellExecute(::ShellExecuteW),
      trackPopup([](HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params) {
          // TrackPopupMenuEx takes a non-const TPMPARAMS pointer, so the const seam argument is
          // cast.
          return ::TrackPopupMenuEx(menu, flags, x, y, owner, const_cast<TPMPARAMS*>(params));
      }),
      autoHideTaskbar(SystemAutoHideTaskbar) {}

SkinSeamTable& SkinSeams() {
    // Built on the first call, so any caller gets the table.
    static SkinSeamTable table;
    return table;
}
