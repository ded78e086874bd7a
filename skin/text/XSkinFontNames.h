#pragma once
// Face names of the system fonts that skins may name instead of a face.
#include <string>

// The icon-title font's face; "System" when the system gives none.
std::wstring GetIconTitleFontName();

// The face of the stock DEFAULT_GUI_FONT (else SYSTEM_FONT) and, when height
// is given, its lfHeight; "System" and 0 when neither yields a LOGFONTW.
std::wstring GetDefaultGuiFontName(int* height = nullptr);
