#pragma once
// The "Cursor" attribute: a system cursor name or a cursor file of the skin.
#include <windows.h>

class XSkinFileMan;

// A system cursor name ("IDC_HAND", "IDC_SIZEWE", ...) gives the shared
// system cursor. Any other text is a cursor file of the skin (an animated
// cursor when its data start with "RIFF", else a .cur file); the caller owns
// and destroys such a cursor. Null when nothing can be loaded. The setup
// program knows the system names only (xbuild::kSkinCursorFiles).
HCURSOR ParseCursor(const wchar_t* text, XSkinFileMan* files);

// A cursor file of the skin, checked before the system reads it; null when
// it cannot be read, is broken or cannot be loaded (XSkinCursorFile.cpp,
// built into the main program only).
HCURSOR LoadSkinCursorFile(const wchar_t* name, XSkinFileMan* files);
