/*
 * Small Windows helpers: error texts built from FormatMessage, DLL loading kept to the system
 * folder or a library's own folder, program lookup on a filtered PATH, build and today's dates,
 * and monitor work areas. GetMonitorWorkRect is the base of the work-area functions. FitRectToArea
 * clamps each axis separately through FitSpan in 64-bit arithmetic. Printf formats into a fixed
 * 64-character buffer, so longer results are cut to 63 characters.
 */
#include "foundation/XSysUtil.h"
#include "foundation/BuildTraits.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwctype>
#include <iterator>

namespace {

// _vsnwprintf leaves the buffer unterminated when the text fills all 64 characters, so the last
// one is forced to 0.
std::wstring Printf(const wchar_t* format, ...) {
    wchar_t buffer[64];
    va_list args;
    va_start(args, format);
    _vsnwprintf(buffer, 64, format, args);
    va_end(args);
    buffer[63] = 0;
    return buffer;
}

// System errors above this are not Win32 error numbers (HRESULTs and the like).
constexpr uint32_t kLastWin32Error = 15864;

}  // namespace

std::wstring FormatSystemMessage(DWORD systemError, const wchar_t* insert) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, systemError, LANG_USER_DEFAULT, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    // length counts characters without a terminator; system messages can end in CR LF, which
    // FormatErrorCode removes through TrimBlanks.
    if (length && buffer) text.assign(buffer, length);
    if (buffer) ::LocalFree(buffer);
    const std::wstring replacement = insert ? insert : L"";
    // The search resumes after the inserted text, so an insert that itself holds "%1" is not
    // replaced again; with an empty insert every "%1" is removed.
    for (size_t at = text.find(L"%1"); at != std::wstring::npos; at = text.find(L"%1", at + replacement.size()))
        text.replace(at, 2, replacement);
    return text;
}

std::wstring_view TrimBlanks(std::wstring_view text) {
    auto blank = [](wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); };
    size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::wstring FormatErrorCode(const XErrorPair& error) {
    // A zero system error shows the code alone: code 0x2A gives "0x2a".
    if (error.sysError == 0) return Printf(L"0x%x", error.code);
    if (error.code == 0xBAD10000u) return std::wstring(TrimBlanks(FormatSystemMessage(error.sysError, L"")));
    // Numbers beyond the Win32 range get no message text: values with any of the top four bits set
    // print in hex, so 0x80070005 gives "0x2a(0x80070005)", and the others print in decimal.
    if (error.sysError > kLastWin32Error) {
        if (error.sysError & 0xF0000000u) return Printf(L"0x%x(0x%x)", error.code, error.sysError);
        return Printf(L"0x%x(%u)", error.code, error.sysError);
    }
    // A Win32 error gets its trimmed system message in brackets, such as "0x2a(Access is denied.)"
    // for error 5 on an English system.
    return Printf(L"0x%x(", error.code) + std::wstring(TrimBlanks(FormatSystemMessage(error.sysError, L""))) + L")";
}

