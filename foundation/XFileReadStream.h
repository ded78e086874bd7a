#pragma once
// Buffered file input: an 8192-byte buffer whose refills fall on 8192-byte
// boundaries of the file; large reads go straight to the caller's buffer.
#include "foundation/XReadStream.h"

class XFileReadStream : public XReadStream {
public:
    static constexpr int64_t kBufferSize = 8192;

    XFileReadStream();
    ~XFileReadStream() override;
    XFileReadStream(const XFileReadStream&) = delete;
    XFileReadStream& operator=(const XFileReadStream&) = delete;

    // Opens an existing file for reading with read and delete sharing;
    // retries with "\\?\" when the path is not found and with other sharing
    // modes on a sharing or lock violation. Fails when a file is already open.
    bool Open(const wchar_t* path);
    // Closes the handle when the stream opened it; the stream can be reopened.
    void Close();
    bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }

    bool Read(void* buffer, int64_t length, int64_t* count) override;
    int64_t Seek(int64_t position) override;
    int64_t Tell() override { return position_; }
    int64_t GetSize() override;
#ifndef NF_SETUP_BUILD
    DWORD GetLastError() override { return lastError_; }
    HANDLE GetHandle() override { return file_ == INVALID_HANDLE_VALUE ? nullptr : file_; }
    bool IsEndOfStream() override { return endOfStream_; }
#else
    // The whole file into `buffer` (XReadStream::ReadAll); files of 4 GiB or
    // more fail.
    bool ReadAll(XByteBuffer& buffer, int terminatorCount) {
        return XReadStream::ReadAll(*this, buffer, terminatorCount);
    }
#endif

private:
    bool ReadFromFile(uint8_t* target, int64_t length, int64_t* got);

    HANDLE file_ = INVALID_HANDLE_VALUE;
    uint8_t* buffer_ = nullptr;
    uint8_t* cursor_ = nullptr;  // next unread byte in buffer_
    uint8_t* end_ = nullptr;     // end of the valid bytes in buffer_
    int64_t position_ = 0;       // stream offset of the next byte Read delivers
    bool endOfStream_ = false;
    bool ownsHandle_ = false;
    DWORD lastError_ = 0;
};
