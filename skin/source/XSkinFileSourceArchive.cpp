// The setup program's archive side of the skin file source: members are
// found by enumerating the entries of an IXSkinArchive and extracted whole;
// text is UTF-16 after FF FE, else UTF-8.
#include "skin/source/XSkinFileSource.h"

#include "foundation/XMemoryReadStream.h"

namespace {

// The factory that makes archive readers, set by SetSkinArchiveMaker; while it is null,
// OpenArchiveFile and OpenMemory both fail with kSkinErrOpenFile and system error 0.
XSkinArchiveMaker g_archiveMaker = nullptr;

// A memory stream that owns the extracted member.
class XMemberReadStream : public XMemoryReadStream {
public:
    // The buffer is moved into bytes_ before the body runs, so Open points the base stream at
    // memory this object owns; the stream stays readable after the archive is closed or replaced.
    explicit XMemberReadStream(XByteBuffer&& bytes) : bytes_(std::move(bytes)) { Open(bytes_.Data(), bytes_.Length()); }

private:
    XByteBuffer bytes_;
};

// The entry's name in UTF-16 with "/" taken as "\".
std::wstring EntryName(const char* stored) {
    std::wstring name;
    // With length -1 the count includes the terminator, so 1 or less means an empty name or a
    // failed conversion.
    int n = ::MultiByteToWideChar(CP_THREAD_ACP, 0, stored, -1, nullptr, 0);
    if (n <= 1) return name;
    name.resize(static_cast<size_t>(n));
    ::MultiByteToWideChar(CP_THREAD_ACP, 0, stored, -1, name.data(), n);
    // Drops the terminator written by the second pass: "img/a.png" gives n = 10 and a 9-character
    // name, "img\a.png" after the loop.
    name.resize(static_cast<size_t>(n - 1));
    for (auto& c : name)
        if (c == L'/') c = L'\\';
    return name;
}

// The index of the first entry whose name equals `wanted` regardless of
// case, or -1.
int FindMember(IXSkinArchive& archive, std::wstring wanted) {
    // The wanted name gets the same "/" to "\" rule as the entry names, so either separator finds
    // a member.
    for (auto& c : wanted)
        if (c == L'/') c = L'\\';
    const int count = archive.GetEntryCount();
    // Each lookup walks and converts every entry name; with duplicate names the lowest index wins.
    for (int i = 0; i < count; ++i) {
        const char* stored = archive.GetEntryName(i);
        if (!stored) continue;
        const std::wstring name = EntryName(stored);
        if (!name.empty() && ::CompareStringOrdinal(name.c_str(), static_cast<int>(name.size()), wanted.c_str(),
                                                    static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL)
            return i;
    }
    return -1;
}

}  // namespace

void SetSkinArchiveMaker(XSkinArchiveMaker maker) { g_archiveMaker = maker; }
XSkinArchiveMaker GetSkinArchiveMaker() { return g_archiveMaker; }

bool XSkinFileSource::OpenArchiveFile(const wchar_t* path) {
    // Any previous archive object is released by this assignment.
    archive_ = g_archiveMaker ? g_archiveMaker() : nullptr;
    if (archive_ && archive_->OpenFile(path)) return true;
    error_.set(kSkinErrOpenFile, archive_ ? archive_->GetLastErrorCode() : 0);
    archive_.reset();
    return false;
}

bool XSkinFileSource::OpenMemory(IXSkinContext* skin, const void* data, size_t size, const wchar_t* subFolder) {
    Reset(skin, L"", subFolder);
    archive_ = g_archiveMaker ? g_archiveMaker() : nullptr;
    // A null block is refused without calling the reader; zipMode_ is set only once the archive
    // has opened.
    if (!archive_ || !data || !archive_->OpenMemory(data, size)) {
        error_.set(kSkinErrOpenFile, archive_ ? archive_->GetLastErrorCode() : 0);
        archive_.reset();
        return false;
    }
    zipMode_ = 1;
    return true;
}

void XSkinFileSource::CloseArchive() { archive_.reset(); }

bool XSkinFileSource::ReadArchiveMember(const std::wstring& name, XByteBuffer& buffer) {
    if (!archive_) return false;
    const int index = FindMember(*archive_, name);
    // A missing member returns false without touching error_, so a name not found records nothing;
    // only a failed extraction is recorded.
    if (index < 0) return false;
    if (archive_->ExtractToBuffer(index, buffer)) return true;
    error_.set(kSkinErrOpenFile, archive_->GetLastErrorCode());
    return false;
}

std::shared_ptr<XReadStream> XSkinFileSource::OpenArchiveStream(const std::wstring& name) {
    XByteBuffer bytes;
    if (!ReadArchiveMember(name, bytes)) return nullptr;
    return std::make_shared<XMemberReadStream>(std::move(bytes));
}

bool XSkinFileSource::DecodeText(const uint8_t* bytes, int64_t size, std::wstring& text) {
    text.clear();
    // After FF FE the rest is taken as UTF-16 code units; an odd final byte is dropped, so 7 bytes
    // give (7 - 2) / 2 = 2 characters.
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        text.assign(reinterpret_cast<const wchar_t*>(bytes + 2), static_cast<size_t>((size - 2) / 2));
        return true;
    }
    // An EF BB BF prefix is skipped; text without either prefix is read as UTF-8 as well.
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes += 3;
        size -= 3;
    }
    // Nothing left after the prefix is an empty text, not a failure.
    if (size == 0) return true;
    // MB_ERR_INVALID_CHARS refuses every byte sequence that is not UTF-8.
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes),
                                        static_cast<int>(size), nullptr, 0);
    if (n <= 0) return false;
    text.resize(static_cast<size_t>(n));
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes), static_cast<int>(size),
                          text.data(), n);
    return true;
}
