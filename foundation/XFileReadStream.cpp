/*
 * Reads a file through an 8192-byte buffer. cursor_ and end_ bound the unread bytes, and position_
 * is the stream offset of cursor_, so the file pointer sits at position_ plus the unread buffered
 * bytes. Read drains the buffer first. For small requests it then refills the buffer up to the
 * next 8192-byte file boundary; large requests go straight into the caller's memory. Seek moves
 * only the cursor inside the buffered range; otherwise it drops the buffer and moves the file
 * pointer, and on failure it sets position_ to -1, which makes Read fail until a Seek succeeds.
 */
#include "foundation/XFileReadStream.h"
#include "foundation/FoundationSeams.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
constexpr int64_t kMaxSystemIo = 0x1000000;  // 16 MiB per ReadFile

HANDLE OpenForRead(const wchar_t* path, DWORD share) {
    return FoundationSeams().createFile(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
}  // namespace

XFileReadStream::XFileReadStream() {
    // A failed malloc leaves buffer_ null; Open then fails with ERROR_NOT_ENOUGH_MEMORY.
    buffer_ = static_cast<uint8_t*>(std::malloc(kBufferSize));
    cursor_ = end_ = buffer_;
}

XFileReadStream::~XFileReadStream() {
    Close();
    std::free(buffer_);
}

bool XFileReadStream::Open(const wchar_t* path) {
    if (file_ != INVALID_HANDLE_VALUE) return false;
    cursor_ = end_ = buffer_;
    position_ = 0;
    endOfStream_ = false;
    ownsHandle_ = false;
    if (!path || !buffer_) {
        lastError_ = path ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER;
        return false;
    }

    HANDLE h = OpenForRead(path, FILE_SHARE_READ | FILE_SHARE_DELETE);
    // The error is captured at once, before later calls can overwrite it.
    DWORD err = h == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
    if (h == INVALID_HANDLE_VALUE && err == ERROR_PATH_NOT_FOUND) {
        // A path too long for the plain form may still be reachable as "\\?\".
        const std::wstring longPath = std::wstring(L"\\\\?\\") + path;
        // err still holds ERROR_PATH_NOT_FOUND, so a failing long-form retry reports the first
        // error.
        h = OpenForRead(longPath.c_str(), FILE_SHARE_READ | FILE_SHARE_DELETE);
    } else if (h == INVALID_HANDLE_VALUE && (err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION)) {
        // Another program holds the file with other sharing: try the
        // exclusive form, then full sharing (twice, writers come and go).
        h = OpenForRead(path, 0);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
            h = OpenForRead(path, all);
            if (h == INVALID_HANDLE_VALUE) h = OpenForRead(path, all);
        }
        // Only this branch refreshes err, so it names the failure of the last sharing attempt.
        if (h == INVALID_HANDLE_VALUE) err = ::GetLastError();
    }
    if (h == INVALID_HANDLE_VALUE) {
        lastError_ = err;
        return false;
    }
    file_ = h;
    // Close releases the handle only when this flag is set.
    ownsHandle_ = true;
    lastError_ = 0;
    return true;
}

void XFileReadStream::Close() {
    if (file_ != INVALID_HANDLE_VALUE && ownsHandle_) ::CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    ownsHandle_ = false;
    cursor_ = end_ = buffer_;
    position_ = 0;
    endOfStream_ = false;
}

// Reads `length` bytes in pieces of at most 16 MiB; stops early when the file
// returns fewer bytes than asked (its end).
bool XFileReadStream::ReadFromFile(uint8_t* target, int64_t length, int64_t* got) {
    int64_t total = 0;
    while (total < length) {
        // Example: 40 MiB is read as pieces of 16, 16 and 8 MiB, and each piece fits in a DWORD.
        const DWORD piece = static_cast<DWORD>(std::min(length - total, kMaxSystemIo));
        DWORD read = 0;
        if (!::ReadFile(file_, target + total, piece, &read, nullptr)) {
            lastError_ = ::GetLastError();
            *got = total;
            return false;
        }
        total += read;
        // A short piece means the end of the file, so no further ReadFile is tried.
        if (read < piece) break;
    }
    *got = total;
    return true;
}

