#pragma once
// A small loaded skin for the timer, fade, focus-window, tooltip and script
// tests: a real host window, the skin files written to a temporary folder,
// and "Box" stub controls (custom tags) that record their slot calls and can
// act as a button or a check box.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/XUtf8.h"
#include "tests/foundation/TraceViewerWindow.h"
#include "skin/SkinSeams.h"
#include "skin/core/XSkinTimeMan.h"
#include "skin/core/XXSkin.h"

namespace skin4 {

class StubBox : public AControlBase, public IXSkinButton, public IXSkinCheckBox {
public:
    explicit StubBox(XSkinCreateParam* p) : AControlBase(p) {}
    int ticks = 0;
    int clicks = 0;
    int showCalls = 0;
    int visualState = kSkinButtonNormal;
    int focusLook = -1;
    int check = 0;
    bool isButton = true;
    void OnTimer() override { ++ticks; }
    void Show(int visible) override {
        ++showCalls;
        AControlBase::Show(visible);
    }
    IXSkinButton* AsButton() override { return isButton ? this : nullptr; }
    IXSkinCheckBox* AsCheckBox() override { return this; }
    bool IsMenuButton() const override { return false; }
    void SetVisualState(int state) override { visualState = state; }
    void HoverLinkedButtons() override {}
    void PerformClick() override { ++clicks; }
    int VisualState() const override { return visualState; }
    void SetFocusLook(int, int focused) override { focusLook = focused; }
    int GetCheck() const override { return check; }
    void SetCheck(int c) override { check = c; }
};

inline AControlBase* CreateStubBox(void*, XXSkin* skin) { return new StubBox(&skin->Params()); }

inline std::wstring TempFolder(const wchar_t* name) {
    wchar_t base[MAX_PATH];
    ::GetTempPathW(MAX_PATH, base);
    std::wstring dir = std::wstring(base) + name + L"-" + std::to_wstring(::GetCurrentProcessId());
    std::filesystem::create_directories(dir);
    return dir;
}

inline void WriteFile(const std::wstring& path, const std::string& bytes) {
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out << bytes;
}

// The default skin: a panel holding BOX1, and BOX2 beside it.
inline const char* kDefaultBody =
    "<Box ID='IDC_PANEL' Align='fixed' Left='5' Top='5' Width='200' Height='150'>"
    "<Box ID='IDC_BOX1' Align='fixed' Left='5' Top='15' Width='100' Height='50' Tooltip='tip one'/>"
    "</Box>"
    "<Box ID='IDC_BOX2' Align='fixed' Left='220' Top='10' Width='50' Height='50'/>";

inline LRESULT CALLBACK HostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ::DefWindowProcW(w, m, wp, lp); }

inline HWND MakeHost(int width = 400, int height = 300) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Skin4TestHost";
    ::RegisterClassW(&wc);
    HWND host = ::CreateWindowExW(0, L"Skin4TestHost", L"host", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    return host;
}

inline void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

