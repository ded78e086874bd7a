#include "foundation/XWndSubclass.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <vector>

// The objects of one window on our chain, in attach order, and the procedure
// below them.
struct XWndSubclass::Chain {
    HWND hwnd = nullptr;
    WNDPROC original = nullptr;
    std::vector<XWndSubclass*> objects;
    int running = 0;     // messages of the chain on the stack
    bool listed = true;  // found by its window (false once the window is gone)
};

namespace {

// Marks a window that has our chain: a window destroyed without our seeing it
// (our procedure cut off below another's) loses the mark, so that a later
// window with the same handle gets a chain of its own.
constexpr wchar_t kChainProperty[] = L"NfWndSubclassChain";

SRWLOCK g_lock = SRWLOCK_INIT;
// Never freed: a chain may outlive the statics.
std::vector<XWndSubclass::Chain*>* g_chains = nullptr;
std::atomic<uint64_t> g_order{0};

// True when the window's procedure should stay the system's subclass chain:
// one is already there (its removal would restore the procedure it saw and
// cut ours off), the window is ANSI, or it belongs to another thread.
bool StaysOnSystemChain(HWND hwnd) {
    if (!::IsWindowUnicode(hwnd) || ::GetWindowThreadProcessId(hwnd, nullptr) != ::GetCurrentThreadId()) return true;
    // The property of the system's subclass chain (version 5, version 6).
    return ::GetPropW(hwnd, L"CC32SubclassInfo") != nullptr || ::GetPropW(hwnd, L"UxSubclassInfo") != nullptr;
}

}  // namespace

XWndSubclass::Chain* XWndSubclass::FindChain(HWND hwnd) {
    ::AcquireSRWLockShared(&g_lock);
    Chain* found = nullptr;
    if (g_chains) {
        for (Chain* c : *g_chains)
            if (c->hwnd == hwnd) {
                found = c;
                break;
            }
    }
    ::ReleaseSRWLockShared(&g_lock);
    return found;
}

void XWndSubclass::List(Chain* chain) {
    ::AcquireSRWLockExclusive(&g_lock);
    if (!g_chains) g_chains = new std::vector<Chain*>();
    g_chains->push_back(chain);
    ::ReleaseSRWLockExclusive(&g_lock);
}

void XWndSubclass::Unlist(Chain* chain) {
    ::AcquireSRWLockExclusive(&g_lock);
    if (g_chains) g_chains->erase(std::remove(g_chains->begin(), g_chains->end(), chain), g_chains->end());
    ::ReleaseSRWLockExclusive(&g_lock);
    chain->listed = false;
}

// Our procedure leaves the window when it is on top; another subclass above
// keeps it there, passing messages on, until a later message finds it on top
// again.
void XWndSubclass::ReleaseChain(Chain* chain) {
    if (!chain->objects.empty() || chain->running) return;
    if (chain->listed) {
        if (::IsWindow(chain->hwnd)) {
            if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(chain->hwnd, GWLP_WNDPROC)) != ChainProc) return;
            ::SetWindowLongPtrW(chain->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(chain->original));
            ::RemovePropW(chain->hwnd, kChainProperty);
        }
        Unlist(chain);
    }
    delete chain;
}

XWndSubclass::~XWndSubclass() {
    for (Frame* frame = frames_; frame; frame = frame->outer) frame->alive = false;
    Detach();
}

bool XWndSubclass::Attach(HWND hwnd) {
    if (hwnd_ || !hwnd || !::IsWindow(hwnd)) return false;
    Chain* chain = FindChain(hwnd);
    if (chain && ::GetPropW(hwnd, kChainProperty) != chain) {
        // The chain of a destroyed window whose handle came back.
        Unlist(chain);
        if (chain->objects.empty() && !chain->running) delete chain;
        chain = nullptr;
    }
    if (!chain) {
        if (StaysOnSystemChain(hwnd)) {
            if (!::SetWindowSubclass(hwnd, SubclassProc, reinterpret_cast<UINT_PTR>(this),
                                     reinterpret_cast<DWORD_PTR>(this)))
                return false;
            hwnd_ = hwnd;
            return true;
        }
        chain = new Chain();
        chain->hwnd = hwnd;
        if (!::SetPropW(hwnd, kChainProperty, chain)) {
            delete chain;
            return false;
        }
        List(chain);
        ::SetLastError(0);
        const LONG_PTR previous = ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ChainProc));
        if (!previous) {
            ::RemovePropW(hwnd, kChainProperty);
            Unlist(chain);
            delete chain;
            return false;
        }
        chain->original = reinterpret_cast<WNDPROC>(previous);
    }
    order_ = ++g_order;
    chain->objects.push_back(this);
    chain_ = chain;
    hwnd_ = hwnd;
    return true;
}

