// Path and folder helpers of the setup program.
#include "setup/SetupPath.h"
#include <windows.h>
#include <cwctype>
#include "foundation/XOwners.h"

namespace {
// Both separators count everywhere below, so a path typed with '/' passes the same checks as one
// with '\'.
bool IsSep(wchar_t c) { return c == L'\\' || c == L'/'; }
}  // namespace

void AddEndBS(std::wstring& path) {
    if (!path.empty() && !IsSep(path.back())) path += L'\\';
}

// Only one separator goes: "C:\dir\\" becomes "C:\dir\".
void RemoveEndBS(std::wstring& path) {
    if (!path.empty() && IsSep(path.back())) path.pop_back();
}

std::wstring SlashesToBackslashes(const std::wstring& path) {
    std::wstring p = path;
    for (wchar_t& c : p) {
        if (c == L'/') c = L'\\';
    }
    return p;
}

// Example: base "C:\a" and name "\b" give "C:\a\b", as does base "C:\a\"; an empty base and name
// "b" give "\b".
std::wstring PathJoin(const std::wstring& base, const std::wstring& name, const std::wstring& separator) {
    std::wstring tail = name;
    // A name that is only the separator adds nothing after it: "C:\a" and "\" give "C:\a\".
    if (tail == separator) tail.clear();
    if (!separator.empty() && tail.compare(0, separator.size(), separator) == 0) tail.erase(0, 1);
    // A separator is inserted only when the base does not already end with one; an empty base
    // never does, so it yields separator + tail.
    const bool endsWithSep = !separator.empty() && base.size() >= separator.size() &&
                             base.compare(base.size() - separator.size(), separator.size(), separator) == 0;
    return endsWithSep ? base + tail : base + separator + tail;
}

std::wstring FileNameOfPath(const std::wstring& path) {
    std::wstring p = SlashesToBackslashes(path);
    // Dropping one trailing '\' first makes "C:\dir\" give "dir" rather than empty; a path with no
    // separator is returned whole.
    if (!p.empty() && p.back() == L'\\') p.pop_back();
    const size_t slash = p.rfind(L'\\');
    return slash == std::wstring::npos ? p : p.substr(slash + 1);
}

std::wstring FileTitleOfPath(const std::wstring& path) {
    std::wstring name = FileNameOfPath(path);
    // The last dot counts: "a.tar.gz" gives "a.tar", a name with no dot stays whole, and
    // ".profile" gives an empty title.
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos) name.erase(dot);
    return name;
}

bool IsValidInstallPath(const std::wstring& path) {
    // "C:\x" passes; "C:\" fails on length, "C:\\x" on the second separator, and "\\server\share"
    // on the colon.
    return path.size() > 3 && ::IsCharAlphaW(path[0]) && path[1] == L':' && IsSep(path[2]) && !IsSep(path[3]);
}

bool IsDriveRoot(const std::wstring& path) {
    if (path.size() != 2 && path.size() != 3) return false;
    if (!::IsCharAlphaW(path[0]) || path[1] != L':') return false;
    return path.size() == 2 || IsSep(path[2]);
}

std::wstring NormalizePath(const std::wstring& path) {
    // A path already prefixed with "\\?\" is returned exactly as given; only other paths go
    // through ToLongPath.
    if (path.compare(0, 4, L"\\\\?\\") == 0) return path;
    return ToLongPath(path);
}

void ExpandPathVariables(std::wstring& path) {
    // Only a path that begins with '%' expands: "C:\%TEMP%" is left as literal text.
    if (path.empty() || path[0] != L'%') return;
    // Values that refer to each other (A holds %B%, B holds %A%) would
    // expand for ever too: a bounded number of rounds.
    for (int round = 0; round < 64; ++round) {
        // Each round takes the first %...% pair; "%%" yields an empty name, which has no value and
        // stops the expansion.
        const size_t open = path.find(L'%');
        if (open == std::wstring::npos) return;
        const size_t close = path.find(L'%', open + 1);
        if (close == std::wstring::npos) return;
        const std::wstring name = path.substr(open + 1, close - open - 1);
        std::wstring value(260, L'\0');
        // GetEnvironmentVariableW returns the length without terminator when the value fits in
        // 260, or the size needed with terminator when it does not, so n >= 260 means a retry with
        // a buffer of exactly n.
        DWORD n = ::GetEnvironmentVariableW(name.c_str(), value.data(), 260);
        if (n >= 260) {
            value.assign(n, L'\0');
            n = ::GetEnvironmentVariableW(name.c_str(), value.data(), n);
            // A value that grew between the two calls still does not fit and counts as missing.
            if (n >= value.size()) n = 0;
        }
        value.resize(n);
        if (value.empty() && (_wcsicmp(name.c_str(), L"ProgramW6432") == 0 || _wcsicmp(name.c_str(), L"ProgramFiles") == 0))
            value = GetProgramFilesDir();
        // The first reference without a value ends the whole expansion, leaving it and any later
        // references as text.
        if (value.empty()) return;
        const std::wstring ref = L"%" + name + L"%";
        // A value that holds its own reference would grow for ever.
        if (value.find(ref) != std::wstring::npos) return;
        // Every occurrence of this reference is replaced, and the search resumes after the
        // inserted value: "%A%\x\%A%" with A = "C:\y" becomes "C:\y\x\C:\y".
        for (size_t at = path.find(ref); at != std::wstring::npos; at = path.find(ref, at + value.size()))
            path.replace(at, ref.size(), value);
    }
}

// The 32-bit program's view, explicit so that the x86_64 test build reads
// what the 32-bit setup program reads.
std::wstring GetProgramFilesDir() {
    // Kept when the key cannot be opened, the value is missing, of another type or empty.
    std::wstring dir = L"C:\\Program Files";
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", 0,
                        KEY_READ | KEY_WOW64_32KEY, &key) !=
        ERROR_SUCCESS)
        return dir;
    XRegKey owner(key);
    wchar_t buf[513] = {};
    // 1024 bytes are 512 characters, one fewer than the buffer, so its last element stays zero and
    // a stored string without terminator still ends.
    DWORD bytes = 1024, type = 0;
    if (::RegQueryValueExW(key, L"ProgramFilesDir", nullptr, &type, reinterpret_cast<BYTE*>(buf), &bytes) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && buf[0])
        dir = buf;
    return dir;
}

std::wstring GetTempFolder() {
    wchar_t buf[MAX_PATH + 1] = {};
    const DWORD n = ::GetTempPathW(MAX_PATH, buf);
    // GetTempPathW returns the needed size when the buffer is too small, so n > MAX_PATH, like 0
    // for failure, gives an empty string.
    return n && n <= MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

bool IsTempCopyPath(const std::wstring& modulePath) {
    std::wstring lower = modulePath;
    // Lowercased first so the marker matches in any case.
    for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
    return lower.find(L"~skerl~temp~.exe") != std::wstring::npos;
}

bool IsTempCopy() { return IsTempCopyPath(ModulePath()); }
