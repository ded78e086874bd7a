/*
 * Collects written bytes in one realloc'ed buffer. Write grows the buffer only when the write
 * would pass the capacity, and it zeroes each new tail. Seek may go past the size, and GetSize is
 * the highest position written, so a gap between the old size and a later write reads as zero.
 * Detach hands the block over and resets every count to 0.
 */
#include "foundation/XMemoryWriteStream.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>

XMemoryWriteStream::~XMemoryWriteStream() {
    if (ownsBuffer_) std::free(buffer_);
}

bool XMemoryWriteStream::Write(const void* data, int64_t length) {
    if (length < 0) return false;
    if (length == 0) return true;
    if (!data) return false;
    // This compares the room left after the position, so a position that Seek put past the
    // capacity also makes the buffer grow.
    if (capacity_ - position_ < length) {
        // Guards position + length against overflowing int64_t before the sum is formed.
        if (position_ > INT64_MAX - length) return false;
        const int64_t needed = position_ + length;
        if (needed > maxCapacity_) return false;
        // Doubling from 4096 passes over a maximum that is not a power of two
        // times 4096 (100 MiB lies between 64 and 128 MiB): the last step
        // stops at the maximum so the whole stated size is usable.
        int64_t newCapacity = capacity_ > kInitialCapacity ? capacity_ : kInitialCapacity;
        if (newCapacity > maxCapacity_) newCapacity = maxCapacity_;
        while (newCapacity < needed) {
            // Doubling stops at the maximum. Example: with the 100 MiB maximum, 64 MiB is not
            // above half of it, so it doubles to 128 MiB, which is clamped to 100 MiB; needed
            // never exceeds the maximum here, so the loop ends.
            newCapacity = newCapacity > maxCapacity_ / 2 ? maxCapacity_ : newCapacity * 2;
        }
        if (static_cast<uint64_t>(newCapacity) > SIZE_MAX) return false;
        // On failure realloc leaves the old block intact, so the earlier contents and the capacity
        // stay as they were.
        void* p = std::realloc(buffer_, static_cast<size_t>(newCapacity));
        if (!p) return false;
        buffer_ = static_cast<uint8_t*>(p);
        // Zeroes only the new tail; bytes below the old capacity keep their contents.
        std::memset(buffer_ + capacity_, 0, static_cast<size_t>(newCapacity - capacity_));
        capacity_ = newCapacity;
        ownsBuffer_ = true;
    }
    std::memcpy(buffer_ + position_, data, static_cast<size_t>(length));
    position_ += length;
    if (position_ > size_) size_ = position_;
    return true;
}

int64_t XMemoryWriteStream::Seek(int64_t position) {
    if (position < 0) return 0;
    position_ = position;
    return position_;
}

uint8_t* XMemoryWriteStream::Detach(int64_t* size) {
    uint8_t* p = buffer_;
    if (size) *size = size_;
    buffer_ = nullptr;
    capacity_ = size_ = position_ = 0;
    ownsBuffer_ = false;
    return p;
}
