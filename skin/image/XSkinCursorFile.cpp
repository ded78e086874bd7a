// Cursor files of a skin (the main program's build): checked, then loaded.
#include "skin/image/XSkinCursor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include "foundation/XByteBuffer.h"
#include "foundation/XFileWriteStream.h"
#include "skin/image/XSkinFileMan.h"

namespace {

// The system's cursor readers trust the headers they are given (a bitmap
// of width 0 divides by zero inside LoadCursorFromFileW), so a skin's cursor
// file is checked before it is handed over.
constexpr uint32_t kMaxCursorImages = 64;
constexpr uint32_t kMaxCursorSide = 256;
constexpr uint32_t kMaxCursorFrames = 1024;

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Read32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// One image of a cursor or icon directory: a PNG stream or a DIB with its
// colour table, its colour bits and its mask, all within `size` bytes.
bool CursorImageValid(const uint8_t* p, uint32_t size) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::memcmp(p, kPng, 8) == 0) {
        if (size < 33 || std::memcmp(p + 12, "IHDR", 4) != 0) return false;
        const uint32_t w = p[16] << 24 | p[17] << 16 | p[18] << 8 | p[19];
        const uint32_t h = p[20] << 24 | p[21] << 16 | p[22] << 8 | p[23];
        return w >= 1 && w <= kMaxCursorSide && h >= 1 && h <= kMaxCursorSide;
    }
    if (size < 40) return false;
    const uint32_t headerSize = Read32(p);
    const int32_t width = static_cast<int32_t>(Read32(p + 4));
    const int32_t height = static_cast<int32_t>(Read32(p + 8));  // colour and mask together
    const uint16_t planes = Read16(p + 12), bits = Read16(p + 14);
    const uint32_t compression = Read32(p + 16), used = Read32(p + 32);
    if (headerSize < 40 || headerSize > size || planes != 1) return false;
    if (width < 1 || static_cast<uint32_t>(width) > kMaxCursorSide) return false;
    if (height < 2 || height % 2 != 0 || static_cast<uint32_t>(height / 2) > kMaxCursorSide) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (compression != BI_RGB) return false;
    const uint64_t colours = bits <= 8 ? (used ? used : 1u << bits) : used;
    if (colours > 256) return false;
    const uint64_t rows = static_cast<uint64_t>(height) / 2;
    const uint64_t colourStride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    const uint64_t maskStride = (static_cast<uint64_t>(width) + 31) / 32 * 4;
    return headerSize + colours * 4 + (colourStride + maskStride) * rows <= size;
}

// A .cur or .ico file: its directory and every image inside the data.
bool CursorFileValid(const uint8_t* p, uint64_t size) {
    if (size < 6 || Read16(p) != 0) return false;
    const uint16_t type = Read16(p + 2), count = Read16(p + 4);
    if ((type != 1 && type != 2) || count == 0 || count > kMaxCursorImages) return false;
    if (size < 6 + 16ull * count) return false;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* entry = p + 6 + 16 * i;
        const uint32_t bytes = Read32(entry + 8), offset = Read32(entry + 12);
        if (bytes == 0 || offset < 6 + 16ull * count || static_cast<uint64_t>(offset) + bytes > size) return false;
        if (!CursorImageValid(p + offset, bytes)) return false;
    }
    return true;
}

// An animated cursor: RIFF "ACON" whose chunks lie inside the data, a
// header of its size with sane counts, and valid frames.
bool AnimatedCursorValid(const uint8_t* p, uint64_t size) {
    if (size < 12 || std::memcmp(p + 8, "ACON", 4) != 0) return false;
    const uint64_t end = std::min<uint64_t>(size, 8ull + Read32(p + 4));
    bool header = false;
    uint32_t frames = 0;
    // The chunks at the top level, and those inside a LIST "fram".
    uint64_t pos = 12, listEnd = 0;
    while (pos + 8 <= (listEnd ? listEnd : end)) {
        const uint8_t* chunk = p + pos;
        const uint32_t length = Read32(chunk + 4);
        const uint64_t limit = listEnd ? listEnd : end;
        if (pos + 8 + length > limit) return false;
        if (std::memcmp(chunk, "anih", 4) == 0) {
            if (length < 36 || Read32(chunk + 8) != 36) return false;
            const uint32_t count = Read32(chunk + 12), steps = Read32(chunk + 16);
            if (count == 0 || count > kMaxCursorFrames || steps > kMaxCursorFrames) return false;
            header = true;
        } else if (std::memcmp(chunk, "LIST", 4) == 0 && !listEnd) {
            if (length < 4) return false;
            listEnd = pos + 8 + length;
            pos += 12;
            continue;
        } else if (std::memcmp(chunk, "icon", 4) == 0) {
            if (!CursorFileValid(chunk + 8, length)) return false;
            ++frames;
        }
        pos += 8 + length + (length & 1);
        if (listEnd && pos >= listEnd) {
            pos = listEnd + (listEnd & 1);
            listEnd = 0;
        }
    }
    return header && frames > 0;
}

// LoadCursorFromFileW needs a file: the data go into the unique temporary
// file GetTempFileNameW creates (never a name that could be taken between a
// delete and a new create), which is deleted after the load in every case.
HCURSOR LoadCursorThroughTempFile(const uint8_t* data, int64_t size) {
    wchar_t folder[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH, folder);
    if (n == 0 || n > MAX_PATH) return nullptr;
    wchar_t path[MAX_PATH];
    if (::GetTempFileNameW(folder, L"tmp.", 0, path) == 0) return nullptr;
    HCURSOR cursor = nullptr;
    XFileWriteStream file;
    if (file.Open(path)) {
        const bool written = file.Write(data, size);
        if (file.Close() && written) cursor = ::LoadCursorFromFileW(path);
    }
    ::DeleteFileW(path);
    return cursor;
}

}  // namespace

HCURSOR LoadSkinCursorFile(const wchar_t* name, XSkinFileMan* files) {
    if (!files) return nullptr;
    XByteBuffer data;
    if (!files->ReadFile(name, data, 2)) return nullptr;
    const int64_t size = data.Length();
    if (size > 4 && std::memcmp(data.Data(), "RIFF", 4) == 0) {
        if (!AnimatedCursorValid(data.Data(), static_cast<uint64_t>(size))) return nullptr;
        return reinterpret_cast<HCURSOR>(
            ::CreateIconFromResource(data.Data(), static_cast<DWORD>(size), FALSE, 0x00030000));
    }
    if (!CursorFileValid(data.Data(), static_cast<uint64_t>(size))) return nullptr;
    return LoadCursorThroughTempFile(data.Data(), size);
}
