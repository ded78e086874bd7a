/*
 * Writes a file through a buffer of kBufferSize bytes. Write copies data that fits into buffer_;
 * otherwise it flushes the buffer and writes the new data straight to the file. position_ advances
 * by every accepted length. Flush writes in 16 MiB pieces and, depending on a build setting,
 * either fails on a short write or continues it. Seek, GetSize and Close flush first so buffered
 * bytes land where they were written, and Close can also set the last-write time.
 */
#include "foundation/XFileWriteStream.h"
#include "foundation/FoundationSeams.h"
#include "foundation/BuildTraits.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int64_t kMaxSystemIo = 0x1000000;  // 16 MiB per WriteFile

HANDLE CreateForWrite(const wchar_t* path) {
    return FoundationSeams().createFile(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
}
}  // namespace

XFileWriteStream::XFileWriteStream() {
    // A null buffer is caught by Open, which then fails.
    buffer_ = static_cast<uint8_t*>(std::malloc(kBufferSize));
}

XFileWriteStream::~XFileWriteStream() {
    Close();
    std::free(buffer_);
}

bool XFileWriteStream::Open(const wchar_t* path) {
    // Opening again first closes and flushes any file already open.
    Close();
    if (!path || !buffer_) {
        lastError_ = path ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER;
        return false;
    }
    HANDLE h = CreateForWrite(path);
    if (h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED) {
        // A read-only or hidden file refuses CREATE_ALWAYS: clear its
        // attributes, remove it and create it afresh.
        FoundationSeams().setFileAttributes(path, FILE_ATTRIBUTE_NORMAL);
        // The results of these two calls are not checked; the second create decides the outcome.
        FoundationSeams().deleteFile(path);
        h = CreateForWrite(path);
    }
    if (h == INVALID_HANDLE_VALUE) {
        lastError_ = ::GetLastError();
        return false;
    }
    file_ = h;
    ownsHandle_ = true;
    path_ = path;
    lastError_ = 0;
    return true;
}

bool XFileWriteStream::Close(const FILETIME* lastWriteTime) {
    bool ok = true;
    if (file_ != INVALID_HANDLE_VALUE) {
        // Flushing before SetFileTime means no buffered write follows the time set here.
        ok = FlushBuffer();
        if (lastWriteTime) ::SetFileTime(file_, nullptr, nullptr, lastWriteTime);
        if (ownsHandle_) ::CloseHandle(file_);
    }
    file_ = INVALID_HANDLE_VALUE;
    buffered_ = 0;
    position_ = 0;
    path_.clear();
    ownsHandle_ = false;
    return ok;
}

bool XFileWriteStream::FlushBuffer() {
    if (buffered_ == 0) return true;
    if (!Flush(file_, buffer_, buffered_)) {
        lastError_ = ::GetLastError();
        return false;
    }
    buffered_ = 0;
    return true;
}

bool XFileWriteStream::Write(const void* data, int64_t length) {
    if (file_ == INVALID_HANDLE_VALUE || length < 0) return false;
    if (length == 0) return true;
    if (!data) return false;
    // Example: with 100 bytes buffered, a write fits when its length is at most kBufferSize - 100;
    // a larger one flushes those 100 bytes first, so order is kept.
    if (length <= kBufferSize - buffered_) {
        std::memcpy(buffer_ + buffered_, data, static_cast<size_t>(length));
        buffered_ += length;
    } else {
        if (!FlushBuffer()) return false;
        if (!Flush(file_, data, length)) {
            lastError_ = ::GetLastError();
            return false;
        }
    }
    position_ += length;
    return true;
}

int64_t XFileWriteStream::Seek(int64_t position) {
    // Buffered bytes belong at the current file position: when they cannot be
    // written, moving would later write them at the wrong place.
    if (file_ == INVALID_HANDLE_VALUE || !FlushBuffer()) return position_;
    LARGE_INTEGER to;
    to.QuadPart = position;
    // A negative or failed seek keeps position_, even though the buffer has already been flushed.
    if (position < 0 || !::SetFilePointerEx(file_, to, nullptr, FILE_BEGIN)) return position_;
    position_ = position;
    return position_;
}

int64_t XFileWriteStream::GetSize() {
    if (file_ == INVALID_HANDLE_VALUE) return -1;
    // Flushing makes the size include buffered bytes; if the flush fails, the size on disk is
    // still reported.
    FlushBuffer();
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file_, &size)) return -1;
    return size.QuadPart;
}

bool XFileWriteStream::Flush(HANDLE file, const void* data, int64_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    int64_t done = 0;
    bool retried = false;
    while (done < count) {
        const DWORD piece = static_cast<DWORD>(std::min(count - done, kMaxSystemIo));
        DWORD written = 0;
        if (!FoundationSeams().writeFile(file, p + done, piece, &written, nullptr)) return false;
        // With short writes not continued, any piece shorter than asked fails with
        // ERROR_WRITE_FAULT.
        if (!xbuild::kContinueShortWrites && written != piece) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        // The installer keeps going through short writes; a piece that wrote
        // nothing gets one more chance after a pause.
        if (written == 0) {
            // Two zero-byte writes in a row end the loop; any progress restores the extra chance.
            if (retried) {
                ::SetLastError(ERROR_WRITE_FAULT);
                return false;
            }
            retried = true;
            ::Sleep(1);
            continue;
        }
        retried = false;
        done += written;
    }
    return true;
}
