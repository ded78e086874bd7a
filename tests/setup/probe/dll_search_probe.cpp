// Loads a DLL by name, with the program's DLL search restricted first
// ("restrict") or not ("plain"), and reports through its exit code whether a
// module from its own folder (other than itself) got loaded: 1 yes, 0 no,
// 2 when nothing could be loaded at all.
#include <windows.h>
#include <tlhelp32.h>
#include <cwchar>
#include <string>
#include "foundation/XSysUtil.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 3;
    if (std::wcscmp(argv[1], L"restrict") == 0) RestrictDllSearchToSystem();
    if (!::LoadLibraryW(argv[2])) return 2;
    wchar_t own[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, own, MAX_PATH);
    std::wstring folder(own);
    folder.resize(folder.find_last_of(L'\\') + 1);
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 3;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    int planted = 0;
    for (BOOL more = ::Module32FirstW(snapshot, &entry); more; more = ::Module32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExePath, own) == 0) continue;
        if (_wcsnicmp(entry.szExePath, folder.c_str(), folder.size()) == 0) planted = 1;
    }
    ::CloseHandle(snapshot);
    return planted;
}
