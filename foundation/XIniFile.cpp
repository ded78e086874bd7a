/*
 * Parses INI-style text into sections of entries and answers lookups by section name and key.
 * LoadFile reads a file and passes the bytes to LoadMemory; for a large file it first checks the
 * head with a throwaway XIniFile. LoadMemory picks UTF-16LE, UTF-8 or the document's code page,
 * converts to UTF-16 and calls Parse. Parse walks the lines with LineReader, sorts each line with
 * ClassifyLine and appends entries to the current section. Sections and entries are searched
 * linearly until their count passes a threshold; then a lower-cased name-to-position hash map is
 * built once and kept current by AddSection and Append.
 */
#include "foundation/XIniFile.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "foundation/XOwners.h"
#include "foundation/XSysUtil.h"

namespace {

// Only A–Z are folded, so non-ASCII letters of different case stay distinct. XIniLower uses the
// same fold, so linear and hashed searches agree.
inline wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? wchar_t(c + 32) : c; }

// The size check first rejects pairs such as "Key" and "Keys" without a character loop.
bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// Where the value starts after the first "=": spaces and tabs skipped.
size_t ValueStart(std::wstring_view line, size_t eq) {
    // The result can equal line.size() when nothing follows the "=", and substr then gives an
    // empty value.
    size_t p = eq + 1;
    while (p < line.size() && (line[p] == L' ' || line[p] == L'\t')) ++p;
    return p;
}

// Expects a trimmed line. Headers and ';' lines are sorted out before the "=" search, so "[a=b]"
// is a header and ";x=1" a comment. The "{{" test looks at the value after blanks: "k = {{abc" is
// multi-line, "k=x{{" is not.
int ClassifyLine(std::wstring_view t, bool multiLine) {
    if (t.empty()) return kIniLineEmpty;
    if (t.front() == L'[' && t.back() == L']' && t.size() >= 2) return kIniLineHeader;
    if (t.front() == L';') return kIniLineComment;
    size_t eq = t.find(L'=');
    if (eq == std::wstring_view::npos) return kIniLineOther;
    if (multiLine && t.substr(ValueStart(t, eq)).starts_with(L"{{")) return kIniLineMultiLine;
    return kIniLineKeyValue;
}

// key=value into an entry; false for a line without "=" or with an empty key.
bool SplitKeyValue(std::wstring_view line, bool multiLineOption, XIniEntry* out) {
    size_t eq = line.find(L'=');
    if (eq == std::wstring_view::npos) return false;
    // A line such as " = v" has an empty key after trimming; it returns false and Parse drops the
    // line.
    std::wstring_view key = TrimBlanks(line.substr(0, eq));
    if (key.empty()) return false;
    std::wstring_view rest = line.substr(ValueStart(line, eq));
    out->key.assign(key);
    out->multiLine = 0;
    // Without a closing "}}", find gives npos and the value runs to the end of the text. A block
    // value is not trimmed and keeps the "\r\n" joins that Parse inserted.
    if (multiLineOption && rest.starts_with(L"{{")) {
        rest.remove_prefix(2);
        size_t close = rest.find(L"}}");
        out->value.assign(rest.substr(0, close));
        out->multiLine = 1;
        return true;
    }
    std::wstring_view v = TrimBlanks(rest);
    // One pair of matching outer quotes is stripped: 'abc' gives abc, while 'abc" is kept whole. A
    // lone quote character is kept, because its size is 1.
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == L'"' || v.front() == L'\''))
        v = v.substr(1, v.size() - 2);
    out->value.assign(v);
    return true;
}

}  // namespace

// Builds the keys that both hash indexes store and probe.
std::wstring XIniLower(std::wstring_view s) {
    std::wstring r(s);
    for (wchar_t& c : r) c = AsciiLower(c);
    return r;
}

// ---------------------------------------------------------------------------
// XIniSection

const XIniEntry* XIniSection::Find(std::wstring_view key) const {
    // Index positions stay valid because entries_ only grows by appending.
    if (index_) {
        auto it = index_->find(XIniLower(key));
        return it == index_->end() ? nullptr : &entries_[it->second];
    }
    // The linear path returns the first match, in file order.
    for (const XIniEntry& e : entries_)
        if (EqualsNoCase(e.key, key)) return &e;
    return nullptr;
}

