#pragma once
// Shared helpers of the test executables (all run under wine).
#include <windows.h>
#include <string>
#include <vector>
#include <cstdint>

namespace nftest {

// Path of a file under the current test folder's data/ directory
// (backslashes). Inline: NF_TEST_DATA_DIR is defined per test executable.
inline std::wstring TestDataPath(const wchar_t* relative) {
#ifdef NF_TEST_DATA_DIR
    std::wstring p = L"" NF_TEST_DATA_DIR;
#else
    std::wstring p = L".";
#endif
    p += L"\\";
    p += relative;
    for (auto& c : p)
        if (c == L'/') c = L'\\';
    return p;
}

// A fresh folder under %TEMP%, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::wstring& path() const { return path_; }
    std::wstring file(const std::wstring& name) const { return path_ + L"\\" + name; }
private:
    std::wstring path_;
};

// Whole-file helpers.
// A name for a state folder in the host's /tmp shared with a helper server
// (prefix-pid-random). Process IDs are only unique within one Wine prefix,
// and prefixes run side by side on one host, so the id alone can collide.
std::wstring HostStateFolderName(const wchar_t* prefix);
// Deletes a folder with everything in it.
void RemoveTree(const std::wstring& dir);

bool WriteFileBytes(const std::wstring& path, const void* data, size_t size);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
std::vector<uint8_t> ReadFileBytes(const std::wstring& path);
bool FileExists(const std::wstring& path);

// Dispatches messages of this thread for about `ms` milliseconds, or until
// `until` returns true (checked after every message and every 5 ms).
template <typename F>
bool PumpMessagesUntil(DWORD ms, F until) {
    DWORD start = ::GetTickCount();
    for (;;) {
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&m);
            ::DispatchMessageW(&m);
            if (until()) return true;
        }
        if (until()) return true;
        if (::GetTickCount() - start >= ms) return false;
        ::MsgWaitForMultipleObjectsEx(0, nullptr, 5, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}
inline void PumpMessages(DWORD ms) { PumpMessagesUntil(ms, [] { return false; }); }

}  // namespace nftest
