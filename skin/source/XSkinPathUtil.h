#pragma once
// Two path helpers of the skin source and the skin loader.
#include <string>

// True when the path names an existing file that is not a folder, and also
// when the system cannot tell (for example access denied): only "not found"
// answers give false.
bool FileExists(const wchar_t* path);
// The system folder with a final "\", or empty when it does not fit into
// MAX_PATH characters.
std::wstring GetSystemDirectoryPath();
