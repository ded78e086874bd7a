// A stand-in image editor for the tests: writes its whole command line
// (UTF-16, no terminator) to the file named by NF_EDITOR_STUB_OUT and ends.
#include <windows.h>

#include <string>

int main() {
    wchar_t out[1024] = {};
    if (!::GetEnvironmentVariableW(L"NF_EDITOR_STUB_OUT", out, 1024)) return 1;
    const wchar_t* line = ::GetCommandLineW();
    const std::wstring tmp = std::wstring(out) + L".tmp";
    HANDLE file = ::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    ::WriteFile(file, line, static_cast<DWORD>(lstrlenW(line) * sizeof(wchar_t)), &written, nullptr);
    ::CloseHandle(file);
    return ::MoveFileExW(tmp.c_str(), out, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
