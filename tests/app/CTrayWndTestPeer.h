#pragma once
// The tray window's state the application tests set: the dialog it keeps
// open (a stand-in window makes the tray behave as with an open dialog).
#include <windows.h>

#include "app/CTrayWnd.h"

class CTrayWndTestPeer {
public:
    explicit CTrayWndTestPeer(CTrayWnd& t) : t_(t) {}

    HWND& dialog() { return t_.dialog_; }

private:
    CTrayWnd& t_;
};

inline CTrayWndTestPeer Peer(CTrayWnd& t) { return CTrayWndTestPeer(t); }
