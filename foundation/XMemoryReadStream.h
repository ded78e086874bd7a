#pragma once
// Read stream over a memory block. The block is borrowed (it must outlive the
// stream) unless it is handed over with takeOwnership, in which case the
// stream frees it with free().
#include "foundation/XReadStream.h"

class XMemoryReadStream : public XReadStream {
public:
    XMemoryReadStream() = default;
    XMemoryReadStream(const void* data, int64_t size) { Open(data, size); }
    ~XMemoryReadStream() override;
    XMemoryReadStream(const XMemoryReadStream&) = delete;
    XMemoryReadStream& operator=(const XMemoryReadStream&) = delete;

    // Puts the stream over a new block at position 0 (releasing an owned one).
    void Open(const void* data, int64_t size, bool takeOwnership = false);
    const uint8_t* Data() const { return data_; }

    bool Read(void* buffer, int64_t length, int64_t* count) override;
    int64_t Seek(int64_t position) override;
    int64_t Tell() override { return position_; }
    int64_t GetSize() override { return size_; }
#ifndef NF_SETUP_BUILD
    DWORD GetLastError() override { return 0; }
    HANDLE GetHandle() override { return nullptr; }
    bool IsEndOfStream() override { return endOfStream_; }
#endif

private:
    const uint8_t* data_ = nullptr;
    int64_t size_ = 0;
    int64_t position_ = 0;
    bool ownsBlock_ = false;
    bool endOfStream_ = false;
};
