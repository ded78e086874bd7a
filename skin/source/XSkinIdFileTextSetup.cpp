// The setup program reads a control-ID file whole and decodes it as the skin
// source decodes its texts.
#include "skin/source/XSkinIdFile.h"

#include "foundation/XByteBuffer.h"
#include "foundation/XFileReadStream.h"
#include "skin/source/XSkinFileSource.h"
#include "skin/source/XSkinPathUtil.h"
#include "skin/values/XSkinError.h"

bool ReadIdFileText(XSkinIdMap& ids, XSkinFileSource* files, const wchar_t* path, std::wstring& text) {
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
}
