// ZIP reader: the end record must be the last 22 bytes, the central directory
// is walked entry by entry, members are read in 32 KB pieces.
#include "setup/XZipReader.h"
#include <windows.h>
#include <cstring>
#include <new>
#include "foundation/XFileReadStream.h"
#include "foundation/XFileUtil.h"
#include "foundation/XMemoryReadStream.h"

namespace {
constexpr uint32_t kLocalSig = 0x04034B50;
constexpr uint32_t kCentralSig = 0x02014B50;
constexpr uint32_t kEndSig = 0x06054B50;

// Little-endian decoding. In U32 the top byte is widened to uint32_t first, because shifting a
// promoted int holding 0x80 or more left by 24 would overflow.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// A short read counts as failure, so a true result always means all n bytes are in buffer.
bool ReadExact(XReadStream& s, void* buffer, int64_t n) {
    int64_t got = 0;
    return s.Read(buffer, n, &got) && got == n;
}
// Negative positions are refused up front, and the seek succeeds only when the stream reports
// landing exactly at the requested position.
bool SeekTo(XReadStream& s, int64_t position) { return position >= 0 && s.Seek(position) == position; }
}  // namespace

void XZipReader::Close() {
    source_.reset();
    entries_.clear();
    entries_.shrink_to_fit();
}

// Close runs first, so a failed open leaves no source and no entries; a null path fails before
// Open is called.
bool XZipReader::OpenFile(const wchar_t* path) {
    Close();
    error_ = 0;
    auto file = std::make_unique<XFileReadStream>();
    if (!path || !file->Open(path)) return Fail(kErrOpen);
    source_ = std::move(file);
    return ReadDirectory();
}

bool XZipReader::OpenMemory(const void* data, size_t size) {
    Close();
    error_ = 0;
    source_ = std::make_unique<XMemoryReadStream>(data, static_cast<int64_t>(size));
    return ReadDirectory();
}

bool XZipReader::ReadDirectory() {
    XReadStream& s = *source_;
    uint8_t b[42];
    // Only the first four bytes are checked here; an archive with no members starts with the end
    // record and is rejected as kErrNotZip.
    if (!SeekTo(s, 0) || !ReadExact(s, b, 4)) return Fail(kErrOpen);
    if (U32(b) != kLocalSig) return Fail(kErrNotZip);

    // The end record is expected in the last 22 bytes: no comment, no ZIP64.
    const int64_t size = s.GetSize();
    // For a 1000-byte archive the record is read from offset 978; a trailing archive comment moves
    // it elsewhere and fails this check.
    if (size < 22 || !SeekTo(s, size - 22) || !ReadExact(s, b, 22) || U32(b) != kEndSig) return Fail(kErrFormat);
    if (!SeekTo(s, U32(b + 16))) return Fail(kErrFormat);

    for (;;) {
        if (!ReadExact(s, b, 4)) return Fail(kErrOpen);
        const uint32_t sig = U32(b);
        if (sig == kEndSig) return true;
        if (sig != kCentralSig) return Fail(kErrFormat);
        if (!ReadExact(s, b, 42)) return Fail(kErrFormat);
        // Offsets below are those of the record minus its 4-byte signature.
        const uint16_t flags = U16(b + 4), method = U16(b + 6);
        // Bit 0 of the flags marks an encrypted member; one such member, or one with another
        // method, fails the whole directory.
        if ((method != 0 && method != 8) || (flags & 1)) return Fail(kErrMethod);
        const uint16_t nameLength = U16(b + 24);
        std::string name(nameLength, '\0');
        if (nameLength && !ReadExact(s, name.data(), nameLength)) return Fail(kErrFormat);
        const int64_t skip = static_cast<int64_t>(U16(b + 26)) + U16(b + 28);
        // Extra field and comment are skipped before the folder test below, so a dropped entry
        // still leaves the stream at the next record's signature.
        if (skip && !SeekTo(s, s.Tell() + skip)) return Fail(kErrFormat);
        // Folders and nameless entries are not members.
        if ((U32(b + 34) & FILE_ATTRIBUTE_DIRECTORY) || nameLength == 0) continue;
        XZipEntry e;
        e.name = std::move(name);
        for (char& c : e.name) {
            if (c == '/') c = '\\';
        }
        e.compressedSize = U32(b + 16);
        e.uncompressedSize = U32(b + 20);
        e.crc = U32(b + 12);
        e.method = method;
        e.encrypted = false;
        e.localHeaderOffset = U32(b + 38);
        try {
            // Capacity grows 0, 1024, 2048, 4096 and so on; a bad_alloc from reserve or push_back
            // becomes kErrNoMemory.
            if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.empty() ? 1024 : entries_.size() * 2);
            entries_.push_back(std::move(e));
        } catch (const std::bad_alloc&) {
            return Fail(kErrNoMemory);
        }
    }
}

