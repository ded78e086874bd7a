// The setup program's entry without its window.
#include "setup/SetupStartup.h"

#include <sddl.h>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <vector>
#include "foundation/XDpiApi.h"
#include "foundation/XLangTable.h"
#include "foundation/XOwners.h"
#include "foundation/XTrace.h"
#include "setup/CrashReport.h"
#include "setup/SetupFiles.h"
#include "setup/SetupPath.h"
#include "setup/SetupSeams.h"
#include "setup/XExtract.h"
#include "skin/core/XSkinMessages.h"

// Prepares the process in a fixed order: the C runtime's locale from the user's settings, the DPI
// functions and the screen's DPI, the skin's and the extraction's window messages, then COM
// through the seams. It returns false only when COM cannot be initialised, which SetupMain turns
// into exit code 99.
bool InitInstance() {
    _wsetlocale(LC_ALL, L"");
    XDpiApi& dpi = GetDpiApi();
    dpi.Load();
    {
        XWindowDC screen(nullptr);
        // Without a device context for the screen, the DPI is taken as 96.
        dpi.currentDpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
    }
    RegisterXSkinMessages();
    // Registers the extraction messages here, in the main thread, since ExtractMessages keeps them
    // in a static that is filled on the first call.
    ExtractMessages();
    // On this failure the error mode is left as it was, and SetupMain returns at once without
    // calling ExitInstance.
    if (FAILED(SetupSeams().coInitialize(nullptr))) return false;
    ::SetErrorMode(SEM_FAILCRITICALERRORS);
    return true;
}

// Undoes InitInstance by balancing the COM initialisation and emptying the language table.
// SetupMain calls it only after InitInstance has succeeded.
void ExitInstance() {
    ::CoUninitialize();
    GetLangTable().Clear();
}

// SetupMain's choice between running the window here and restarting elevated rests on this answer
// from the seams.
bool IsElevated2() { return SetupSeams().isElevated(); }

// Any failure to open or read the token answers true, so a process whose token cannot be queried
// counts as elevated.
bool TokenIsElevated() {
    XHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return true;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)) return true;
    return elevation.TokenIsElevated != 0;
}

namespace {

// ShellExecuteExW (through the seams) asking for the process handle; `process`
// (may be null) receives it.
bool ShellStart(const wchar_t* verb, const std::wstring& file, const std::wstring& arguments, int show,
                HANDLE* process) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // With this flag the shell returns the started process's handle in hProcess. That handle can
    // still be null when no new process was made, which is why callers test it.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = verb;
    info.lpFile = file.c_str();
    info.lpParameters = arguments.c_str();
    info.nShow = show;
    if (!SetupSeams().shellExecuteEx(&info)) return false;
    // A handle the caller did not ask for is closed here so it is not leaked. When `process` is
    // given, closing the handle is the caller's task.
    if (process) *process = info.hProcess;
    else if (info.hProcess) ::CloseHandle(info.hProcess);
    return true;
}

}  // namespace

bool RunElevated(const std::wstring& file, const std::wstring& arguments, HANDLE* process) {
    // The process handle lets the unelevated instance wait for the elevated
    // one and hand on its exit code.
    return ShellStart(L"runas", file, arguments, SW_SHOWNORMAL, process);
}

// Initialisation comes before the crash report is installed, and the teardown at the end runs in
// the reverse order. Every branch ends in the same teardown and trace, so the exit code is logged
// once.
int SetupMain(const std::wstring& argumentText, RunMainWindowFn runMainWindow) {
    if (!InitInstance()) return kExitInitFailed;
    CrashReport::Install();
    XTrace(L"Ketterlin-start");
    int exitCode = 0;
    if (IsElevated2()) {
        XTrace(L"Ketterlin-(IsElevated2() == TRUE )");
        exitCode = runMainWindow(argumentText);
    } else {
        XTrace(L"Ketterlin-(IsElevated2() == FALSE )");
        HANDLE process = nullptr;
        // Restarts this very module with the same argument text. The elevated instance then takes
        // the first branch.
        if (RunElevated(ModulePath(), argumentText, &process)) {
            // A deployment tool that started a silent install sees the
            // outcome of the elevated instance, not a success at once.
            if (process) {
                // XHandle holds the process handle from here on, so the handle is closed when the
                // block ends, after the wait.
                XHandle owner(process);
                ::WaitForSingleObject(process, INFINITE);
                DWORD code = 0;
                // When the exit code cannot be read, the result is 0. When the shell gave no
                // handle, exitCode also stays 0, so nothing is known of the elevated run.
                exitCode = ::GetExitCodeProcess(process, &code) ? static_cast<int>(code) : 0;
            }
        } else {
            XTrace(L"Ketterlin-(RunElevated() == FALSE ), err=%u", ::GetLastError());
            // Logs why the elevated start failed, for instance a refused elevation, and carries on
            // unelevated in this process.
            exitCode = runMainWindow(argumentText);
        }
    }
    // Undone in the reverse order of setup: the crash filter goes before COM and the language
    // table.
    CrashReport::RestorePreviousFilter();
    ExitInstance();
    XTrace(L"Ketterlin exit : %d", exitCode);
    return exitCode;
}

