#pragma once
// Path texts: the program's own folder, path pieces and the long-path
// ("\\?\", "\\?\UNC\") forms that let paths of 260 characters and more reach
// the file system.
#include <cstddef>
#include <string>

// wcslen, 0 for null.
size_t SafeStrLen(const wchar_t* text);
// The running program's folder with its trailing "\" (cached after the first call).
const std::wstring& GetModuleFolder();
// The running program's full file name.
std::wstring GetModulePath();
// Drops one trailing "\" of the input, then keeps everything up to and
// including the last "\" (empty when there is none).
std::wstring GetParentFolder(const std::wstring& path);
// The file name without folder and extension; empty for null. (Not named
// GetFileTitle: <commdlg.h> defines that name as a macro.)
std::wstring GetFileTitleOf(const wchar_t* path);
// Removes "." and ".." segments in place ("/" and "\" both separate);
// returns the new length. A ".." never climbs above a drive ("C:") or the
// server and share of a network path.
size_t RemoveDotSegments(std::wstring& path);
// The long form: "\\?\" + a local path, "\\?\UNC\" + server\share\... for a
// network path, with "/" turned into "\" and dot segments resolved.
std::wstring ToLongPath(const std::wstring& path);
// Back from the long form; other paths are returned unchanged.
std::wstring FromLongPath(const std::wstring& path);
// GetFullPathNameW of any length.
std::wstring GetFullPath(const std::wstring& path);
// folder + name with exactly one separator between them; an empty name (or
// one that is just the separator) gives the folder with a trailing separator.
std::wstring CombinePath(const std::wstring& folder, const std::wstring& name, wchar_t separator = L'\\');