const XZipEntry* XZipReader::GetEntry(int index) {
    if (index < 0 || index >= EntryCount()) {
        error_ = kErrIndex;
        return nullptr;
    }
    return &entries_[static_cast<size_t>(index)];
}

int XZipReader::FindEntry(const wchar_t* name) {
    if (!name) {
        error_ = kErrIndex;
        return -1;
    }
    const int chars = static_cast<int>(wcslen(name));
    // Three bytes per UTF-16 unit plus three leaves room, and the conversion is offered one byte
    // less than the buffer: for L"a.txt" the buffer is 18 bytes and 17 are offered.
    std::string oem(static_cast<size_t>(chars) * 3 + 3, '\0');
    const int n = chars ? ::WideCharToMultiByte(CP_OEMCP, 0, name, chars, oem.data(), static_cast<int>(oem.size()) - 1,
                                                nullptr, nullptr)
                        : 0;
    if (chars && n <= 0) {
        error_ = kErrIndex;
        return -1;
    }
    // An empty name leaves oem empty, which matches nothing because nameless entries are never
    // stored.
    oem.resize(static_cast<size_t>(n));
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (_stricmp(entries_[i].name.c_str(), oem.c_str()) == 0) return static_cast<int>(i);
    }
    return -1;
}

bool XZipReader::OutputBufferSize(uint32_t uncompressedSize, uint64_t* size) {
    // Adding in 64 bits keeps the largest size from wrapping: 0xFFFFFFFF gives 0x100000001 and is
    // refused, while 0xFFFFFFFD gives 0xFFFFFFFF and passes.
    const uint64_t n = static_cast<uint64_t>(uncompressedSize) + 2;
    if (size) *size = n;
    return n <= 0xFFFFFFFFull;
}

bool XZipReader::ExtractToBuffer(int index, XByteBuffer& buffer) {
    const XZipEntry* e = GetEntry(index);
    if (!e) return false;
    uint64_t size = 0;
    if (!OutputBufferSize(e->uncompressedSize, &size) || size > SIZE_MAX) return Fail(kErrBuffer);
    // Sizes the data cannot produce end with the code the extraction would
    // reach, before a block of the claimed size is allocated: stored data
    // must be as long as the member, deflate expands at most 1032 times.
    if (e->method == 0 && e->compressedSize != e->uncompressedSize) return Fail(kErrOverflow);
    // Integer division lets small members through: 1031 bytes gives 0 and passes even with a
    // compressed size of 0, while 10,320,000 bytes needs at least 10,000 compressed.
    if (e->method == 8 && e->uncompressedSize / 1032 > e->compressedSize) return Fail(kErrInflate);
    if (!buffer.Resize(static_cast<int64_t>(size))) return Fail(kErrBuffer);
    // The two trailing bytes are zeroed before extraction fills the rest, and SetLength keeps them
    // outside the reported length.
    buffer.Data()[size - 2] = 0;
    buffer.Data()[size - 1] = 0;
    buffer.SetLength(e->uncompressedSize);
    return ExtractEntry(index, buffer.Data(), e->uncompressedSize);
}

