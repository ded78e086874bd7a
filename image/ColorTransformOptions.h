#pragma once
// Construction and run-time options of colour transforms.
#include <cstdint>
#include <optional>

namespace gfx {

struct ColorTransformBuildOptions {
    int disableSimplify = 0;  // 0: the step list is simplified
    int srcBitDepth = 8;
    int dstBitDepth = 8;
    bool toneMapPqAndHlg = false;
};

struct HdrMasteringDisplay {
    float primaries[8] = {};  // rx, ry, gx, gy, bx, by, wx, wy
    float maxLuminance = 0.0f;
    float minLuminance = 0.0f;
};

struct HdrContentLightLevel {
    uint32_t maxContentLightLevel = 0;
    uint32_t maxFrameAverageLightLevel = 0;
};

struct HdrMetadata {
    std::optional<HdrMasteringDisplay> masteringDisplay;
    std::optional<HdrContentLightLevel> contentLightLevel;
    std::optional<float> nominalDiffuseWhite;  // nits
};

// Read by the steps at every application.
struct ColorTransformOptions {
    float shaderOffset = 0.0f;      // shader form only
    float shaderMultiplier = 1.0f;  // shader form only
    std::optional<HdrMetadata> hdrMetadata;
    float sdrWhiteNits = 203.0f;             // what SDR white 1.0 stands for
    float dstMaxLuminanceRelative = 1.0f;    // destination peak / SDR white
};

}  // namespace gfx
