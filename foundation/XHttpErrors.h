#pragma once
// Error codes of the HTTP downloader (family 0xBAD7). The setup program's
// build reports the plain numbers formed by the last two hex digits read as
// decimal (0xBAD70013 -> 13); XHttpCode gives the code of the current build,
// and XHttpIs compares a stored error with one of these (XErrorPair.h).
#include <cstdint>

#include "foundation/BuildTraits.h"
#include "foundation/XErrorPair.h"

enum XHttpError : uint32_t {
    XHTTP_E_CRACK_URL = 0xBAD70001,       // the URL cannot be split
    XHTTP_E_OPEN = 0xBAD70002,            // InternetOpenW
    XHTTP_E_CONNECT = 0xBAD70003,         // InternetConnectA
    XHTTP_E_NO_HANDLE = 0xBAD70004,       // no connection or no request handle
    XHTTP_E_OPEN_REQUEST = 0xBAD70005,    // HttpOpenRequestA
    XHTTP_E_SEND = 0xBAD70006,            // HttpSendRequestW
    XHTTP_E_NO_STATUS = 0xBAD70007,
    XHTTP_E_STATUS_1XX = 0xBAD70008,
    XHTTP_E_STATUS_3XX = 0xBAD70009,      // while redirects are followed automatically
    XHTTP_E_STATUS_4XX = 0xBAD70010,
    XHTTP_E_STATUS_5XX = 0xBAD70011,
    XHTTP_E_STATUS_OTHER = 0xBAD70012,
    XHTTP_E_QUERY_DATA = 0xBAD70013,      // InternetQueryDataAvailable
    XHTTP_E_READ = 0xBAD70014,            // InternetReadFile, or the body ended early
    XHTTP_E_TOO_MANY_REDIRECTS = 0xBAD70015,  // more redirects than XHttp::kMaxRedirects
    XHTTP_E_BAD_RESPONSE = 0xBAD70017,    // no HTTP/1.x status line, a broken Content-Length, a longer
                                          // body, or a Transfer-Encoding
    XHTTP_E_NO_MEMORY = 0xBAD70018,
    XHTTP_E_SINK = 0xBAD70020,            // the sink refused data
    XHTTP_E_ADD_HEADERS = 0xBAD70022,
    // Multi-source download.
    XHTTP_E_MULTI_NO_URL = 0xBAD70100,
    XHTTP_E_MULTI_LENGTHS = 0xBAD70101,   // the sources announce different lengths
    XHTTP_E_MULTI_CANCELLED = 0xBAD70102, // also the code of stopped sources
    XHTTP_E_MULTI_WRITE = 0xBAD70103,     // the target file could not be written
    XHTTP_E_MULTI_SINK = 0xBAD70104,      // a source's memory sink is full (100 MiB)
    XHTTP_E_MULTI_ALL_FAILED = 0xBAD70199,
};

// Codes of the setup program's synchronous POST and of certificate failures.
enum : uint32_t {
    XHTTP_SETUP_E_POST_SEND = 23,
    XHTTP_SETUP_E_POST_WRITE = 24,
    XHTTP_SETUP_E_POST_END = 25,
    XHTTP_SETUP_E_CERTIFICATE = 99,
};

constexpr uint32_t XHttpCode(uint32_t code) {
    return xbuild::kDecimalErrorCodes ? ((code >> 4) & 0xF) * 10 + (code & 0xF) : code;
}

// Whether `error` holds the code `which` as the current build stores it.
constexpr bool XHttpIs(const XErrorPair& error, XHttpError which) { return error.code == XHttpCode(which); }
