/*
 * Reads an output's SDR white level from the display configuration. The active paths are fetched,
 * the path whose source maps to the given GDI device name is found, and that path's target white
 * level is converted to nits. Any failure along the way falls back to kDefaultSdrWhiteNits.
 */
#include "capture/SdrWhiteLevel.h"

#include "capture/CaptureSeams.h"

#include <cwchar>
#include <vector>

float GetSdrWhiteLevel(const wchar_t* gdiDeviceName) {
    if (!gdiDeviceName) return kDefaultSdrWhiteNits;
    const CaptureSeamTable& api = CaptureSeams();
    std::vector<DISPLAYCONFIG_PATH_INFO> paths;
    std::vector<DISPLAYCONFIG_MODE_INFO> modes;
    // Sizes and the query are retried together, because a topology change between them makes the
    // buffers too small. Sixteen failed rounds give up.
    for (int attempt = 0;; ++attempt) {
        if (attempt == 16) return kDefaultSdrWhiteNits;  // the topology keeps changing
        UINT32 pathCount = 0, modeCount = 0;
        if (api.getDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &pathCount, &modeCount) != ERROR_SUCCESS)
            return kDefaultSdrWhiteNits;
        paths.resize(pathCount);
        modes.resize(modeCount);
        const LONG r =
            api.queryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &pathCount, paths.data(), &modeCount, modes.data(), nullptr);
        if (r == ERROR_INSUFFICIENT_BUFFER) continue;  // the topology changed between the calls
        if (r != ERROR_SUCCESS) return kDefaultSdrWhiteNits;
        // The call writes back how many paths it filled, so the vector is cut to that count before
        // the scan.
        paths.resize(pathCount);
        break;
    }
    for (const DISPLAYCONFIG_PATH_INFO& path : paths) {
        DISPLAYCONFIG_SOURCE_DEVICE_NAME source{};
        source.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME;
        source.header.size = sizeof(source);
        source.header.adapterId = path.sourceInfo.adapterId;
        source.header.id = path.sourceInfo.id;
        if (api.displayConfigGetDeviceInfo(&source.header) != ERROR_SUCCESS) continue;
        if (std::wcscmp(source.viewGdiDeviceName, gdiDeviceName) != 0) continue;

        DISPLAYCONFIG_SDR_WHITE_LEVEL white{};
        white.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_SDR_WHITE_LEVEL;
        white.header.size = sizeof(white);
        // The white level is asked of the path's target, while the name matched above belongs to
        // its source.
        white.header.adapterId = path.targetInfo.adapterId;
        white.header.id = path.targetInfo.id;
        if (api.displayConfigGetDeviceInfo(&white.header) != ERROR_SUCCESS) continue;
        // SDRWhiteLevel is in thousandths of 80 nits: 1000 gives 80 nits and 2500 gives 200.
        return static_cast<float>(white.SDRWhiteLevel) * 80.0f / 1000.0f;
    }
    return kDefaultSdrWhiteNits;
}

float GetSdrWhiteLevel(IDXGIOutput6* output) {
    DXGI_OUTPUT_DESC1 desc{};
    if (!output || FAILED(output->GetDesc1(&desc))) return kDefaultSdrWhiteNits;
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    if (!::GetMonitorInfoW(desc.Monitor, &info)) return kDefaultSdrWhiteNits;
    return GetSdrWhiteLevel(info.szDevice);
}
