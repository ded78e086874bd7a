// The outside services' hosts, in one place.
#include "setup/SetupEndpoints.h"

#include <windows.h>

namespace {

constexpr wchar_t kLogServer[] = L"https://log.nimbrafocus.invalid";
constexpr wchar_t kVersionService[] = L"https://update.nimbrafocus.invalid";
constexpr wchar_t kWebSite[] = L"https://www.nimbrafocus.invalid";

std::wstring ServiceBase(SetupService service) {
#ifdef NF_SETUP_TEST_BUILD
    wchar_t redirect[256] = {};
    const DWORD n = ::GetEnvironmentVariableW(L"NF_SETUP_TEST_SERVER", redirect, 256);
    if (n > 0 && n < 256) return redirect;
#endif
    switch (service) {
    case SetupService::LogServer: return kLogServer;
    case SetupService::VersionService: return kVersionService;
    case SetupService::WebSite: return kWebSite;
    }
    return kLogServer;
}

}  // namespace

std::wstring ServiceUrl(SetupService service, const std::wstring& path) { return ServiceBase(service) + path; }