// n = 0 gives nameEng plus the suffix; n = 3 gives nameEng + "3" + the suffix. Each attempt
// therefore has its own name in the folder.
std::wstring TempCopyName(const std::wstring& nameEng, int n) {
    return n == 0 ? nameEng + L"~skerl~temp~.exe" : nameEng + std::to_wstring(n) + L"~skerl~temp~.exe";
}

std::wstring SystemTempFolder() {
    wchar_t windows[MAX_PATH] = {};
    const UINT n = ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
    // When the buffer is too small, the API returns the length it needs, so n >= MAX_PATH means
    // the path did not fit. No partial path is used.
    if (n == 0 || n >= MAX_PATH) return L"";
    std::wstring folder(windows, n);
    // Example: "C:\Windows" becomes "C:\Windows\Temp\".
    AddEndBS(folder);
    return folder + L"Temp\\";
}

std::wstring CreateAdminOnlyTempFolder() {
    const std::wstring base = SetupSeams().systemTempFolder();
    if (base.empty()) return L"";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The descriptor is built from kAdminOnlyFolderSddl and passed to the directory creation, so
    // the folder has these rights from the moment it exists. XLocalMem owns it until the function
    // returns.
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdminOnlyFolderSddl, SDDL_REVISION_1, &descriptor,
                                                                 nullptr))
        return L"";
    XLocalMem owner(descriptor);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    // A fresh name each time: a folder that exists already may have been
    // made by someone else, with other rights.
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t name[64];
        // The name joins the process id and the tick count in hex with the attempt in decimal. The
        // attempt number keeps names apart when several attempts fall within the same tick.
        std::swprintf(name, 64, L"skerl-%lx-%llx-%d", ::GetCurrentProcessId(),
                      static_cast<unsigned long long>(::GetTickCount64()), attempt);
        const std::wstring folder = base + name;
        if (SetupSeams().createDirectory(folder.c_str(), &attributes)) return folder + L"\\";
        // Only a name clash leads to another try. Any other error, such as denied access, gives up
        // with an empty result.
        if (::GetLastError() != ERROR_ALREADY_EXISTS) return L"";
    }
    // After 100 clashes the result is empty as well.
    return L"";
}

