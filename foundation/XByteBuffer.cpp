/*
 * Owns one block from the C allocator through data_, length_ and capacity_. Resize sizes it with
 * realloc, and SetLength marks how many bytes are valid. Free, the destructor and move assignment
 * release it, and a move hands the block over and empties the source, so only one buffer ever
 * frees it.
 */
#include "foundation/XByteBuffer.h"
#include <cstdlib>
#include <utility>

XByteBuffer::~XByteBuffer() { Free(); }

XByteBuffer::XByteBuffer(XByteBuffer&& o) noexcept
    : data_(std::exchange(o.data_, nullptr)),
      length_(std::exchange(o.length_, 0)),
      capacity_(std::exchange(o.capacity_, 0)) {}

XByteBuffer& XByteBuffer::operator=(XByteBuffer&& o) noexcept {
    if (this != &o) {
        Free();
        data_ = std::exchange(o.data_, nullptr);
        length_ = std::exchange(o.length_, 0);
        capacity_ = std::exchange(o.capacity_, 0);
    }
    return *this;
}

bool XByteBuffer::Resize(int64_t n) {
    // Checking against SIZE_MAX keeps the cast to size_t from dropping high bits where size_t is
    // 32 bits wide.
    if (n < 0 || static_cast<uint64_t>(n) > SIZE_MAX) return false;
    // An equal capacity keeps the block and its bytes and costs no allocation; only the length is
    // reset.
    if (data_ && capacity_ == n) {
        length_ = 0;
        return true;
    }
    if (n == 0) {
        Free();
        return true;
    }
    void* p = std::realloc(data_, static_cast<size_t>(n));
    if (!p) return false;  // the old block stays
    data_ = static_cast<uint8_t*>(p);
    capacity_ = n;
    length_ = 0;
    return true;
}

void XByteBuffer::Free() {
    std::free(data_);
    data_ = nullptr;
    length_ = 0;
    capacity_ = 0;
}

void XByteBuffer::SetLength(int64_t n) {
    // Example: with capacity 100, SetLength(150) gives 100 and SetLength(-5) gives 0.
    length_ = n < 0 ? 0 : (n > capacity_ ? capacity_ : n);
}