void XIniSection::Append(XIniEntry entry) {
    entries_.push_back(std::move(entry));
    // operator[] replaces the position of an existing folded key, so a later duplicate takes over
    // the index slot.
    if (index_) {
        (*index_)[XIniLower(entries_.back().key)] = entries_.size() - 1;
    } else if (entries_.size() > kIndexThreshold) {
        auto index = std::make_unique<XIniIndex>(17);
        for (size_t i = 0; i < entries_.size(); ++i) (*index)[XIniLower(entries_[i].key)] = i;
        index_ = std::move(index);
    }
}

// ---------------------------------------------------------------------------
// XIniFile

XIniFile::XIniFile(UINT codePage) : codePage_(codePage) {}

// Leaves codePage_ at its member default; a failed load leaves an empty document.
XIniFile::XIniFile(const wchar_t* path) { LoadFile(path); }

XIniFile::~XIniFile() { Clear(); }

// The options and the code page survive; only content, index and result are reset.
void XIniFile::Clear() {
    sections_.clear();
    sectionIndex_.reset();
    parseResult_ = 0;
}

// Returns a mutable section from a const method because sections_ holds owning pointers. Index
// positions hold because sections are only removed by Clear.
XIniSection* XIniFile::FindSection(std::wstring_view name) const {
    if (sectionIndex_) {
        auto it = sectionIndex_->find(XIniLower(name));
        return it == sectionIndex_->end() ? nullptr : sections_[it->second].get();
    }
    for (const auto& s : sections_)
        if (EqualsNoCase(s->Name(), name)) return s.get();
    return nullptr;
}

XIniSection* XIniFile::AddSection(std::wstring_view name) {
    // Reusing a match keeps each folded name at one position, so the section index never has to
    // choose between two. An empty name is allowed.
    if (XIniSection* s = FindSection(name)) return s;
    sections_.push_back(std::make_unique<XIniSection>(std::wstring(name)));
    if (sectionIndex_) {
        (*sectionIndex_)[XIniLower(name)] = sections_.size() - 1;
    } else if (sections_.size() > kSectionIndexThreshold) {
        auto index = std::make_unique<XIniIndex>(17);
        // Names are unique (AddSection reuses a match), so the order is moot.
        for (size_t i = 0; i < sections_.size(); ++i) (*index)[XIniLower(sections_[i]->Name())] = i;
        sectionIndex_ = std::move(index);
    }
    return sections_.back().get();
}

const XIniEntry* XIniFile::FindValue(std::wstring_view section, std::wstring_view key) const {
    const XIniSection* s = FindSection(section);
    return s ? s->Find(key) : nullptr;
}

int32_t XIniFile::GetInt(const wchar_t* section, const wchar_t* key) const {
    // A null name gives 0, the same as a missing key, so a stored "0" cannot be told from an
    // absent one.
    if (!section || !key) return 0;
    const XIniEntry* e = FindValue(section, key);
    // wcstol is 32-bit here and clamps out-of-range values.
    return e ? static_cast<int32_t>(wcstol(e->value.c_str(), nullptr, 10)) : 0;
}

uint32_t XIniFile::GetUInt(const wchar_t* section, const wchar_t* key) const {
    if (!section || !key) return 0;
    const XIniEntry* e = FindValue(section, key);
    // wcstoul accepts a leading '-' and negates the number, so "-1" reads as 4294967295 with the
    // platform's 32-bit unsigned long.
    return e ? static_cast<uint32_t>(wcstoul(e->value.c_str(), nullptr, 10)) : 0;
}

// "2" or "-1" gives true and "abc" gives false; the call still returns true for "abc" because the
// key exists.
bool XIniFile::GetBool(const wchar_t* key, bool* value) const {
    const XIniEntry* e = key ? FindValue(L"setting", key) : nullptr;
    if (value) *value = e && wcstol(e->value.c_str(), nullptr, 10) != 0;
    return e != nullptr;
}

std::wstring XIniFile::GetString(const wchar_t* section, const wchar_t* key, const wchar_t* fallback) const {
    const XIniEntry* e = (section && key) ? FindValue(section, key) : nullptr;
    // A found entry with an empty value returns empty; the fallback applies only when the lookup
    // fails.
    if (e) return e->value;
    return fallback ? fallback : L"";
}

bool XIniFile::TryGetString(const wchar_t* section, const wchar_t* key, std::wstring* value) const {
    const XIniEntry* e = (section && key) ? FindValue(section, key) : nullptr;
    if (value) {
        if (e) *value = e->value;
        else value->clear();
    }
    return e != nullptr;
}

