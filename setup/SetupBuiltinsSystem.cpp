// The built-ins through which the package scripts change the machine: files,
// registry, programs and windows, shell, system facts and one network
// request. Every failure is a result value or a trace, never a script error.
#include <windows.h>
#include <process.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cwchar>
#include <vector>

#include "foundation/XFileUtil.h"
#include "foundation/XHttp.h"
#include "foundation/XIniFile.h"
#include "foundation/XTrace.h"
#include "foundation/XWinVersion.h"
#include "script/XScriptValue.h"
#include "setup/CCommandLine.h"
#include "setup/CSetupData.h"
#include "setup/SetupBuiltins.h"
#include "setup/SetupEndpoints.h"
#include "setup/SetupFiles.h"
#include "setup/SetupPath.h"
#include "setup/SetupProcess.h"
#include "setup/SetupRegistry.h"
#include "setup/SetupSeams.h"
#include "setup/SetupShell.h"
#include "setup/SetupSysInfo.h"

namespace {

// The same exact-key test as in the installer built-ins.
bool Is(const SetupBuiltinCall& c, const wchar_t* key) { return std::wcscmp(c.key, key) == 0; }

// True when the two characters before '@' are '64': 'GetRegStr64@s' is true and 'GetRegStr@s' is
// false. A key without '@' is false.
bool EndsWith64(const SetupBuiltinCall& c) {
    const size_t length = std::wcslen(c.key);
    const wchar_t* at = std::wcschr(c.key, L'@');
    return at && at - c.key >= 2 && at[-2] == L'6' && at[-1] == L'4' && length > 0;
}

// A copy of the path with every '/' turned into '\\'.
std::wstring Backslashes(std::wstring path) {
    for (wchar_t& ch : path)
        if (ch == L'/') ch = L'\\';
    return path;
}

}  // namespace

// Call runs this right after Register, on the first call. Each group's handler tests c.key again
// to pick the action.
void CSetupBuiltins::RegisterSystem() {
    for (const wchar_t* key : {L"DigPath@s", L"DeleteFile@s", L"DeleteOrMoveFile@s", L"RemoveDirectory@s",
                               L"DeleteFolderRec@s", L"CopyFile@ss", L"IsFile@s", L"GetLocalAppDataPath@s",
                               L"GetProgramDataPath@s", L"GetIniStr@sss", L"WritePrivateProfileString@ssss"})
        Add(key, &CSetupBuiltins::FileBuiltin);
    for (const wchar_t* key : {L"GetRegStr@s", L"GetRegStr64@s", L"GetRegInt@s", L"GetRegInt64@s", L"SetRegStr@ss",
                               L"SetRegStr64@ss", L"SetRegInt@si", L"SetRegInt64@si", L"RegDeleteKey@s",
                               L"RegDeleteKey64@s"})
        Add(key, &CSetupBuiltins::RegistryBuiltin);
    for (const wchar_t* key : {L"ExecWait@ss", L"Sleep@i", L"TouchURL@ss"}) Add(key, &CSetupBuiltins::WorkerBuiltin);
    for (const wchar_t* key : {L"CloseApp@ss", L"CloseApp@s", L"WaitAppExit@si", L"FindWindow@s", L"FindProcess@s",
                               L"MutexExist@s"})
        Add(key, &CSetupBuiltins::WindowBuiltin);
    for (const wchar_t* key : {L"ShellExecute@s", L"ShellExecute@ss", L"RunNonElevated@ss", L"CreateShortcut@ssss",
                               L"PinToTaskbar@s"})
        Add(key, &CSetupBuiltins::ShellBuiltin);
    for (const wchar_t* key : {L"Is64BitOS@v", L"IsKoreanOS@v", L"GetPlatform@v", L"GetAccountType@v", L"IsXPOrLess@v",
                               L"IsVistaOrLess@v", L"IsWin10OrLater@v", L"IsWin11OrLater@v"})
        Add(key, &CSetupBuiltins::FactBuiltin);
}

// ---- Files and folders ----

std::wstring GetIniString(const std::wstring& file, const std::wstring& section, const std::wstring& key) {
    XIniFile ini;
    if (!ini.LoadFile(file.c_str())) return std::wstring();
    // Empty both when the file cannot be loaded and when the key is missing.
    return ini.GetString(section.c_str(), key.c_str(), L"");
}

