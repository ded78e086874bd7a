#include "foundation/XHttpGuard.h"
#include "foundation/XOwners.h"
#include <process.h>
#include <atomic>
#include <new>
#include <utility>

// Shared by the guard and its helper thread; a helper left behind keeps it
// until its call returns.
struct XHttpGuard::State {
    XHandle wake{::CreateEventW(nullptr, FALSE, FALSE, nullptr)};   // a call is set, or quit
    XHandle done{::CreateEventW(nullptr, FALSE, FALSE, nullptr)};   // the call returned
    XHandle moved{::CreateEventW(nullptr, FALSE, FALSE, nullptr)};  // its phase changed
    std::atomic<bool> quit{false};
    Call call;
    BOOL result = FALSE;
    DWORD error = 0;
    uint32_t connectMs = 0, receiveMs = 0;
    // The current phase: its start (tick count) in the high half, its length
    // in ms in the low half; and its rank, which only grows during a call.
    std::atomic<uint64_t> phase{0};
    std::atomic<int> rank{0};

    bool ok() const { return wake && done && moved; }
    void Begin(int newRank, DWORD ms) {
        rank = newRank;
        phase = (uint64_t(::GetTickCount()) << 32) | ms;
    }
    // Milliseconds left in the current phase.
    DWORD Left() const {
        const uint64_t p = phase;
        const DWORD elapsed = ::GetTickCount() - DWORD(p >> 32), length = DWORD(p);
        return elapsed < length ? length - elapsed : 0;
    }
};

namespace {

// The state of the call running on this thread, for the status callback.
thread_local XHttpGuard::State* t_running = nullptr;

unsigned __stdcall HelperProc(void* param) {
    std::unique_ptr<std::shared_ptr<XHttpGuard::State>> owned(static_cast<std::shared_ptr<XHttpGuard::State>*>(param));
    const std::shared_ptr<XHttpGuard::State> state = *owned;
    owned.reset();
    for (;;) {
        ::WaitForSingleObject(state->wake, INFINITE);
        if (state->quit) break;
        t_running = state.get();
        state->result = state->call();
        state->error = state->result ? 0 : ::GetLastError();
        t_running = nullptr;
        // What the call held goes here, on the helper: for a call left at its
        // deadline that closes the connection's handles.
        state->call = nullptr;
        ::SetEvent(state->done);
    }
    return 0;
}

// Ranks of a request's phases, in the order WinINet reports them: several
// statuses of one phase share a rank.
int PhaseRank(DWORD status) {
    switch (status) {
    case INTERNET_STATUS_RESOLVING_NAME: return 1;
    case INTERNET_STATUS_CONNECTING_TO_SERVER: return 2;
    case INTERNET_STATUS_CONNECTED_TO_SERVER: return 3;  // the TLS handshake, if any, follows
    case INTERNET_STATUS_SENDING_REQUEST:
    case INTERNET_STATUS_REQUEST_SENT: return 4;
    case INTERNET_STATUS_RECEIVING_RESPONSE:
    case INTERNET_STATUS_RESPONSE_RECEIVED: return 5;
    default: return 0;
    }
}

}  // namespace

void CALLBACK XHttpGuard::OnStatus(HINTERNET, DWORD_PTR, DWORD status, LPVOID, DWORD) {
    State* state = t_running;
    const int rank = PhaseRank(status);
    if (!state || rank <= state->rank) return;
    state->Begin(rank, rank <= 2 ? state->connectMs : state->receiveMs);
    ::SetEvent(state->moved);
}

XHttpGuard::~XHttpGuard() { LeaveHelper(); }

bool XHttpGuard::Ready() {
    if (state_) return true;
    auto state = std::shared_ptr<State>(new (std::nothrow) State);
    if (!state || !state->ok()) return false;
    state->connectMs = connectMs_;
    state->receiveMs = receiveMs_;
    state_ = std::move(state);
    auto* param = new (std::nothrow) std::shared_ptr<State>(state_);
    if (param) {
        thread_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &HelperProc, param, 0, nullptr));
        if (!thread_) delete param;
    }
    return true;
}

void XHttpGuard::LeaveHelper() {
    if (thread_) {
        state_->quit = true;
        ::SetEvent(state_->wake);
        ::CloseHandle(thread_);
        thread_ = nullptr;
    }
    state_.reset();
}

XHttpGuard::Outcome XHttpGuard::Run(Call call, DWORD firstMs) {
    Outcome out{true, FALSE, ERROR_NOT_ENOUGH_MEMORY};
    if (!Ready()) return out;
    State& s = *state_;
    s.Begin(0, firstMs);
    if (!thread_) {
        // Without a helper the call runs here, bounded by WinINet's own
        // timeouts alone.
        out.result = call();
        out.error = out.result ? 0 : ::GetLastError();
    } else {
        s.call = std::move(call);
        ::ResetEvent(s.moved);
        ::SetEvent(s.wake);
        const HANDLE waits[2] = {s.done, s.moved};
        for (;;) {
            const DWORD left = s.Left();
            const DWORD w = left ? ::WaitForMultipleObjects(2, waits, FALSE, left) : WAIT_TIMEOUT;
            if (w == WAIT_OBJECT_0) break;
            if (w == WAIT_OBJECT_0 + 1 || (w == WAIT_TIMEOUT && s.Left() > 0)) continue;
            out.inTime = false;
            out.error = ERROR_INTERNET_TIMEOUT;
            LeaveHelper();
            return out;
        }
        out.result = s.result;
        out.error = s.error;
    }
    return out;
}
