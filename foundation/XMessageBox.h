#pragma once
// The program's own modal message box (the setup program uses MessageBoxW).
#ifndef NF_SETUP_BUILD
#include <windows.h>
#include "foundation/XMessageBoxConfig.h"
#include "foundation/XMessageBoxDlg.h"

// type: MB_OK .. MB_CANCELTRYCONTINUE in the low four bits, MB_DEFBUTTON1-3,
// or exactly MB_XNOBUTTONS / MB_XCOUNTDOWN; icon flags are ignored (the box
// shows the configured icon). caption null: the configured default caption.
// Returns IDOK, IDCANCEL, IDRETRY, IDYES, IDNO, IDCONTINUE or a raw button id;
// 0 when the box could not be created.
int XMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

#endif  // NF_SETUP_BUILD
