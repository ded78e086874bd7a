// The setup program's entry without its window.
#include "setup/SetupStartup.h"

#include <sddl.h>
#include <clocale>
#include "foundation/XDpiApi.h"
#include "foundation/XLangTable.h"
#include "foundation/XOwners.h"
#include "foundation/XTrace.h"
#include "setup/CrashReport.h"
#include "setup/SetupFiles.h"
#include "setup/SetupPath.h"
#include "setup/XExtract.h"
#include "skin/XSkinMessages.h"

XStartupApi& StartupApi() {
    static XStartupApi api;
    return api;
}

bool InitInstance() {
    _wsetlocale(LC_ALL, L"");
    XDpiApi& dpi = GetDpiApi();
    dpi.Load();
    {
        XWindowDC screen(nullptr);
        dpi.currentDpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
    }
    RegisterXSkinMessages();
    ExtractMessages();
    if (FAILED(StartupApi().coInitialize(nullptr))) return false;
    ::SetErrorMode(SEM_FAILCRITICALERRORS);
    return true;
}

void ExitInstance() {
    ::CoUninitialize();
    GetLangTable().Clear();
}

bool IsElevated2() {
    if (StartupApi().isElevated) return StartupApi().isElevated();
    XHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return true;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)) return true;
    return elevation.TokenIsElevated != 0;
}

bool RunElevated(const std::wstring& file, const std::wstring& arguments, HANDLE* process) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The process handle lets the unelevated instance wait for the elevated
    // one and hand on its exit code.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = arguments.c_str();
    info.nShow = SW_SHOWNORMAL;
    auto execute = StartupApi().shellExecuteEx ? StartupApi().shellExecuteEx : &::ShellExecuteExW;
    if (!execute(&info)) return false;
    if (process) *process = info.hProcess;
    else if (info.hProcess) ::CloseHandle(info.hProcess);
    return true;
}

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
        if (RunElevated(ModulePath(), argumentText, &process)) {
            // A deployment tool that started a silent install sees the
            // outcome of the elevated instance, not a success at once.
            if (process) {
                XHandle owner(process);
                ::WaitForSingleObject(process, INFINITE);
                DWORD code = 0;
                exitCode = ::GetExitCodeProcess(process, &code) ? static_cast<int>(code) : 0;
            }
        } else {
            XTrace(L"Ketterlin-(RunElevated() == FALSE ), err=%u", ::GetLastError());
            exitCode = runMainWindow(argumentText);
        }
    }
    CrashReport::RestorePreviousFilter();
    ExitInstance();
    XTrace(L"Ketterlin exit : %d", exitCode);
    return exitCode;
}

std::wstring TempCopyName(const std::wstring& nameEng, int n) {
    return n == 0 ? nameEng + L"~skerl~temp~.exe" : nameEng + std::to_wstring(n) + L"~skerl~temp~.exe";
}

std::wstring CreateAdminOnlyTempFolder() {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdminOnlyFolderSddl, SDDL_REVISION_1, &descriptor,
                                                                 nullptr))
        return L"";
    XLocalMem owner(descriptor);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    // A fresh name each time: a folder that exists already may have been
    // made by someone else, with other rights.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name = GetFreshTempFileName();
        if (name.empty()) return L"";
        if (StartupApi().createDirectory(name.c_str(), &attributes)) return name + L"\\";
        if (::GetLastError() != ERROR_ALREADY_EXISTS) return L"";
    }
    return L"";
}

bool RelaunchFromTemp(const std::wstring& source, const std::wstring& nameEng, const std::wstring& argumentText,
                      bool elevated) {
    if (IsTempCopyPath(source)) return false;
    const std::wstring folder = elevated ? CreateAdminOnlyTempFolder() : GetTempFolder();
    if (folder.empty()) return false;
    auto execute = StartupApi().shellExecute ? StartupApi().shellExecute : &::ShellExecuteW;
    for (int n = 0; n < 10000; ++n) {
        const std::wstring copy = folder + TempCopyName(nameEng, n);
        // A copy that is still running cannot be overwritten: the next name.
        if (!::CopyFileW(source.c_str(), copy.c_str(), FALSE)) continue;
        const auto started = reinterpret_cast<INT_PTR>(
            execute(nullptr, L"open", copy.c_str(), argumentText.c_str(), nullptr, SW_SHOW));
        return started > 32;
    }
    return false;
}
