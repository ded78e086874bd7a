#pragma once
// Helpers of the setup tests that run the probe program as a real process:
// start it with extra environment variables, answer its message box, wait
// for its end while this thread keeps pumping (a trace viewer lives here).
#include <windows.h>
#include <string>
#include <utility>
#include <vector>
#include "foundation/XOwners.h"
#include "setup/SetupPath.h"
#include "tests/support/TestSupport.h"

namespace setuptest {

inline std::wstring ProbePath() { return ModuleFolder() + L"setup_probe.exe"; }

class ProbeProcess {
public:
    // Starts "setup_probe.exe <arguments>" with the variables added to this
    // process's environment (for the child only).
    ProbeProcess(const std::wstring& arguments, const std::vector<std::pair<std::wstring, std::wstring>>& env = {})
        : ProbeProcess(Program{ProbePath()}, arguments, env) {}
    // Starts another program the same way.
    struct Program {
        std::wstring path;
    };
    ProbeProcess(const Program& program, const std::wstring& arguments,
                 const std::vector<std::pair<std::wstring, std::wstring>>& env = {}) {
        for (const auto& [name, value] : env) ::SetEnvironmentVariableW(name.c_str(), value.c_str());
        std::wstring line = L"\"" + program.path + L"\" " + arguments;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            process_.reset(pi.hProcess);
            ::CloseHandle(pi.hThread);
            pid_ = pi.dwProcessId;
        }
        for (const auto& [name, value] : env) ::SetEnvironmentVariableW(name.c_str(), nullptr);
    }
    ~ProbeProcess() {
        if (process_ && ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) ::TerminateProcess(process_, 77);
    }
    bool ok() const { return static_cast<bool>(process_); }
    DWORD pid() const { return pid_; }
    HANDLE handle() const { return process_.get(); }

    // The probe's message box of that caption, or null after `ms`.
    HWND FindBox(const wchar_t* caption, DWORD ms) {
        HWND found = nullptr;
        nftest::PumpMessagesUntil(ms, [&] {
            for (HWND w = ::FindWindowW(L"#32770", caption); w; w = ::FindWindowExW(nullptr, w, L"#32770", caption)) {
                DWORD owner = 0;
                ::GetWindowThreadProcessId(w, &owner);
                if (owner == pid_) found = w;
            }
            return found != nullptr;
        });
        return found;
    }
    static void Answer(HWND box, int button) {
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(box, button)));
    }
    // The exit code, or -1 when the process does not end within `ms`.
    int Wait(DWORD ms) {
        if (!nftest::PumpMessagesUntil(ms, [&] { return ::WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }))
            return -1;
        DWORD code = 0;
        ::GetExitCodeProcess(process_, &code);
        return static_cast<int>(code);
    }

private:
    XHandle process_;
    DWORD pid_ = 0;
};

}  // namespace setuptest
