#pragma once
// What a page may make the view do: which navigations a restricted view
// allows, and which URLs may be handed to the shell (the default browser).
// URLs are parsed, never prefix-matched.
#include <string>

// The parts of an absolute URL with an authority ("scheme://authority/...").
struct XUrlParts {
    std::wstring scheme;  // lower case
    bool hasUserInfo = false;
    std::wstring host;    // as written
    std::wstring port;
};
// False when the text has no valid scheme, no "//" authority, or a port
// that is not a number.
bool ParseUrlAuthority(const std::wstring& url, XUrlParts* parts);

// http or https, no user-info, and the host equal (ignoring ASCII case) to
// one of the allowed web hosts.
bool IsAllowedUrl(const std::wstring& url);

// The navigation rule of a view: everything without the restrict flag;
// with it, local files (the text begins with "file://", exactly) and
// IsAllowedUrl.
bool IsNavigationAllowed(const std::wstring& url, bool restrict);

// Only http and https URLs with a host may go to the shell; anything else
// (other schemes, "javascript:", protocol handlers, local paths) could start
// a program. Blanks, quotes and control characters are refused too.
bool IsShellOpenableUrl(const std::wstring& url);
