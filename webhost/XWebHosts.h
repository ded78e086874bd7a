#pragma once
// The hosts a restricted view may navigate to, in the order they are tried:
// the maker's web site, its short domain, the usage page's host.
inline constexpr const wchar_t* kAllowedWebHosts[] = {
    L"www.nimbrafocus.com",
    L"nimbrafoc.us",
    L"log.nimbrafocus.com",
};
