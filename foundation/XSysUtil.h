#pragma once
// Small system helpers: error texts, loading system modules, the build date,
// today's date and monitor work areas.
#include <windows.h>
#include <ctime>
#include <string>
#include <string_view>
#include "foundation/XErrorPair.h"

// The system's text for an error (inserts ignored), with every "%1" replaced
// by the insert text; empty when the system has no message.
std::wstring FormatSystemMessage(DWORD systemError, const wchar_t* insert);

// The text that shows an error pair to users: "0x%x", "0x%x(message)",
// "0x%x(number)" or, for 0xBAD10000, the system message alone.
std::wstring FormatErrorCode(const XErrorPair& error);

// The text without the blanks (space, tab, CR, LF, VT, FF) at its ends.
std::wstring_view TrimBlanks(std::wstring_view text);

// A module from the system folder only (never from the program's folder or
// the current directory); null when it cannot be loaded.
HMODULE LoadSystemLibrary(const wchar_t* fileName);

// The first call of a program: every DLL loaded by name from then on (by the
// shell, COM, a delay-loaded import or LoadLibrary) comes from the system
// folder only, never from the program's folder (a Downloads or temp folder
// where anyone may plant one) nor from the current directory. False when
// the system lacks SetDefaultDllDirectories; the current directory is left
// out of the search all the same.
bool RestrictDllSearchToSystem();

// A library of our own by its full path; the DLLs it imports are taken from
// its own folder and the system folder.
HMODULE LoadLibraryFromItsFolder(const std::wstring& path);

// The full path of a program named without a folder ("mspaint.exe", ".exe"
// added when it has no extension), searched in the system folder, the
// Windows folder and the absolute folders of `searchPath` (a PATH text),
// never in the current directory; empty when not found.
std::wstring FindProgramOnPath(const std::wstring& name, const std::wstring& searchPath);

// The function `name` (or an ordinal through MAKEINTRESOURCEA) exported by
// `module`, as a pointer of type Fn; null when the module or the export is
// missing. Optional system functions are bound this way.
template <typename Fn>
Fn GetProcAs(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

// 0 to 11 for the English three-letter month name ("Jan" ... "Dec",
// case-sensitive) that `text` starts with; -1 for none.
int MonthIndex(const char* text);

// The local time of a date text like "Jul 18 2025" and a time text like
// "12:34:56" (the compiler's __DATE__ and __TIME__); -1 when it cannot be
// converted. GetBuildTime: the program's own.
std::time_t ParseBuildTime(const char* dateText, const char* timeText);
std::time_t GetBuildTime();

// The program's build date, "%04d/%02d/%02d" ("%04d%02d%02d" in the setup
// program); empty when the date cannot be converted.
std::wstring GetBuildDateTime();
// The same for a date text like "Jul 18 2025" and a time text like
// "12:34:56" (the compiler's __DATE__ and __TIME__).
std::wstring FormatBuildDate(const char* dateText, const char* timeText);

// Today's local date as "%Y%m%d"; empty when the local time cannot be had.
std::wstring GetTodayString();

// Work area and full rectangle of the monitor nearest the rectangle (each
// argument may be null). Without monitor information, the primary work area
// and the full-screen size.
bool GetMonitorWorkRect(const RECT* rect, RECT* workRect, RECT* monitorRect);
// The work area of the monitor nearest a point, or a window.
RECT GetWorkAreaAt(POINT point);
RECT GetWorkAreaOf(HWND window);
// Centres the window on its owner when the owner is visible and not
// minimised, else on the work area of the window's monitor, and keeps it
// inside that work area.
void CenterWindowOnOwner(HWND window, HWND owner);

// The rectangle moved into the work area of its monitor; on an axis where it
// is larger than the work area it takes the work area's extent.
RECT FitRectToWorkArea(const RECT& rect);
// The same against a given work area.
RECT FitRectToArea(const RECT& rect, const RECT& workArea);
