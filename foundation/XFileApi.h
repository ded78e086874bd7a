#pragma once
// The file-system calls whose failures the stream opens and existence tests
// react to, gathered so tests can make them fail (access denied cannot be
// produced for real in a prefix that runs as root). Process-wide; replace
// entries only in tests, with XFileApiOverride.
#include <windows.h>

struct XFileApi {
    decltype(&::CreateFileW) createFile = ::CreateFileW;
    decltype(&::GetFileAttributesW) getFileAttributes = ::GetFileAttributesW;
    decltype(&::SetFileAttributesW) setFileAttributes = ::SetFileAttributesW;
    decltype(&::DeleteFileW) deleteFile = ::DeleteFileW;
    decltype(&::FindFirstFileW) findFirstFile = ::FindFirstFileW;
};

XFileApi& FileApi();

// Restores the process-wide table on scope exit.
class XFileApiOverride {
public:
    XFileApiOverride() : saved_(FileApi()) {}
    ~XFileApiOverride() { FileApi() = saved_; }
    XFileApiOverride(const XFileApiOverride&) = delete;
    XFileApiOverride& operator=(const XFileApiOverride&) = delete;
    XFileApi* operator->() { return &FileApi(); }
private:
    XFileApi saved_;
};
