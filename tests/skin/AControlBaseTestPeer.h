#pragma once
// The control base's state that only tests read or set: the mouse-capture
// flag, whether the control owns its cursor, the opaque flag a test clears
// to take the composition's cover shortcut away, and the common attributes
// and settings a test sets up directly.
#include <cstdint>

#include "skin/core/AControlBase.h"

class AControlBaseTestPeer {
public:
    explicit AControlBaseTestPeer(AControlBase& c) : c_(c) {}

    uint32_t& capture() { return c_.capture_; }
    uint8_t& ownsCursor() { return c_.ownsCursor_; }
    uint8_t& opaque() { return c_.opaque_; }
    XControlCommon& common() { return c_.common_; }
    XSkinCreateParam* params() { return c_.createParams_; }

private:
    AControlBase& c_;
};
