#pragma once
// Reader of INI-style text: language files, config.ini, versionno.ini and the
// downloaded version-info text. Read-only. A document is an ordered list of
// sections, each an ordered list of entries; names compare without regard to
// (ASCII) letter case. Small documents are searched linearly; a document with
// more than 10 sections and a section with more than 30 entries get a hash
// index, so language files with hundreds of keys per section stay fast.
// One thread at a time.
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum XIniLineKind : int32_t {
    kIniLineHeader = 1,     // [name]
    kIniLineKeyValue = 2,   // key=value
    kIniLineComment = 3,    // ; ...
    kIniLineEmpty = 4,
    kIniLineOther = 5,      // anything else: kept as a key with an empty value
    kIniLineMultiLine = 6,  // key={{ ... }} (only with the multi-line option)
};

struct XIniEntry {
    std::wstring key;
    std::wstring value;
    int32_t multiLine = 0;  // 1 when the value came from a "{{" ... "}}" block
    int32_t kind = kIniLineKeyValue;
};

// Hash of a lower-cased name: h = h * 33 + c over the UTF-16 units.
struct XIniNameHash {
    size_t operator()(const std::wstring& s) const noexcept {
        uint32_t h = 0;
        for (wchar_t c : s) h = h * 33 + static_cast<uint16_t>(c);
        return h;
    }
};
using XIniIndex = std::unordered_map<std::wstring, size_t, XIniNameHash>;

class XIniSection {
public:
    static constexpr size_t kIndexThreshold = 30;  // index once above this

    explicit XIniSection(std::wstring name) : name_(std::move(name)) {}

    const std::wstring& Name() const { return name_; }
    const std::vector<XIniEntry>& Entries() const { return entries_; }
    bool HasIndex() const { return index_ != nullptr; }

    // The entry of the key (any line kind), or null. With the index a repeated
    // key answers with its last entry, without it with its first.
    const XIniEntry* Find(std::wstring_view key) const;
    // Appends at the end and keeps the key index current.
    void Append(XIniEntry entry);

private:
    std::wstring name_;
    std::vector<XIniEntry> entries_;
    std::unique_ptr<XIniIndex> index_;  // lower-cased key -> entry position
};

class XIniFile {
public:
    static constexpr size_t kSectionIndexThreshold = 10;
    static constexpr DWORD kLargeFileBytes = 1000000;  // sniffed before loading
    static constexpr DWORD kSniffBytes = 100000;

    // An empty document decoding 8-bit text without a byte-order mark in the
    // given code page.
    explicit XIniFile(UINT codePage = CP_UTF8);
    // An empty document (UTF-8) that loads the file at once.
    explicit XIniFile(const wchar_t* path);
    ~XIniFile();
    XIniFile(const XIniFile&) = delete;
    XIniFile& operator=(const XIniFile&) = delete;

    // Options; all off by default and in every document of the main program.
    bool keepSemicolonPart = false;  // an "other" line keeps its ";..." part
    bool multiLineValues = false;    // key={{ ... }} spans lines
    bool keepCommentLines = false;   // comment and empty lines become entries
    bool allowNoSection = false;     // entries before the first header go to ""

    UINT CodePage() const { return codePage_; }
    void SetCodePage(UINT cp) { codePage_ = cp; }

    // Empties the document, then reads and parses the whole file. False when
    // the file cannot be opened or read whole, or when a file above 1,000,000
    // bytes has no section header in its first 100,000 bytes. An empty file
    // loads as an empty document.
    bool LoadFile(const wchar_t* path);
    // Decodes `size` bytes and adds what they hold to the document. FF FE
    // starts UTF-16LE; otherwise 8-bit text (UTF-8 after EF BB BF, else the
    // document's code page) that ends at its first 0 byte or after `size`
    // bytes, whichever comes first: no byte past `size` is read, and a block
    // need not be 0-terminated. False for fewer than 2 bytes and for a failed
    // code-page conversion.
    bool LoadMemory(const void* bytes, size_t size);
    // Parses UTF-16 text of at most `length` units (stops at a 0 unit). 1.
    int Parse(const wchar_t* text, size_t length);
    // Drops every section, entry and index.
    void Clear();

    int32_t ParseResult() const { return parseResult_; }
    const std::vector<std::unique_ptr<XIniSection>>& Sections() const { return sections_; }

    XIniSection* FindSection(std::wstring_view name) const;
    // The existing section of that name, else a new one appended.
    XIniSection* AddSection(std::wstring_view name);
    const XIniEntry* FindValue(std::wstring_view section, std::wstring_view key) const;

    // The value as a base-10 integer (leading white space and a sign allowed,
    // stops at the first non-digit, out-of-range values clamp); 0 when missing.
    int32_t GetInt(const wchar_t* section, const wchar_t* key) const;
    // The same read as an unsigned number.
    uint32_t GetUInt(const wchar_t* section, const wchar_t* key) const;
    // Looks only in section "setting": *value = the integer is not 0. False
    // (and *value false) when the key is missing.
    bool GetBool(const wchar_t* key, bool* value) const;
    // The value, or `fallback` when the section or key is missing.
    std::wstring GetString(const wchar_t* section, const wchar_t* key, const wchar_t* fallback = L"") const;
    // *value = the value, or the empty string when missing; found or not.
    bool TryGetString(const wchar_t* section, const wchar_t* key, std::wstring* value) const;

private:
    struct LineReader;
    XIniSection* SectionForEntries(XIniSection* current);

    std::vector<std::unique_ptr<XIniSection>> sections_;
    int32_t parseResult_ = 0;
    UINT codePage_ = CP_UTF8;
    std::unique_ptr<XIniIndex> sectionIndex_;  // lower-cased name -> position
};

// ASCII-only lower-casing, the fold used by every INI name comparison.
std::wstring XIniLower(std::wstring_view s);
