// Reads a stored-only zip archive into one block and serves its members.
#include "skin/source/XSkinZip.h"

#include <cstring>
#include <cwctype>
#include "foundation/XFileReadStream.h"

namespace {

// Signatures of the zip format's local header, central directory header and
// end-of-central-directory record, compared as little-endian 32-bit values.
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kEndRecordSize = 22;
constexpr uint32_t kCentralHeaderSize = 46;  // with its signature
constexpr uint32_t kLocalHeaderSize = 30;    // with its signature
constexpr uint32_t kDirectoryAttribute = 0x10;

// Zip fields are little-endian, so the bytes are combined low byte first whatever the host's byte
// order.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

std::wstring FromAnsi(const uint8_t* bytes, int length) {
    std::wstring text;
    int n = ::MultiByteToWideChar(CP_THREAD_ACP, 0, reinterpret_cast<const char*>(bytes), length, nullptr, 0);
    if (n <= 0) return text;
    text.resize(static_cast<size_t>(n));
    ::MultiByteToWideChar(CP_THREAD_ACP, 0, reinterpret_cast<const char*>(bytes), length, text.data(), n);
    return text;
}

}  // namespace

std::wstring XSkinZip::IndexKey(std::wstring name) {
    // Each character is lower-cased with towlower and "/" becomes "\": "Images/Btn.PNG" becomes
    // "images\btn.png" in the C locale.
    for (auto& c : name) c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
    return name;
}

bool XSkinZip::Open(const wchar_t* path) {
    Close();
    error_.clear();
    XFileReadStream file;
    if (!file.Open(path)) return Fail(XZIP_E_SYSTEM, file.GetLastError());
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.GetHandle(), &size)) return Fail(XZIP_E_SYSTEM, ::GetLastError());
    if (size.QuadPart > kMaxSize) return Fail(XZIP_E_TOOLARGE);
    // A mapping cannot be empty; a file this short has no signature to read.
    if (size.QuadPart < 4) return Fail(XZIP_E_SIGNATURE);

    // The block is a page-file backed mapping of the file's size, filled by one read below; the
    // file handle is not kept afterwards.
    mapping_.reset(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        static_cast<DWORD>(size.QuadPart), nullptr));
    if (!mapping_) return false;
    view_.reset(::MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, static_cast<SIZE_T>(size.QuadPart)));
    if (!view_) {
        Close();
        return false;
    }
    fileSize_ = size.QuadPart;
    int64_t got = 0;
    // A short read counts as a failure, reported with the file's last system error.
    if (!file.Read(view_.get(), fileSize_, &got) || got != fileSize_) {
        const DWORD sysError = file.GetLastError();
        Close();
        return Fail(XZIP_E_SYSTEM, sysError);
    }
    file.Close();
    if (!ReadCentralDirectory()) {
        const XErrorPair failure = error_;
        Close();
        error_ = failure;
        return false;
    }
    return true;
}

void XSkinZip::Close() {
    view_.reset();
    mapping_.reset();
    fileSize_ = 0;
    entries_.clear();
    index_.clear();
}

bool XSkinZip::ReadCentralDirectory() {
    const auto* base = static_cast<const uint8_t*>(view_.get());
    // The size fits in 32 bits because Open refused anything above kMaxSize, and it is at least 4,
    // so the first signature read stays in the block.
    const auto size = static_cast<uint32_t>(fileSize_);
    if (Read32(base) != kLocalSignature) return Fail(XZIP_E_NOTZIP);
    // The end record must close the file: an archive comment is not supported.
    if (size < kEndRecordSize) return Fail(XZIP_E_STRUCTURE);
    const uint32_t end = size - kEndRecordSize;
    if (Read32(base + end) != kEndSignature) return Fail(XZIP_E_STRUCTURE);
    // Offset 16 of the end record holds where the central directory starts.
    uint32_t position = Read32(base + end + 16);
    if (position > end) return Fail(XZIP_E_STRUCTURE);
    // Every central entry lies between the directory's start and the end
    // record, and each one moves the position forward by at least 46 bytes.
    for (;;) {
        // When position equals end, the end record's signature is read next and ends the loop with
        // success.
        if (position != end && end - position < 4) return Fail(XZIP_E_STRUCTURE);
        const uint32_t signature = Read32(base + position);
        if (signature == kEndSignature) return true;
        if (signature != kCentralSignature) return Fail(XZIP_E_STRUCTURE);
        if (!AddEntry(position, end)) return false;
    }
}

