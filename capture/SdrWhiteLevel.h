#pragma once
// The SDR white level of an output: how bright (in nits) the desktop shows
// SDR white, which maps half-float HDR captures to 8-bit.
#include <windows.h>
#include <dxgi1_6.h>

inline constexpr float kDefaultSdrWhiteNits = 200.0f;

// The white level of the active path whose source is the monitor's GDI
// device: SDRWhiteLevel * 80 / 1000 nits; 200 when it cannot be read. The
// display configuration is read through CaptureSeams.
float GetSdrWhiteLevel(const wchar_t* gdiDeviceName);
// The same for an output (its monitor's device name).
float GetSdrWhiteLevel(IDXGIOutput6* output);
