#pragma once
// Existence tests that fall back to the long-path form, folder creation,
// wildcard listing and the CRC-32 of a file.
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

// Creates every missing folder of the path from the top down (a level that
// fails is skipped); true when the folder exists at the end.
bool CreateDirectoryTree(const std::wstring& path);

// CRC-32 (IEEE 802.3, reflected 0xEDB88320, init and final XOR 0xFFFFFFFF).
uint32_t Crc32Update(uint32_t crc, const void* data, size_t size);  // crc starts at 0

// Every non-folder match of the wildcard pattern, as the pattern's folder
// part + name, in the order the file system gives them; the list is emptied first.
void FindFiles(const std::wstring& pattern, std::vector<std::wstring>& paths);

// An existing folder (paths of 260 characters or more use the long form).
bool IsDirectory(const std::wstring& path);

// The main program's queries of one file (XFileQueries.cpp).
#ifndef NF_SETUP_BUILD
// An existing file, not a folder. Not found and long paths are retried in the
// long form; a bad network path or invalid name is false; other errors (for
// example access denied) are true, since something is there.
bool IsFileExist(const std::wstring& path);
// Like IsFileExist, by FindFirstFileW; an entry with only the archive
// attribute and all times and sizes 0 counts as missing.
bool IsFileExistByFind(const std::wstring& path);
// The low 32 bits of the file's size, -1 when it cannot be opened.
int64_t GetFileSizeByPath(const std::wstring& path);

// The CRC-32 of the whole file; false (crc 0) when it cannot be opened or read.
bool GetFileCrc32(const std::wstring& path, uint32_t* crc);
#endif  // NF_SETUP_BUILD