// Tries three steps in order: delete, move into the temp folder under the same name, then move to
// a fresh temp name. For example, 'C:\\App\\x.dll' becomes '<temp>\\x.dll'. A move can free the
// original path when deleting fails. The third step covers a name already taken in the temp
// folder, since MoveFileW fails when its target exists.
bool DeleteOrMoveFile(const std::wstring& path) {
    if (::DeleteFileW(path.c_str())) return true;
    const std::wstring inTemp = PathJoin(GetTempFolder(), FileNameOfPath(path), L"\\");
    if (::MoveFileW(path.c_str(), inTemp.c_str())) return true;
    const std::wstring fresh = GetFreshTempFileName();
    return !fresh.empty() && ::MoveFileW(path.c_str(), fresh.c_str());
}

int CSetupBuiltins::FileBuiltin(const SetupBuiltinCall& c) {
    // The last branch serves WritePrivateProfileString@ssss, with the script's arguments in the
    // API's order: section, key, value, file. It reports nothing and leaves the result unset.
    if (Is(c, L"DigPath@s")) {
        CreateDirectoryTree(Backslashes(c.Text(0)));
    } else if (Is(c, L"DeleteFile@s")) {
        const std::wstring path = Backslashes(c.Text(0));
        bool ok = true;
        // A '*' or '?' makes the text a pattern. ListFiles gathers the matching files, and each
        // one is deleted. The result is 1 only when every delete succeeds, and it stays 1 when
        // nothing matches.
        if (path.find_first_of(L"*?") != std::wstring::npos) {
            std::vector<std::wstring> files;
            ListFiles(false, files, path);
            // The delete comes first in the expression, so every file is tried even after a
            // failure.
            for (const std::wstring& file : files) ok = ::DeleteFileW(file.c_str()) && ok;
        } else {
            ok = ::DeleteFileW(path.c_str()) != 0;
        }
        c.result->SetInt(ok ? 1 : 0);
    } else if (Is(c, L"DeleteOrMoveFile@s")) {
        c.result->SetInt(DeleteOrMoveFile(Backslashes(c.Text(0))) ? 1 : 0);
    } else if (Is(c, L"RemoveDirectory@s")) {
        c.result->SetInt(::RemoveDirectoryW(Backslashes(c.Text(0)).c_str()) ? 1 : 0);
    } else if (Is(c, L"DeleteFolderRec@s")) {
        c.result->SetInt(DeleteFolderRec(true, Backslashes(c.Text(0))) ? 1 : 0);
    } else if (Is(c, L"CopyFile@ss")) {
        const std::wstring source = c.Text(0), target = c.Text(1);
        // FALSE lets CopyFileW overwrite an existing target.
        const bool ok = ::CopyFileW(source.c_str(), target.c_str(), FALSE) != 0;
        if (ok) XTrace(L"CopyFile('%ls', '%ls') success", source.c_str(), target.c_str());
        else XTrace(L"@@rCopyFile('%ls', '%ls')failed", source.c_str(), target.c_str());
        c.result->SetInt(ok ? 1 : 0);
    } else if (Is(c, L"IsFile@s")) {
        const DWORD attributes = ::GetFileAttributesW(c.Text(0).c_str());
        // 1 only for an existing path that is not a directory. Folders give 0.
        c.result->SetInt(attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0);
    } else if (Is(c, L"GetLocalAppDataPath@s") || Is(c, L"GetProgramDataPath@s")) {
        std::wstring sub = c.Text(0);
        if (sub.empty()) sub = kPathErrorMarker;
        // CSIDL_LOCAL_APPDATA is the per-user folder, and CSIDL_COMMON_APPDATA is the machine-wide
        // one.
        const int csidl = Is(c, L"GetLocalAppDataPath@s") ? CSIDL_LOCAL_APPDATA : CSIDL_COMMON_APPDATA;
        c.result->SetString(GetKnownFolderPath(csidl, sub));
    } else if (Is(c, L"GetIniStr@sss")) {
        c.result->SetString(GetIniString(c.Text(0), c.Text(1), c.Text(2)));
    } else {
        ::WritePrivateProfileStringW(c.Text(0).c_str(), c.Text(1).c_str(), c.Text(2).c_str(), c.Text(3).c_str());
    }
    return 1;
}

// ---- Registry ----

