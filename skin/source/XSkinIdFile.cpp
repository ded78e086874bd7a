// The control-ID file of a skin load, from disk or from the skin source.
#include "skin/source/XSkinIdFile.h"

#include <string>

#include "skin/values/XSkinError.h"

bool LoadIdFile(IXSkinContext& skin, XSkinIdMap& ids, XSkinFileSource* files, const wchar_t* path) {
    if (!path || !*path) return true;
    std::wstring text;
    if (!ReadIdFileText(ids, files, path, text)) {
        skin.ReportError(kSkinErrIdFile, L"", L"", 0, 0);
        return false;
    }
    ids.LoadDefineFile(text.c_str());
    return true;
}
