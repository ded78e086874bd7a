#pragma once
// Cursor files written at test time: a .cur file of one 32-bpp image whose
// header fields can be given, and an animated cursor of one frame.
#include <cstdint>
#include <string>

#include "SkinZipWriter.h"

namespace skintest {

// A 32 x 32, 32-bpp .cur file with its hot spot at (5, 7); the bitmap's
// width, height and bit count can be given.
inline std::string CurFile(uint32_t width = 32, uint32_t height = 64, uint16_t bits = 32) {
    std::string image;
    Add32(image, 40);
    Add32(image, width);
    Add32(image, height);  // colour and mask
    Add16(image, 1);
    Add16(image, bits);
    image.append(24, '\0');
    for (int i = 0; i < 32 * 32; ++i) Add32(image, i < 16 * 32 ? 0xFF2040E0u : 0x80FFFFFFu);
    image.append(32 * 4, '\0');  // AND mask
    std::string s;
    Add16(s, 0);
    Add16(s, 2);  // cursor
    Add16(s, 1);
    s += std::string("\x20\x20\x00\x00", 4);
    Add16(s, 5);
    Add16(s, 7);
    Add32(s, static_cast<uint32_t>(image.size()));
    Add32(s, 22);
    return s + image;
}

// An animated cursor of one frame holding that .cur file.
inline std::string AniFile() {
    const std::string frame = CurFile();
    std::string anih = "anih";
    Add32(anih, 36);
    for (uint32_t v : {36u, 1u, 1u, 0u, 0u, 0u, 0u, 10u, 1u}) Add32(anih, v);  // one frame, AF_ICON
    std::string icon = "icon";
    Add32(icon, static_cast<uint32_t>(frame.size()));
    icon += frame;
    std::string list = "LIST";
    Add32(list, static_cast<uint32_t>(4 + icon.size()));
    list += "fram" + icon;
    std::string body = "ACON" + anih + list;
    std::string s = "RIFF";
    Add32(s, static_cast<uint32_t>(body.size()));
    return s + body;
}

}  // namespace skintest
