#include "foundation/XMessageBox.h"
#ifndef NF_SETUP_BUILD

int XMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    XMessageBoxDlg box(text);
    return box.DoModal(owner, caption, type);
}

#endif  // NF_SETUP_BUILD
