#pragma once
// A growable byte block {data, length, capacity}: the target of
// XReadStream::ReadAll and of the skin file readers. Move-only; the block is
// freed with the buffer.
#include <cstdint>

class XByteBuffer {
public:
    XByteBuffer() = default;
    ~XByteBuffer();
    XByteBuffer(const XByteBuffer&) = delete;
    XByteBuffer& operator=(const XByteBuffer&) = delete;
    XByteBuffer(XByteBuffer&& o) noexcept;
    XByteBuffer& operator=(XByteBuffer&& o) noexcept;

    // Reallocates the block to exactly n bytes when there is no block or its
    // capacity differs (n == 0 frees it); the length becomes 0. On failure the
    // old block stays and the result is false.
    bool Resize(int64_t n);
    // Frees the block; length and capacity become 0.
    void Free();

    uint8_t* Data() const { return data_; }
    int64_t Length() const { return length_; }
    int64_t Capacity() const { return capacity_; }
    // The number of valid bytes; clamped to [0, capacity].
    void SetLength(int64_t n);

private:
    uint8_t* data_ = nullptr;
    int64_t length_ = 0;
    int64_t capacity_ = 0;
};
