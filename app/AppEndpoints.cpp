/*
 * Builds the program's outside addresses from a service and a path. The three update services get
 * their host through the seam table's serviceHost, whose default is UpdateServiceHost, so a test
 * can redirect them. The web site is joined to its fixed host directly and never passes through
 * the seam. AppShellOpen hands its arguments on to the seam table's shellOpen.
 */
#include "app/AppEndpoints.h"

#include "app/AppSeams.h"

namespace {

constexpr const wchar_t* kVersionHost = L"https://version.nimbrafocus.invalid";
constexpr const wchar_t* kNoticeHost = L"https://www.nimbrafocus.invalid";
constexpr const wchar_t* kUsageHost = L"https://log.nimbrafocus.invalid";
constexpr const wchar_t* kWebSite = L"https://www.nimbrafocus.com";

}  // namespace

std::wstring UpdateServiceHost(AppService service) {
    switch (service) {
    case AppService::VersionInfo: return kVersionHost;
    case AppService::Notice: return kNoticeHost;
    case AppService::Usage: return kUsageHost;
    // The web site falls through to the empty host; AppServiceUrl handles it before asking the
    // seam.
    case AppService::WebSite: break;
    }
    return L"";
}

std::wstring AppServiceUrl(AppService service, const std::wstring& path) {
    if (service == AppService::WebSite) return kWebSite + path;
    return AppSeams().serviceHost(service) + path;
}

std::wstring WebViewHelpPageUrl() { return AppServiceUrl(AppService::WebSite, L"/kb/how-to-install-webview2/"); }
std::wstring ProductPageUrl() { return AppServiceUrl(AppService::WebSite, L"/nimbrafocus/"); }

HINSTANCE AppShellOpen(const wchar_t* file, const wchar_t* params, int show) {
    return AppSeams().shellOpen(file, params, show);
}
