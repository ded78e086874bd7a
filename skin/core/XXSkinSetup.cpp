// The setup program's skin entry points: a skin zip held in memory, and a
// load followed by a script text of the caller.
#include "foundation/XPathUtil.h"
#include "skin/image/XSkinFileMan.h"
#include "skin/core/XXSkin.h"

bool XXSkin::LoadSkinFromMemory(HINSTANCE instance, HWND host, const void* zip, size_t size, const wchar_t* fileName,
                                const wchar_t* idFileName, const XSkinCreateParam& params) {
    // A skin that is already loaded refuses a second load.
    if (loaded_) return false;
    std::wstring subFolder, proper;
    // The file name is split into a sub-folder inside the zip and the skin file name proper, and
    // the zip is opened under that sub-folder.
    SplitSkinFileName(fileName, subFolder, proper);
    auto files = MakeSharedSkinFileMan(&params_);
    if (!files->OpenMemory(this, zip, size, subFolder.c_str())) {
        const XErrorPair e = files->LastError();
        // The file manager's own error code is reported and stored. When it gave none,
        // kSkinErrOpenFile is reported instead.
        ReportError(e.code ? e.code : kSkinErrOpenFile, L"MemoryBuffer", L"", 0, 0);
        if (e.code) error_.error = e;
        return false;
    }
    return Load(instance, host, files, proper.c_str(), idFileName, params, false);
}

bool XXSkin::Create(HINSTANCE instance, HWND host, const wchar_t* sourcePath, const wchar_t* fileName,
                    const wchar_t* idFileName, const XSkinCreateParam& params, const wchar_t* script) {
    if (!LoadFromFileMan(instance, host, sourcePath, fileName, idFileName, params)) return false;
    // The script runs only after a successful load and only when it is non-empty. A failing script
    // reports its hint and makes Create return false, while the loaded skin stays loaded.
    if (script && *script && !script_.Run(script)) {
        ReportError(kSkinErrScript, L"", script_.Hint().c_str(), 0, 0);
        return false;
    }
    return true;
}
