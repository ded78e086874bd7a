// The setup program's entry and crash handling in a process of their own,
// for the tests that need a real process: "entry N" runs the entry with a
// window run that returns N (the environment variable NF_PROBE_UNELEVATED
// makes this process unelevated; it is removed before the elevated restart),
// NF_PROBE_COM_FAILS fails COM's start, NF_PROBE_RUNAS_REFUSED declines the
// elevation; "crash av|abort|crt|segv|ill" raises an access violation, calls abort(),
// passes an invalid argument to the run-time library or raises SIGSEGV or
// SIGILL after installing the handlers; "crash link" makes two shortcuts with
// a stand-in link object, the first of which raises an access violation (the
// shortcut's fault guard takes it) and the second an invalid instruction
// (which the guard lets pass).
#include <windows.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include "setup/CCommandLine.h"
#include "setup/CrashReport.h"
#include "setup/SetupSeams.h"
#include "setup/SetupShell.h"
#include "setup/SetupStartup.h"
#include "tests/setup/FaultingShellLink.h"

namespace {

int WindowRun(const std::wstring& argumentText) {
    CCommandLine line;
    line.Init(argumentText);
    return _wtoi(line.GetArg(2).c_str());
}

bool g_unelevated = false;
bool ProbeElevation() { return !g_unelevated; }
HRESULT WINAPI FailingCoInitialize(LPVOID) { return E_OUTOFMEMORY; }
BOOL WINAPI RefusedRunas(SHELLEXECUTEINFOW*) {
    ::SetLastError(ERROR_CANCELLED);  // the user declined the elevation prompt
    return FALSE;
}
bool Flag(const wchar_t* name) {
    wchar_t value[8] = {};
    const bool set = ::GetEnvironmentVariableW(name, value, 8) > 0;
    ::SetEnvironmentVariableW(name, nullptr);  // not for the elevated restart
    return set;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    CCommandLine line;
    line.Init(commandLine);
    const std::wstring mode = line.GetArg(1), what = line.GetArg(2);
    if (mode == L"entry") {
        g_unelevated = Flag(L"NF_PROBE_UNELEVATED");
        SetupSeams().isElevated = &ProbeElevation;
        if (Flag(L"NF_PROBE_COM_FAILS")) SetupSeams().coInitialize = &FailingCoInitialize;
        if (Flag(L"NF_PROBE_RUNAS_REFUSED")) SetupSeams().shellExecuteEx = &RefusedRunas;
        return SetupMain(commandLine, &WindowRun);
    }
    if (mode == L"crash") {
        CrashReport::Install();
        if (what == L"av") *static_cast<volatile int*>(nullptr) = 1;
        if (what == L"abort") std::abort();
        if (what == L"segv") std::raise(SIGSEGV);
        if (what == L"ill") std::raise(SIGILL);
        if (what == L"link") {
            using setuptest::FaultingShellLink;
            SetupSeams().createShellLink = &FaultingShellLink::Create;
            FaultingShellLink::fault = setuptest::LinkFault::kAccessViolation;
            if (CreateShellLink(L"C:\\a.lnk", L"C:\\a.exe", L"", L"")) return 4;
            FaultingShellLink::fault = setuptest::LinkFault::kIllegalInstruction;
            CreateShellLink(L"C:\\a.lnk", L"C:\\a.exe", L"", L"");
        }
        if (what == L"crt") {
            char small[2];
            strcpy_s(small, sizeof small, "too long");
            // Wine's msvcrt reports invalid arguments only through errno; on
            // Windows the call above reaches the handler. Call it as the
            // run-time does.
            if (_invalid_parameter_handler handler = _get_invalid_parameter_handler())
                handler(L"strcpy_s", L"strcpy_s", L"setup_probe.cpp", __LINE__, 0);
        }
        return 3;  // the crash did not happen
    }
    return 2;
}
