// The main program's archive side of the skin file source: XSkinZip, and
// text decoding through XTextFile.
#include "skin/source/XSkinFileSource.h"

#include "foundation/XMemoryReadStream.h"
#include "foundation/XTextFile.h"

bool XSkinFileSource::OpenArchiveFile(const wchar_t* path) {
    if (zip_.Open(path)) return true;
    // The zip reader's error pair is copied as it stands, including its own codes such as
    // XZIP_E_NOTZIP.
    error_ = zip_.LastError();
    return false;
}

void XSkinFileSource::CloseArchive() { zip_.Close(); }

bool XSkinFileSource::ReadArchiveMember(const std::wstring& name, XByteBuffer& buffer) {
    bool recorded = false;
    if (zip_.ReadFile(name.c_str(), buffer, &recorded)) return true;
    // recorded tells a missing member, which leaves error_ as it was, from a failure the zip
    // reader recorded.
    if (recorded) error_ = zip_.LastError();
    return false;
}

std::shared_ptr<XReadStream> XSkinFileSource::OpenArchiveStream(const std::wstring& name) {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!zip_.OpenStream(name.c_str(), &data, &size)) return nullptr;
    // No copy: the stream points into the zip's block and is valid only until the zip is closed or
    // opened again.
    return std::make_shared<XMemoryReadStream>(data, static_cast<int64_t>(size));
}

bool XSkinFileSource::DecodeText(const uint8_t* bytes, int64_t size, std::wstring& text) {
    XTextFile decoder;
    if (!decoder.LoadMemory(bytes, size, XTextFileOptions{0, 0})) return false;
    text = decoder.Text() ? decoder.Text() : L"";
    return true;
}
