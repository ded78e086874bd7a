/*
 * Runs the about box modally. It shows the licence page in a web view, the product name with the
 * about version line, and a home button that opens the product page through the shell seam. The
 * caller's open slot holds the dialog's window from WM_INITDIALOG until WM_DESTROY and is cleared
 * again after the modal loop, so a stale handle never outlives the box. A DPI change reruns the
 * same set-up as WM_INITDIALOG.
 */
#include "app/CAboutDlg.h"

#include <shlwapi.h>

#include "app/AppEndpoints.h"
#include "app/AppInit.h"
#include "app/Setting.h"
#include "app/WebResource.h"
#include "foundation/XDpiApi.h"
#include "foundation/XLangTable.h"
#include "foundation/XSysUtil.h"

std::wstring CAboutDlg::LicenseUrl() {
    const bool korean = _wcsicmp(GetSetting().language.c_str(), L"korean") == 0;
    const std::wstring path = AppFolder() + (korean ? L"data\\license_kor.html" : L"data\\license_eng.html");
    // The view takes absolute URIs only: a plain path would never show.
    wchar_t url[2084] = {};
    DWORD size = 2084;
    // If the path can't be turned into a file URL, the plain path is handed back.
    if (FAILED(::UrlCreateFromPathW(path.c_str(), url, &size, 0))) return path;
    return url;
}

INT_PTR CAboutDlg::DoModal(HWND owner) {
    const INT_PTR result = RunModal(IDD_ABOUTBOX, owner);
    // Cleared after the modal loop as well as on WM_DESTROY, so the slot is empty once DoModal
    // returns.
    if (openSlot_) *openSlot_ = nullptr;
    return result;
}

void CAboutDlg::OnInitDialog() {
    GetLangTable().TranslateDialog(hwnd(), IDD_ABOUTBOX);
    RECT place{};
    ::GetWindowRect(::GetDlgItem(hwnd(), IDC_STATIC_WEBVIEW), &place);
    ::MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&place), 2);
    // The view is created at a placeholder size, then moved over the static control, whose screen
    // rect was mapped into the dialog's client coordinates.
    view_.Create(GetWebHostDllPath(), MakeWebViewParams(hwnd(), RECT{0, 0, 500, 500}), nullptr);
    view_.Move(place);
    view_.Navigate(LicenseUrl());
    const std::wstring line = GetProductName() + L" " + GetAboutVersionText();
    ::SetDlgItemTextW(hwnd(), IDC_STATIC_VERSION, line.c_str());
}

INT_PTR CAboutDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        // The slot and the DPI are set before OnInitDialog, so an early request to bring the box
        // forward finds it.
        CenterWindowOnOwner(hwnd(), ::GetWindow(hwnd(), GW_OWNER));
        if (openSlot_) *openSlot_ = hwnd();
        dpi_ = GetWindowDpi(hwnd());
        OnInitDialog();
        return TRUE;
    case WM_COMMAND:
        // Control notifications (nonzero high word) are ignored; only menu-style commands are
        // handled.
        if (HIWORD(wParam) != 0) return FALSE;
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            ::EndDialog(hwnd(), LOWORD(wParam));
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_BTN_HOME) {
            AppShellOpen(ProductPageUrl().c_str(), nullptr, SW_SHOWNORMAL);
            return TRUE;
        }
        return FALSE;
    case WM_MOVE:
        // Lets the web view follow the dialog when it moves.
        if (view_.view()) view_.view()->OnParentMoved();
        return FALSE;
    case WM_DPICHANGED:
        // The high word is the new Y DPI; OnInitDialog then retranslates the texts and repositions
        // the view.
        dpi_ = HIWORD(wParam);
        OnInitDialog();
        return TRUE;
    case WM_DESTROY:
        view_.DestroyView();
        if (openSlot_) *openSlot_ = nullptr;
        return FALSE;
    default: return FALSE;
    }
}

INT_PTR ShowAboutBox(HWND owner, HWND* openSlot) {
    CAboutDlg dlg(openSlot);
    return dlg.DoModal(owner);
}
