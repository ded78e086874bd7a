// Links the setup layer into a program in the 32-bit build, which runs no
// tests: every symbol the layer needs (the LZMA SDK's C code included) must
// resolve there. It is never run.
#include <windows.h>
#include "setup/CCommandLine.h"
#include "setup/CSetupData.h"
#include "setup/CrashReport.h"
#include "setup/SetupBuiltins.h"
#include "setup/SetupFiles.h"
#include "setup/SetupMessageLoop.h"
#include "setup/SetupProcess.h"
#include "setup/SetupRegistry.h"
#include "setup/SetupShell.h"
#include "setup/SetupStartup.h"
#include "setup/SetupSysInfo.h"
#include "setup/XExtract.h"
#include "setup/XPngSimple.h"
#include "setup/XZipReader.h"

namespace {
// Reaches the script built-ins.
class LinkHost : public ISetupBuiltinHost {
public:
    // Every host member returns a fixed value or does nothing; only data and line are real
    // objects, handed out by reference.
    HWND Hwnd() override { return nullptr; }
    CSetupData& Data() override { return data; }
    const CCommandLine& CommandLine() const override { return line; }
    XXSkin* Skin() override { return nullptr; }
    bool IsVisible() override { return false; }
    void SetVisible(bool) override {}
    void RequestExit(bool, int) override {}
    void RunScript(const std::wstring&) override {}
    CSetupData data;
    CCommandLine line;
};

// Results are summed into the return value, so each call stays referenced and must resolve at link
// time.
int CallBuiltins(const wchar_t* key) {
    LinkHost host;
    CSetupBuiltins table(host);
    return table.Call(key, nullptr, 0, nullptr) + (table.OnHttpComplete(0, 0) ? 1 : 0);
}

// Reaches the entry, the reports and the system helpers.
int WindowRun(const std::wstring& argumentText) {
    // The argument text is parsed once; arguments 0 to 2 feed the calls below.
    CCommandLine line;
    line.Init(argumentText);
    SendErrorReport(L"skerl", L"20201027", line.GetArg(0));
    // Every system helper's result is folded into used, so none of the calls can be dropped and
    // each needs its definition at link time.
    int used = RegGetInt(kRegView32, L"HKCU\\x") + static_cast<int>(ExecWait(line.GetArg(1), L"", nullptr)) +
               static_cast<int>(FindProcessByName(line.GetArg(1))) + (DeleteFolderRec(true, line.GetArg(1)) ? 1 : 0) +
               (RegSetString(kRegView64, L"HKCU\\x", L"") ? 1 : 0) + (RegDeleteKeyPath(0, L"HKCU\\x") ? 1 : 0) +
               (CreateShellLink(L"a", L"b", L"", L"") ? 1 : 0) + ShellExecInExplorerProcess(L"a", L"", L"") +
               (RunNonElevatedViaExplorer(L"a", L"b", L"") ? 1 : 0) + (PinCurrentAppToTaskbarImpl(nullptr) ? 1 : 0) +
               (Is64BitOS() ? 1 : 0) + static_cast<int>(GetNativePlatform().size() + GetAccountType().size()) +
               (setupnet::IsNetworkAlive() ? 1 : 0) + (IsValidEmail(L"a@b") ? 1 : 0) +
               static_cast<int>(GetKnownFolderPath(28, L"").size() + GetFreshTempFileName().size()) +
               (PumpMessagesFor10ms() ? 1 : 0) + (RelaunchFromTemp(L"a", L"b", L"", true) ? 1 : 0);
    std::vector<std::wstring> files;
    ListFiles(false, files, L"*");
    FitWindowToWorkArea(nullptr);
    // The loop parameters stay default apart from the accelerator table.
    SetupLoopParams loop;
    loop.accelerators = ::LoadAcceleratorsW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(109));
    RunSetupMessageLoop(loop);
    used += SetupExitCode(used, LoadRichEditLibrary() ? 1 : 0);
    // The built-in table is reached last, keyed by the third argument.
    return used + static_cast<int>(files.size()) + CallBuiltins(line.GetArg(2).c_str());
}
}  // namespace

// A leading '~' sends the program down the main setup path, with WindowRun as its window routine.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    if (commandLine && commandLine[0] == L'~') return SetupMain(commandLine, &WindowRun);
    // Image decoders and the ZIP skin archive are registered before any setup data is read.
    RegisterSetupImageDecoders();
    RegisterSetupSkinArchive();
    CSetupData data;
    // Returns 1 when the integrity check or reading the configured data fails.
    if (!data.CheckIntegrity(commandLine) || !data.ReadData(data.payload().config)) return 1;
    // Exit code 0 when the extract thread starts, 2 when it does not.
    return StartExtractThread(nullptr, commandLine, data.payload().stub_size, data.payload().archive_size,
                              data.config().inst_path, nullptr)
               ? 0
               : 2;
}