HMODULE LoadSystemLibrary(const wchar_t* fileName) {
    if (!fileName || !*fileName) return nullptr;
    // LOAD_LIBRARY_SEARCH_SYSTEM32 limits the search to the system folder; if this call fails, the
    // library is loaded again by its full path in the system folder, so the usual search order is
    // never used.
    if (HMODULE module = ::LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return module;
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    // A zero length means failure, and a length of MAX_PATH or more means the folder did not fit.
    if (length == 0 || length >= MAX_PATH) return nullptr;
    std::wstring path(folder, length);
    path += L"\\";
    path += fileName;
    return ::LoadLibraryW(path.c_str());
}

// SetDefaultDllDirectories is looked up at run time, so the program still runs where kernel32 does
// not export it.
bool RestrictDllSearchToSystem() {
    ::SetDllDirectoryW(L"");
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const auto setDefault =
        GetProcAs<SetDefaultDllDirectoriesFn>(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
    return setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

HMODULE LoadLibraryFromItsFolder(const std::wstring& path) {
    if (HMODULE module =
            ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32))
        return module;
    // Systems without the search flags refuse them as an invalid parameter.
    if (::GetLastError() != ERROR_INVALID_PARAMETER) return nullptr;
    // LOAD_WITH_ALTERED_SEARCH_PATH makes the loader look for the library's imports in the
    // library's own folder instead of the program's folder; it needs the full path given here.
    return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

std::wstring FindProgramOnPath(const std::wstring& name, const std::wstring& searchPath) {
    // A name holding a slash, a backslash or a colon already names a folder or drive and is
    // refused, not searched.
    if (name.empty() || name.find_first_of(L"\\/:") != std::wstring::npos) return L"";
    // Only absolute folders: ".", "bin" or an empty entry would mean the
    // current directory.
    auto absolute = [](const std::wstring& folder) {
        // Accepts "C:\..." and "C:/..." drive paths and "\\server..." UNC paths; a drive-relative
        // "C:bin" fails the test on the third character.
        return folder.size() >= 3 && ((folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/')) ||
                                      (folder[0] == L'\\' && folder[1] == L'\\'));
    };
    std::wstring folders;
    wchar_t system[MAX_PATH];
    UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
    // The system and Windows folders come first, so a program of the same name in a PATH folder
    // never wins over them.
    if (n && n < MAX_PATH) folders.append(system, n).push_back(L';');
    n = ::GetSystemWindowsDirectoryW(system, MAX_PATH);
    if (n && n < MAX_PATH) folders.append(system, n).push_back(L';');
    // The <= lets a trailing ';' give one last empty entry, which absolute() rejects; an empty
    // searchPath gives a single empty entry, leaving only the two system folders.
    for (size_t start = 0; start <= searchPath.size();) {
        size_t end = searchPath.find(L';', start);
        if (end == std::wstring::npos) end = searchPath.size();
        std::wstring folder = searchPath.substr(start, end - start);
        // PATH entries may be quoted, as in "C:\Program Files\x"; the quotes are removed before
        // the absolute test.
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') folder = folder.substr(1, folder.size() - 2);
        if (absolute(folder)) folders.append(folder).push_back(L';');
        start = end + 1;
    }
    if (folders.empty()) return L"";
    wchar_t found[MAX_PATH * 4] = {};
    const DWORD length = ::SearchPathW(folders.c_str(), name.c_str(), L".exe", static_cast<DWORD>(std::size(found)), found,
                                       nullptr);
    // SearchPathW returns the size it needs, larger than the buffer, when the result does not fit,
    // so only a length below the buffer size is a real path.
    return length && length < std::size(found) ? std::wstring(found, length) : std::wstring();
}

int MonthIndex(const char* text) {
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (!text) return -1;
    // strncmp compares only three characters, so "July" also matches; "jan" does not.
    for (int i = 0; i < 12; ++i)
        if (std::strncmp(text, kMonths[i], 3) == 0) return i;
    return -1;
}

std::time_t ParseBuildTime(const char* dateText, const char* timeText) {
    char monthName[16] = {};
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!dateText || !timeText) return static_cast<std::time_t>(-1);
    // %d skips the space that __DATE__ puts before a one-digit day, as in "Jul  8 2025"; a field
    // that fails to parse stays 0.
    std::sscanf(dateText, "%15s %d %d", monthName, &day, &year);
    std::sscanf(timeText, "%d:%d:%d", &hour, &minute, &second);
    std::tm calendar{};
    calendar.tm_year = year - 1900;
    calendar.tm_mon = MonthIndex(monthName);
    calendar.tm_mday = day;
    calendar.tm_hour = hour;
    calendar.tm_min = minute;
    calendar.tm_sec = second;
    // -1 lets mktime decide whether daylight saving applied on that date.
    calendar.tm_isdst = -1;
    return std::mktime(&calendar);
}

std::time_t GetBuildTime() { return ParseBuildTime(__DATE__, __TIME__); }

std::wstring FormatBuildDate(const char* dateText, const char* timeText) {
    const std::time_t stamp = ParseBuildTime(dateText, timeText);
    if (stamp == static_cast<std::time_t>(-1)) return L"";
    std::tm local{};
    if (localtime_s(&local, &stamp) != 0) return L"";
    // kBuildDateFormat takes year, month and day in that order; tm_mon counts from 0 and tm_year
    // from 1900.
    return Printf(xbuild::kBuildDateFormat, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::wstring GetBuildDateTime() { return FormatBuildDate(__DATE__, __TIME__); }

std::wstring GetTodayString() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_s(&local, &now) != 0) return L"";
    wchar_t text[32] = {};
    // wcsftime returns 0 when the text does not fit or comes out empty, and both count as failure.
    if (std::wcsftime(text, 32, L"%Y%m%d", &local) == 0) return L"";
    return text;
}

bool GetMonitorWorkRect(const RECT* rect, RECT* workRect, RECT* monitorRect) {
    // A null rectangle probes the origin, which MONITOR_DEFAULTTONEAREST resolves to the monitor
    // nearest it.
    const RECT probe = rect ? *rect : RECT{0, 0, 0, 0};
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    HMONITOR monitor = ::MonitorFromRect(&probe, MONITOR_DEFAULTTONEAREST);
    if (monitor && ::GetMonitorInfoW(monitor, &info)) {
        if (workRect) *workRect = info.rcWork;
        if (monitorRect) *monitorRect = info.rcMonitor;
        return true;
    }
    // Used when no monitor information is available: the primary work area from
    // SystemParametersInfo, and the full-screen size as the monitor rectangle; the result tells
    // only whether the work area was read.
    RECT work{};
    const bool ok = ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) != FALSE;
    if (workRect) *workRect = work;
    if (monitorRect)
        *monitorRect = RECT{0, 0, ::GetSystemMetrics(SM_CXFULLSCREEN), ::GetSystemMetrics(SM_CYFULLSCREEN)};
    return ok;
}

RECT GetWorkAreaAt(POINT point) {
    // A one-pixel rectangle at the point, so the monitor nearest the point is picked.
    const RECT probe{point.x, point.y, point.x + 1, point.y + 1};
    RECT work{};
    GetMonitorWorkRect(&probe, &work, nullptr);
    return work;
}

RECT GetWorkAreaOf(HWND window) {
    RECT probe{};
    // When there is no window rectangle, the probe falls back to the origin.
    if (!window || !::GetWindowRect(window, &probe)) probe = RECT{0, 0, 0, 0};
    RECT work{};
    GetMonitorWorkRect(&probe, &work, nullptr);
    return work;
}

void CenterWindowOnOwner(HWND window, HWND owner) {
    RECT box{};
    ::GetWindowRect(window, &box);
    const int w = box.right - box.left, h = box.bottom - box.top;
    const RECT work = GetWorkAreaOf(window);
    RECT around = work;
    if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) ::GetWindowRect(owner, &around);
    // Example: an owner spanning x 100..500 gives cx 300, so a 200-wide window gets left 200 and
    // right 400; FitRectToArea then pulls it back inside the work area if the owner lies near an
    // edge.
    const int cx = (around.left + around.right) / 2, cy = (around.top + around.bottom) / 2;
    const RECT placed = FitRectToArea(RECT{cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h}, work);
    ::SetWindowPos(window, nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

// One axis of FitRectToArea in 64 bits: a rectangle read from settings may
// hold any 32-bit values, whose differences overflow 32 bits. An inverted
// span counts as empty at its start.
void FitSpan(LONG& low, LONG& high, LONG areaLow, LONG areaHigh) {
    // Negative spans become size 0. Example: the span 1900..2100 in the area 0..1920 is 200 wide
    // and ends past 1920, so it moves to 1720..1920.
    const int64_t size = std::max<int64_t>(0, int64_t{high} - low);
    // A span wider than the area takes the area's whole extent.
    if (size > int64_t{areaHigh} - areaLow) {
        low = areaLow;
        high = areaHigh;
    } else if (low + size > areaHigh) {
        low = static_cast<LONG>(areaHigh - size);
        high = areaHigh;
    } else if (low < areaLow) {
        low = areaLow;
        high = static_cast<LONG>(areaLow + size);
    } else {
        // Already inside: only high is rewritten, which turns an inverted span into an empty one
        // at low.
        high = static_cast<LONG>(low + size);
    }
}

}  // namespace

RECT FitRectToArea(const RECT& rect, const RECT& work) {
    RECT r = rect;
    FitSpan(r.left, r.right, work.left, work.right);
    FitSpan(r.top, r.bottom, work.top, work.bottom);
    return r;
}

RECT FitRectToWorkArea(const RECT& rect) {
    RECT work{};
    // The work area is chosen from the rectangle before it moves, so the rectangle is fitted into
    // the monitor it overlaps most or lies nearest.
    GetMonitorWorkRect(&rect, &work, nullptr);
    return FitRectToArea(rect, work);
}
