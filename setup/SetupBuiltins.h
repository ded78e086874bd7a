#pragma once
// The built-in functions the setup window offers to the package scripts: one
// table from call key ("Name@" + one letter per argument, "v" for none) to
// handler, filled on the first call, and the few pieces of state the
// built-ins keep (the pending version check). The window supplies what the
// built-ins need of it through ISetupBuiltinHost.
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
#include "foundation/XOwners.h"

class CCommandLine;
class CSetupData;
class XByteBuffer;
class XScriptValue;
class XXSkin;

class ISetupBuiltinHost {
public:
    virtual ~ISetupBuiltinHost() = default;
    virtual HWND Hwnd() = 0;
    virtual CSetupData& Data() = 0;
    virtual const CCommandLine& CommandLine() const = 0;
    // Null while no skin is loaded.
    virtual XXSkin* Skin() = 0;
    virtual bool IsVisible() = 0;
    virtual void SetVisible(bool visible) = 0;
    // DoExit: the install state back to 0, exit requested, WM_CLOSE posted;
    // withCode also sets the script's exit code.
    virtual void RequestExit(bool withCode, int code) = 0;
    // Runs a script text in the skin.
    virtual void RunScript(const std::wstring& text) = 0;

    // A message box over the window (through the setup seams); its result.
    int ShowMessageBox(const wchar_t* text, const wchar_t* caption, UINT style);
    // The folder dialog over the window (through the setup seams).
    std::wstring BrowseFolder(const std::wstring& initialFolder, const std::wstring& title);
    // The package's RTF file into the skin's hosted window of that id.
    bool LoadRtf(UINT controlId, const std::wstring& fileName);
    // A member of the package's data zip ('\\' between folders).
    bool ReadPackageFile(const std::wstring& name, XByteBuffer& bytes);
};

struct SetupBuiltinCall {
    const wchar_t* key;
    XScriptValue** args;
    int count;
    XScriptValue* result;

    std::wstring Text(int index) const;
    int Int(int index) const;
};

class CSetupBuiltins {
public:
    explicit CSetupBuiltins(ISetupBuiltinHost& host);

    // Non-zero when the call was handled. The first call of a run fills the
    // table whatever its key.
    int Call(const wchar_t* key, XScriptValue** args, int count, XScriptValue* result);
    bool Registered() const { return registered_; }

    // WM_XHTTP_COMPLETE of the window: true when it answered the version
    // check.
    bool OnHttpComplete(WPARAM requestId, LPARAM success);
    // Selecting a folder (DoSelectFolder@ss) without the dialog part.
    static std::wstring CompleteSelectedFolder(const std::wstring& chosen, const std::wstring& productName);
    // strftime-style formatting of a time in local time; empty when the
    // format is invalid (never the run-time's invalid-parameter path).
    static std::wstring FormatLocalTime(int64_t time, const std::wstring& format);
    // The version-check request that counts, 0 when none.
    uint32_t PendingVersionRequest() const { return versionRequest_; }

    using Handler = int (CSetupBuiltins::*)(const SetupBuiltinCall&);

private:
    void Register();
    void RegisterSystem();
    void Add(const wchar_t* key, Handler handler) { table_[key] = handler; }

    // Installer built-ins (SetupBuiltins.cpp).
    int StartInstall(const SetupBuiltinCall& c);
    int DoExit(const SetupBuiltinCall& c);
    int DoSelectFolder(const SetupBuiltinCall& c);
    int SetInstallPath(const SetupBuiltinCall& c);
    int GetInstallPath(const SetupBuiltinCall& c);
    int SetName(const SetupBuiltinCall& c);
    int ConfigValue(const SetupBuiltinCall& c);
    int GetPackingDate(const SetupBuiltinCall& c);
    int GetCommandLine(const SetupBuiltinCall& c);
    int CommandLineFlag(const SetupBuiltinCall& c);
    int SetupFileNameHasString(const SetupBuiltinCall& c);
    int Language(const SetupBuiltinCall& c);
    int Window(const SetupBuiltinCall& c);
    int Control(const SetupBuiltinCall& c);
    int MessageBox(const SetupBuiltinCall& c);
    int TextHelper(const SetupBuiltinCall& c);
    int CheckVersionAsync(const SetupBuiltinCall& c);

    // System built-ins (SetupBuiltinsSystem.cpp).
    int FileBuiltin(const SetupBuiltinCall& c);
    int RegistryBuiltin(const SetupBuiltinCall& c);
    int WorkerBuiltin(const SetupBuiltinCall& c);
    int WindowBuiltin(const SetupBuiltinCall& c);
    int ShellBuiltin(const SetupBuiltinCall& c);
    int FactBuiltin(const SetupBuiltinCall& c);

public:
    bool CloseApp(const std::wstring& windowClass, const std::wstring& question);
    bool RunNonElevated(const std::wstring& program, const std::wstring& arguments);

private:
    ISetupBuiltinHost& host;
    bool registered_ = false;
    std::unordered_map<std::wstring, Handler> table_;
    std::wstring versionUrl_, versionSection_, versionKey_;
    int versionLocal_ = 0;
    uint32_t versionRequest_ = 0;
};

// EM_STREAMIN (SF_RTF) of the bytes into a rich edit window; true when the
// control took them without a stream error.
bool StreamRtfToWindow(HWND window, const uint8_t* bytes, size_t size);

// Free helpers behind the system built-ins.
bool CloseAppByClass(const std::wstring& windowClass);
std::wstring GetIniString(const std::wstring& file, const std::wstring& section, const std::wstring& key);
bool DeleteOrMoveFile(const std::wstring& path);
// A worker-thread call (Sleep@i, ExecWait@ss, TouchURL@ss) while the UI
// thread pumps. The record is shared by the waiting thread and the worker, so
// a worker that is given up on still has it. False when the program is
// quitting or the window is gone: the worker is asked to stop (the cancel
// event), waited for at most kWorkerCancelWaitMs and otherwise left to finish
// on its own, its result unused. Threads are never terminated.
struct SetupWorkerCall {
    std::wstring key;
    std::wstring text0, text1;
    int int0 = 0;
    int result = 0;
    bool hasResult = false;
    bool started = false;
    DWORD processId = 0;  // ExecWait@ss: the program started, 0 when none
    XHandle cancel{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> finished{false};
};
constexpr DWORD kWorkerCancelWaitMs = 2000;
bool WaitThreadWithPump(const std::shared_ptr<SetupWorkerCall>& call, HWND window);
// The thread procedure; `record` is a new std::shared_ptr<SetupWorkerCall>
// that the thread deletes.
unsigned __stdcall ScriptWorkerCall(void* record);