class SkinFixture : public ::testing::Test {
protected:
    void SetUp() override {
        folder = TempFolder(L"skin4");
        host = MakeHost();
        ASSERT_TRUE(host);
    }
    void TearDown() override {
        skin.reset();
        if (host) ::DestroyWindow(host);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // Writes the skin (head, body, extra root children) and the id file and loads it.
    bool Load(const std::string& body = kDefaultBody, const std::string& extra = "",
              const std::string& head = "<Style TooltipStyle='hide'/>") {
        std::string xml = "<?xml version='1.0' encoding='utf-8'?><XSkin>" + extra + "<Head>" + head + "</Head><Body>" +
                          body + "</Body></XSkin>";
        WriteFile(folder + L"\\Skin.xml", xml);
        WriteFile(folder + L"\\ids.h", "#define IDC_PANEL 1000\n#define IDC_BOX1 1001\n#define IDC_BOX2 1002\n");
        if (!skin) skin = std::make_unique<XXSkin>();
        else skin->Unload(false);
        skin->RegisterCustomTag(L"Box", CreateStubBox, nullptr);
        if (withStatic) skin->RegisterCustomTag(L"Static", CreateStubBox, nullptr);
        if (!params.dpi) params.dpi = 96;
        const bool ok = skin->LoadFromFileMan(::GetModuleHandleW(nullptr), host, folder.c_str(), L"Skin.xml",
                                              L"ids.h", params);
        if (ok) skin->Resize(400, 300, true);
        else if (!quiet_) ADD_FAILURE() << "load: " << WideToUtf8(GetSkinErrorText(skin->ErrorInfo()));
        return ok;
    }
    // Load for a skin expected to fail.
    bool LoadFails(const std::string& body, const std::string& extra) {
        quiet_ = true;
        const bool ok = Load(body, extra);
        quiet_ = false;
        return ok;
    }
    StubBox* Box(UINT id) { return static_cast<StubBox*>(skin->Ids().FindControl(id)); }
    // Skin scripts run on the UI thread with a small budget: an endless loop
    // fails the load within it, and an endless OnTimer handler loses its
    // timer after its first tick.
    void ExpectEndlessScriptsEndWithinTheBudget() {
        quiet_ = true;
        EXPECT_FALSE(Load(kDefaultBody, "<?script for (;;) {} ?>"));
        quiet_ = false;
        EXPECT_EQ(kSkinErrScript, skin->ErrorInfo().error.code);
        EXPECT_EQ(XXSkin::kScriptStepBudget + 1, skin->Script().StepsTaken());
        ASSERT_TRUE(Load(kDefaultBody, "<?script int ticks = 0; void OnTimer(int id) { ticks = ticks + 1; for (;;) {} }"
                                       " SetTimer(3, 5); ?>"));
        HWND timers = skin->TimeMan().ScriptWindow();
        ASSERT_TRUE(timers);
        const DWORD end = ::GetTickCount() + 5000;
        while (Eval(L"ticks;") == 0 && ::GetTickCount() < end) {
            Pump();
            ::Sleep(2);
        }
        EXPECT_EQ(1, Eval(L"ticks;"));
        EXPECT_FALSE(::KillTimer(timers, 3));  // already stopped
        EXPECT_EQ(kSkinErrScript, skin->ErrorInfo().error.code);
    }
    // A skin reload asked for inside a script's message box (the host's
    // reload timer fires in its modal loop) waits until the script returned:
    // the script goes on, and the message loop then unloads the skin.
    void ExpectUnloadInAMessageBoxWaitsForTheScript() {
        static XXSkin* current;
        ASSERT_TRUE(Load());
        current = skin.get();
        {
            SkinSeamsOverride seams;
            seams->messageBox = [](HWND, const wchar_t*, const wchar_t*, UINT) {
                EXPECT_TRUE(current->IsBusy());
                current->Unload(false);
                return IDOK;
            };
            EXPECT_FALSE(skin->IsBusy());
            EXPECT_TRUE(skin->DoScript(L"MessageBox(\"reload now\"); Hide(IDC_BOX1); int after = 5;"));
        }
        ASSERT_TRUE(skin->IsLoaded());
        EXPECT_TRUE(skin->UnloadDeferred());
        EXPECT_EQ(0, Box(1001)->LayoutNode()->spec.visible);
        EXPECT_EQ(5, Eval(L"after;"));
        for (int i = 0; i < 50 && skin->IsLoaded(); ++i) {
            Pump();
            ::Sleep(2);
        }
        EXPECT_FALSE(skin->IsLoaded());
        EXPECT_FALSE(skin->UnloadDeferred());
    }
    // Runs a script and reads its int result.
    int Eval(const wchar_t* code) {
        if (!skin->DoScript(code)) return -99999;
        const XScriptValue* v = skin->GetScriptResult();
        return v ? v->Int() : -99998;
    }

    std::wstring folder;
    HWND host = nullptr;
    XSkinCreateParam params = [] {
        XSkinCreateParam p;
        p.dpi = 96;
        return p;
    }();
    std::unique_ptr<XXSkin> skin;
    bool quiet_ = false;
    // A stub serves the Static tag (the inline tooltip).
    bool withStatic = false;
};

// A stand-in for the script console: a "#32770" dialog titled "Brevimont"
// that keeps the lines and kinds WM_COPYDATA brings.
class FakeConsole : public nftest::TraceViewerWindow {
public:
    FakeConsole() : TraceViewerWindow(L"Brevimont", true) {}
};

}  // namespace skin4