bool XFileReadStream::Read(void* buffer, int64_t length, int64_t* count) {
    endOfStream_ = false;
    if (file_ == INVALID_HANDLE_VALUE) return false;
    // A zero length succeeds before the pointer checks and leaves *count untouched.
    if (length == 0) return true;
    if (!buffer || !count) return false;
    if (length < 0) {
        *count = 0;
        endOfStream_ = true;
        return true;
    }
    // After a failed Seek the file position is unknown: nothing to read from.
    if (position_ < 0) return false;

    uint8_t* out = static_cast<uint8_t*>(buffer);
    int64_t delivered = 0;
    bool atEnd = false;
    while (delivered < length) {
        const int64_t buffered = end_ - cursor_;
        if (buffered > 0) {
            const int64_t n = std::min(buffered, length - delivered);
            std::memcpy(out + delivered, cursor_, static_cast<size_t>(n));
            cursor_ += n;
            position_ += n;
            delivered += n;
            continue;
        }
        const int64_t wanted = length - delivered;
        int64_t got = 0;
        // Requests smaller than the buffer go through it; requests of 8192 bytes or more bypass
        // it.
        if (wanted < kBufferSize) {
            // Refill up to the next 8192-byte boundary of the file.
            const int64_t refill = kBufferSize - position_ % kBufferSize;
            cursor_ = buffer_;
            const bool ok = ReadFromFile(buffer_, refill, &got);
            end_ = buffer_ + got;
            // On a read error, the bytes that did arrive are still handed over before the call
            // fails.
            if (!ok) {
                const int64_t n = std::min(got, wanted);
                std::memcpy(out + delivered, cursor_, static_cast<size_t>(n));
                cursor_ += n;
                position_ += n;
                *count = delivered + n;
                return false;
            }
        } else {
            // Emptying the buffer keeps the file pointer equal to position_ after the direct read.
            cursor_ = end_ = buffer_;
            const bool ok = ReadFromFile(out + delivered, wanted, &got);
            position_ += got;
            delivered += got;
            if (!ok) {
                *count = delivered;
                return false;
            }
        }
        // An empty read means the file has ended; without this break the loop would repeat the
        // empty read forever.
        if (got == 0) {
            atEnd = true;
            break;
        }
    }
    *count = delivered;
    if (atEnd || delivered == 0) endOfStream_ = true;
    return true;
}

int64_t XFileReadStream::Seek(int64_t position) {
    endOfStream_ = false;
    if (position < 0 || position == position_) return position_;
    if (position_ >= 0 && end_ > buffer_) {
        // Inside the buffered bytes only the cursor moves.
        const int64_t bufferStart = position_ - (cursor_ - buffer_);
        const int64_t bufferEnd = position_ + (end_ - cursor_);
        // bufferEnd is included: the cursor then sits at end_, and the next Read refills from
        // where the file pointer already is.
        if (position >= bufferStart && position <= bufferEnd) {
            cursor_ = buffer_ + (position - bufferStart);
            position_ = position;
            return position_;
        }
    }
    cursor_ = end_ = buffer_;
    LARGE_INTEGER to;
    to.QuadPart = position;
    if (file_ == INVALID_HANDLE_VALUE || !::SetFilePointerEx(file_, to, nullptr, FILE_BEGIN)) {
        lastError_ = file_ == INVALID_HANDLE_VALUE ? ERROR_INVALID_HANDLE : ::GetLastError();
        // -1 marks the position as unknown, and Read fails until a later Seek succeeds.
        position_ = -1;
        return -1;
    }
    position_ = position;
    return position_;
}

int64_t XFileReadStream::GetSize() {
    LARGE_INTEGER size;
    if (file_ == INVALID_HANDLE_VALUE || !::GetFileSizeEx(file_, &size)) return -1;
    return size.QuadPart;
}
