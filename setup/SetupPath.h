#pragma once
// Path and folder helpers of the setup program: separators, joins, names,
// install-folder checks, the long-path form and %NAME% expansion.
#include <string>
#include "foundation/XPathUtil.h"

// Appends '\' unless the path is empty or ends with '\' or '/'.
void AddEndBS(std::wstring& path);
// Drops one last '\' or '/'.
void RemoveEndBS(std::wstring& path);
std::wstring SlashesToBackslashes(const std::wstring& path);
// base + name with one separator between them. Unlike CombinePath an empty
// base gives separator + name, and the name loses only one leading separator.
std::wstring PathJoin(const std::wstring& base, const std::wstring& name, const std::wstring& separator = L"\\");
// The text after the last '\' (or '/'), after dropping one trailing '\'.
std::wstring FileNameOfPath(const std::wstring& path);
// FileNameOfPath without the text from its last '.' on.
std::wstring FileTitleOfPath(const std::wstring& path);
// "X:\..." with a letter, a colon, a separator and then no second separator:
// neither network nor relative paths are install folders.
bool IsValidInstallPath(const std::wstring& path);
// "X:" or "X:\" (or "X:/").
bool IsDriveRoot(const std::wstring& path);
// The long-path form ("\\?\", "\\?\UNC\") with '/' turned into '\' and dot
// segments resolved; a path already in that form is returned unchanged.
std::wstring NormalizePath(const std::wstring& path);
// Replaces %NAME% references of a path that starts with '%' by the
// environment's values (ProgramFiles and ProgramW6432 fall back to
// GetProgramFilesDir); stops at the first reference without a value, at a
// value that holds its own reference, and after a fixed number of rounds.
void ExpandPathVariables(std::wstring& path);
// HKLM "Software\Microsoft\Windows\CurrentVersion" ProgramFilesDir, else
// "C:\Program Files".
std::wstring GetProgramFilesDir();
inline std::wstring ModulePath() { return GetModulePath(); }
inline const std::wstring& ModuleFolder() { return GetModuleFolder(); }
// GetTempPathW, with its trailing '\'.
std::wstring GetTempFolder();
// The program runs from its temporary copy ("...~skerl~temp~.exe").
bool IsTempCopy();
bool IsTempCopyPath(const std::wstring& modulePath);
