#pragma once
// The web-page capture dialog: a small browser (address box, GO, back,
// forward) that saves the whole page as a capture file in the capture
// folder, and opens that folder. Modeless, created once per main window and
// then only hidden and shown.
#include <windows.h>

#include <memory>
#include <string>

#include "app/CWebViewHost.h"
#include "foundation/XWndSubclass.h"
#include "skin/layout/XLayout.h"

// The address box: Enter posts GO (1002) to the dialog.
class XEdit : public XWndSubclass {
public:
    void SetReportWindow(HWND dialog) { dialog_ = dialog; }

protected:
    bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    HWND dialog_ = nullptr;
};

// The address as typed made navigable: trimmed; "https://" in front of a
// text shorter than 7 characters or one that starts neither with "http://"
// nor "https://" (any case). Empty for an empty text.
std::wstring MakeTypedUrl(const std::wstring& typed);
// The screenshot format for a capture path: 1 (PNG) when its extension is
// exactly ".png", else 0 (JPEG).
int ScreenshotFormatFor(const std::wstring& path);

class CAutoBrowserDlg : public SWebViewCallback {
public:
    CAutoBrowserDlg() = default;
    virtual ~CAutoBrowserDlg();
    CAutoBrowserDlg(const CAutoBrowserDlg&) = delete;
    CAutoBrowserDlg& operator=(const CAutoBrowserDlg&) = delete;

    // Creates the dialog (hidden) with `owner` as owner.
    bool Create(HWND owner);
    void Destroy();
    HWND hwnd() const { return hwnd_; }
    CWebViewHost& webView() { return view_; }

    void Go();
    void CapturePage();

    // SWebViewCallback
    void OnOpenUrl(const wchar_t* url) override;
    void OnTitleChanged(const wchar_t* title) override;
    void OnNavigationStarting(const wchar_t* url) override;
    void OnNavigationCompleted(const wchar_t* url, BOOL success) override;

private:
    static INT_PTR CALLBACK DlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    BOOL OnInitDialog();
    void BuildLayout();

    HWND hwnd_ = nullptr;
    HICON icon_ = nullptr;
    CWebViewHost view_;
    XLayout layout_;
    XEdit edit_;
};

// The main window's web-page command: shows the existing dialog, or creates
// it when CheckWebHostLibrary passes. `slot` keeps the dialog for the main
// window, which destroys it with itself.
void ShowWebCapture(HWND mainWnd, std::unique_ptr<CAutoBrowserDlg>& slot);
