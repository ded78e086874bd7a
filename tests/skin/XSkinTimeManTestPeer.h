#pragma once
// The time manager's state that only tests read: its hidden windows, the
// running fades, the last timer id given and the control timers held.
#include <cstddef>

#include "skin/core/XSkinTimeMan.h"

class XSkinTimeManTestPeer {
public:
    explicit XSkinTimeManTestPeer(const XSkinTimeMan& t) : t_(t) {}

    HWND TransitionWindow() const { return t_.transitionWindow_; }
    HWND ControlWindow() const { return t_.controlWindow_; }
    size_t TransitionCount() const { return t_.transitions_.size(); }
    UINT LastTimerId() const { return t_.lastTimerId_; }
    size_t ControlTimerCount() const { return t_.controlTimers_.size(); }

private:
    const XSkinTimeMan& t_;
};
