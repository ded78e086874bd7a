#include "webhost/XWebUrlRules.h"
#include "webhost/XWebHosts.h"


namespace {

wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? wchar_t(c + 32) : c; }

bool EqualsIgnoringAsciiCase(const std::wstring& a, const wchar_t* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return i == a.size() && b[i] == 0;
}

bool IsAsciiAlpha(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool IsWebScheme(const std::wstring& scheme) { return scheme == L"http" || scheme == L"https"; }

}  // namespace

bool ParseUrlAuthority(const std::wstring& url, XUrlParts* parts) {
    // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), then ":".
    size_t i = 0;
    if (url.empty() || !IsAsciiAlpha(url[0])) return false;
    while (i < url.size() && (IsAsciiAlpha(url[i]) || IsAsciiDigit(url[i]) || url[i] == L'+' || url[i] == L'-' ||
                              url[i] == L'.'))
        ++i;
    if (i >= url.size() || url[i] != L':') return false;
    XUrlParts p;
    for (size_t k = 0; k < i; ++k) p.scheme += AsciiLower(url[k]);
    // Browsers read "\" like "/" in web URLs, so both open the authority and
    // both end it.
    auto isSlash = [](wchar_t c) { return c == L'/' || c == L'\\'; };
    if (i + 2 >= url.size() || !isSlash(url[i + 1]) || !isSlash(url[i + 2])) return false;
    size_t start = i + 3, end = start;
    while (end < url.size() && !isSlash(url[end]) && url[end] != L'?' && url[end] != L'#') ++end;
    std::wstring authority = url.substr(start, end - start);
    const size_t at = authority.rfind(L'@');
    if (at != std::wstring::npos) {
        p.hasUserInfo = true;
        authority.erase(0, at + 1);
    }
    const size_t colon = authority.rfind(L':');
    if (colon != std::wstring::npos && authority.find(L']') == std::wstring::npos) {
        p.port = authority.substr(colon + 1);
        authority.erase(colon);
        for (wchar_t c : p.port)
            if (!IsAsciiDigit(c)) return false;
    }
    p.host = authority;
    *parts = std::move(p);
    return true;
}

bool IsAllowedUrl(const std::wstring& url) {
    XUrlParts parts;
    if (!ParseUrlAuthority(url, &parts) || !IsWebScheme(parts.scheme) || parts.hasUserInfo) return false;
    for (const wchar_t* host : kAllowedWebHosts)
        if (EqualsIgnoringAsciiCase(parts.host, host)) return true;
    return false;
}

bool IsNavigationAllowed(const std::wstring& url, bool restrict) {
    if (!restrict) return true;
    // Local pages (the licence texts) are "file://" URLs; the comparison is
    // exact, so "FILE://" stays blocked.
    if (url.compare(0, 7, L"file://") == 0) return true;
    return IsAllowedUrl(url);
}

bool IsShellOpenableUrl(const std::wstring& url) {
    // The shell puts the URL into the browser's command line: a quote, a
    // blank or a control character could end the argument there.
    for (wchar_t c : url)
        if (c <= L' ' || c == L'"' || c == 0x7F) return false;
    XUrlParts parts;
    return ParseUrlAuthority(url, &parts) && IsWebScheme(parts.scheme) && !parts.host.empty();
}
