// ParseCursor: system cursors by name, cursor files from the skin source.
#include "skin/XSkinCursor.h"

#include <cstring>
#include <cwchar>
#include "foundation/XByteBuffer.h"
#include "foundation/XFileWriteStream.h"
#include "skin/XSkinFileMan.h"

namespace {

struct SystemCursor {
    const wchar_t* name;
    LPCWSTR id;
};

const SystemCursor kSystemCursors[] = {
    {L"IDC_HAND", IDC_HAND},         {L"IDC_ARROW", IDC_ARROW},       {L"IDC_IBEAM", IDC_IBEAM},
    {L"IDC_WAIT", IDC_WAIT},         {L"IDC_CROSS", IDC_CROSS},       {L"IDC_UPARROW", IDC_UPARROW},
    {L"IDC_SIZE", IDC_SIZE},         {L"IDC_ICON", IDC_ICON},         {L"IDC_SIZENWSE", IDC_SIZENWSE},
    {L"IDC_SIZENESW", IDC_SIZENESW}, {L"IDC_SIZEWE", IDC_SIZEWE},     {L"IDC_SIZENS", IDC_SIZENS},
    {L"IDC_SIZEALL", IDC_SIZEALL},   {L"IDC_APPSTARTING", IDC_APPSTARTING}, {L"IDC_HELP", IDC_HELP},
    {L"IDC_NO", IDC_NO},
};

#ifndef NF_SETUP_BUILD
// LoadCursorFromFileW needs a file: the data go into the unique temporary
// file GetTempFileNameW creates (never a name that could be taken between a
// delete and a new create), which is deleted after the load in every case.
HCURSOR LoadCursorThroughTempFile(const uint8_t* data, int64_t size) {
    wchar_t folder[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH, folder);
    if (n == 0 || n > MAX_PATH) return nullptr;
    wchar_t path[MAX_PATH];
    if (::GetTempFileNameW(folder, L"tmp.", 0, path) == 0) return nullptr;
    HCURSOR cursor = nullptr;
    XFileWriteStream file;
    if (file.Open(path)) {
        const bool written = file.Write(data, size);
        if (file.Close() && written) cursor = ::LoadCursorFromFileW(path);
    }
    ::DeleteFileW(path);
    return cursor;
}
#endif

}  // namespace

HCURSOR ParseCursor(const wchar_t* text, XSkinFileMan* files) {
    if (!text) return nullptr;
    for (const auto& c : kSystemCursors)
        if (std::wcscmp(text, c.name) == 0) return ::LoadCursorW(nullptr, c.id);
#ifndef NF_SETUP_BUILD
    if (!files) return nullptr;
    XByteBuffer data;
    if (!files->ReadFile(text, data, 2)) return nullptr;
    const int64_t size = data.Length();
    if (size > 4 && std::memcmp(data.Data(), "RIFF", 4) == 0)
        return reinterpret_cast<HCURSOR>(
            ::CreateIconFromResource(data.Data(), static_cast<DWORD>(size), FALSE, 0x00030000));
    return LoadCursorThroughTempFile(data.Data(), size);
#else
    (void)files;
    return nullptr;
#endif
}
