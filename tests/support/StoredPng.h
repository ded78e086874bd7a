#pragma once
// Test images as PNG files both builds can read (no encoder needed): the
// controls tests' skin images and the pictures of the skin checker.
#include <algorithm>
#include <cstdint>
#include <string>

#include "foundation/XFileUtil.h"
#include "image/XBitmap.h"

namespace nftest {

// A 32-bpp RGBA PNG of the bitmap (0xAABBGGRR pixels), stored without
// compression, so both builds can write their test images.
inline std::string PngOf(const XBitmap& b) {
    auto be32 = [](std::string& out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    auto chunk = [&](std::string& out, const char* type, const std::string& data) {
        be32(out, static_cast<uint32_t>(data.size()));
        std::string body = std::string(type, 4) + data;
        out += body;
        be32(out, Crc32Update(0, body.data(), body.size()));
    };
    std::string raw;
    for (int y = 0; y < b.height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < b.width; ++x) {
            const uint32_t c = b.GetPixel(x, y);
            raw.push_back(static_cast<char>(c & 0xFF));
            raw.push_back(static_cast<char>((c >> 8) & 0xFF));
            raw.push_back(static_cast<char>((c >> 16) & 0xFF));
            raw.push_back(static_cast<char>(c >> 24));
        }
    }
    std::string z("\x78\x01", 2);
    uint32_t a = 1, bsum = 0;
    for (unsigned char ch : raw) {
        a = (a + ch) % 65521;
        bsum = (bsum + a) % 65521;
    }
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n >= raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<char>(n & 0xFF));
        z.push_back(static_cast<char>(n >> 8));
        z.push_back(static_cast<char>(~n & 0xFF));
        z.push_back(static_cast<char>((~n >> 8) & 0xFF));
        z.append(raw, at, n);
        if (last) break;
    }
    be32(z, (bsum << 16) | a);
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    be32(header, static_cast<uint32_t>(b.width));
    be32(header, static_cast<uint32_t>(b.height));
    header += std::string("\x08\x06\x00\x00\x00", 5);
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", std::string());
    return out;
}

}  // namespace nftest
