#pragma once
// The about box: the product name and version, the licence page in the
// user's language in a web view, and a button to the product page.
#include <windows.h>

#include "app/CWebViewHost.h"
#include "foundation/XWndBase.h"

class CAboutDlg : public XModalDialog {
public:
    // `openSlot` receives the dialog's window while it is open (the tray
    // window brings an open dialog to the front through it).
    explicit CAboutDlg(HWND* openSlot) : openSlot_(openSlot) {}
    INT_PTR DoModal(HWND owner);
    CWebViewHost& webView() { return view_; }

    // The licence page's file URL: data\license_kor.html for "korean" (any
    // case), else data\license_eng.html, in the program folder.
    static std::wstring LicenseUrl();

protected:
    INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void OnInitDialog();
    HWND* openSlot_;
    int dpi_ = 96;
    CWebViewHost view_;
};

// The tray's about command: the box modally, owned by `owner`.
INT_PTR ShowAboutBox(HWND owner, HWND* openSlot);
