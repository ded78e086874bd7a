#include "app/AppEndpoints.h"

#include <shellapi.h>

namespace {

constexpr const wchar_t* kVersionHost = L"https://version.nimbrafocus.invalid";
constexpr const wchar_t* kNoticeHost = L"https://www.nimbrafocus.invalid";
constexpr const wchar_t* kUsageHost = L"https://log.nimbrafocus.invalid";
constexpr const wchar_t* kWebSite = L"https://www.nimbrafocus.com";

std::wstring& TestBase() {
    static std::wstring base;
    return base;
}

AppShellOpenFn& ShellHook() {
    static AppShellOpenFn fn = nullptr;
    return fn;
}

}  // namespace

std::wstring AppServiceUrl(AppService service, const std::wstring& path) {
    std::wstring base;
    switch (service) {
    case AppService::VersionInfo: base = kVersionHost; break;
    case AppService::Notice: base = kNoticeHost; break;
    case AppService::Usage: base = kUsageHost; break;
    case AppService::WebSite: return kWebSite + path;
    }
    if (!TestBase().empty()) base = TestBase();
    return base + path;
}

void SetAppServiceBaseForTest(const std::wstring& base) { TestBase() = base; }

std::wstring WebViewHelpPageUrl() { return AppServiceUrl(AppService::WebSite, L"/kb/how-to-install-webview2/"); }
std::wstring ProductPageUrl() { return AppServiceUrl(AppService::WebSite, L"/nimbrafocus/"); }

HINSTANCE AppShellOpen(const wchar_t* file, const wchar_t* params, int show) {
    if (ShellHook()) return ShellHook()(file, params, show);
    return ::ShellExecuteW(nullptr, L"open", file, params, nullptr, show);
}

void SetAppShellOpenForTest(AppShellOpenFn fn) { ShellHook() = fn; }
