/*
 * Assembles minimal PNG files from chosen chunks, and splits PNG bytes back into chunks, for codec
 * tests. BuildPng writes the signature, IHDR, the caller's chunks before and after a single
 * zlib-compressed IDAT, and IEND. AppendChunk frames each chunk with its length and CRC.
 * ListChunks walks the same framing after the 8-byte signature, and Find returns the first chunk
 * of a given type.
 */
#pragma once
// Small PNG builder and chunk lister for codec tests: files with exactly the
// chunks a test needs, and the chunks an encoder wrote.
#include <zlib.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pngtest {

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// Big-endian, the byte order PNG uses for all multi-byte integers.
inline void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

inline void AppendChunk(std::vector<uint8_t>& out, const std::string& type, const std::vector<uint8_t>& data) {
    PutBE32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    // The CRC covers the type and data but not the length field, as the PNG format defines.
    PutBE32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// Compression and filter method are always 0; for example, Ihdr(2,1,8,6) gives 13 bytes: 00000002
// 00000001 08 06 00 00 00.
inline std::vector<uint8_t> Ihdr(uint32_t w, uint32_t h, int depth, int colourType, int interlace = 0) {
    std::vector<uint8_t> d;
    PutBE32(d, w);
    PutBE32(d, h);
    d.push_back(uint8_t(depth));
    d.push_back(uint8_t(colourType));
    d.push_back(0);
    d.push_back(0);
    d.push_back(uint8_t(interlace));
    return d;
}

// rows: unfiltered scanlines, each w * bytes-per-pixel (packed for < 8 bits);
// a filter byte 0 is added per row.
inline std::vector<uint8_t> BuildPng(uint32_t w, uint32_t h, int depth, int colourType,
                                     const std::vector<std::vector<uint8_t>>& rows,
                                     const std::vector<Chunk>& before = {}, const std::vector<Chunk>& after = {}) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    AppendChunk(out, "IHDR", Ihdr(w, h, depth, colourType));
    for (const Chunk& c : before) AppendChunk(out, c.type, c.data);
    std::vector<uint8_t> raw;
    for (const auto& r : rows) {
        // Filter type 0 before each row means the row bytes are stored unchanged.
        raw.push_back(0);
        raw.insert(raw.end(), r.begin(), r.end());
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> z(size);
    // compressBound sizes the buffer for the worst case, and compress then sets size to the actual
    // compressed length.
    compress(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    z.resize(size);
    AppendChunk(out, "IDAT", z);
    for (const Chunk& c : after) AppendChunk(out, c.type, c.data);
    AppendChunk(out, "IEND", {});
    return out;
}

inline std::vector<Chunk> ListChunks(const std::vector<uint8_t>& png) {
    std::vector<Chunk> chunks;
    size_t p = 8;
    // Each chunk needs 12 bytes of length, type and CRC around its data. A truncated chunk ends
    // the walk, and CRCs are not checked.
    while (p + 12 <= png.size()) {
        uint32_t n = (uint32_t(png[p]) << 24) | (uint32_t(png[p + 1]) << 16) | (uint32_t(png[p + 2]) << 8) | png[p + 3];
        if (p + 12 + n > png.size()) break;
        Chunk c;
        c.type.assign(reinterpret_cast<const char*>(&png[p + 4]), 4);
        c.data.assign(png.begin() + static_cast<ptrdiff_t>(p + 8), png.begin() + static_cast<ptrdiff_t>(p + 8 + n));
        chunks.push_back(std::move(c));
        p += 12 + n;
    }
    return chunks;
}

// Returns the first match, or null if there is none. The pointer stays valid only while the vector
// is unchanged.
inline const Chunk* Find(const std::vector<Chunk>& chunks, const std::string& type) {
    for (const Chunk& c : chunks)
        if (c.type == type) return &c;
    return nullptr;
}

}  // namespace pngtest
