#pragma once
// Turns a file or a byte block into UTF-16 text after detecting its encoding
// (byte-order marks, UTF-8 validation, BOM-less UTF-16, then the system's
// code-page detection). Not in the setup program's build.
#ifndef NF_SETUP_BUILD
#include <windows.h>
#include <cstdint>
#include "foundation/XErrorPair.h"

struct IMultiLanguage2;

// MLang's DetectInputCodepage through *mlang, which it makes on first use
// (COM must be initialised on this thread; without it the object cannot be
// made and the failure comes back): S_OK with the first guess's code page,
// or the failure. HRESULT_FROM_NT(STATUS_IN_PAGE_ERROR) reports an in-page
// I/O error while the bytes were read. The loader calls it through its seam
// (FoundationSeams().detectInputCodepage).
HRESULT DetectInputCodepageWithMLang(IMultiLanguage2** mlang, const uint8_t* bytes, int64_t length, UINT* codePage);

// Detected kinds and how they are decoded.
enum XTextKind : uint32_t {
    kTextNone = 0,             // no text (after an empty result)
    kTextEmpty = 1,            // empty input
    kTextFallbackCodePage = 2, // the fallback code page
    kTextUtf16NoBom = 3,       // UTF-16LE copied as it stands
    kTextUtf8Bom = 5,          // after EF BB BF, code page 65001
    kTextUtf16Bom = 6,         // after FF FE, copied
    kTextUtf8 = 7,             // code page 65001
    kTextWindows1252 = 8,      // code page 1252 (system detection)
};

// Errors of the text loader.
constexpr uint32_t kErrTextOpen = 0xBAD80001;        // file cannot be opened
constexpr uint32_t kErrTextRead = 0xBAD80002;        // file cannot be read whole
constexpr uint32_t kErrTextEncoding = 0xBAD80003;    // encoding not supported
constexpr uint32_t kErrTextNoMemory = 0xBAD80004;    // out of memory while decoding
constexpr uint32_t kErrCodePageConvert = 0xBAD10000; // conversion failed; sysError holds why

struct XTextFileOptions {
    uint8_t dbcsPreCheck = 0;       // walk the bytes as double-byte text of the fallback code page first
    uint16_t fallbackCodePage = 0;  // 0 = CP_ACP
};

class XTextFile {
public:
    XTextFile() = default;
    ~XTextFile();
    XTextFile(const XTextFile&) = delete;
    XTextFile& operator=(const XTextFile&) = delete;

    // Reads the whole file and decodes it with {pre-check off, CP_ACP}.
    bool LoadFile(const wchar_t* path);
    // Stores the options, detects the kind and decodes the bytes.
    bool LoadMemory(const void* bytes, int64_t length, const XTextFileOptions& options);
    // The kind of the bytes under the current options.
    uint32_t DetectEncoding(const void* bytes, int64_t length);
    // Decodes the bytes with a code page into the text.
    bool ConvertCodePage(const void* bytes, int64_t length, UINT codePage);

    // The text of the last successful load up to its first 0 unit, or null
    // when it is empty.
    const wchar_t* Text() const { return text_; }
    uint32_t Kind() const { return kind_; }
    const XErrorPair& LastError() const { return error_; }
    XTextFileOptions& Options() { return options_; }

    // True when bytes are well-formed UTF-8 (RFC 3629; 0 bytes allowed).
    static bool IsValidUtf8(const uint8_t* bytes, int64_t length);
    // The lead bytes of a code page (what IsDBCSLeadByteEx answers), read
    // once from GetCPInfo: all false for a code page the system lacks.
    static void LeadBytes(UINT codePage, bool (&lead)[256]);

private:
    friend class XTextFileTestPeer;

    // The system's two judgements of encoding (Wine answers both differently
    // from Windows), through the foundation's seams.
    // IsTextUnicode with a zero test mask returned TRUE and the mask
    // IS_TEXT_UNICODE_ASCII16.
    bool ProbeAscii16(const uint8_t* bytes, int64_t length);
    // DetectInputCodepageWithMLang with this loader's MLang object.
    HRESULT ProbeCodePage(const uint8_t* bytes, int64_t length, UINT* codePage);

    void SetText(wchar_t* text);
    bool CopyUtf16(const uint8_t* bytes, int64_t length);

    XErrorPair error_;
    wchar_t* text_ = nullptr;
    XTextFileOptions options_;
    uint32_t kind_ = kTextNone;
    IMultiLanguage2* mlang_ = nullptr;
};
#endif  // NF_SETUP_BUILD
