#pragma once
// Texts of hotkeys as the program shows them: key names by virtual-key code
// and "Ctrl+Alt+S" style texts of a hotkey word (low byte the virtual key,
// 0x100 Shift, 0x200 Ctrl, 0x400 Alt).
#include <string>

std::wstring GetKeyName(int virtualKey);
std::wstring GetHotkeyText(int hotkeyWord);
// The text of `key` in the language's "TEXT" section with "${str1}"
// replaced by the hotkey text of the word.
std::wstring FormatLangText(const wchar_t* key, int hotkeyWord);
