#pragma once
// Writes and reads AVIF files by calling libavif itself (linked statically
// into the test or benchmark), not through the program's AVIF library. Its
// interface names no libavif type: the program's own declarations of those
// types (platform/AvifLite.h) live in the other source files of the same
// executable, and the two sets must never meet in one file.
#include <cstdint>
#include <string>
#include <vector>

namespace avifdirect {

// RGBA samples, four per pixel, 8-bit values in uint16_t for depth 8.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 8;  // 8, 10 or 12
    std::vector<uint16_t> rgba;
};

struct EncodeSpec {
    int yuvFormat = 1;        // 1 4:4:4, 2 4:2:2, 3 4:2:0, 4 4:0:0
    int quality = 100;
    int speed = 8;
    int threads = 1;
    bool alpha = false;       // encode the alpha channel too
    bool pq = false;          // BT.2020 primaries, PQ transfer, BT.2020 matrix, full range
    int rotation = 0;         // irot angle, counter-clockwise quarter turns
    std::vector<uint8_t> exif;
};

// The libavif version the executable links ("1.4.2").
std::string Version();

bool Encode(const Picture& picture, const EncodeSpec& spec, std::vector<uint8_t>& file, std::string* error);
// Decodes to RGBA at the file's depth; the CICP values of the file are returned too.
bool Decode(const std::vector<uint8_t>& file, Picture& picture, int* transfer, std::string* error);

// 8-bit BGRA rows in and out, as the program's SDR path exchanges them.
bool EncodeBgra8(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride, const EncodeSpec& spec,
                 std::vector<uint8_t>& file);
bool DecodeBgra8(const std::vector<uint8_t>& file, uint32_t& width, uint32_t& height, std::vector<uint8_t>& pixels);

}  // namespace avifdirect
