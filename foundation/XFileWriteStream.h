#pragma once
// Buffered file output with an 8192-byte buffer; writes that do not fit the
// free buffer space flush it and go straight to the file.
#include <windows.h>
#include <string>
#include "foundation/XWriteStream.h"

class XFileWriteStream : public XWriteStream {
public:
    static constexpr int64_t kBufferSize = 8192;

    XFileWriteStream();
    ~XFileWriteStream() override;
    XFileWriteStream(const XFileWriteStream&) = delete;
    XFileWriteStream& operator=(const XFileWriteStream&) = delete;

    // Closes any open file, then creates or truncates `path` (write access,
    // read sharing). A read-only or hidden file that refuses the open with
    // access denied gets normal attributes, is deleted and created again.
    // False with the system error kept (GetLastError) on failure.
    bool Open(const wchar_t* path);
    // Flushes, closes and resets the stream; false when the buffered bytes
    // could not be written (the file is closed all the same). A given time
    // becomes the file's last-write time first.
    bool Close(const FILETIME* lastWriteTime = nullptr);
    bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }
    HANDLE GetHandle() const { return file_ == INVALID_HANDLE_VALUE ? nullptr : file_; }
    const std::wstring& GetPath() const { return path_; }
    DWORD GetLastError() const { return lastError_; }

    bool Write(const void* data, int64_t length) override;
    int64_t Seek(int64_t position) override;
    int64_t Tell() override { return position_; }
    int64_t GetSize() override;

    // Writes a whole block to a file handle in pieces of at most 16 MiB. A
    // short write fails with ERROR_WRITE_FAULT, or in the setup program's
    // build goes on (xbuild::kContinueShortWrites).
    static bool Flush(HANDLE file, const void* data, int64_t count);

protected:
    bool FlushBuffer();

    HANDLE file_ = INVALID_HANDLE_VALUE;
    uint8_t* buffer_ = nullptr;
    int64_t buffered_ = 0;
    int64_t position_ = 0;  // logical end of what was written, buffered bytes included
    bool ownsHandle_ = false;
    std::wstring path_;
    DWORD lastError_ = 0;
};
