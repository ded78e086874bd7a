#pragma once
// Growable memory output with a maximum capacity. The buffer grows from 4096
// bytes by doubling, the last step clamped to the maximum; a write that would
// need more than the maximum fails and keeps the earlier contents.
#include <cstdint>
#include "foundation/XWriteStream.h"

class XMemoryWriteStream : public XWriteStream {
public:
    static constexpr int64_t kDefaultMaxCapacity = 0x6400000;  // 100 MiB
    static constexpr int64_t kInitialCapacity = 4096;

    explicit XMemoryWriteStream(int64_t maxCapacity = kDefaultMaxCapacity) : maxCapacity_(maxCapacity) {}
    ~XMemoryWriteStream() override;
    XMemoryWriteStream(const XMemoryWriteStream&) = delete;
    XMemoryWriteStream& operator=(const XMemoryWriteStream&) = delete;

    void SetMaxCapacity(int64_t maxCapacity) { maxCapacity_ = maxCapacity; }
    int64_t GetMaxCapacity() const { return maxCapacity_; }

    bool Write(const void* data, int64_t length) override;
    // Any position >= 0 (writing past the size leaves zero bytes between);
    // a negative argument returns 0 and keeps the position.
    int64_t Seek(int64_t position) override;
    int64_t Tell() override { return position_; }
    // The highest position ever reached.
    int64_t GetSize() override { return size_; }

    // The written bytes (null before the first write); valid until the next
    // Write or the stream's end. Bytes from GetSize() to Capacity() are 0.
    const uint8_t* Data() const { return buffer_; }
    int64_t Capacity() const { return capacity_; }
    // Hands the buffer (free() it) to the caller and empties the stream.
    uint8_t* Detach(int64_t* size = nullptr);

private:
    uint8_t* buffer_ = nullptr;
    int64_t capacity_ = 0;
    int64_t size_ = 0;
    int64_t position_ = 0;
    bool ownsBuffer_ = false;
    int64_t maxCapacity_;
};
