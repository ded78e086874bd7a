#pragma once
// Runs the calls of one connection that send a request and wait for its
// answer on a helper thread, and gives up on a call at a deadline of its own.
// WinINet's timeouts bound single socket waits only: a TLS handshake that
// gets no answer waits until the server goes away, and a header block that
// keeps coming never ends.
//
// The deadline counts per phase of a request: naming the host and connecting
// get the connect timeout each; the TLS handshake, sending, and the answer's
// header block the receive timeout each. WinINet's status callback (OnStatus,
// installed on the session) tells the phases; a phase only moves forward, so
// a status sent again for every piece received does not put the deadline off.
// The body's reads stay on the caller's thread: WinINet's receive timeout
// bounds each wait for it, and a thread switch for every piece would cost
// more than the download.
//
// A call past its deadline is left to the helper, and the caller returns at
// once: it waits neither for the call nor for closing its handles, which
// WinINet holds up while the call is busy (its handling of a header block
// grows with the square of the line count). The call owns shares of
// everything it touches (XHttp's link: the handles and the answer it reads),
// so the caller may let go of its own and go away; the helper ends when
// WinINet returns, closes what it was the last to hold, and its thread is
// never waited for, neither by the caller nor at exit. The next call gets a
// new helper.
#include <windows.h>
#include <wininet.h>
#include <cstdint>
#include <functional>
#include <memory>

class XHttpGuard {
public:
    using Call = std::function<BOOL()>;
    struct Outcome {
        bool inTime;  // false: the deadline passed and the call was left
        BOOL result;  // the call's result, when in time
        DWORD error;  // its last error when it returned FALSE; ERROR_INTERNET_TIMEOUT when late
    };

    XHttpGuard(uint32_t connectMs, uint32_t receiveMs) : connectMs_(connectMs), receiveMs_(receiveMs) {}
    ~XHttpGuard();
    XHttpGuard(const XHttpGuard&) = delete;
    XHttpGuard& operator=(const XHttpGuard&) = delete;

    // Runs `call` on the helper, which takes it over, and waits for it. The
    // first phase lasts `firstMs`; a request's status moves on from there.
    Outcome Run(Call call, DWORD firstMs);

    // The status callback of the sessions whose calls run here.
    static void CALLBACK OnStatus(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info, DWORD length);

    struct State;  // the guard's and its helper's (XHttpGuard.cpp)

private:
    bool Ready();
    void LeaveHelper();

    const uint32_t connectMs_, receiveMs_;
    std::shared_ptr<State> state_;
    HANDLE thread_ = nullptr;
};
