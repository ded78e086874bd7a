#pragma once
// What the skin's host window side does differently in the setup program's
// build, as constants the host subclass reads (the foundation's are in
// foundation/BuildTraits.h). The installer's window takes only client-area
// presses of the left and right buttons, moves and the vertical wheel, and
// the skin always paints it.
#include "foundation/BuildTraits.h"

namespace xbuild {

// Middle-button presses and releases go to the controls.
inline constexpr bool kHostMiddleButton = !kSetupBuild;
// The horizontal wheel goes to the control under the cursor.
inline constexpr bool kHostHorizontalWheel = !kSetupBuild;
// Moves and left-button presses over the non-client area are routed as well.
inline constexpr bool kHostNonClientMouse = !kSetupBuild;
// WM_DPICHANGED moves the window to the suggested rectangle and scales the
// skin (when the host asked to follow DPI changes).
inline constexpr bool kHostFollowsDpi = !kSetupBuild;
// The host paints itself unless the skin is asked to; otherwise the skin
// paints every WM_PAINT.
inline constexpr bool kHostPaintsUnlessAsked = !kSetupBuild;
// A press on a resize border is left to the system's sizing.
inline constexpr bool kHostBorderPressSizes = !kSetupBuild;

}  // namespace xbuild
