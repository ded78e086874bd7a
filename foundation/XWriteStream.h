#pragma once
// Abstract byte output: codecs encode into it, downloads write into it.
// File and memory implementations: XFileWriteStream, XMemoryWriteStream.
#include <cstdint>

class XWriteStream {
public:
    virtual ~XWriteStream() = default;
    virtual bool Write(const void* data, int64_t length) = 0;
    // Absolute position; returns the new position.
    virtual int64_t Seek(int64_t position) = 0;
    virtual int64_t Tell() = 0;
    virtual int64_t GetSize() = 0;
};
