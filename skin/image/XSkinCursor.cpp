// ParseCursor: system cursors by name, cursor files from the skin source.
#include "skin/image/XSkinCursor.h"

#include <cwchar>

#include "skin/BuildTraits.h"
#include "skin/image/XSkinFileMan.h"

namespace {

// Pairs a skin's cursor name with the predefined cursor ID that LoadCursorW accepts.
struct SystemCursor {
    const wchar_t* name;
    LPCWSTR id;
};

// Searched in order with a case-sensitive exact match, so "idc_hand" is not a system name and goes
// on to the cursor-file path.
const SystemCursor kSystemCursors[] = {
    {L"IDC_HAND", IDC_HAND},         {L"IDC_ARROW", IDC_ARROW},
    {L"IDC_IBEAM", IDC_IBEAM},       {L"IDC_WAIT", IDC_WAIT},
    {L"IDC_CROSS", IDC_CROSS},       {L"IDC_UPARROW", IDC_UPARROW},
    {L"IDC_SIZE", IDC_SIZE},         {L"IDC_ICON", IDC_ICON},
    {L"IDC_SIZENWSE", IDC_SIZENWSE}, {L"IDC_SIZENESW", IDC_SIZENESW},
    {L"IDC_SIZEWE", IDC_SIZEWE},     {L"IDC_SIZENS", IDC_SIZENS},
    {L"IDC_SIZEALL", IDC_SIZEALL},   {L"IDC_APPSTARTING", IDC_APPSTARTING},
    {L"IDC_HELP", IDC_HELP},         {L"IDC_NO", IDC_NO},
};

}  // namespace

HCURSOR ParseCursor(const wchar_t* text, XSkinFileMan* files) {
    if (!text) return nullptr;
    for (const auto& c : kSystemCursors)
        if (std::wcscmp(text, c.name) == 0) return ::LoadCursorW(nullptr, c.id);
    if constexpr (xbuild::kSkinCursorFiles) return LoadSkinCursorFile(text, files);
    return nullptr;
}
