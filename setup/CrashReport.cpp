// Crash report (minidump upload) and error report of the setup program.
#include "setup/CrashReport.h"

#include <dbghelp.h>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include "foundation/XHttp.h"
#include "foundation/XMemoryWriteStream.h"
#include "foundation/XOwners.h"
#include "foundation/XSysUtil.h"
#include "foundation/XUtf8.h"
#include "setup/SetupEndpoints.h"
#include "setup/SetupPath.h"
#include "setup/SetupSeams.h"

namespace {

// The filter that was in place before Install, kept so RestorePreviousFilter can put it back.
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;
// One report per process: a second crash while the first is asked or sent
// waits for the first to end the process.
LONG g_reporting = 0;

// Passed by address to the report thread; it lives on ExceptionFilter's stack, which waits for
// that thread, so it stays valid while the thread runs.
struct CrashThreadParam {
    EXCEPTION_POINTERS* exception;
    DWORD threadId;
};

// Signals and invalid-parameter calls carry no exception record, so they reach the filter with
// null, and the dump is then written without exception information.
void OnSignal(int) { CrashReport::ExceptionFilter(nullptr); }

void OnInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, uintptr_t) {
    CrashReport::ExceptionFilter(nullptr);
}

// Converts through the thread's ANSI code page in two calls, first for the length and then for the
// bytes; empty input or a failed length query gives an empty string.
std::string Ansi(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int n = ::WideCharToMultiByte(CP_THREAD_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_THREAD_ACP, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr,
                              nullptr);
    return out;
}

// Sizes above 0x7FFFFFFF are refused so the length fits the single DWORD ReadFile; an empty file
// succeeds without reading.
bool ReadWholeFile(const std::wstring& path, std::string* bytes) {
    XHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size) || size.QuadPart > 0x7FFFFFFF) return false;
    bytes->assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    return size.QuadPart == 0 ||
           (::ReadFile(file, bytes->data(), static_cast<DWORD>(size.QuadPart), &got, nullptr) && got == size.QuadPart);
}

}  // namespace

namespace CrashReport {

// Routes unhandled exceptions, CRT invalid-parameter calls and the listed signals into
// ExceptionFilter.
void Install() {
    g_previousFilter = ::SetUnhandledExceptionFilter(&ExceptionFilter);
    _set_invalid_parameter_handler(&OnInvalidParameter);
#ifdef _WIN64
    // The x86_64 run-time's own exception handler turns access violations and
    // illegal instructions into SIGSEGV and SIGILL when handlers are set,
    // which would lose the exception record the dump should carry. Without
    // those handlers the faults reach the filter above, as they always do in
    // the 32-bit program.
    for (int s : {SIGABRT, SIGINT, SIGTERM}) std::signal(s, &OnSignal);
#else
    // In the 32-bit program SIGILL and SIGSEGV are also caught here.
    for (int s : {SIGABRT, SIGINT, SIGILL, SIGSEGV, SIGTERM}) std::signal(s, &OnSignal);
#endif
}

void RestorePreviousFilter() { ::SetUnhandledExceptionFilter(g_previousFilter); }

// The first caller sets g_reporting to 1 and reports; any later caller sleeps forever. The report
// thread ends the process itself, so the ExitProcess below is reached only when the thread could
// not be created, in which case no report is made.
LONG WINAPI ExceptionFilter(EXCEPTION_POINTERS* exception) {
    if (::InterlockedExchange(&g_reporting, 1) != 0) {
        for (;;) ::Sleep(INFINITE);
    }
    CrashThreadParam param{exception, ::GetCurrentThreadId()};
    HANDLE thread = ::CreateThread(nullptr, 0, &CrashReportThreadProc, &param, 0, nullptr);
    if (thread) {
        ::WaitForSingleObject(thread, INFINITE);
        ::CloseHandle(thread);
    }
    ::ExitProcess(1);
}

// version and buildDate both carry the build date text; param marks the upload as a crash.
SCrashReportInfo DefaultInfo() {
    SCrashReportInfo info;
    info.url = ServiceUrl(SetupService::LogServer, L"/dump/upload.php");
    info.name = L"skerl";
    info.version = GetBuildDateText();
    info.buildDate = info.version;
    info.param = L"crash";
    return info;
}

// Returns -1 when the file cannot be opened or its size cannot be read.
int64_t FileSize(const std::wstring& path) {
    // Opened without access rights: only its size is asked for.
    XHandle file(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file, &size)) return -1;
    return size.QuadPart;
}

