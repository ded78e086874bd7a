// The main program reads a control-ID file through XTextFile, which finds
// the file's encoding.
#include "skin/source/XSkinIdFile.h"

#include "foundation/XByteBuffer.h"
#include "foundation/XTextFile.h"
#include "skin/source/XSkinFileSource.h"
#include "skin/source/XSkinPathUtil.h"

bool ReadIdFileText(XSkinIdMap& ids, XSkinFileSource* files, const wchar_t* path, std::wstring& text) {
    XTextFile decoder;
    // FileExists also answers true when the system cannot tell, so such a path goes to LoadFile,
    // whose failure is recorded in the registry.
    if (FileExists(path)) {
        if (!decoder.LoadFile(path)) {
            ids.SetIdFileError(decoder.LastError());
            return false;
        }
    } else {
        XByteBuffer bytes;
        // A name missing from the source, or no source at all, returns false with no error set;
        // two zero bytes follow the data.
        if (!files || !files->ReadFile(path, bytes, 2)) return false;
        if (!decoder.LoadMemory(bytes.Data(), bytes.Length(), XTextFileOptions{0, 0})) {
            ids.SetIdFileError(decoder.LastError());
            return false;
        }
    }
    text = decoder.Text() ? decoder.Text() : L"";
    return true;
}
