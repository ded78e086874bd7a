#pragma once
// The capture engines' calls at their boundary that tests replace: the
// display-configuration calls that read an output's SDR white level (a path
// with a chosen white level, or a topology that changes between the calls,
// cannot be made for real), the GDI engine's screen blit and the cursor
// drawer's cursor query (what a capture took, and whether the cursor was
// drawn in). Process-wide; the defaults are the real calls,
// and tests replace entries only through CaptureSeamsOverride.
#include <windows.h>

#include "foundation/XScopedOverride.h"

struct CaptureSeamTable {
    decltype(&::GetDisplayConfigBufferSizes) getDisplayConfigBufferSizes = ::GetDisplayConfigBufferSizes;
    decltype(&::QueryDisplayConfig) queryDisplayConfig = ::QueryDisplayConfig;
    decltype(&::DisplayConfigGetDeviceInfo) displayConfigGetDeviceInfo = ::DisplayConfigGetDeviceInfo;
    decltype(&::BitBlt) bitBlt = ::BitBlt;
    decltype(&::GetCursorInfo) getCursorInfo = ::GetCursorInfo;
};

CaptureSeamTable& CaptureSeams();

// Restores the process-wide table on scope exit.
using CaptureSeamsOverride = XScopedOverride<CaptureSeamTable, CaptureSeams>;