// A system-modal Yes/No question; the caller compares the result with IDYES.
int AskUser() {
    return ::MessageBoxW(nullptr, kQuestion, kCaption, MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO);
}

// The lookups run once, on first use, through the static local's initialiser. complete ignores
// miniDumpWriteDump, which WriteMiniDump checks separately.
const DebugApis& LoadDebugApis() {
    static const DebugApis apis = [] {
        DebugApis a;
        HMODULE dbghelp = LoadSystemLibrary(L"dbghelp.dll");
        HMODULE psapi = LoadSystemLibrary(L"psapi.dll");
        HMODULE powrprof = LoadSystemLibrary(L"PowrProf.dll");
        auto find = [](HMODULE m, const char* name) { return m ? ::GetProcAddress(m, name) : nullptr; };
        a.stackWalk64 = find(dbghelp, "StackWalk64");
        a.symCleanup = find(dbghelp, "SymCleanup");
        a.symFunctionTableAccess64 = find(dbghelp, "SymFunctionTableAccess64");
        a.symGetModuleBase64 = find(dbghelp, "SymGetModuleBase64");
        a.symInitialize = find(dbghelp, "SymInitialize");
        a.symGetSymFromAddr64 = find(dbghelp, "SymGetSymFromAddr64");
        a.symFromAddr = find(dbghelp, "SymFromAddr");
        a.miniDumpWriteDump = find(dbghelp, "MiniDumpWriteDump");
        a.getModuleBaseNameW = find(psapi, "GetModuleBaseNameW");
        a.getProcessMemoryInfo = find(psapi, "GetProcessMemoryInfo");
        a.callNtPowerInformation = find(powrprof, "CallNtPowerInformation");
        a.complete = a.stackWalk64 && a.symCleanup && a.symFunctionTableAccess64 && a.symGetModuleBase64 &&
                     a.symInitialize && a.symGetSymFromAddr64 && a.symFromAddr && a.getModuleBaseNameW &&
                     a.getProcessMemoryInfo && a.callNtPowerInformation;
        return a;  // the modules stay loaded for the rest of the process
    }();
    return apis;
}

// The file is created (and truncated) before the functions are checked, so a false return can
// leave an empty file behind; Upload deletes it.
bool WriteMiniDump(const std::wstring& path, EXCEPTION_POINTERS* exception, DWORD threadId) {
    XHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    const DebugApis& apis = LoadDebugApis();
    if (!apis.complete || !apis.miniDumpWriteDump) return false;
    using MiniDumpWriteDumpFn = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE,
                                              PMINIDUMP_EXCEPTION_INFORMATION, PMINIDUMP_USER_STREAM_INFORMATION,
                                              PMINIDUMP_CALLBACK_INFORMATION);
    auto write = reinterpret_cast<MiniDumpWriteDumpFn>(reinterpret_cast<void*>(apis.miniDumpWriteDump));
    // FALSE tells MiniDumpWriteDump that the exception pointers belong to this process. The
    // information is passed only when exception is non-null.
    MINIDUMP_EXCEPTION_INFORMATION info{threadId, exception, FALSE};
    const auto type = static_cast<MINIDUMP_TYPE>(MiniDumpWithDataSegs | MiniDumpWithHandleData | MiniDumpScanMemory |
                                                 MiniDumpWithIndirectlyReferencedMemory);  // 0x55
    return write(::GetCurrentProcess(), ::GetCurrentProcessId(), file, type, exception ? &info : nullptr, nullptr,
                 nullptr) != FALSE;
}

// Builds a multipart form: four text fields in ANSI, then the dump as file part "user_file" named
// "dump.dmp", then the closing boundary.
std::string BuildUploadBody(const SCrashReportInfo& info, const void* dump, size_t size) {
    XMemoryWriteStream body;
    XHttp::AddFormField(&body, "name", Ansi(info.name).c_str());
    XHttp::AddFormField(&body, "version", Ansi(info.version).c_str());
    XHttp::AddFormField(&body, "buildDate", Ansi(info.buildDate).c_str());
    XHttp::AddFormField(&body, "param", Ansi(info.param).c_str());
    XHttp::AddFormPart(&body, "user_file", dump, size, "dump.dmp");
    XHttp::EndForm(&body);
    return std::string(reinterpret_cast<const char*>(body.Data()), static_cast<size_t>(body.GetSize()));
}

