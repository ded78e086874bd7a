#pragma once
// Writes zip archives for the skin tests: well-formed stored archives, and
// the offsets of every structure so that a test can break one field.
#include <cstdint>
#include <string>
#include <vector>

namespace skintest {

struct ZipMember {
    std::string name;          // as stored (8-bit)
    std::string data;
    uint16_t method = 0;       // 0 stored, 8 deflated (the data are not compressed here)
    uint16_t flags = 0;        // bit 0: encrypted
    uint32_t attributes = 0;   // external attributes; 0x10 marks a folder
};

struct ZipImage {
    std::string bytes;
    std::vector<size_t> local;    // offset of each member's local header
    std::vector<size_t> central;  // offset of each member's central entry
    size_t end = 0;               // offset of the end record
};

inline uint32_t Crc32(const std::string& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void Put16(std::string& s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}
inline void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void Add16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
inline void Add32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Local headers and data, the central directory, then the end record
// (followed by an archive comment when one is given).
inline ZipImage BuildZip(const std::vector<ZipMember>& members, const std::string& comment = "") {
    ZipImage z;
    std::string& s = z.bytes;
    for (const auto& m : members) {
        z.local.push_back(s.size());
        Add32(s, 0x04034B50);
        Add16(s, 20);
        Add16(s, m.flags);
        Add16(s, m.method);
        Add32(s, 0);  // time and date
        Add32(s, Crc32(m.data));
        Add32(s, static_cast<uint32_t>(m.data.size()));
        Add32(s, static_cast<uint32_t>(m.data.size()));
        Add16(s, static_cast<uint16_t>(m.name.size()));
        Add16(s, 0);
        s += m.name;
        s += m.data;
    }
    const size_t directory = s.size();
    for (size_t i = 0; i < members.size(); ++i) {
        const auto& m = members[i];
        z.central.push_back(s.size());
        Add32(s, 0x02014B50);
        Add16(s, 20);
        Add16(s, 20);
        Add16(s, m.flags);
        Add16(s, m.method);
        Add32(s, 0);
        Add32(s, Crc32(m.data));
        Add32(s, static_cast<uint32_t>(m.data.size()));
        Add32(s, static_cast<uint32_t>(m.data.size()));
        Add16(s, static_cast<uint16_t>(m.name.size()));
        Add16(s, 0);  // extra
        Add16(s, 0);  // comment
        Add16(s, 0);  // disk
        Add16(s, 0);  // internal attributes
        Add32(s, m.attributes);
        Add32(s, static_cast<uint32_t>(z.local[i]));
        s += m.name;
    }
    z.end = s.size();
    Add32(s, 0x06054B50);
    Add16(s, 0);
    Add16(s, 0);
    Add16(s, static_cast<uint16_t>(members.size()));
    Add16(s, static_cast<uint16_t>(members.size()));
    Add32(s, static_cast<uint32_t>(z.end - directory));
    Add32(s, static_cast<uint32_t>(directory));
    Add16(s, static_cast<uint16_t>(comment.size()));
    s += comment;
    return z;
}

// A stored archive of exactly `total` bytes: one member whose data fill
// what the headers leave.
inline std::string ZipOfSize(size_t total) {
    const std::string name = "fill.bin";
    const size_t overhead = 30 + name.size() + 46 + name.size() + 22;
    return BuildZip({{name, std::string(total - overhead, 'z')}}).bytes;
}

}  // namespace skintest