bool XZipReader::ExtractEntry(int index, uint8_t* out, uint64_t capacity) {
    const XZipEntry* found = GetEntry(index);
    if (!found || !source_) return false;
    XZipEntry& e = entries_[static_cast<size_t>(index)];
    XReadStream& s = *source_;
    uint8_t h[26];
    if (e.dataOffset < 0) {
        if (!SeekTo(s, e.localHeaderOffset) || !ReadExact(s, h, 4)) return Fail(kErrMemberRead);
        if (U32(h) != kLocalSig) return Fail(kErrFormat);
        if (!ReadExact(s, h, 26)) return Fail(kErrMemberRead);
        // The local header's own name and extra lengths are used, not the central record's; with
        // the header at 100, an 8-byte name and no extra field, data starts at 138.
        const int64_t data = static_cast<int64_t>(e.localHeaderOffset) + 30 + U16(h + 22) + U16(h + 24);
        if (!SeekTo(s, data)) return Fail(kErrMemberRead);
        e.dataOffset = data;
    }
    if (!SeekTo(s, e.dataOffset)) return Fail(kErrMemberRead);

    std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[kPieceSize]);
    if (!piece) return Fail(kErrBuffer);
    uint32_t crc = 0;
    uint64_t produced = 0;
    uint32_t left = e.compressedSize;

    if (e.method == 0) {
        while (left > 0) {
            if (produced == capacity) return Fail(kErrOverflow);  // more data than room
            uint64_t n = left < kPieceSize ? left : kPieceSize;
            if (n > capacity - produced) n = capacity - produced;
            int64_t got = 0;
            if (!s.Read(out + produced, static_cast<int64_t>(n), &got) || got <= 0) return Fail(kErrMemberRead);
            crc = Crc32Update(crc, out + produced, static_cast<size_t>(got));
            produced += static_cast<uint64_t>(got);
            left -= static_cast<uint32_t>(got);
        }
        if (produced != capacity) return Fail(kErrOverflow);
    } else {
        // The decoder is created once per reader and reset for every member, so no state carries
        // from one member to the next.
        if (!inflate_) inflate_ = std::make_unique<XInflate>();
        if (!inflate_->Reset()) return Fail(kErrInflate);
        while (left > 0) {
            const uint32_t n = left < kPieceSize ? left : static_cast<uint32_t>(kPieceSize);
            if (!ReadExact(s, piece.get(), n)) return Fail(kErrMemberRead);
            left -= n;
            if (inflate_->Inflate(piece.get(), n) != XInflate::kOk) return Fail(kErrInflate);
            const size_t got = inflate_->OutputSize();
            // Output is taken after each compressed piece of up to 32768 bytes; output that would
            // run past capacity fails before the copy.
            if (got > capacity - produced) return Fail(kErrOverflow);
            std::memcpy(out + produced, inflate_->Output(), got);
            crc = Crc32Update(crc, out + produced, got);
            produced += got;
            // Once the stream is finished, compressed bytes still left are not read.
            if (inflate_->IsFinished()) break;
        }
    }
    // The CRC is compared before the size, so a short member with a wrong CRC reports kErrCrc
    // rather than kErrInflate.
    if (crc != e.crc) return Fail(kErrCrc);
    if (produced != capacity) return Fail(kErrInflate);
    return true;
}

const char* XZipReader::GetEntryName(int index) {
    const XZipEntry* e = GetEntry(index);
    return e ? e->name.c_str() : nullptr;
}

void RegisterSetupSkinArchive() {
    // Each call of the registered maker yields a new, unopened reader.
    SetSkinArchiveMaker([]() -> std::unique_ptr<IXSkinArchive> { return std::make_unique<XZipReader>(); });
}
