#pragma once
// Results of the capture engines (0 is success).
#include <cstdint>

using CaptureError = uint32_t;

inline constexpr CaptureError CAPTURE_OK = 0;
// The capture failed; the caller may retry with another engine.
inline constexpr CaptureError CAPTURE_E_FAILED = 0xABB00001;
// The duplication was lost or the DXGI factory is no longer current:
// Release, Init and capture again.
inline constexpr CaptureError CAPTURE_E_ACCESS_LOST = 0xABB00002;
// No output could be duplicated: DXGI is unusable, use GDI.
inline constexpr CaptureError CAPTURE_E_NO_OUTPUT = 0xABB00004;
// The DXGI factory could not be created, or Init was called on an
// initialised object (also: DXGI capture switched off by the caller).
inline constexpr CaptureError CAPTURE_E_UNAVAILABLE = 0xABB00005;
