#pragma once
// Moving and pressing the mouse the way a user does: SendInput, so the
// system turns it into the messages (and hit tests, leave notices and
// capture) a real pointer gives.
#include <windows.h>

#include "tests/support/TestSupport.h"

namespace nftest {

// One mouse event; with MOUSEEVENTF_ABSOLUTE, (x, y) is a screen point.
inline void MouseEvent(DWORD flags, int x = 0, int y = 0) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    if (flags & MOUSEEVENTF_ABSOLUTE) {
        in.mi.dx = ::MulDiv(x, 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
        in.mi.dy = ::MulDiv(y, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    }
    ::SendInput(1, &in, sizeof(in));
}

// The pointer to a screen point, then this thread's messages for `pumpMs`.
inline void MouseTo(POINT p, DWORD pumpMs = 30) {
    MouseEvent(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, p.x, p.y);
    PumpMessages(pumpMs);
}

// Presses the left button at `from`, moves to `to` in `steps` steps and
// releases it there (the press can be checked by `whilePressed` before the
// moves, and the drag by `whileDragged` before the release).
template <typename F, typename G>
void LeftDrag(POINT from, POINT to, int steps, F whilePressed, G whileDragged) {
    MouseTo(from);
    PumpMessages(60);
    MouseEvent(MOUSEEVENTF_LEFTDOWN);
    PumpMessages(60);
    whilePressed();
    for (int step = 1; step <= steps; ++step)
        MouseTo(POINT{from.x + (to.x - from.x) * step / steps, from.y + (to.y - from.y) * step / steps});
    PumpMessages(60);
    whileDragged();
    MouseEvent(MOUSEEVENTF_LEFTUP);
    PumpMessages(200);
}
inline void LeftDrag(POINT from, POINT to, int steps = 4) {
    LeftDrag(from, to, steps, [] {}, [] {});
}

}  // namespace nftest
