// Package tail, layout INI and whole-file CRC of the setup program.
#include "setup/SetupPayload.h"
#include <cstring>
#include <memory>
#include <new>
#include <vector>
#include "foundation/XFileUtil.h"
#include "foundation/XIniFile.h"
#include "foundation/XReadStream.h"

namespace {
// Seven bytes without a terminator, compared byte for byte with SPayloadTail::magic.
constexpr char kMagic[7] = {'S', 'K', 'E', 'R', 'L', 'x', 'X'};

bool ReadAt(XReadStream& s, int64_t at, void* buffer, int64_t n) {
    // A negative offset or a seek that lands elsewhere fails, and a short read counts as failure
    // too.
    if (at < 0 || s.Seek(at) != at) return false;
    int64_t got = 0;
    return s.Read(buffer, n, &got) && got == n;
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Little-endian: bytes 78 56 34 12 give 0x12345678.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
bool IsTail(const SPayloadTail& t) { return std::memcmp(t.magic, kMagic, sizeof kMagic) == 0; }
}  // namespace

bool FindCertificateTable(XReadStream& stream, int64_t* offset, int64_t* size) {
    uint8_t dos[64];
    if (!ReadAt(stream, 0, dos, 64) || dos[0] != 'M' || dos[1] != 'Z') return false;
    // The DOS header's field at 0x3C holds the file offset of the PE signature.
    const int64_t pe = U32(dos + 0x3C);
    // Signature, file header (20 bytes) and the optional header's first 112 bytes.
    uint8_t h[4 + 20 + 112];
    // Only signature, file header and the optional header's 2-byte magic are read here; the rest
    // of the array stays unused.
    if (!ReadAt(stream, pe, h, 4 + 20 + 2) || std::memcmp(h, "PE\0\0", 4) != 0) return false;
    const uint8_t* opt = h + 24;
    const uint16_t magic = U16(opt);
    // The count of data directories sits at 108 in a PE32+ optional header (0x20B) and at 92 in a
    // PE32 one (0x10B); any other magic is refused.
    const int64_t countAt = magic == 0x20B ? 108 : magic == 0x10B ? 92 : -1;
    if (countAt < 0) return false;
    // SizeOfOptionalHeader, 16 bytes into the file header.
    const uint16_t optSize = U16(h + 4 + 16);
    // Data directories follow the count; the certificate table is the fifth.
    const int64_t certAt = countAt + 4 + 4 * 8;
    // The entry must lie within the optional header size the file itself declares.
    if (certAt + 8 > optSize) return false;
    uint8_t count[4], dir[8];
    // At least five directories must exist for the fifth one to be present.
    if (!ReadAt(stream, pe + 24 + countAt, count, 4) || U32(count) <= 4) return false;
    if (!ReadAt(stream, pe + 24 + certAt, dir, 8)) return false;
    // This entry holds a file offset, not an address in memory, and the table's size in bytes.
    const uint32_t at = U32(dir), bytes = U32(dir + 4);
    if (at == 0 || bytes == 0) return false;
    *offset = at;
    *size = bytes;
    return true;
}

bool FindInstallerTail(XReadStream& stream, int64_t* offset, SPayloadTail* tail) {
    const int64_t fileSize = stream.GetSize();
    // A file shorter than one tail cannot hold one.
    if (fileSize < static_cast<int64_t>(sizeof(SPayloadTail))) return false;
    int64_t certOffset = 0, certSize = 0;
    if (FindCertificateTable(stream, &certOffset, &certSize)) {
        // A signed package: the tail is the 16 bytes right before the table.
        // The table's padding is not covered by the signature, so nothing is
        // looked for inside it.
        const int64_t at = certOffset - static_cast<int64_t>(sizeof(SPayloadTail));
        // The tail must start after offset 0 on a 16-byte boundary, and the table must end within
        // the file.
        if (at <= 0 || (at & 15) || certOffset + certSize > fileSize) return false;
        if (!ReadAt(stream, at, tail, sizeof *tail) || !IsTail(*tail)) return false;
        *offset = at;
        return true;
    }
    // The start of the last whole block: a 1000-byte file gives (992 - 16) = 976, the block that
    // ends at 992.
    int64_t at = (fileSize & ~int64_t{15}) - 16;
    for (int i = 0; i < kTailSearchBlocks && at > 0; ++i, at -= 16) {
        // A read failure ends the search rather than skipping that block.
        if (!ReadAt(stream, at, tail, sizeof *tail)) return false;
        if (IsTail(*tail)) {
            *offset = at;
            return true;
        }
    }
    return false;
}

int64_t ReadSkerlIntSetting(const XIniFile& ini, const wchar_t* key) {
    const XIniEntry* e = ini.FindValue(L"skerl", key);
    if (!e) return 0;
    uint64_t v = 0;
    for (wchar_t c : e->value) {
        // Reading stops at the first non-digit: "12ab" gives 12, "-5" and an empty value give 0.
        if (c < L'0' || c > L'9') break;
        v = v * 10 + static_cast<uint64_t>(c - L'0');
    }
    return static_cast<int64_t>(v);
}

bool ReadTailIni(XReadStream& stream, int64_t tailOffset, uint32_t iniSize, uint32_t iniCrc, SPayloadInfo& info) {
    // Every number here comes from the file: the block must lie inside the
    // file before the tail, and it is sized in 64 bits (iniSize + 2 wraps in
    // 32) and capped, so a forged size can neither overflow the allocation
    // nor ask for gigabytes.
    const int64_t fileSize = stream.GetSize();
    const int64_t size = iniSize;
    // tailOffset > fileSize - 16 rejects a tail that would not lie wholly inside the file.
    if (size == 0 || size > kMaxLayoutIniSize || tailOffset < size ||
        fileSize < 0 || tailOffset > fileSize - static_cast<int64_t>(sizeof(SPayloadTail)))
        return false;
    const int64_t start = tailOffset - size;
    // Zero-filled with two bytes beyond the block; nothrow makes a failed allocation a null
    // pointer, which the next line treats as failure.
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[static_cast<size_t>(size) + 2]());
    if (!block || !ReadAt(stream, start, block.get(), iniSize)) return false;
    // The CRC covers exactly iniSize bytes and starts from 0, as in CheckTotalCrc.
    if (Crc32Update(0, block.get(), iniSize) != iniCrc) return false;
    XIniFile ini(CP_UTF8);
    // A block that parses but has no section counts as failure.
    if (!ini.LoadMemory(block.get(), iniSize) || ini.Sections().empty()) return false;
    // The three sizes and crc_total keep only their low 32 bits; pack_time keeps all 64.
    info.stub_size = static_cast<uint32_t>(ReadSkerlIntSetting(ini, L"stub_size"));
    info.data_size = static_cast<uint32_t>(ReadSkerlIntSetting(ini, L"data_size"));
    info.archive_size = static_cast<uint32_t>(ReadSkerlIntSetting(ini, L"archive_size"));
    info.crc_total = static_cast<uint32_t>(ReadSkerlIntSetting(ini, L"crc_total"));
    info.pack_time = ReadSkerlIntSetting(ini, L"pack_time");
    info.config = ini.GetString(L"skerl", L"config", L"");
    return true;
}

