#pragma once
// The archive a skin is read from in the setup program's build: the setup
// program's own zip reader implements it (stored and deflated members), and
// the skin file manager finds members by enumerating the entries.
#ifdef NF_SETUP_BUILD
#include <windows.h>
#include <cstdint>
#include <memory>
#include "foundation/XByteBuffer.h"

class IXSkinArchive {
public:
    virtual ~IXSkinArchive() = default;
    // Closes what was open and reads the directory of a zip file, or of a
    // zip held in the caller's block (which must stay valid while open).
    virtual bool OpenFile(const wchar_t* path) = 0;
    virtual bool OpenMemory(const void* data, size_t size) = 0;
    // Members, folders excluded, in directory order.
    virtual int GetEntryCount() = 0;
    // The member's name as stored (8-bit, the thread's ANSI code page),
    // zero-terminated; null for an index outside 0..count-1.
    virtual const char* GetEntryName(int index) = 0;
    // The whole member into the buffer: capacity size + 2 with the last two
    // bytes 0, length = size.
    virtual bool ExtractToBuffer(int index, XByteBuffer& buffer) = 0;
    // The reader's last error code (0 when none).
    virtual uint32_t GetLastErrorCode() = 0;
};

// Makes the archive readers of skin sources; the setup program installs its
// zip reader at start-up. Without a maker, zip sources cannot be opened.
using XSkinArchiveMaker = std::unique_ptr<IXSkinArchive> (*)();
void SetSkinArchiveMaker(XSkinArchiveMaker maker);
XSkinArchiveMaker GetSkinArchiveMaker();
#endif  // NF_SETUP_BUILD