int CSetupBuiltins::RegistryBuiltin(const SetupBuiltinCall& c) {
    // The '64' suffix selects the 64-bit registry view for all five operations. Otherwise the
    // 32-bit view is used.
    const REGSAM view = EndsWith64(c) ? kRegView64 : kRegView32;
    const std::wstring path = c.Text(0);
    const std::wstring key = c.key;
    // rfind(prefix, 0) == 0 is a starts-with test, so 'GetRegStr' covers both GetRegStr@s and
    // GetRegStr64@s. Any remaining key is a RegDeleteKey key.
    if (key.rfind(L"GetRegStr", 0) == 0) c.result->SetString(RegGetString(view, path));
    else if (key.rfind(L"GetRegInt", 0) == 0) c.result->SetInt(RegGetInt(view, path));
    else if (key.rfind(L"SetRegStr", 0) == 0) c.result->SetInt(RegSetString(view, path, c.Text(1)) ? 1 : 0);
    else if (key.rfind(L"SetRegInt", 0) == 0) c.result->SetInt(RegSetInt(view, path, c.Int(1)) ? 1 : 0);
    else c.result->SetInt(RegDeleteKeyPath(view, path) ? 1 : 0);
    return 1;
}

// ---- Worker-thread built-ins ----

unsigned __stdcall ScriptWorkerCall(void* record) {
    // The thread moves the heap-held shared_ptr into a local and deletes the holder. It then owns
    // its own reference, so the record outlives a caller that has given up.
    const std::shared_ptr<SetupWorkerCall> shared = std::move(*static_cast<std::shared_ptr<SetupWorkerCall>*>(record));
    delete static_cast<std::shared_ptr<SetupWorkerCall>*>(record);
    SetupWorkerCall& call = *shared;
    // The wait is on the cancel event with the time as its timeout, so a cancel cuts the sleep
    // short. -1 becomes INFINITE, which waits until cancelled.
    if (call.key == L"Sleep@i") {
        ::WaitForSingleObject(call.cancel, static_cast<DWORD>(call.int0));
    } else if (call.key == L"ExecWait@ss") {
        XTrace(L"before execWait();");
        const DWORD start = ::GetTickCount();
        DWORD exitCode = 0;
        // ExecWait also receives the cancel event. A zero process id means nothing started, and
        // the exit code is then forced to 0.
        call.processId = ExecWait(call.text0, call.text1, &exitCode, call.cancel);
        call.started = call.processId != 0;
        if (!call.started) exitCode = 0;
        // The unsigned tick difference stays correct across the counter's wrap.
        const int elapsed = static_cast<int>(::GetTickCount() - start);
        if (!call.started || exitCode != 0)
            XTrace(L"@@rExecWait('%ls', '%ls')==FALSE, %dms", call.text0.c_str(), call.text1.c_str(), elapsed);
        else
            XTrace(L"ExecWait('%ls', '%ls')==TRUE, %dms", call.text0.c_str(), call.text1.c_str(), elapsed);
        // The exit code becomes the script's result. hasResult marks ExecWait as the only worker
        // built-in that returns a value.
        call.result = static_cast<int>(exitCode);
        call.hasResult = true;
    } else if (call.key == L"TouchURL@ss") {
        // A blocking request that the cancel event cannot reach; it ends by
        // the downloader's own time-outs.
        if (setupnet::IsNetworkAlive()) XHttp::GetStatus(call.text0.c_str(), call.text1);
    }
    // An atomic store, made after the result fields are written.
    call.finished = true;
    return 0;
}

// Waits on the thread for 10 ms at a time and pumps messages for 10 ms in between, so the window
// keeps working while the script blocks. Returns true when the thread ended or could not be
// created, and false when the pump reports quitting or the window is gone.
bool WaitThreadWithPump(const std::shared_ptr<SetupWorkerCall>& call, HWND window) {
    // A heap copy of the shared_ptr is the thread's reference. It is deleted here only when the
    // thread never started; otherwise the thread deletes it.
    auto* shared = new std::shared_ptr<SetupWorkerCall>(call);
    const uintptr_t handle = _beginthreadex(nullptr, 0, &ScriptWorkerCall, shared, 0, nullptr);
    if (!handle) {
        delete shared;
        return true;
    }
    const XHandle thread(reinterpret_cast<HANDLE>(handle));
    for (;;) {
        if (::WaitForSingleObject(thread, 10) == WAIT_OBJECT_0) return true;
        if (!PumpMessagesFor10ms() || (window && !::IsWindow(window))) {
            // Killing the thread could leave the loader's, the heap's or the
            // network library's locks held. Ask it to stop and give it a
            // moment; one that goes on keeps its own reference to the record.
            ::SetEvent(call->cancel);
            ::WaitForSingleObject(thread, kWorkerCancelWaitMs);
            // False whether or not the worker stopped within kWorkerCancelWaitMs.
            return false;
        }
    }
}

