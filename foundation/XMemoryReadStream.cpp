/*
 * Reads from a memory block by copying from a position that Seek moves. Read shrinks the request
 * to what is left, and endOfStream_ records a short or empty read. Open frees an owned earlier
 * block unless it is handed the same pointer again, and a negative size counts as 0. Ownership is
 * taken only for a non-null block.
 */
#include "foundation/XMemoryReadStream.h"
#include <cstdlib>
#include <cstring>

XMemoryReadStream::~XMemoryReadStream() {
    if (ownsBlock_) std::free(const_cast<uint8_t*>(data_));
}

void XMemoryReadStream::Open(const void* data, int64_t size, bool takeOwnership) {
    if (ownsBlock_ && data_ != data) std::free(const_cast<uint8_t*>(data_));
    data_ = static_cast<const uint8_t*>(data);
    size_ = size < 0 ? 0 : size;
    position_ = 0;
    ownsBlock_ = takeOwnership && data;
    endOfStream_ = false;
}

bool XMemoryReadStream::Read(void* buffer, int64_t length, int64_t* count) {
    endOfStream_ = false;
    if (!data_ || !buffer || !count || position_ < 0) return false;
    if (length < 0) length = 0;
    // If the position is at or past the end, nothing is available, so the read gives 0 bytes and
    // sets endOfStream_, but still succeeds.
    const int64_t available = position_ < size_ ? size_ - position_ : 0;
    const int64_t n = available < length ? available : length;
    // One read copies at most 0xFFFFFFFF bytes; a larger read fails without moving the position.
    if (n > 0xFFFFFFFFll) return false;
    if (n > 0) std::memcpy(buffer, data_ + position_, static_cast<size_t>(n));
    position_ += n;
    *count = n;
    if (n == 0 || n < length) endOfStream_ = true;
    return true;
}

int64_t XMemoryReadStream::Seek(int64_t position) {
    endOfStream_ = false;
    // A negative position is ignored and the current one is returned.
    if (position >= 0) position_ = position;
    return position_;
}