bool PayloadRegionsFit(const SPayloadInfo& info, int64_t iniStart) {
    // Summed in 64 bits so three 32-bit sizes cannot wrap; the image must also reach the CRC start
    // at 512.
    const int64_t end = static_cast<int64_t>(info.stub_size) + info.archive_size + info.data_size;
    return info.stub_size >= kPayloadCrcStart && end <= iniStart;
}

bool CheckTotalCrc(XReadStream& stream, const SPayloadInfo& info) {
    const int64_t end = static_cast<int64_t>(info.stub_size) + info.archive_size + info.data_size;
    if (end < kPayloadCrcStart) return false;
    // The stream is positioned once; the loop then reads on from there.
    if (stream.Seek(kPayloadCrcStart) != kPayloadCrcStart) return false;
    std::vector<uint8_t> piece(16384);
    uint32_t crc = 0;
    // The CRC continues over 16 KB pieces: stub 1024, archive 2048, data 0 give end 3072 and one
    // read of 2560 bytes.
    for (int64_t left = end - kPayloadCrcStart; left > 0;) {
        const int64_t n = left < 16384 ? left : 16384;
        int64_t got = 0;
        if (!stream.Read(piece.data(), n, &got) || got != n) return false;
        crc = Crc32Update(crc, piece.data(), static_cast<size_t>(n));
        left -= n;
    }
    return crc == info.crc_total;
}
