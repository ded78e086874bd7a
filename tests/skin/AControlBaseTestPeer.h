#pragma once
// The control base's state that only tests read or set: the mouse-capture
// flag, whether the control owns its cursor, and the opaque flag a test
// clears to take the composition's cover shortcut away.
#include <cstdint>

#include "skin/core/AControlBase.h"

class AControlBaseTestPeer {
public:
    explicit AControlBaseTestPeer(AControlBase& c) : c_(c) {}

    uint32_t& capture() { return c_.capture; }
    uint8_t& ownsCursor() { return c_.ownsCursor; }
    uint8_t& opaque() { return c_.opaque; }

private:
    AControlBase& c_;
};
