#pragma once
// A window subclass object: several objects can subclass one window and
// detach in any order, which a chain of saved window procedures cannot do.
// The object detaches itself when it is destroyed and when the window is
// destroyed.
//
// The objects of one window share one procedure of ours, installed once and
// holding them in order; a message reaches them without the window-property
// lookups the system's subclass chain (SetWindowSubclass) makes for every
// message and every step of it, each a server round trip on Wine. A window
// whose procedure is already the system's subclass chain, or an ANSI window,
// takes the objects on the system's chain instead, so that removals there
// cannot cut ours off. Our procedure leaves the window when its last object
// does, or with the next message once it is on top again.
#include <windows.h>

#include <cstdint>

class XWndSubclass {
public:
    XWndSubclass() = default;
    virtual ~XWndSubclass();
    XWndSubclass(const XWndSubclass&) = delete;
    XWndSubclass& operator=(const XWndSubclass&) = delete;

    // Subclasses a window of the calling thread; false when already attached
    // or when the system refuses.
    bool Attach(HWND hwnd);
    // Leaves the chain; harmless when not attached. May be called from inside
    // ProcessWindowMessage.
    void Detach();
    HWND hwnd() const { return hwnd_; }
    bool IsAttached() const { return hwnd_ != nullptr; }

    // The objects of one window on our chain (XWndSubclass.cpp).
    struct Chain;

protected:
    // Returns true when the message was handled, with its result in `result`;
    // false passes it on to the next procedure of the chain.
    virtual bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
    // The procedure the window had before this object (the next in the chain);
    // DefWindowProcW when not attached.
    LRESULT CallPrevious(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    // The system's subclass chain.
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR refData);
    // Our own chain: the window's procedure while objects are on it.
    static LRESULT CALLBACK ChainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // The next object of the chain below `below` (attach order), or the
    // window's own procedure.
    static LRESULT CallBelow(Chain* chain, uint64_t below, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Runs this object's handling of one message of our chain.
    LRESULT Run(Chain* chain, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // The chains by window.
    static Chain* FindChain(HWND hwnd);
    static void List(Chain* chain);
    static void Unlist(Chain* chain);
    // Ends a chain without objects and outside its messages.
    static void ReleaseChain(Chain* chain);

    HWND hwnd_ = nullptr;
    Chain* chain_ = nullptr;  // our chain; null on the system's
    uint64_t order_ = 0;      // when attached to our chain: later ones run first
    // One per message this object is in, innermost first: the destructor
    // marks them, so that a message whose handling destroyed the object (a
    // host deleting it in its own WM_DESTROY, say) does not touch it again.
    struct Frame {
        Frame* outer;
        bool alive;
    };
    Frame* frames_ = nullptr;
    // The window whose message this object is processing (null outside one):
    // CallPrevious continues the chain from here, also after a Detach.
    HWND current_ = nullptr;
    Chain* currentChain_ = nullptr;
    uint64_t currentOrder_ = 0;
};
