#pragma once
// The red outline shared by the window finder and the preview frame: the
// window's shape is a ring of kFrameRingWidth pixels along its client edge,
// painted red.
#include <windows.h>

inline constexpr int kFrameRingWidth = 5;

// Sets the window region to the client rectangle minus the rectangle inset
// by the ring width on every side. A window too small for a hole keeps its
// whole client rectangle.
void ApplyFrameRingRegion(HWND window);
// WM_PAINT of the outline: the client rectangle filled with red.
void PaintFrameRing(HWND window);