int CSetupBuiltins::WorkerBuiltin(const SetupBuiltinCall& c) {
    // The arguments are copied into the record, because the thread may outlive this call.
    const auto call = std::make_shared<SetupWorkerCall>();
    call->key = c.key;
    if (Is(c, L"Sleep@i")) {
        call->int0 = c.Int(0);
    } else {
        call->text0 = c.Text(0);
        call->text1 = c.Text(1);
        if (Is(c, L"TouchURL@ss")) {
            XTrace(L"TouchURL: %ls", call->text1.c_str());
            // For TouchURL, argument 1 is the URL, redirected before the request, and argument 0
            // goes to the request as its first text.
            call->text1 = RedirectServiceUrl(call->text1);
        }
    }
    // The result is set only when the wait completed and the worker produced one, which is the
    // ExecWait case. Otherwise it is left as it was.
    if (WaitThreadWithPump(call, host.Hwnd()) && call->hasResult) c.result->SetInt(call->result);
    return 1;
}

// ---- Programs and windows ----

namespace {

// Sends the close request and waits; true when the window is gone or another
// window of the class has taken its place.
bool RequestClose(HWND window, const std::wstring& windowClass) {
    // WM_CLOSE is sent with a 5 s limit that also gives up on a hung window. A fixed 3 s wait
    // follows, so each call takes at least 3 s.
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    ::Sleep(3000);
    // Compared with the first window of the class: gone, or replaced by another window, counts as
    // closed.
    return ::FindWindowW(windowClass.c_str(), nullptr) != window;
}

}  // namespace

// Closes the windows of the class one after another until none is left. Returns false at the first
// window that stays, without asking anyone.
bool CloseAppByClass(const std::wstring& windowClass) {
    for (;;) {
        const HWND window = ::FindWindowW(windowClass.c_str(), nullptr);
        if (!window) return true;
        if (!RequestClose(window, windowClass)) return false;
    }
}

// Like CloseAppByClass, except that a window that stays open leads to the question. OK tries
// again, and Cancel gives false.
bool CSetupBuiltins::CloseApp(const std::wstring& windowClass, const std::wstring& question) {
    for (;;) {
        const HWND window = ::FindWindowW(windowClass.c_str(), nullptr);
        if (!window) return true;
        if (RequestClose(window, windowClass)) continue;
        // A hidden (silent) installer asks nobody: the program that stays
        // open ends the install as a refusal would.
        if (!host.IsVisible()) return false;
        if (host.ShowMessageBox(question.c_str(), host.Data().config().title.c_str(), MB_OKCANCEL) == IDCANCEL)
            return false;
    }
}

int CSetupBuiltins::WindowBuiltin(const SetupBuiltinCall& c) {
    const std::wstring name = c.Text(0);
    if (Is(c, L"CloseApp@ss")) {
        c.result->SetInt(CloseApp(name, c.Text(1)) ? 1 : 0);
    } else if (Is(c, L"CloseApp@s")) {
        c.result->SetInt(CloseAppByClass(name) ? 1 : 0);
    } else if (Is(c, L"WaitAppExit@si")) {
        // Polls every 100 ms until no window of the class is left or the milliseconds in argument
        // 1 run out. For example, 1000 allows at most ten sleeps. The result is left unset.
        for (int left = c.Int(1); left > 0 && ::FindWindowW(name.c_str(), nullptr); left -= 100) ::Sleep(100);
    } else if (Is(c, L"FindWindow@s")) {
        // The handle is cut to 32 bits, and 0 means no window was found.
        c.result->SetInt(static_cast<int32_t>(reinterpret_cast<intptr_t>(::FindWindowW(name.c_str(), nullptr))));
    } else if (Is(c, L"FindProcess@s")) {
        c.result->SetInt(static_cast<int32_t>(FindProcessByName(name)));
    } else {
        // CreateMutexW opens an existing named mutex and sets ERROR_ALREADY_EXISTS, so the error
        // is read right after the call. The handle is closed at once, so the probe holds nothing.
        const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
        const bool exists = ::GetLastError() == ERROR_ALREADY_EXISTS;
        if (mutex) ::CloseHandle(mutex);
        c.result->SetInt(mutex && exists ? 1 : 0);
    }
    return 1;
}

// ---- Shell ----

