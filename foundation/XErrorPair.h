#pragma once
#include <cstdint>

// The last error every component keeps: a 32-bit code whose high bits name the
// component (0xBAD1xxxx streams and system calls, 0xBAD2xxxx bitmaps and codecs,
// ...) and the system error behind it (a Win32 error, an HRESULT, or 0).
//
// Two families have other values in the setup program's build, which reports
// small plain numbers: the XML parser's (kXmlErrBase is 258 there, not
// 0xBAD60000; XXmlNode.h) and the HTTP downloader's (0xBAD70017 is stored as
// 17; XHttpErrors.h). Code compares a stored code only with the named
// constant of the build it is compiled in: the XML constants directly,
// the HTTP ones through XHttpIs (XHttpCode gives the stored number). A
// literal number is right in one build only.
struct XErrorPair {
    uint32_t code = 0;
    uint32_t sysError = 0;

    constexpr XErrorPair() = default;
    constexpr XErrorPair(uint32_t c, uint32_t s = 0) : code(c), sysError(s) {}
    constexpr bool failed() const { return code != 0; }
    constexpr void clear() { code = 0; sysError = 0; }
    constexpr void set(uint32_t c, uint32_t s = 0) { code = c; sysError = s; }
    friend constexpr bool operator==(const XErrorPair&, const XErrorPair&) = default;
};