bool XSkinZip::AddEntry(uint32_t& position, uint32_t end) {
    const auto* base = static_cast<const uint8_t*>(view_.get());
    // The fixed 46-byte header must fit before the end record before any of its fields are read.
    if (end - position < kCentralHeaderSize) return Fail(XZIP_E_STRUCTURE);
    const uint8_t* h = base + position;
    const uint16_t flags = Read16(h + 8), method = Read16(h + 10);
    const uint16_t nameLength = Read16(h + 28), extraLength = Read16(h + 30), commentLength = Read16(h + 32);
    // Method 0 is stored; flag bit 0 marks an encrypted member.
    if (method != 0 || (flags & 1) != 0 || nameLength == 0) return Fail(XZIP_E_COMPRESSED);
    const uint32_t total = kCentralHeaderSize + nameLength + extraLength + commentLength;
    if (end - position < total) return Fail(XZIP_E_STRUCTURE);
    // The position moves past the whole entry before a folder is skipped, so the loop continues
    // after it.
    position += total;
    // Folder entries take no slot in entries_ or index_.
    if (Read32(h + 38) & kDirectoryAttribute) return true;

    auto entry = std::make_shared<ZipFileInfo>();
    // Offset 24 is the uncompressed size, equal to the stored size for method 0; offset 42 is the
    // local header's offset.
    entry->size = Read32(h + 24);
    entry->localHeaderOffset = Read32(h + 42);
    // A later member of the same name wins.
    index_[IndexKey(FromAnsi(h + kCentralHeaderSize, nameLength))] = entries_.size();
    entries_.push_back(std::move(entry));
    return true;
}

bool XSkinZip::ReadLocalHeader(ZipFileInfo& entry) {
    const auto* base = static_cast<const uint8_t*>(view_.get());
    const uint64_t size = static_cast<uint64_t>(fileSize_);
    const uint64_t offset = entry.localHeaderOffset;
    if (offset + kLocalHeaderSize > size) return Fail(XZIP_E_LOCALHEADER);
    if (Read32(base + offset) != kLocalSignature) return Fail(XZIP_E_STRUCTURE);
    // Data starts after the 30-byte local header and its own name and extra lengths (offsets 26
    // and 28), which may differ from the central entry's; it is at least 30, so 0 never marks real
    // data.
    const uint64_t data = offset + kLocalHeaderSize + Read16(base + offset + 26) + Read16(base + offset + 28);
    // The sums are in 64 bits, so a large offset plus size cannot wrap past the check.
    if (data + entry.size > size) return Fail(XZIP_E_LOCALHEADER);
    entry.dataOffset = static_cast<uint32_t>(data);
    return true;
}

XSkinZip::ZipFileInfo* XSkinZip::Find(const wchar_t* name, bool* recorded) {
    *recorded = false;
    auto it = index_.find(IndexKey(name ? name : L""));
    if (it == index_.end()) return nullptr;
    *recorded = true;
    // recorded is already true here, so a bad index or a broken local header is reported as a
    // recorded failure; only a returned entry clears it.
    if (it->second >= entries_.size()) {
        Fail(XZIP_E_BADINDEX);
        return nullptr;
    }
    ZipFileInfo& entry = *entries_[it->second];
    // The local header is read once, on the first lookup; its data offset is then cached in the
    // entry.
    if (entry.dataOffset == 0 && !ReadLocalHeader(entry)) return nullptr;
    *recorded = false;
    return &entry;
}

bool XSkinZip::OpenStream(const wchar_t* name, const uint8_t** data, uint32_t* size) {
    bool recorded = false;
    ZipFileInfo* entry = Find(name, &recorded);
    if (!entry) return false;
    *data = static_cast<const uint8_t*>(view_.get()) + entry->dataOffset;
    *size = entry->size;
    return true;
}

bool XSkinZip::ReadFile(const wchar_t* name, XByteBuffer& buffer, bool* recorded) {
    ZipFileInfo* entry = Find(name, recorded);
    if (!entry) return false;
    // Two bytes beyond the data are zeroed as terminators: a 5-byte member needs 7 bytes, with
    // Length 5.
    const int64_t capacity = int64_t{entry->size} + 2;
    if (!buffer.Resize(capacity)) {
        *recorded = true;
        return Fail(XZIP_E_ALLOC);
    }
    uint8_t* target = buffer.Data();
    if (entry->size) std::memcpy(target, static_cast<const uint8_t*>(view_.get()) + entry->dataOffset, entry->size);
    target[entry->size] = 0;
    target[entry->size + 1] = 0;
    buffer.SetLength(entry->size);
    return true;
}
