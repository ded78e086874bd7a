/*
 * Builds the test folders and whole-file helpers: TempDir makes a new folder under the temp path
 * and deletes it with RemoveTree, and HostStateFolderName adds a random part so that processes in
 * different prefixes do not collide. The define must come before stdlib.h because only then does
 * that header declare rand_s.
 */
#define _CRT_RAND_S  // rand_s
#include <stdlib.h>
#include "tests/support/TestSupport.h"
#include <shellapi.h>
#include <atomic>

namespace nftest {

// The counter is shared by all TempDirs of the process, so two made in the same tick still get
// different names. An existing folder causes a retry with the next counter value; any other error
// ends the loop, with path_ naming the folder that was tried.
TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    wchar_t tmp[MAX_PATH];
    DWORD n = ::GetTempPathW(MAX_PATH, tmp);
    // GetTempPathW returns the length without the terminator, and the path already ends in a
    // backslash, so the name is appended directly.
    std::wstring base = n ? std::wstring(tmp, n) : L".\\";
    for (;;) {
        wchar_t name[64];
        swprintf(name, 64, L"nftest-%lu-%u-%lu", ::GetCurrentProcessId(), counter++, ::GetTickCount());
        path_ = base + name;
        if (::CreateDirectoryW(path_.c_str(), nullptr)) break;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
}

std::wstring HostStateFolderName(const wchar_t* prefix) {
    unsigned random = 0;
    // rand_s returns 0 on success; otherwise the tick count serves as the random part.
    if (rand_s(&random) != 0) random = ::GetTickCount();
    wchar_t name[96];
    swprintf(name, 96, L"%ls-%lu-%08x", prefix, ::GetCurrentProcessId(), random);
    return name;
}

// Works depth first: a file is made writable before it is deleted, since a read-only file would
// refuse deletion. A subfolder is emptied before RemoveDirectoryW runs on it, because only an
// empty folder can be removed. Skipping "." and ".." keeps the walk from entering the folder
// itself or its parent. Failures are not reported.
void RemoveTree(const std::wstring& dir) {
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring n = fd.cFileName;
            if (n == L"." || n == L"..") continue;
            std::wstring full = dir + L"\\" + n;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(full);
            } else {
                ::SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(full.c_str());
            }
        } while (::FindNextFileW(h, &fd));
        ::FindClose(h);
    }
    ::RemoveDirectoryW(dir.c_str());
}

TempDir::~TempDir() {
    if (!path_.empty()) RemoveTree(path_);
}

bool WriteFileBytes(const std::wstring& path, const void* data, size_t size) {
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A zero size skips WriteFile; written stays 0, which equals size, so an empty file counts as
    // success.
    BOOL ok = size == 0 || ::WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr);
    ::CloseHandle(h);
    return ok && written == size;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    return WriteFileBytes(path, bytes.data(), bytes.size());
}

// Returns an empty vector for a missing file, an empty file and a failed read alike. A short read
// keeps only the bytes received. The share flags let it read a file that another handle still has
// open for writing.
std::vector<uint8_t> ReadFileBytes(const std::wstring& path) {
    std::vector<uint8_t> out;
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return out;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(h, &size) && size.QuadPart > 0) {
        out.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        if (!::ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &got, nullptr)) got = 0;
        out.resize(got);
    }
    ::CloseHandle(h);
    return out;
}

// A folder at the path gives false.
bool FileExists(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace nftest
