// The main program's load of the language table from its three files. Not
// in the setup program's build, which loads from memory.
#include "foundation/XLangTable.h"

#include "foundation/XByteBuffer.h"
#include "foundation/XFileReadStream.h"

bool XLangTable::LoadFiles(const wchar_t* langPath, const wchar_t* fallbackPath, const wchar_t* resourcePath) {
    error_.clear();
    XByteBuffer blocks[3];
    const wchar_t* paths[3] = {langPath, fallbackPath, resourcePath};
    const uint32_t readErrors[3] = {kLangErrReadLang, kLangErrReadLang, kLangErrReadResource};
    for (int i = 0; i < 3; ++i) {
        if (!paths[i] || !*paths[i]) continue;
        XFileReadStream stream;
        if (!stream.Open(paths[i])) {
            error_.set(kLangErrOpen, stream.GetLastError());
            return false;
        }
        if (!XReadStream::ReadAll(stream, blocks[i], 2)) {
            error_.set(readErrors[i], 0);
            return false;
        }
    }
    auto span = [](const XByteBuffer& b) {
        return std::span<const uint8_t>(b.Data(), b.Data() ? static_cast<size_t>(b.Length()) : 0);
    };
    return Load(span(blocks[0]), span(blocks[1]), span(blocks[2]));
}
