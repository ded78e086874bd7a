// The outside services' hosts, in one place.
#include "setup/SetupEndpoints.h"

#include <windows.h>

#include <cwchar>

namespace {

constexpr wchar_t kLogServer[] = L"https://log.nimbrafocus.invalid";
constexpr wchar_t kVersionService[] = L"https://update.nimbrafocus.invalid";
constexpr wchar_t kWebSite[] = L"https://www.nimbrafocus.invalid";

std::wstring ServiceBase(SetupService service) {
#ifdef NF_SETUP_TEST_BUILD
    wchar_t redirect[256] = {};
    const DWORD n = ::GetEnvironmentVariableW(L"NF_SETUP_TEST_SERVER", redirect, 256);
    // A value of 256 or more is the size the variable would need, so a longer value is ignored; 0
    // means it is unset. Either way the shipped host is used.
    if (n > 0 && n < 256) return redirect;
#endif
    switch (service) {
    case SetupService::LogServer: return kLogServer;
    case SetupService::VersionService: return kVersionService;
    case SetupService::WebSite: return kWebSite;
    }
    // Reached only for a value outside the enum's three cases.
    return kLogServer;
}

}  // namespace

std::wstring ServiceUrl(SetupService service, const std::wstring& path) { return ServiceBase(service) + path; }

std::wstring RedirectServiceUrl(const std::wstring& url) {
    const struct {
        SetupService service;
        const wchar_t* base;
    } hosts[] = {{SetupService::LogServer, kLogServer},
                 {SetupService::VersionService, kVersionService},
                 {SetupService::WebSite, kWebSite}};
    for (const auto& host : hosts) {
        const size_t n = std::wcslen(host.base);
        // The base must end the URL or be followed by '/', so a host that merely starts with a
        // shipped name is not matched. For example, base + "/report" is rebuilt as
        // ServiceUrl(service, "/report").
        if (url.compare(0, n, host.base) == 0 && (url.size() == n || url[n] == L'/'))
            return ServiceUrl(host.service, url.substr(n));
    }
    return url;
}
