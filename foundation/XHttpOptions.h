#pragma once
// Settings of one HTTP download; every new record has the defaults below.
#include <windows.h>
#include <cstdint>
#include <string>

struct XHttpOptions {
    std::wstring agent = L"XHttp";   // user agent of InternetOpenW
    // ms: naming the host, and connecting, fail after this long each.
    uint32_t connectTimeout = 10000;
    // ms: the TLS handshake, sending the request, and the answer's whole
    // header block fail after this long each, and so does a wait for the
    // next piece of the body (a silent, stalled or endless server).
    uint32_t receiveTimeout = 10000;
    uint32_t connectRetries = 5;
    uint32_t connectionsPerServer = 0;  // when nonzero, set process-wide
    bool noAutoRedirect = false;        // 3xx answers are then a success
    // Relaxes the certificate checks of https requests. Off unless a caller
    // explicitly needs it; update and version requests never set it.
    bool ignoreCertificateErrors = false;
    std::wstring extraHeaders;          // added to the request
    bool proxyAuthDialog = false;       // one retry after the system's proxy dialog
    HWND proxyDialogOwner = nullptr;
    int32_t chooseBytes = 0x40000;      // multi-source: choose after this many bytes
    int32_t chooseMs = 5000;            // ... or after this time; 0 disables the time rule
};
