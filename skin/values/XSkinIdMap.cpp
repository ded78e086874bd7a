// The control-ID registry and the reader of "#define" control-ID files.
#include "skin/values/XSkinIdMap.h"

#include <cwchar>
#include <cwctype>
#include <cstdlib>

namespace {

// NameHash reduces every name to one of these 17 values, whatever its length.
constexpr size_t kBuckets = 17;
// The longest word of a "#define" line.
constexpr size_t kMaxDefineWord = 1024;

bool IsEmpty(const wchar_t* name) { return !name || !*name; }

// Splits a line into its blank-separated words ("%s %s %s"); false when there
// are fewer than three or one is longer than the limit.
bool SplitDefine(const std::wstring& line, std::wstring words[3]) {
    // Words after the third are ignored, so "#define IDC_X 100 // note" yields IDC_X and 100.
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        while (pos < line.size() && iswspace(line[pos])) ++pos;
        const size_t start = pos;
        while (pos < line.size() && !iswspace(line[pos])) ++pos;
        if (pos == start || pos - start > kMaxDefineWord) return false;
        words[i].assign(line, start, pos - start);
    }
    return true;
}

// A trimmed line that begins with "#define" and has a name and a value.
bool ParseDefineLine(const std::wstring& line, std::wstring* name, long* value) {
    size_t begin = 0, end = line.size();
    while (begin < end && iswspace(line[begin])) ++begin;
    while (end > begin && iswspace(line[end - 1])) --end;
    // A line that is blank or shorter than the directive fails this comparison and is skipped.
    if (line.compare(begin, 7, L"#define") != 0) return false;
    std::wstring words[3];
    if (!SplitDefine(line.substr(begin, end - begin), words)) return false;
    *name = words[1];
    // Decimal only: a hexadecimal value reads as 0.
    *value = wcstol(words[2].c_str(), nullptr, 10);
    return true;
}

}  // namespace

// Multiplies by 33 and adds each UTF-16 unit, wrapping in 32 bits: "AB" gives 65, then 65*33+66 =
// 2211, and 2211 % 17 = 1.
size_t XSkinIdMap::NameHash::operator()(const std::wstring& name) const {
    uint32_t h = 0;
    for (wchar_t ch : name) h = h * 33 + uint16_t(ch);
    return h % kBuckets;
}

XSkinIdMap::XSkinIdMap() = default;
XSkinIdMap::~XSkinIdMap() = default;

void XSkinIdMap::Reset() {
    nameToId_.clear();
    idToName_.clear();
    idToControl_.clear();
    nameToHandle_.clear();
    windowToControl_.clear();
    lastId_ = kFirstLastId;
}

// Calls Reset first, so ids, controls and handles registered earlier are dropped before the six
// dialog result names are set.
void XSkinIdMap::AddDefaultIds() {
    Reset();
    SetId(L"IDOK", IDOK);
    SetId(L"IDCANCEL", IDCANCEL);
    SetId(L"IDYES", IDYES);
    SetId(L"IDNO", IDNO);
    SetId(L"IDCLOSE", IDCLOSE);
    SetId(L"IDRETRY", IDRETRY);
}

// Returns 0 and changes nothing when the name or the id is already taken, keeping names and ids
// one to one; a null name is stored as empty.
int XSkinIdMap::SetId(const wchar_t* name, UINT id) {
    const std::wstring key(name ? name : L"");
    if (nameToId_.count(key) || idToName_.count(id)) return 0;
    nameToId_[key] = id;
    idToName_[id] = key;
    return 1;
}

UINT XSkinIdMap::NewId(const wchar_t* name) {
    const std::wstring key(name ? name : L"");
    // Ids a host fixed or the control-ID file gave belong to their names.
    do {
        ++lastId_;
    } while (idToName_.count(lastId_) && idToName_[lastId_] != key);
    nameToId_[key] = lastId_;
    idToName_.emplace(lastId_, key);
    return lastId_;
}

UINT XSkinIdMap::NewAnonymousId() {
    wchar_t name[32];
    // The name uses lastId_ before NewId increments it: with lastId_ 1000 the name is Anom1000 and
    // the id 1001.
    swprintf(name, std::size(name), L"Anom%u", lastId_);
    return NewId(name);
}

bool XSkinIdMap::GetIdByName(const wchar_t* name, UINT* id) {
    if (IsEmpty(name)) return false;
    if (LookupName(name, id)) return true;
    *id = NewId(name);
    return true;
}

bool XSkinIdMap::LookupName(const wchar_t* name, UINT* id) const {
    if (IsEmpty(name)) return false;
    auto it = nameToId_.find(name);
    if (it == nameToId_.end()) return false;
    *id = it->second;
    return true;
}

const wchar_t* XSkinIdMap::GetNameById(UINT id) const {
    auto it = idToName_.find(id);
    return it == idToName_.end() ? nullptr : it->second.c_str();
}

bool XSkinIdMap::RegisterControl(UINT id, AControlBase* control) {
    // A second control for the same id is refused and the first stays.
    return idToControl_.emplace(id, control).second;
}

void XSkinIdMap::UnregisterControl(UINT id) { idToControl_.erase(id); }

AControlBase* XSkinIdMap::FindControl(UINT id) const {
    auto it = idToControl_.find(id);
    return it == idToControl_.end() ? nullptr : it->second;
}

AControlBase* XSkinIdMap::FindControlByName(const wchar_t* name) const {
    UINT id = 0;
    return LookupName(name, &id) ? FindControl(id) : nullptr;
}

int XSkinIdMap::RegisterWindow(HWND window, AControlBase* control) {
    return windowToControl_.emplace(window, control).second ? 1 : 0;
}

AControlBase* XSkinIdMap::FindWindowControl(HWND window) const {
    auto it = windowToControl_.find(window);
    return it == windowToControl_.end() ? nullptr : it->second;
}

bool XSkinIdMap::RegisterHandle(const wchar_t* name, HWND window) {
    if (IsEmpty(name)) return false;
    nameToHandle_[name] = window;
    return true;
}

bool XSkinIdMap::LookupHandle(const wchar_t* name, HWND* window) const {
    if (IsEmpty(name)) return false;
    auto it = nameToHandle_.find(name);
    if (it == nameToHandle_.end()) return false;
    *window = it->second;
    return true;
}

void XSkinIdMap::Define(const std::wstring& name, UINT id) {
    // The name's id is overwritten, but emplace keeps an id's first name: with IDC_A and IDC_B
    // both 100, both names give 100 and 100 gives back IDC_A.
    nameToId_[name] = id;
    idToName_.emplace(id, name);
}

// Always returns 1, null text included; the terminating null ends a line like a newline, so an
// unterminated last line is still read.
int XSkinIdMap::LoadDefineFile(const wchar_t* text) {
    if (!text) return 1;
    std::wstring line, name;
    long value = 0;
    for (const wchar_t* p = text;; ++p) {
        // Carriage returns are dropped wherever they appear, so CRLF and LF files read alike.
        if (*p == L'\r') continue;
        if (*p == L'\n' || *p == 0) {
            // -1 marks names without an id of their own (IDC_STATIC).
            if (ParseDefineLine(line, &name, &value) && value != -1) Define(name, UINT(value));
            line.clear();
            if (*p == 0) break;
            continue;
        }
        line.push_back(*p);
    }
    return 1;
}
