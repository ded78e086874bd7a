// The control-ID file of a skin load, from disk or from the skin source.
#include "skin/source/XSkinIdFile.h"

#include <string>

#include "foundation/XByteBuffer.h"
#include "skin/values/XSkinError.h"
#include "skin/source/XSkinFileSource.h"
#include "skin/source/XSkinPathUtil.h"
#ifndef NF_SETUP_BUILD
#include "foundation/XTextFile.h"
#else
#include "foundation/XFileReadStream.h"
#endif

namespace {

// The file's text; false with the registry's error pair set when it cannot
// be had.
bool ReadIdText(XSkinIdMap& ids, XSkinFileSource* files, const wchar_t* path, std::wstring& text) {
#ifndef NF_SETUP_BUILD
    XTextFile decoder;
    if (FileExists(path)) {
        if (!decoder.LoadFile(path)) {
            ids.SetIdFileError(decoder.LastError());
            return false;
        }
    } else {
        XByteBuffer bytes;
        if (!files || !files->ReadFile(path, bytes, 2)) return false;
        if (!decoder.LoadMemory(bytes.Data(), bytes.Length(), XTextFileOptions{0, 0})) {
            ids.SetIdFileError(decoder.LastError());
            return false;
        }
    }
    text = decoder.Text() ? decoder.Text() : L"";
    return true;
#else
    XByteBuffer bytes;
    if (FileExists(path)) {
        XFileReadStream stream;
        if (!stream.Open(path) || !stream.ReadAll(bytes, 2)) {
            ids.SetIdFileError(XErrorPair(kSkinErrIdFile, GetLastError()));
            return false;
        }
    } else if (!files || !files->ReadFile(path, bytes, 2)) {
        return false;
    }
    if (!XSkinFileSource::DecodeText(bytes.Data(), bytes.Length(), text)) {
        ids.SetIdFileError(XErrorPair(kSkinErrIdFile, ERROR_INVALID_DATA));
        return false;
    }
    return true;
#endif
}

}  // namespace

bool LoadIdFile(IXSkinContext& skin, XSkinIdMap& ids, XSkinFileSource* files, const wchar_t* path) {
    if (!path || !*path) return true;
    std::wstring text;
    if (!ReadIdText(ids, files, path, text)) {
        skin.ReportError(kSkinErrIdFile, L"", L"", 0, 0);
        return false;
    }
    ids.LoadDefineFile(text.c_str());
    return true;
}
