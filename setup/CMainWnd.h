#pragma once
// The setup program's one window: it checks the package, loads the skin from
// the data zip in the chosen language, hands control to the package scripts,
// runs the extraction and reports it back to them. Unrelated to the main
// program's window class of the same name, hence its own namespace.
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>
#include "foundation/XWndBase.h"
#include "setup/CCommandLine.h"
#include "setup/CSetupData.h"
#include "setup/SetupBuiltins.h"
#include "setup/XHandover.h"
#include "skin/core/IXSkinCallback.h"

class XXSkin;
class XScriptValue;

namespace skerl {

constexpr wchar_t kWindowClass[] = L"SKERLCLASS";
constexpr wchar_t kWindowTitle[] = L"Quorvanta Setup";
constexpr DWORD kWindowStyle = WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
constexpr UINT_PTR kTopmostTimer = 2;
constexpr UINT kLanguageMenuFirstId = 1000;

enum InstallState : int32_t { kIdle = 0, kExtracting = 1, kExtractOk = 2, kExtractFailed = 3 };

class CMainWnd : public XWndBase, public IXSkinCallback, public ISetupBuiltinHost {
public:
    explicit CMainWnd(const std::wstring& argumentText);
    ~CMainWnd() override;

    // Package check, setup data, optional relaunch, window and skin. False:
    // the program ends (its message has been shown).
    bool Init();

    // ---- IXSkinCallback ----
    void OnCommand(UINT, const wchar_t*) override {}
    void OnPostMessage(UINT, WPARAM, LPARAM) override {}
    void OnBeginLayout(const RECT*) override {}
    void OnEndLayout() override {}
    int OnCallFunc(const wchar_t* key, XScriptValue** args, int count, XScriptValue* result) override;
    bool OnScriptInit() override;

    void OnCommand(UINT id);
    void SetControlTextByName(const wchar_t* name, const std::wstring& text);

    // Setup data (the window keeps a CSetupData).
    bool CheckIntegrity(const std::wstring& path) { return data_.CheckIntegrity(path.c_str()); }
    bool ReadData(const std::wstring& configName) { return data_.ReadData(configName); }
    bool LoadLanguage(const std::wstring& file, const std::wstring& fallback) {
        return data_.LoadLanguage(file, fallback);
    }
    bool DefineCommandIds();

    // Skin and language.
    bool LoadSkin();
    bool CreateSkin(const std::wstring& skinFileName);
    void DefineFolderConstant(const wchar_t* name, int csidl);
    void DefineIntConstant(const wchar_t* name, int value);
    bool ApplyLanguage();
    void ShowLanguageMenu();
    bool RelaunchFromTemp();

    // Extraction, window side.
    void DoInstall();
    const wchar_t* OnExtractOpenFile(const wchar_t* entryName, const wchar_t* proposedPath);
    void OnExtractProgress(uint32_t done, uint32_t total);
    void OnExtractCompleted(int result, wchar_t* pathCopy);
    int OnExtractCantOpenFile(const wchar_t* path);

    // The script calls the window answers (the built-in table). Handled: non-zero.
    int CallBuiltin(const wchar_t* key, XScriptValue** args, int count, XScriptValue* result);

    // ---- ISetupBuiltinHost ----
    HWND Hwnd() override { return hwnd(); }
    bool IsVisible() override { return visible_ != 0; }
    void SetVisible(bool visible) override;
    void RequestExit(bool withCode, int code) override;
    void RunScript(const std::wstring& text) override;

    int ExitCode() const;
    const uint8_t* DestroyedFlag() const { return &destroyed_; }
    XXSkin* Skin() override { return skin_.get(); }
    CSetupData& Data() override { return data_; }
    int32_t State() const { return installState_; }
    bool Visible() const { return visible_ != 0; }
    const CCommandLine& CommandLine() const override { return commandLine_; }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    bool OnClose();

    std::unique_ptr<XXSkin> skin_;
    int32_t installState_ = kIdle;
    int32_t exitRequested_ = 0;
    int32_t askLanguage_ = 1;
    int32_t visible_ = 1;
    std::wstring modulePath_;
    int32_t scriptExitCode_ = 0;
    uint32_t extractExitCode_ = 0;
    CSetupData data_;
    CCommandLine commandLine_;
    std::wstring lastTarget_;
    uint8_t destroyed_ = 0;
    uint8_t builtinRunning_ = 0;
    // The extraction thread runs: no close request is carried out until its
    // completion message, whatever the install state says.
    bool extractionRunning_ = false;
    // The pointers the extraction thread has handed over in its messages.
    XHandover handover_;
    bool closeHeld_ = false;
    int lastProgress_ = -1;
    CSetupBuiltins builtins_{*this};
};

// Creates the window, runs its message loop and returns the exit code.
int RunMainWindow(const std::wstring& argumentText);

}  // namespace skerl
