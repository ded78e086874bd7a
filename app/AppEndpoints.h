#pragma once
// The outside addresses the program uses. The update service (version
// information, notice page) and the usage page are names under the reserved
// ".invalid" domain until the product has servers of its own, so nothing
// leaves the machine; https with certificate checks on. Tests point those
// three at a loopback server (AppSeams.h); the shipped program has no
// setting for it.
// The web site (product and install-help pages) opens in the user's browser.
#include <windows.h>

#include <string>

enum class AppService {
    VersionInfo,  // versioninfo.ini of the release and beta channels
    Notice,       // the update dialog's notice page
    Usage,        // the usage page of the update check
    WebSite,      // product page, install-help page
};

// "scheme://host" of the service (no trailing '/') followed by path.
std::wstring AppServiceUrl(AppService service, const std::wstring& path);
// The built-in "scheme://host" of an update service (empty for the web site).
std::wstring UpdateServiceHost(AppService service);

// The install-help page of the browser runtime and the product page.
std::wstring WebViewHelpPageUrl();
std::wstring ProductPageUrl();

// ShellExecuteW (null, "open", file, params, null, show) through the
// program's seam table.
HINSTANCE AppShellOpen(const wchar_t* file, const wchar_t* params, int show);
