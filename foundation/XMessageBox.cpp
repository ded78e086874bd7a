/*
 * Shows one XMessageBoxDlg modally and returns its result.
 */
#include "foundation/XMessageBox.h"

int XMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    XMessageBoxDlg box(text);
    return box.DoModal(owner, caption, type);
}
