#pragma once
// A window subclass object over the system's subclass chain
// (SetWindowSubclass): several objects can subclass one window and detach in
// any order, which a chain of saved window procedures cannot do. The object
// detaches itself when it is destroyed and when the window is destroyed.
#include <windows.h>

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

protected:
    // Returns true when the message was handled, with its result in `result`;
    // false passes it on to the next procedure of the chain.
    virtual bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
    // The procedure the window had before this object (the next in the chain);
    // DefWindowProcW when not attached.
    LRESULT CallPrevious(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR refData);
    HWND hwnd_ = nullptr;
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
};