namespace {

// The final path of an open file or folder without the "\\?\" prefix.
std::wstring FinalPathOf(HANDLE handle) {
    wchar_t path[MAX_PATH * 4] = {};
    const DWORD n = ::GetFinalPathNameByHandleW(handle, path, MAX_PATH * 4, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // n at or above the buffer length means the buffer was too small. The empty result then never
    // matches in SamePath.
    if (n == 0 || n >= MAX_PATH * 4) return L"";
    std::wstring text(path, n);
    // Example: "\\?\UNC\srv\share\f" drops its first seven characters to "\srv\share\f", and the
    // added backslash makes "\\srv\share\f".
    if (text.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + text.substr(7);
    // Example: "\\?\C:\Temp\x" becomes "C:\Temp\x".
    if (text.rfind(L"\\\\?\\", 0) == 0) return text.substr(4);
    return text;
}

// Compares the text case-insensitively. An empty first path never matches, so a path that could
// not be read fails every check that uses this.
bool SamePath(const std::wstring& a, const std::wstring& b) { return !a.empty() && _wcsicmp(a.c_str(), b.c_str()) == 0; }

// Compares the open copy with the source file: sizes first, then 64 KiB blocks read from both in
// step. The files are equal only when every block pair has the same length and bytes and both
// files end together.
bool SameBytes(HANDLE file, const std::wstring& source) {
    XHandle original(::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    if (!original) return false;
    LARGE_INTEGER a{}, b{}, zero{};
    if (!::GetFileSizeEx(file, &a) || !::GetFileSizeEx(original, &b) || a.QuadPart != b.QuadPart) return false;
    // The copy's handle may already have been read, so reading starts again at its beginning.
    if (!::SetFilePointerEx(file, zero, nullptr, FILE_BEGIN)) return false;
    std::vector<uint8_t> x(65536), y(65536);
    for (;;) {
        DWORD gotX = 0, gotY = 0;
        if (!::ReadFile(file, x.data(), 65536, &gotX, nullptr) || !::ReadFile(original, y.data(), 65536, &gotY, nullptr))
            return false;
        if (gotX != gotY || std::memcmp(x.data(), y.data(), gotX) != 0) return false;
        // Both reads returned no data, which marks the end of two files of equal size.
        if (gotX == 0) return true;
    }
}

// The elevated path: see RelaunchFromTemp.
bool RelaunchGuardedCopy(const std::wstring& source, const std::wstring& folder, const std::wstring& nameEng,
                         const std::wstring& argumentText) {
    // Held without delete sharing, the folder cannot be renamed or replaced
    // until the copy runs.
    XHandle folderHandle(::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    // The folder must be a real directory, not a junction or other reparse point that could lead
    // the copy elsewhere.
    if (!folderHandle || !::GetFileInformationByHandle(folderHandle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    const std::wstring copy = folder + TempCopyName(nameEng, 0);
    // Fails when a file of that name already exists, so nothing already present in the fresh
    // folder is ever used.
    if (!::CopyFileW(source.c_str(), copy.c_str(), TRUE)) return false;
    // Read-only sharing: nobody writes, renames or deletes the copy now.
    XHandle file(::CreateFileW(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // Seen through both handles, the copy must sit in the held folder under the expected name, and
    // it must also pass VerifyTempCopy.
    if (!file || !SamePath(FinalPathOf(folderHandle) + L"\\" + TempCopyName(nameEng, 0), FinalPathOf(file)) ||
        !VerifyTempCopy(file, copy, source))
        return false;
    HANDLE started = nullptr;
    // Without a process handle the started image cannot be checked, so that case counts as a
    // failure.
    if (!ShellStart(L"open", copy, argumentText, SW_SHOW, &started) || !started) return false;
    XHandle process(started);
    // The started image must be the checked copy.
    wchar_t image[MAX_PATH * 4] = {};
    DWORD length = MAX_PATH * 4;
    // length is in-out: the buffer size in characters going in, the written length coming out. The
    // image may be reported by the name used to start it or by the copy's final path.
    if (!::QueryFullProcessImageNameW(process, 0, image, &length) ||
        !(SamePath(std::wstring(image, length), copy) || SamePath(std::wstring(image, length), FinalPathOf(file)))) {
        ::TerminateProcess(process, 1);
        return false;
    }
    return true;
}

}  // namespace

// Rejects a reparse point, a directory or a file with more than one name. It then opens the path
// afresh and requires its final path to equal the handle's, so the name still leads to this very
// file. Last, the bytes must equal the source.
bool VerifyTempCopy(HANDLE file, const std::wstring& path, const std::wstring& source) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) return false;
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) || info.nNumberOfLinks != 1)
        return false;
    XHandle byName(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!byName || !SamePath(FinalPathOf(byName), FinalPathOf(file))) return false;
    return SameBytes(file, source);
}

bool RelaunchFromTemp(const std::wstring& source, const std::wstring& nameEng, const std::wstring& argumentText,
                      bool elevated) {
    // A program already running as a temporary copy is never copied again.
    if (IsTempCopyPath(source)) return false;
    if (elevated) {
        const std::wstring folder = CreateAdminOnlyTempFolder();
        // An elevated run takes only the guarded route; it has no fallback to the user's temporary
        // folder.
        return !folder.empty() && RelaunchGuardedCopy(source, folder, nameEng, argumentText);
    }
    const std::wstring folder = GetTempFolder();
    if (folder.empty()) return false;
    for (int n = 0; n < 10000; ++n) {
        const std::wstring copy = folder + TempCopyName(nameEng, n);
        // A copy that is still running cannot be overwritten: the next name.
        if (!::CopyFileW(source.c_str(), copy.c_str(), FALSE)) continue;
        const auto started = reinterpret_cast<INT_PTR>(
            SetupSeams().shellExecute(nullptr, L"open", copy.c_str(), argumentText.c_str(), nullptr, SW_SHOW));
        // ShellExecute reports success with a value above 32. The first successful copy decides
        // the result, whether or not the start worked.
        return started > 32;
    }
    return false;
}
