/*
 * Works on path text with plain string operations, plus a few Win32 path calls. ToLongPath
 * normalizes separators and resolves dot segments: it uses PathCanonicalizeW for short inputs and
 * RemoveDotSegments otherwise, then adds the "\\?\" or "\\?\UNC\" prefix, which FromLongPath
 * strips again. GetModuleFolder computes its result once and then returns the cached string.
 */
#include "foundation/XPathUtil.h"
#include <windows.h>
#include <shlwapi.h>
#include <cwchar>
#include <vector>

namespace {
constexpr DWORD kModulePathChars = 1040;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool StartsWith(const std::wstring& s, const wchar_t* prefix) {
    return s.compare(0, wcslen(prefix), prefix) == 0;
}
}  // namespace

size_t SafeStrLen(const wchar_t* text) { return text ? wcslen(text) : 0; }

std::wstring GetModulePath() {
    wchar_t buf[kModulePathChars];
    DWORD n = ::GetModuleFileNameW(nullptr, buf, kModulePathChars);
    // GetModuleFileNameW returns the buffer size when it truncates; clamping keeps the string
    // inside the buffer.
    if (n >= kModulePathChars) n = kModulePathChars - 1;
    return std::wstring(buf, n);
}

const std::wstring& GetModuleFolder() {
    // A function-local static, so the lambda runs once, on the first call, and every caller shares
    // the result.
    static const std::wstring folder = [] {
        std::wstring path = GetModulePath();
        const size_t slash = path.rfind(L'\\');
        return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    }();
    return folder;
}

std::wstring GetParentFolder(const std::wstring& path) {
    std::wstring p = path;
    if (!p.empty() && p.back() == L'\\') p.pop_back();
    const size_t slash = p.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : p.substr(0, slash + 1);
}

std::wstring GetFileTitleOf(const wchar_t* path) {
    if (!path) return {};
    // As the runtime's path splitter: the name starts after the last "\", "/"
    // or drive colon and ends before its last ".".
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p) {
        // A colon counts only as the second character, the drive form "C:"; in "C:x.txt" the name
        // starts at "x".
        if (IsSeparator(*p) || (*p == L':' && p == path + 1)) name = p + 1;
    }
    const wchar_t* dot = wcsrchr(name, L'.');
    return dot ? std::wstring(name, dot) : std::wstring(name);
}

// Example: "C:\a\..\..\b" splits into C:, a, .., .., b; the first ".." drops "a", the second meets
// the drive (root 1) and is ignored, giving "C:\b". Each segment keeps its own separator, so "/"
// and "\" survive as written.
size_t RemoveDotSegments(std::wstring& path) {
    // Leading separators (a rooted or network path) stay as they are.
    size_t start = 0;
    while (start < path.size() && IsSeparator(path[start])) ++start;
    struct Segment {
        std::wstring name;
        wchar_t separator;  // 0 for a last segment without one
    };
    std::vector<Segment> segments;
    for (size_t i = start; i < path.size();) {
        size_t j = i;
        while (j < path.size() && !IsSeparator(path[j])) ++j;
        segments.push_back({path.substr(i, j - i), j < path.size() ? path[j] : L'\0'});
        i = j + 1;
    }
    // What ".." must not remove: the drive, or a network path's server and share.
    size_t root = 0;
    // Two or more leading separators mean a network path, whose first two segments (server and
    // share) are protected. A single leading "\" protects nothing.
    if (start >= 2) root = 2;
    else if (start == 0 && !segments.empty() && segments[0].name.size() == 2 && segments[0].name[1] == L':') root = 1;

    std::vector<Segment> out;
    for (Segment& s : segments) {
        if (s.name == L".") continue;
        if (s.name == L"..") {
            if (out.size() > root) out.pop_back();
            continue;
        }
        out.push_back(std::move(s));
    }
    std::wstring result = path.substr(0, start);
    for (const Segment& s : out) {
        result += s.name;
        if (s.separator) result += s.separator;
    }
    path.swap(result);
    return path.size();
}

std::wstring GetFullPath(const std::wstring& path) {
    std::wstring buf(MAX_PATH, L'\0');
    // GetFullPathNameW returns the size it needs, terminator included, when MAX_PATH is too small.
    // The second call then gets exactly that, and a result still too large, or a failure (0),
    // gives an empty string.
    DWORD n = ::GetFullPathNameW(path.c_str(), MAX_PATH, buf.data(), nullptr);
    if (n >= MAX_PATH) {
        buf.assign(n, L'\0');
        n = ::GetFullPathNameW(path.c_str(), n, buf.data(), nullptr);
        if (n >= buf.size()) n = 0;
    }
    buf.resize(n);
    return buf;
}

std::wstring ToLongPath(const std::wstring& path) {
    // Already in long form: only made absolute, because separators and dot segments are not
    // rewritten behind "\\?\".
    if (StartsWith(path, L"\\\\?\\")) return GetFullPath(path);
    std::wstring p = path;
    for (wchar_t& c : p) {
        if (c == L'/') c = L'\\';
    }
    if (p.find(L"\\.\\") != std::wstring::npos || p.find(L"\\..\\") != std::wstring::npos) {
        // PathCanonicalizeW writes past its MAX_PATH output for long results
        // (seen on Wine, which also never reports ERROR_FILENAME_EXCED_RANGE):
        // it only sees short inputs, with room to spare for a longer result.
        bool done = false;
        if (p.size() < MAX_PATH - 1) {
            wchar_t out[MAX_PATH * 2] = {};
            if (::PathCanonicalizeW(out, p.c_str())) {
                out[MAX_PATH * 2 - 1] = 0;
                p = out;
                done = true;
            } else if (::GetLastError() != ERROR_FILENAME_EXCED_RANGE) {
                done = true;  // left as it is
            }
        }
        // Also covers inputs of MAX_PATH - 1 characters or more, which never reach
        // PathCanonicalizeW.
        if (!done) RemoveDotSegments(p);
    }
    // Example: "\\srv\share\f" becomes "\\?\UNC\srv\share\f".
    if (StartsWith(p, L"\\\\")) return L"\\\\?\\UNC\\" + p.substr(2);
    return L"\\\\?\\" + p;
}

std::wstring FromLongPath(const std::wstring& path) {
    // 8 and 4 are the lengths of "\\?\UNC\" and "\\?\"; the UNC form gets its "\\" back.
    if (StartsWith(path, L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
    if (StartsWith(path, L"\\\\?\\")) return path.substr(4);
    return path;
}

std::wstring CombinePath(const std::wstring& folder, const std::wstring& name, wchar_t separator) {
    std::wstring tail;
    if (!name.empty() && !(name.size() == 1 && name[0] == separator)) {
        // Only one leading separator is dropped: ("C:\a", "\b") gives "C:\a\b", and ("C:\a\", "")
        // gives "C:\a\".
        tail = name[0] == separator ? name.substr(1) : name;
    }
    if (!folder.empty() && folder.back() == separator) return folder + tail;
    return folder + separator + tail;
}
