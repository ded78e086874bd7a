// The skin file source: opening a folder or a zip, name localisation, and
// the reads shared by both kinds of source.
#include "skin/source/XSkinFileSource.h"

#include <shlwapi.h>
#include "foundation/XFileReadStream.h"
#include "skin/source/XSkinContext.h"
#include "skin/source/XSkinPathUtil.h"

XSkinFileSource::XSkinFileSource(const XSkinCreateParam* params) : params_(params) {}

XSkinFileSource::~XSkinFileSource() { CloseArchive(); }

// Every Open starts from an empty state: the archive is closed, both modes and the error pair are
// cleared, so a failed Open leaves neither mode set and ReadFile gives false.
void XSkinFileSource::Reset(IXSkinContext* skin, const wchar_t* path, const wchar_t* subFolder) {
    CloseArchive();
    zipMode_ = folderMode_ = 0;
    DropSourceData();
    error_.clear();
    skin_ = skin;
    folder_ = path ? path : L"";
    subFolder_ = subFolder ? subFolder : L"";
    // Only one leading backslash is removed, so "\sub\" becomes "sub\", which is joined straight
    // after the folder's final backslash.
    if (!subFolder_.empty() && subFolder_[0] == L'\\') subFolder_.erase(0, 1);
}

bool XSkinFileSource::Open(IXSkinContext* skin, const wchar_t* path, const wchar_t* subFolder) {
    Reset(skin, path, subFolder);
    // A folder is tried before a file. "C:\skins\blue" becomes "C:\skins\blue\", so later joins
    // need no separator.
    if (!folder_.empty() && ::PathIsDirectoryW(folder_.c_str())) {
        if (folder_.back() != L'\\') folder_ += L'\\';
        folderMode_ = 1;
        return true;
    }
    // An existing file is taken as an archive. When it cannot be opened, zipMode_ stays 0 and the
    // error is whatever OpenArchiveFile recorded.
    if (!folder_.empty() && FileExists(folder_.c_str())) {
        if (!OpenArchiveFile(folder_.c_str())) return false;
        zipMode_ = 1;
        return true;
    }
    // An empty path, or one that is neither a folder nor a file, gets this code with no system
    // error.
    error_.set(kSkinErrNoSkinFile, 0);
    return false;
}

void XSkinFileSource::CloseSource() { CloseArchive(); }

void XSkinFileSource::LocalizeFileName(std::wstring& name) const {
    // A "$" name with no language text stays as it is. Any name then has its slashes turned, so
    // "img/a.png" becomes "img\a.png".
    if (skin_ && !name.empty() && name[0] == L'$') {
        std::wstring text;
        if (skin_->Localize(name.c_str(), text)) name = std::move(text);
    }
    for (auto& c : name)
        if (c == L'/') c = L'\\';
}

bool XSkinFileSource::ReadFile(const wchar_t* name, XByteBuffer& buffer, int terminatorCount) {
    std::wstring local = name ? name : L"";
    LocalizeFileName(local);
    if (folderMode_) {
        XFileReadStream file;
        if (!file.Open((folder_ + subFolder_ + local).c_str())) return false;
        return XReadStream::ReadAll(file, buffer, terminatorCount);
    }
    // The terminator count is not passed on; the archive side decides the trailing bytes itself.
    if (zipMode_) return ReadArchiveMember(subFolder_ + local, buffer);
    return false;
}

std::shared_ptr<XReadStream> XSkinFileSource::OpenStream(const wchar_t* name) {
    std::wstring local = name ? name : L"";
    LocalizeFileName(local);
    if (folderMode_) {
        auto file = std::make_shared<XFileReadStream>();
        if (!file->Open((folder_ + subFolder_ + local).c_str())) return nullptr;
        return file;
    }
    if (zipMode_) return OpenArchiveStream(subFolder_ + local);
    return nullptr;
}

bool XSkinFileSource::ReadTextFile(const wchar_t* name, std::wstring& text) {
    auto stream = OpenStream(name);
    if (!stream) return false;
    // A stream that cannot tell its size is refused rather than read into a
    // block of a guessed size.
    const int64_t size = stream->GetSize();
    // The upper bound keeps size + 2 within a 32-bit int.
    if (size < 0 || size > INT32_MAX - 2) return false;
    XByteBuffer buffer;
    if (!buffer.Resize(size + 2)) return false;
    int64_t got = 0;
    // A Seek result other than 0 counts as failure.
    if (stream->Seek(0) != 0) return false;
    if (size > 0 && (!stream->Read(buffer.Data(), size, &got) || got != size)) return false;
    // Two zero bytes end the data as a terminator whether it is read as 8-bit or 16-bit
    // characters. An empty file gives just these two.
    buffer.Data()[size] = 0;
    buffer.Data()[size + 1] = 0;
    return DecodeText(buffer.Data(), size, text);
}
