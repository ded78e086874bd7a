/*
 * Provides folder creation, CRC-32, wildcard listing and the folder test. CreateDirectoryTree
 * tries each backslash-ended prefix and then the full path, and the final folder test chosen by
 * the build decides its result. Crc32Update folds eight bytes per step with tables built at
 * compile time, then finishes the remainder one byte at a time.
 */
#include "foundation/XFileUtil.h"
#include "foundation/FoundationSeams.h"
#include "foundation/XOwners.h"
#include <shlwapi.h>
#include "foundation/BuildTraits.h"
#include "foundation/XPathUtil.h"

bool CreateDirectoryTree(const std::wstring& path) {
    if (path.empty()) return false;
    if (::PathIsDirectoryW(path.c_str())) return true;
    // Every level from the top down; a level that exists already, or cannot be
    // made, is skipped and the end result decides.
    const size_t first = path.find(L'\\');
    // Starting after the first backslash skips the drive part; example: C:\a\b tries C:\a and then
    // the full path.
    for (size_t i = first == std::wstring::npos ? first : path.find(L'\\', first + 1); i != std::wstring::npos;
         i = path.find(L'\\', i + 1)) {
        ::CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
    }
    ::CreateDirectoryW(path.c_str(), nullptr);
    return xbuild::kLongPathFolderCheck ? IsDirectory(path) : ::PathIsDirectoryW(path.c_str()) != FALSE;
}

namespace {
// Eight tables for slicing by 8: eight input bytes per step instead of one
// (the setup program checks whole packages of 100 MB and more).
struct Crc32Table {
    uint32_t v[8][256];
    // v() zero-fills the table so the constructor can run in a constant expression.
    constexpr Crc32Table() : v() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            v[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i) {
            // v[t][i] is the effect of byte i followed by t zero bytes, which lets eight input
            // bytes be folded in one step.
            for (int t = 1; t < 8; ++t) v[t][i] = (v[t - 1][i] >> 8) ^ v[0][v[t - 1][i] & 0xFF];
        }
    }
};
constexpr Crc32Table kCrcTable;
}  // namespace

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size) {
    // A null pointer returns 0, not the running CRC, even when size is 0.
    if (!data) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const auto& t = kCrcTable.v;
    // Inverting on entry and exit lets callers chain calls: start from 0 and pass each result back
    // in.
    crc = ~crc;
    for (; size >= 8; size -= 8, p += 8) {
        // The first four bytes are mixed into the 32-bit CRC little-endian; the last four index
        // their tables directly.
        const uint32_t lo = crc ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][p[4]] ^
              t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; size; --size) crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void FindFiles(const std::wstring& pattern, std::vector<std::wstring>& paths) {
    paths.clear();
    const size_t slash = pattern.rfind(L'\\');
    // The folder part keeps its trailing backslash, since cFileName holds only the name.
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : pattern.substr(0, slash + 1);
    WIN32_FIND_DATAW fd{};
    XFindHandle find(::FindFirstFileW(pattern.c_str(), &fd));
    if (!find) return;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) paths.push_back(folder + fd.cFileName);
    } while (::FindNextFileW(find.get(), &fd));
}

namespace {
bool IsLongPath(const std::wstring& path) { return path.size() >= MAX_PATH; }
}  // namespace

bool IsDirectory(const std::wstring& path) {
    const std::wstring p = IsLongPath(path) ? ToLongPath(path) : path;
    return ::PathIsDirectoryW(p.c_str()) != FALSE;
}