void XWndSubclass::Detach() {
    if (!hwnd_) return;
    if (Chain* chain = chain_) {
        chain->objects.erase(std::remove(chain->objects.begin(), chain->objects.end(), this), chain->objects.end());
        chain_ = nullptr;
        hwnd_ = nullptr;
        ReleaseChain(chain);
        return;
    }
    ::RemoveWindowSubclass(hwnd_, SubclassProc, reinterpret_cast<UINT_PTR>(this));
    hwnd_ = nullptr;
}

LRESULT XWndSubclass::CallPrevious(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Outside a message of ours there is no position in the chain to continue
    // from: the window's whole procedure would run, us included.
    if (current_) {
        if (currentChain_) return CallBelow(currentChain_, currentOrder_, current_, msg, wParam, lParam);
        return ::DefSubclassProc(current_, msg, wParam, lParam);
    }
    return ::DefWindowProcW(hwnd_, msg, wParam, lParam);
}

LRESULT CALLBACK XWndSubclass::ChainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Chain* chain = FindChain(hwnd);
    if (!chain) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    ++chain->running;
    const LRESULT result = CallBelow(chain, UINT64_MAX, hwnd, msg, wParam, lParam);
    --chain->running;
    if (msg == WM_NCDESTROY) {
        // The chain ends with the window: its objects are detached.
        for (XWndSubclass* object : chain->objects) {
            object->hwnd_ = nullptr;
            object->chain_ = nullptr;
        }
        chain->objects.clear();
        if (chain->listed) Unlist(chain);
    }
    ReleaseChain(chain);
    return result;
}

LRESULT XWndSubclass::CallBelow(Chain* chain, uint64_t below, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    for (auto it = chain->objects.rbegin(); it != chain->objects.rend(); ++it)
        if ((*it)->order_ < below) return (*it)->Run(chain, hwnd, msg, wParam, lParam);
    // A message that outlived its window (destroyed while it was handled)
    // has no procedure left to go to.
    if (!chain->listed) return 0;
    return ::CallWindowProcW(chain->original, hwnd, msg, wParam, lParam);
}

LRESULT XWndSubclass::Run(Chain* chain, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Frame frame{frames_, true};
    frames_ = &frame;
    const uint64_t order = order_;
    HWND savedWindow = current_;
    Chain* savedChain = currentChain_;
    const uint64_t savedOrder = currentOrder_;
    current_ = hwnd;
    currentChain_ = chain;
    currentOrder_ = order;
    LRESULT result = 0;
    const bool handled = ProcessWindowMessage(hwnd, msg, wParam, lParam, result);
    if (frame.alive) {
        current_ = savedWindow;
        currentChain_ = savedChain;
        currentOrder_ = savedOrder;
    }
    // The rest of the chain continues from our position, also after we left it.
    if (!handled) result = CallBelow(chain, order, hwnd, msg, wParam, lParam);
    if (frame.alive) frames_ = frame.outer;
    return result;
}

LRESULT CALLBACK XWndSubclass::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR refData) {
    auto* self = reinterpret_cast<XWndSubclass*>(refData);
    Frame frame{self->frames_, true};
    self->frames_ = &frame;
    LRESULT result = 0;
    HWND saved = self->current_;
    Chain* savedChain = self->currentChain_;
    self->current_ = hwnd;
    self->currentChain_ = nullptr;
    const bool handled = self->ProcessWindowMessage(hwnd, msg, wParam, lParam, result);
    if (frame.alive) {
        self->current_ = saved;
        self->currentChain_ = savedChain;
    }
    if (!handled) result = ::DefSubclassProc(hwnd, msg, wParam, lParam);
    if (!frame.alive) return result;
    self->frames_ = frame.outer;
    // The chain ends with the window: leave it so nothing calls into us later.
    if (msg == WM_NCDESTROY) self->Detach();
    return result;
}
