#pragma once
// The SDR white level of an output: how bright (in nits) the desktop shows
// SDR white, which maps half-float HDR captures to 8-bit.
#include <windows.h>
#include <dxgi1_6.h>

inline constexpr float kDefaultSdrWhiteNits = 200.0f;

// The display-configuration functions, replaceable for tests.
struct DisplayConfigApi {
    LONG(WINAPI* getBufferSizes)(UINT32 flags, UINT32* pathCount, UINT32* modeCount) = GetDisplayConfigBufferSizes;
    LONG(WINAPI* query)(UINT32 flags, UINT32* pathCount, DISPLAYCONFIG_PATH_INFO* paths, UINT32* modeCount,
                        DISPLAYCONFIG_MODE_INFO* modes, DISPLAYCONFIG_TOPOLOGY_ID* topology) = QueryDisplayConfig;
    LONG(WINAPI* getDeviceInfo)(DISPLAYCONFIG_DEVICE_INFO_HEADER* request) = DisplayConfigGetDeviceInfo;
};

// The white level of the active path whose source is the monitor's GDI
// device: SDRWhiteLevel * 80 / 1000 nits; 200 when it cannot be read.
float GetSdrWhiteLevel(const wchar_t* gdiDeviceName, const DisplayConfigApi& api = DisplayConfigApi{});
// The same for an output (its monitor's device name).
float GetSdrWhiteLevel(IDXGIOutput6* output, const DisplayConfigApi& api = DisplayConfigApi{});
