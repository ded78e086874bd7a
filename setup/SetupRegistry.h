#pragma once
// Registry access by path text for the setup scripts: "ROOT\key\path\Value"
// with '/' or '\' as separators, roots HKLM, HKCR and HKCU (long names too,
// compared exactly). The view is always explicit: the setup program is a
// 32-bit program, and its test build on x86_64 must see the same keys.
#include <windows.h>
#include <string>
#include "foundation/XOwners.h"

// The 32-bit program's view (0 means the same) and the 64-bit view.
constexpr REGSAM kRegView32 = KEY_WOW64_32KEY;
constexpr REGSAM kRegView64 = KEY_WOW64_64KEY;

// The root key of a root name (exact, case-sensitive); null when unknown.
HKEY RegRootByName(const std::wstring& name);

// Opens (or creates) the key of a value path with `access` (which carries the
// view). With `readFallback`, a key that can neither be opened nor created is
// opened read-only in the 64-bit view. `valueName` receives the text after
// the last separator.
bool OpenRegPath(XRegKey& key, REGSAM access, const std::wstring& path, bool readFallback, std::wstring* valueName);

// A REG_SZ, REG_EXPAND_SZ (not expanded) or REG_MULTI_SZ (first string)
// value; empty on any failure. Reads create a missing key.
std::wstring RegGetString(REGSAM view, const std::wstring& path);
// The value's first four bytes as a little-endian number (the type is not
// checked); 0 for larger values and on any failure.
int RegGetInt(REGSAM view, const std::wstring& path);
// REG_SZ and REG_DWORD writes, creating missing keys.
bool RegSetString(REGSAM view, const std::wstring& path, const std::wstring& text);
bool RegSetInt(REGSAM view, const std::wstring& path, int number);
// "ROOT\key\path": deletes the key with all its subkeys.
bool RegDeleteKeyPath(REGSAM view, const std::wstring& path);
// Deletes the key and its subkeys in the view; the Win32 error code.
LSTATUS RegDeleteKeyRecursive(HKEY root, const std::wstring& keyPath, REGSAM view);
