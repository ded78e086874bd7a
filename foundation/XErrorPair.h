#pragma once
#include <cstdint>

// The last error every component keeps: a 32-bit code whose high bits name the
// component (0xBAD1xxxx streams and system calls, 0xBAD2xxxx bitmaps and codecs,
// ...) and the system error behind it (a Win32 error, an HRESULT, or 0).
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
