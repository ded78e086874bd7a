#pragma once
// The setup program's failure reports. A crash (an unhandled exception, a
// fatal signal, an invalid argument to a run-time function) asks the user
// whether to send a minidump and always ends the process with exit code 1.
// A skin that cannot be loaded sends a short error report as a GET query.
#include <windows.h>
#include <cstdint>
#include <string>

// The five texts of a crash report.
struct SCrashReportInfo {
    std::wstring url;
    std::wstring name;
    std::wstring version;
    std::wstring buildDate;
    std::wstring param;
};

namespace CrashReport {

constexpr wchar_t kCaption[] = L"Quorvanta Setup";
constexpr wchar_t kQuestion[] =
    L"This installer has encountered a problem and needs to close. Do you want to send a crash report to the "
    L"developer?";

// Installs the unhandled-exception filter (keeping the previous one), the
// run-time library's invalid-argument handler and the handlers of SIGABRT,
// SIGINT, SIGILL, SIGSEGV and SIGTERM.
void Install();
// Puts the previous unhandled-exception filter back.
void RestorePreviousFilter();

// Runs the report on a new thread and ends the process with exit code 1.
LONG WINAPI ExceptionFilter(EXCEPTION_POINTERS* exception);

// The crash report values: the log server's "/dump/upload.php", "skerl",
// the build date text as version and build date, "crash".
SCrashReportInfo DefaultInfo();

// Writes the dump to a temporary file, reads it back, deletes the file and
// posts it as a multipart form. False when any step fails.
bool Upload(EXCEPTION_POINTERS* exception, DWORD threadId, const SCrashReportInfo& info);
// The multipart body of a report with the dump bytes.
std::string BuildUploadBody(const SCrashReportInfo& info, const void* dump, size_t size);

// A minidump of this process (type 0x55), with the exception's record when
// there is one. False when the debug functions are incomplete.
bool WriteMiniDump(const std::wstring& path, EXCEPTION_POINTERS* exception, DWORD threadId);

// The debug functions the report looks up in dbghelp, psapi and PowrProf
// (system folder only), once per process.
struct DebugApis {
    FARPROC stackWalk64 = nullptr, symCleanup = nullptr, symFunctionTableAccess64 = nullptr,
            symGetModuleBase64 = nullptr, symInitialize = nullptr, symGetSymFromAddr64 = nullptr,
            symFromAddr = nullptr, miniDumpWriteDump = nullptr, getModuleBaseNameW = nullptr,
            getProcessMemoryInfo = nullptr, callNtPowerInformation = nullptr;
    bool complete = false;  // all found, MiniDumpWriteDump aside
};
const DebugApis& LoadDebugApis();

// The question to the user, a system-modal box: IDYES or IDNO.
int AskUser();
// The size of a file in bytes, -1 when it cannot be opened.
int64_t FileSize(const std::wstring& path);

}  // namespace CrashReport

// The thread of a crash report: asks, uploads on Yes, ends the process.
DWORD WINAPI CrashReportThreadProc(void* param);

// The build date text, "%04d%02d%02d" of the program's build time.
std::wstring GetBuildDateText();


// The log with "(mem:free/total)" in MiB and "(path, size:nbytes)" of the
// program file appended.
std::wstring BuildErrorReportLog(const std::wstring& log);
// The error endpoint's URL with every query value percent-encoded as UTF-8.
std::wstring BuildErrorReportUrl(const std::wstring& name, const std::wstring& version, const std::wstring& log);
// Sends the error report (GET, agent "XHttp"); its answer and any failure
// are ignored. Always 1.
int SendErrorReport(const std::wstring& name, const std::wstring& version, const std::wstring& log);

// Percent-encoding of a query value: UTF-8, every byte except letters,
// digits and "-_.~" written as "%XX".
std::string PercentEncode(const std::wstring& value);
