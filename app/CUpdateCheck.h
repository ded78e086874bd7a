#pragma once
// The main window's daily update check: the gates (setting, online, once a
// day), the one version-information request of a main window, the hidden
// usage page, and the update dialog when the answer offers an update.
// The main window owns one and calls it from timer 12 (CheckUpdate(false)),
// command 32934 (CheckUpdate(true)), command 32930 (RequestVersionInfo) and
// its WM_XHTTP_COMPLETE handler (OnHttpComplete).
#include <windows.h>

#include <functional>
#include <memory>

#include "app/CUpdateDlg.h"
#include "app/CWebViewHost.h"
#include "foundation/XMemoryWriteStream.h"

class CUpdateCheck {
public:
    explicit CUpdateCheck(HWND mainWnd) : mainWnd_(mainWnd) {}

    void CheckUpdate(bool forced);
    void RequestVersionInfo();
    // True when wParam is this check's request (handled then).
    bool OnHttpComplete(WPARAM requestId, LPARAM success);
    bool ParseVersionInfo(const void* bytes, size_t length);
    void ShowUpdateDialog();

    bool started() const { return started_ != 0; }
    const UpdateInfo& info() const { return info_; }
    CWebViewHost* usageView() const { return usageView_.get(); }
    void DestroyUsageView() { usageView_.reset(); }

    // The online test of the system: InternetGetConnectedState, then
    // IsNetworkAlive; passes when wininet or its entry is missing.
    static bool SystemIsOnline();
    // The usage page's address for the version, build and language.
    static std::wstring UsagePageUrl();

private:
    HWND mainWnd_;
    uint8_t started_ = 0;
    uint32_t requestId_ = 0;
    XMemoryWriteStream stream_;
    UpdateInfo info_;
    std::unique_ptr<CWebViewHost> usageView_;
};
