#pragma once
// Read-only ZIP reader of the setup program: the central directory of an
// archive without comment or ZIP64, stored and deflated members, each checked
// against its CRC-32. The setup data is read through it, and zipped skins
// through its skin-archive interface.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "foundation/XByteBuffer.h"
#include "foundation/XReadStream.h"
#include "setup/XInflate.h"
#include "skin/source/XSkinArchive.h"

struct XZipEntry {
    std::string name;           // 8-bit name as stored, '/' turned into '\'
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint32_t crc = 0;
    uint16_t method = 0;        // 0 stored, 8 deflated
    bool encrypted = false;
    uint32_t localHeaderOffset = 0;
    int64_t dataOffset = -1;    // known once the local header was read
};

class XZipReader : public IXSkinArchive {
public:
    // Last-error codes.
    enum Error : int {
        kErrOpen = 1,          // cannot open, or a signature cannot be read
        kErrMemberRead = 2,    // read or seek inside a member
        kErrFormat = 3,        // end record not at the end, bad directory or local header
        kErrNotZip = 4,        // does not start with a local file header
        kErrMethod = 5,        // neither stored nor deflated, or encrypted
        kErrNoMemory = 6,      // entry list
        kErrIndex = 7,         // index out of range, or a name that cannot be converted
        kErrInflate = 9,       // decoder error, or a size other than the directory's
        kErrCrc = 10,
        kErrBuffer = 11,       // output buffer cannot be had
        kErrOverflow = 12,     // data do not fit the output buffer
    };
    static constexpr size_t kPieceSize = 32768;

    XZipReader() = default;
    ~XZipReader() override { Close(); }
    XZipReader(const XZipReader&) = delete;
    XZipReader& operator=(const XZipReader&) = delete;

    bool OpenFile(const wchar_t* path) override;
    // The block must stay valid while the reader is open.
    bool OpenMemory(const void* data, size_t size) override;
    void Close();

    int GetEntryCount() override { return static_cast<int>(entries_.size()); }
    const XZipEntry* GetEntry(int index);
    // The first entry whose name equals the OEM-converted name, ignoring case; -1.
    int FindEntry(const wchar_t* name);
    // The member's bytes followed by two zero bytes; the length is the member's size.
    bool ExtractToBuffer(int index, XByteBuffer& buffer) override;
    int GetLastError() const { return error_; }
    // The stored name ('/' turned into '\'), null outside the range.
    const char* GetEntryName(int index) override;
    uint32_t GetLastErrorCode() override { return static_cast<uint32_t>(error_); }

    // The output block for a member: its size + 2, computed in 64 bits. False
    // when that does not fit 32 bits (the setup program is a 32-bit process,
    // where it would wrap to a block too small for the two zero bytes).
    static bool OutputBufferSize(uint32_t uncompressedSize, uint64_t* size);

private:
    bool ReadDirectory();
    bool ExtractEntry(int index, uint8_t* out, uint64_t capacity);
    int EntryCount() const { return static_cast<int>(entries_.size()); }
    bool Fail(int code) {
        error_ = code;
        return false;
    }

    std::unique_ptr<XReadStream> source_;
    std::vector<XZipEntry> entries_;
    std::unique_ptr<XInflate> inflate_;
    int error_ = 0;
};

// Makes XZipReader the archive reader of the setup build's skin sources.
void RegisterSetupSkinArchive();