bool CSetupBuiltins::RunNonElevated(const std::wstring& program, const std::wstring& arguments) {
    std::wstring folder = program;
    const size_t slash = folder.find_last_of(L"\\/");
    // The working folder is the program's folder: 'C:\\App\\run.exe' gives 'C:\\App'. It is empty
    // when the path has no separator.
    folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
    const HRESULT hr = ShellExecInExplorerProcess(program, arguments, folder);
    if (SUCCEEDED(hr)) return true;
    XTrace(L"@@rerr at ShellExecInExplorerProcess() - hr:0x%x)", static_cast<unsigned>(hr));
    // When ShellExecInExplorerProcess returns a failing HRESULT, the fallback runs through
    // RunNonElevatedViaExplorer, given the install path.
    return RunNonElevatedViaExplorer(host.Data().config().inst_path, program, arguments);
}

int CSetupBuiltins::ShellBuiltin(const SetupBuiltinCall& c) {
    const std::wstring first = c.Text(0);
    if (Is(c, L"ShellExecute@s") || Is(c, L"ShellExecute@ss")) {
        const std::wstring parameters = c.Text(1);
        // For ShellExecute@s, Text(1) is empty, so a null parameter pointer is passed. No working
        // folder is given.
        const HINSTANCE done = ::ShellExecuteW(nullptr, L"open", first.c_str(),
                                               parameters.empty() ? nullptr : parameters.c_str(), nullptr, SW_SHOW);
        // ShellExecuteW signals success with a value above 32. A failure is only traced, and the
        // result is left unset.
        if (reinterpret_cast<INT_PTR>(done) <= 32) XTrace(L"@@rShellExecute('%ls')failed", first.c_str());
    } else if (Is(c, L"RunNonElevated@ss")) {
        const bool ok = RunNonElevated(first, c.Text(1));
        if (!ok) XTrace(L"@@rRunNonElevated('%ls', '%ls')failed", first.c_str(), c.Text(1).c_str());
        c.result->SetInt(ok ? 1 : 0);
    } else if (Is(c, L"CreateShortcut@ssss")) {
        c.result->SetInt(CreateShellLink(first, c.Text(1), c.Text(2), c.Text(3)) ? 1 : 0);
    } else {
        // An item id list is built from the path and freed whether pinning worked or not. A
        // failure is only traced.
        PIDLIST_ABSOLUTE item = ::ILCreateFromPathW(first.c_str());
        const bool ok = item && PinCurrentAppToTaskbarImpl(item);
        if (item) ::ILFree(item);
        if (!ok) XTrace(L"PinCurrentAppToTaskbarImpl(%ls)\xC2E4\xD328", first.c_str());
    }
    return 1;
}

// ---- System facts ----

int CSetupBuiltins::FactBuiltin(const SetupBuiltinCall& c) {
    const CCommandLine& line = host.CommandLine();
    // The Windows version comes from the seams and is read once, even for keys that do not use it.
    const int version = SetupSeams().windowsVersion();
    if (Is(c, L"Is64BitOS@v")) {
        // The Force32 command-line switch makes the script see a 32-bit system.
        c.result->SetInt(!line.Force32() && Is64BitOS() ? 1 : 0);
    } else if (Is(c, L"IsKoreanOS@v")) {
        // The low ten bits of an LCID hold the primary language id, so every sublanguage of that
        // language matches.
        c.result->SetInt((::GetUserDefaultLCID() & 0x3FF) == 0x12 ? 1 : 0);
    } else if (Is(c, L"GetPlatform@v")) {
        // Force32 wins over Arm. Only with neither switch set is the native platform text
        // returned.
        c.result->SetString(line.Force32() ? L"x86" : line.Arm() ? L"ARM64" : GetNativePlatform());
    } else if (Is(c, L"GetAccountType@v")) {
        c.result->SetString(GetAccountType());
    } else if (Is(c, L"IsXPOrLess@v")) {
        // The OldWindows switch also makes this true, whatever the version.
        c.result->SetInt(line.OldWindows() || version < xwin::WinVerVista ? 1 : 0);
    } else if (Is(c, L"IsVistaOrLess@v")) {
        c.result->SetInt(version < xwin::WinVerServer2008 ? 1 : 0);
    } else if (Is(c, L"IsWin10OrLater@v")) {
        c.result->SetInt(version >= xwin::WinVer10 ? 1 : 0);
    } else {
        c.result->SetInt(version >= xwin::WinVer11 ? 1 : 0);
    }
    return 1;
}
