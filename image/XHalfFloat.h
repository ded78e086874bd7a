#pragma once
// IEEE half floats, the channel format of 64-bpp scRGB images.
#include <cstdint>
#include <cstring>

// Moves the half's bits into float position and rescales the exponent bias
// by 2^112: exact for normal and subnormal values; infinities and NaNs become
// large finite values (65536 and above), which every pixel conversion clips.
inline float HalfToFloat(uint16_t h) {
    const uint32_t bits = (static_cast<uint32_t>(h & 0x8000u) << 16) | (static_cast<uint32_t>(h & 0x7FFFu) << 13);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f * 5.192296858534828e33f;  // 2^112
}

// Rounds to the nearest half; beyond 65504 gives infinity, NaN stays NaN.
inline uint16_t FloatToHalf(float value) {
    const float scaled = value * 1.925929944387236e-34f;  // 2^-112 moves the exponent bias to the half's
    uint32_t bits;
    std::memcpy(&bits, &scaled, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    uint32_t magnitude = bits & 0x7FFFFFFFu;
    if (magnitude > 0x7F800000u) return static_cast<uint16_t>(sign | 0x7E00u);
    magnitude = (magnitude + 0x1000u) >> 13;  // round to nearest at the half's last place
    // Beyond 65504 the shift would run into the sign bit: saturate to infinity.
    if (magnitude > 0x7C00u) magnitude = 0x7C00u;
    return static_cast<uint16_t>(sign | magnitude);
}