// GetTempFileNameW creates the temporary file. The dump is written there, read back into memory,
// and deleted whether or not reading succeeded. Success means the post completed; the server's
// answer is read but not examined.
bool Upload(EXCEPTION_POINTERS* exception, DWORD threadId, const SCrashReportInfo& info) {
    wchar_t folder[MAX_PATH + 1] = {}, path[MAX_PATH + 1] = {};
    if (!::GetTempPathW(MAX_PATH, folder) || !::GetTempFileNameW(folder, L"tmp.", 0, path)) return false;
    const bool written = WriteMiniDump(path, exception, threadId);
    std::string dump;
    const bool read = written && ReadWholeFile(path, &dump);
    ::DeleteFileW(path);
    if (!read) return false;
    const std::string body = BuildUploadBody(info, dump.data(), dump.size());
    XHttp http;
    if (!http.Connect(info.url)) return false;
    if (!http.BeginPost(static_cast<uint32_t>(body.size())) ||
        !http.WriteBody(body.data(), static_cast<uint32_t>(body.size())) || !http.EndPost())
        return false;
    std::string answer;
    http.ReadResponse(&answer);
    return true;
}

}  // namespace CrashReport

// Only an IDYES answer uploads; the process exits with code 1 in every case.
DWORD WINAPI CrashReportThreadProc(void* param) {
    const auto* crash = static_cast<const CrashThreadParam*>(param);
    const int answer = SetupSeams().askCrashReport();
    if (answer == IDYES) CrashReport::Upload(crash->exception, crash->threadId, CrashReport::DefaultInfo());
    ::ExitProcess(1);
}

std::wstring GetBuildDateText() { return GetBuildDateTime(); }

// Available and total physical memory are shifted right by 20 to give MiB. For log "x", 3 GiB free
// of 8 GiB and a 12345-byte module, the result is "x(mem:3072/8192)(<module path>,
// size:12345bytes)". A failed memory query reports zeros.
std::wstring BuildErrorReportLog(const std::wstring& log) {
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    if (!SetupSeams().memoryStatus(&memory)) memory = MEMORYSTATUSEX{};
    const std::wstring path = ModulePath();
    const int64_t size = SetupSeams().fileSize(path);
    wchar_t text[64];
    swprintf(text, 64, L"(mem:%d/%d)", static_cast<int>(memory.ullAvailPhys >> 20),
             static_cast<int>(memory.ullTotalPhys >> 20));
    std::wstring out = log + text;
    swprintf(text, 64, L", size:%dbytes)", static_cast<int>(size));
    return out + L"(" + path + text;
}

// Keeps letters, digits and "-_.~"; every other UTF-8 byte becomes %XX with uppercase hex. For
// example, a space gives "%20" and "é" gives "%C3%A9".
std::string PercentEncode(const std::wstring& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : WideToUtf8(value)) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::wstring BuildErrorReportUrl(const std::wstring& name, const std::wstring& version, const std::wstring& log) {
    // Each value is encoded: '&', '#', '+' or '=' in a path or an error text
    // would otherwise end or split the query.
    const std::string query = "?name=" + PercentEncode(name) + "&buildDate=" + PercentEncode(GetBuildDateText()) +
                              "&version=" + PercentEncode(version) + "&log=" + PercentEncode(log);
    // After encoding, the query is plain ASCII, so widening it from UTF-8 changes no characters.
    return ServiceUrl(SetupService::LogServer, L"/error/app.php") + Utf8ToWide(query);
}

// The response is collected but ignored, and 1 is returned whatever the request did.
int SendErrorReport(const std::wstring& name, const std::wstring& version, const std::wstring& log) {
    XMemoryWriteStream response;
    XHttp::Get(L"XHttp", BuildErrorReportUrl(name, version, BuildErrorReportLog(log)), &response);
    return 1;
}
