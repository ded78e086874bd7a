/*
 * Checks at most once a day for a newer version and opens a hidden usage page while doing so.
 * CheckUpdate requires update checks to be enabled and the system to seem online; it stamps the
 * day, starts the version-info download through XHttp to the frame window, and creates a
 * zero-sized web view. The frame passes the HTTP completion to OnHttpComplete, which accepts only
 * the stored request id, parses the reply into info_ and shows the update dialog. started_ lets
 * only one download start per object.
 */
#include "app/CUpdateCheck.h"

#include <wininet.h>

#include <cstdlib>
#include <cwchar>

#include "app/AppEndpoints.h"
#include "app/AppSeams.h"
#include "app/AppInit.h"
#include "app/Setting.h"
#include "foundation/XHttp.h"
#include "foundation/XLazyModuleCache.h"
#include "foundation/XSysUtil.h"

// Unknown means online: a missing InternetGetConnectedState counts as connected. When it reports
// no connection, IsNetworkAlive decides, and if that function is missing the answer is offline.
bool CUpdateCheck::SystemIsOnline() {
    HMODULE wininet = GetLazyModuleCache().Wininet();
    using ConnectedFn = BOOL(WINAPI*)(LPDWORD, DWORD);
    auto connected = GetProcAs<ConnectedFn>(wininet, "InternetGetConnectedState");
    if (!connected) return true;
    DWORD flags = 0;
    if (connected(&flags, 0)) return true;
    using AliveFn = BOOL(WINAPI*)(LPDWORD);
    auto alive = GetProcAs<AliveFn>(GetLazyModuleCache().SensApi(), "IsNetworkAlive");
    if (!alive) return false;
    DWORD kind = 0;
    return alive(&kind) == 1;
}

// Only ASCII capitals are lowercased, so "DE" becomes "de". A build number text that is not
// decimal becomes b=0.
std::wstring CUpdateCheck::UsagePageUrl() {
    std::wstring language = GetSetting().language;
    for (auto& c : language)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    const std::wstring page = AppServiceUrl(AppService::Usage, L"/nimbrafocus/gl.html");
    wchar_t url[2048];
    swprintf(url, 2048, L"%ls?v=%ls&b=%d&l=%ls", page.c_str(), GetAppConfig().versionText.c_str(),
             std::wcstol(ReadBuildNo().c_str(), nullptr, 10), language.c_str());
    return url;
}

void CUpdateCheck::CheckUpdate(bool forced) {
    Setting& s = GetSetting();
    if (!s.bCheckUpdate) return;
    if (!AppSeams().isOnline()) return;  // not counted: the next run tries again
    // The day is stored before the request starts, so a failed download is not retried until the
    // next day unless the check is forced.
    const int today = static_cast<int>(std::wcstol(GetTodayString().c_str(), nullptr, 10));
    if (!forced && today == s.dayOfLastUpdateCheck) return;
    s.dayOfLastUpdateCheck = today;
    RequestVersionInfo();
    // Set after the asynchronous request starts but before its completion message can be handled,
    // so the parsed result still sees the flag.
    info_.forced = forced ? 1 : 0;

    // The old view is dropped before the new one is created. The new view is kept even when Create
    // fails.
    auto view = std::make_unique<CWebViewHost>();
    usageView_.reset();
    if (view->Create(GetWebHostDllPath(), MakeWebViewParams(mainWnd_, RECT{0, 0, 0, 0}), nullptr)) {
        view->Move(RECT{0, 0, 0, 0});
        view->Navigate(UsagePageUrl());
        ::SetFocus(mainWnd_);
    }
    usageView_ = std::move(view);
}

void CUpdateCheck::RequestVersionInfo() {
    if (started_) return;
    started_ = 1;
    const std::wstring agent = VersionInfoUserAgent();
    const std::wstring url = AppServiceUrl(AppService::VersionInfo, GetAppConfig().isBeta
                                                                       ? L"/nimbrafocus.beta/versioninfo.ini"
                                                                       : L"/nimbrafocus/versioninfo.ini");
    if (!XHttp::Start(url, &stream_, mainWnd_, agent.c_str(), &requestId_)) requestId_ = 0;
}

bool CUpdateCheck::OnHttpComplete(WPARAM requestId, LPARAM success) {
    // A zero requestId_ means no request is pending. The result is true whenever the message
    // belonged to this request, even when the reply was empty or did not parse.
    if (requestId_ == 0 || requestId != requestId_) return false;
    if (success && stream_.GetSize() > 0 && ParseVersionInfo(stream_.Data(), static_cast<size_t>(stream_.GetSize())))
        ShowUpdateDialog();
    return true;
}

bool CUpdateCheck::ParseVersionInfo(const void* bytes, size_t length) {
    const AppConfig& c = GetAppConfig();
    return ParseVersionInfoText(bytes, length, c.buildNo, c.buildNoText, info_, AppSeams().random0to99);
}

void CUpdateCheck::ShowUpdateDialog() {
    if (!RunWebHostCheck(mainWnd_)) return;
    CUpdateDlg dlg(info_);
    // The frame is closed only when the dialog was confirmed and the setup program's result is
    // above 32, the value that counts as started here.
    if (dlg.DoModal(mainWnd_) == IDOK && StartSetupProgram(dlg.setupFile()) > 32)
        ::PostMessageW(mainWnd_, WM_CLOSE, 0, 0);
}
