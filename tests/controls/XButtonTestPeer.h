#pragma once
// The button's state that only tests read: how many timers it set over its
// life (the one-timer rule).
#include "controls/XButton.h"

class XButtonTestPeer {
public:
    explicit XButtonTestPeer(const XButton& b) : b_(b) {}

    int TimersStarted() const { return b_.timersStarted_; }

private:
    const XButton& b_;
};
