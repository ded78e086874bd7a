#pragma once
// The zip reader of skin sources: the whole archive (at most 10 MiB, stored
// members only) is read into one block, and members are served from it by
// pointer. Every offset and length read from the file is checked against the
// file's size before it is used. Not in the setup program's build, which reads
// skins through IXSkinArchive (skin/source/XSkinArchive.h).
#ifndef NF_SETUP_BUILD
#include <windows.h>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "foundation/XByteBuffer.h"
#include "foundation/XErrorPair.h"
#include "foundation/XOwners.h"

// Errors of the zip reader.
inline constexpr uint32_t XZIP_E_SYSTEM = 0xBAD10000;       // cannot open or read the file (system error kept)
inline constexpr uint32_t XZIP_E_SIGNATURE = 0xBAD50000;    // a signature could not be read
inline constexpr uint32_t XZIP_E_LOCALHEADER = 0xBAD50001;  // a member's local header or data lies outside the file
inline constexpr uint32_t XZIP_E_STRUCTURE = 0xBAD50002;    // broken end record or central directory
inline constexpr uint32_t XZIP_E_NOTZIP = 0xBAD50003;       // the file does not start with a local header
inline constexpr uint32_t XZIP_E_COMPRESSED = 0xBAD50004;   // a compressed or encrypted member, or an empty name
inline constexpr uint32_t XZIP_E_NOBUFFER = 0xBAD50006;     // no buffer for a member's data
inline constexpr uint32_t XZIP_E_ALLOC = 0xBAD5000A;        // the member's buffer could not be allocated
inline constexpr uint32_t XZIP_E_BADINDEX = 0xBAD5000D;     // the index names an entry that does not exist
inline constexpr uint32_t XZIP_E_TOOLARGE = 0xBADB505;      // the archive is larger than kMaxSize

class XSkinZip {
public:
    static constexpr int64_t kMaxSize = 0xA00000;

    struct ZipFileInfo {
        uint32_t size = 0;  // uncompressed (= stored) size
        uint32_t localHeaderOffset = 0;
        uint32_t dataOffset = 0;  // 0 until the local header was read
    };

    XSkinZip() = default;
    ~XSkinZip() { Close(); }
    XSkinZip(const XSkinZip&) = delete;
    XSkinZip& operator=(const XSkinZip&) = delete;

    // Reads the archive and its central directory. A compressed or encrypted
    // member refuses the whole archive. False with the error pair set
    // (except when the memory block cannot be had).
    bool Open(const wchar_t* path);
    // Releases the block and every entry; later reads find nothing.
    void Close();
    bool IsOpen() const { return view_.get() != nullptr; }

    // The member's bytes inside the block (valid until Close). False when the
    // name is not in the archive (nothing recorded) or its local header is
    // broken (error pair set).
    bool OpenStream(const wchar_t* name, const uint8_t** data, uint32_t* size);
    // Copies the member into the buffer: capacity size + 2 with the last two
    // bytes 0, length = size. False when the name is not found (nothing
    // recorded; *recorded = false) or on a failure recorded in the error pair
    // (*recorded = true).
    bool ReadFile(const wchar_t* name, XByteBuffer& buffer, bool* recorded);

    // The index form of a name: lower-cased under the process locale (only
    // A to Z in the "C" locale), every "/" replaced by "\". Central directory
    // names are converted from the thread's ANSI code page first.
    static std::wstring IndexKey(std::wstring name);

    const XErrorPair& LastError() const { return error_; }
    size_t EntryCount() const { return entries_.size(); }

private:
    bool Fail(uint32_t code, uint32_t sysError = 0) {
        error_.set(code, sysError);
        return false;
    }
    bool ReadCentralDirectory();
    bool AddEntry(uint32_t& position, uint32_t end);
    bool ReadLocalHeader(ZipFileInfo& entry);
    // The entry of an index key, or null (recording 0xBAD5000D for an index
    // without its entry).
    ZipFileInfo* Find(const wchar_t* name, bool* recorded);

    XErrorPair error_;
    std::vector<std::shared_ptr<ZipFileInfo>> entries_;
    std::map<std::wstring, size_t> index_;
    XMapView view_;
    XHandle mapping_;
    int64_t fileSize_ = 0;
};
#endif  // NF_SETUP_BUILD