// ---------------------------------------------------------------------------
// Parsing

// Reads lines of at most `length` units; carriage returns vanish wherever they
// stand, a 0 unit ends the text.
struct XIniFile::LineReader {
    const wchar_t* text;
    size_t length;
    size_t pos = 0;

    // Also true at a 0 unit, which lets the multi-line loop stop at an embedded terminator.
    bool AtEnd() const { return pos >= length || text[pos] == 0; }

    // False when the text ended before anything (not even a line feed) was read.
    bool Next(std::wstring* line) {
        line->clear();
        size_t start = pos;
        bool carriageReturn = false;
        // A '\r' is only noted here and erased afterwards, so "a\r\nb" yields "a" then "b", and a
        // stray '\r' inside a line disappears.
        while (pos < length && text[pos] != 0 && text[pos] != L'\n') {
            carriageReturn |= text[pos] == L'\r';
            ++pos;
        }
        bool lineFeed = pos < length && text[pos] == L'\n';
        // An empty line between two line feeds returns true with an empty string; only a reader
        // with nothing left returns false.
        if (pos == start && !lineFeed) return false;
        line->assign(text + start, pos - start);
        if (carriageReturn) std::erase(*line, L'\r');
        // Stepping past the '\n' makes the next call start on the following line.
        if (lineFeed) ++pos;
        return true;
    }
};

XIniSection* XIniFile::SectionForEntries(XIniSection* current) {
    // Entries with no current section (before any header, or after "[]") are dropped unless
    // allowNoSection sends them to the section named "".
    if (current) return current;
    return allowNoSection ? AddSection(L"") : nullptr;
}

int XIniFile::Parse(const wchar_t* text, size_t length) {
    // Appends to whatever the document already holds and never clears it; a null text also returns
    // 1.
    if (!text) return 1;
    LineReader reader{text, length};
    XIniSection* current = nullptr;
    std::wstring raw;
    while (reader.Next(&raw)) {
        std::wstring_view line = TrimBlanks(raw);
        int kind = ClassifyLine(line, multiLineValues);
        switch (kind) {
        case kIniLineHeader: {
            // "[ a ]" gives "a". An empty name resets current to null, so the lines that follow
            // have no section.
            std::wstring_view name = TrimBlanks(line.substr(1, line.size() - 2));
            current = name.empty() ? nullptr : AddSection(name);
            break;
        }
        case kIniLineMultiLine: {
            // The first line is the trimmed one; later lines are appended untrimmed with "\r\n"
            // between them. The loop ends at the first line holding "}}" or at the end of the
            // text, and SplitKeyValue drops anything after the "}}".
            std::wstring joined(line);
            // A block that closes on its own line needs no further lines.
            size_t open = ValueStart(line, line.find(L'=')) + 2;
            bool closed = joined.find(L"}}", open) != std::wstring::npos;
            std::wstring next;
            while (!closed && !reader.AtEnd() && reader.Next(&next)) {
                joined += L"\r\n";
                joined += next;
                closed = next.find(L"}}") != std::wstring::npos;
            }
            XIniEntry e;
            XIniSection* s = SectionForEntries(current);
            if (s && SplitKeyValue(joined, true, &e)) {
                // Stored under the key/value kind; the multiLine flag that SplitKeyValue set marks
                // the block origin.
                e.kind = kIniLineKeyValue;
                s->Append(std::move(e));
            }
            break;
        }
        case kIniLineKeyValue: {
            XIniEntry e;
            XIniSection* s = SectionForEntries(current);
            // While multiLineValues is on, a value here never starts with "{{", because
            // ClassifyLine sent those lines to the block case. With the option off, "{{" stays
            // part of the value.
            if (s && SplitKeyValue(line, multiLineValues, &e)) {
                e.kind = kIniLineKeyValue;
                s->Append(std::move(e));
            }
            break;
        }
        case kIniLineOther: {
            XIniSection* s = SectionForEntries(current);
            if (!s) break;
            std::wstring_view t = line;
            // Cuts at the first ';': "abc ; note" becomes "abc". A line that is empty after the
            // cut is still appended with an empty key.
            if (!keepSemicolonPart) t = TrimBlanks(t.substr(0, t.find(L';')));
            XIniEntry e;
            e.key.assign(t);
            e.kind = kIniLineOther;
            s->Append(std::move(e));
            break;
        }
        default: {  // comment or empty line
            if (!keepCommentLines) break;
            XIniSection* s = SectionForEntries(current);
            if (!s) break;
            XIniEntry e;
            // The trimmed text becomes the key, and the entry keeps its own kind (comment or
            // empty).
            e.key.assign(line);
            e.kind = kind;
            s->Append(std::move(e));
            break;
        }
        }
    }
    return 1;
}

