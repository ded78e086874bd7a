#pragma once
// Abstract byte input. Codecs, loaders and skins read through it; file and
// memory implementations are XFileReadStream and XMemoryReadStream.
// One thread at a time; no locks.
#include <windows.h>
#include <cstdint>
#include "foundation/XByteBuffer.h"

class XReadStream {
public:
    virtual ~XReadStream() = default;
    // Copies up to `length` bytes into `buffer` and stores the number copied
    // in *count. One call must ask for less than 4 GiB.
    virtual bool Read(void* buffer, int64_t length, int64_t* count) = 0;
    // Absolute position from the start; returns the new position. A negative
    // argument only reports the current position.
    virtual int64_t Seek(int64_t position) = 0;
    virtual int64_t Tell() = 0;
    // Total size in bytes, -1 when it cannot be had.
    virtual int64_t GetSize() = 0;
#ifndef NF_SETUP_BUILD
    // System error of the last failed operation (0 for memory streams).
    virtual DWORD GetLastError() = 0;
    // The underlying file handle, or null.
    virtual HANDLE GetHandle() = 0;
    // The last Read reached the end.
    virtual bool IsEndOfStream() = 0;
#endif

    // Reads the whole stream into `buffer` from position 0. With a non-zero
    // terminator count the block gets max(count, 2) extra bytes and its last
    // two bytes are 0; the buffer's length is the stream's size. False when the
    // size is unknown, the block cannot be had or fewer bytes arrive.
    static bool ReadAll(XReadStream& stream, XByteBuffer& buffer, int terminatorCount);
};