bool XIniFile::LoadMemory(const void* bytes, size_t size) {
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    // Fewer than 2 bytes fails, even a one-character file, and leaves the existing sections
    // untouched.
    if (!b || size < 2) {
        parseResult_ = 0;
        return false;
    }
    try {
        if (b[0] == 0xFF && b[1] == 0xFE) {
            // Copied: the caller's block need not be aligned for UTF-16.
            size_t units = (size - 2) / 2;
            std::wstring text(units, L'\0');
            if (units) std::memcpy(text.data(), b + 2, units * 2);
            parseResult_ = Parse(text.c_str(), units);
            return parseResult_ != 0;
        }
        UINT cp = codePage_;
        size_t skip = 0;
        // The UTF-8 mark overrides the code page for this call only; codePage_ is unchanged.
        if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            cp = CP_UTF8;
            skip = 3;
        }
        // The text ends at its first 0 byte, but never beyond `size`: a
        // downloaded block carries no terminator.
        const uint8_t* start = b + skip;
        size_t avail = size - skip;
        const void* nul = std::memchr(start, 0, avail);
        size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - start) : avail;
        // A block that is only a mark, or that starts with a 0 byte, parses as empty and succeeds.
        if (n == 0) {
            parseResult_ = Parse(L"", 0);
            return true;
        }
        // The conversion API takes an int length, so longer text cannot be passed to it.
        if (n > 0x7FFFFFFF) {
            parseResult_ = 0;
            return false;
        }
        // Two passes: the first asks for the needed length, the second fills the string. A count
        // different from the first pass fails.
        int units = ::MultiByteToWideChar(cp, 0, reinterpret_cast<const char*>(start), static_cast<int>(n), nullptr, 0);
        if (units <= 0) {
            parseResult_ = 0;
            return false;
        }
        std::wstring text(static_cast<size_t>(units), L'\0');
        if (::MultiByteToWideChar(cp, 0, reinterpret_cast<const char*>(start), static_cast<int>(n), text.data(), units) != units) {
            parseResult_ = 0;
            return false;
        }
        parseResult_ = Parse(text.c_str(), text.size());
        return parseResult_ != 0;
    } catch (const std::bad_alloc&) {
        parseResult_ = 0;
        return false;
    }
}

bool XIniFile::LoadFile(const wchar_t* path) {
    // Clearing first makes every failure path leave an empty document.
    Clear();
    if (!path) return false;
    XHandle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return false;
    DWORD high = 0;
    DWORD size = ::GetFileSize(file, &high);
    // INVALID_FILE_SIZE can be a real low part, so only a set error code marks failure.
    if (size == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR) return false;
    if (high != 0 || size > 0x7FFFFFFF) return false;  // beyond a 32-bit signed size
    // An empty file succeeds with ParseResult() still 0.
    if (size == 0) return true;

    try {
        // For example, a 1,000,001-byte file has its first 100,000 bytes decoded by the probe,
        // which uses its default UTF-8 rather than codePage_. Only a header with a non-empty name
        // creates a section, so "[]" does not pass the check.
        if (size > kLargeFileBytes) {
            // A large file must show a section header early; this keeps a
            // wrongly chosen binary file from being decoded whole.
            std::vector<uint8_t> head(kSniffBytes);
            DWORD got = 0;
            if (!::ReadFile(file, head.data(), kSniffBytes, &got, nullptr) || got != kSniffBytes) return false;
            XIniFile probe;
            probe.LoadMemory(head.data(), got);
            if (probe.Sections().empty()) return false;
            LARGE_INTEGER zero{};
            // Rewinds so the full read starts at byte 0.
            if (!::SetFilePointerEx(file, zero, nullptr, FILE_BEGIN)) return false;
        }
        std::vector<uint8_t> data(static_cast<size_t>(size) + 2, 0);
        DWORD got = 0;
        if (!::ReadFile(file, data.data(), size, &got, nullptr) || got != size) return false;
        // Success here means the bytes were read whole; whether they decoded is left in
        // ParseResult().
        LoadMemory(data.data(), size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
