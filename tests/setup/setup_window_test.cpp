// The setup program end to end: the x86_64 build started as a real process
// on packages made at test time (tests/setup/make_window_fixtures.py). The
// package scripts report through the script console, which this test
// process provides ("Brevimont" window).
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include "foundation/XUtf8.h"
#include "setup/SetupCommandIds.h"
#include "tests/setup/SetupProcessUtil.h"
#include "tests/setup/SetupRecorder.h"
#include "tests/foundation/TraceViewerWindow.h"

namespace {

using setuptest::ProbeProcess;

std::wstring Fixtures() { return std::wstring(L"" NF_SETUP_WINDOW_FIXTURES) + L"\\"; }

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

int64_t SizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// A fresh folder per run: the package is copied there (its own folder is the
// current directory of the run) and "install" is the install folder.
class SetupWindowTest : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"nf-setup-window-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                 std::to_wstring(::GetTickCount64()) + L"\\";
        ::CreateDirectoryW(folder.c_str(), nullptr);
        install = folder + L"install";
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::unique_ptr<ProbeProcess> Start(const wchar_t* package, const std::wstring& arguments,
                                        const std::vector<std::pair<std::wstring, std::wstring>>& env = {}) {
        const std::wstring copy = folder + L"Setup-" + package + L".exe";
        EXPECT_TRUE(::CopyFileW((Fixtures() + package + L".exe").c_str(), copy.c_str(), FALSE));
        auto run = std::make_unique<ProbeProcess>(ProbeProcess::Program{copy}, arguments + L" " + tag, env);
        EXPECT_TRUE(run->ok());
        return run;
    }
    std::wstring InstallArgument() const { return L"\"/D:" + install + L"\\\""; }

    // The setup window of the run, or null after `ms`.
    static HWND FindSetupWindow(DWORD pid, DWORD ms) {
        HWND found = nullptr;
        nftest::PumpMessagesUntil(ms, [&] {
            for (HWND w = ::FindWindowW(L"SKERLCLASS", nullptr); w; w = ::FindWindowExW(nullptr, w, L"SKERLCLASS", nullptr)) {
                DWORD owner = 0;
                ::GetWindowThreadProcessId(w, &owner);
                if (owner == pid) found = w;
            }
            return found != nullptr;
        });
        return found;
    }
    // The lines of this test's runs (the scripts put the tag first).
    std::vector<std::wstring> Lines() {
        std::vector<std::wstring> own;
        const std::wstring prefix = tag + L"|";
        for (const auto& l : console->Lines())
            if (l.rfind(prefix, 0) == 0) own.push_back(l.substr(prefix.size()));
        return own;
    }
    bool HasLine(const std::wstring& text) {
        const auto lines = Lines();
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
    bool WaitForLine(const std::wstring& text, DWORD ms) {
        return nftest::PumpMessagesUntil(ms, [&] { return HasLine(text); });
    }
    int Count(const std::wstring& text) {
        const auto lines = Lines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), text));
    }
    std::wstring Dump() {
        std::wstring all;
        for (const auto& l : Lines()) all += l + L"\n";
        return all;
    }

    // The script console the skin's Debug() lines go to.
    void NewConsole() {
        console.reset();
        console = std::make_unique<nftest::TraceViewerWindow>(L"Brevimont", true);
    }
    std::unique_ptr<nftest::TraceViewerWindow> console = std::make_unique<nftest::TraceViewerWindow>(L"Brevimont", true);
    std::wstring folder, install;
    // A word of the command line the scripts read back (GetParam(0)).
    const std::wstring tag = L"run" + std::to_wstring(::GetCurrentProcessId()) + L"x" + std::to_wstring(::GetTickCount64());
};

TEST_F(SetupWindowTest, ASilentInstallExtractsWithTheScriptsAnswersAndExitsWithTheLargerCode) {
    nftest::TraceViewerWindow traces;
    auto run = Start(L"win_silent", InstallArgument());
    // ShowMainWindow(0) during the initialisation: the window is never shown,
    // and it closes itself after the extraction.
    bool everShown = false;
    nftest::PumpMessagesUntil(60000, [&] {
        if (HWND w = FindSetupWindow(run->pid(), 0)) everShown = everShown || ::IsWindowVisible(w);
        return ::WaitForSingleObject(run->handle(), 0) == WAIT_OBJECT_0;
    });
    EXPECT_FALSE(everShown);
    EXPECT_EQ(run->Wait(1000), 5) << WideToUtf8(Dump());
    EXPECT_TRUE(traces.Has(1, L"Ketterlin-start"));
    EXPECT_TRUE(traces.Has(1, L"Ketterlin exit : 5"));
    EXPECT_EQ(Count(L"main script"), 1);
    EXPECT_TRUE(HasLine(L"before"));
    EXPECT_TRUE(HasLine(L"success"));
    EXPECT_TRUE(HasLine(L"state:100%")) << WideToUtf8(Dump());  // the progress text followed
    EXPECT_TRUE(HasLine(L"current:skip.txt")) << WideToUtf8(Dump());  // skipped: its entry name
    // A quote of the entry name reaches the script as '"'.
    EXPECT_TRUE(HasLine(L"open:it\"s.txt")) << WideToUtf8(Dump());
    EXPECT_TRUE(Exists(install + L"\\readme.txt"));
    EXPECT_TRUE(Exists(install + L"\\it's.txt"));
    EXPECT_EQ(SizeOf(install + L"\\bin\\big.bin"), 3 * 1024 * 1024);
    EXPECT_FALSE(Exists(install + L"\\skip.txt"));  // empty answer: skipped
    EXPECT_FALSE(Exists(install + L"\\redir.txt"));
    // A relative answer names a file in the program's folder, outside the
    // install folder: the elevated extraction writes nowhere else.
    EXPECT_FALSE(Exists(folder + L"redirected.txt"));
}

TEST_F(SetupWindowTest, ACloseRequestedWhileFilesAreWrittenWaitsForTheEndOfTheExtraction) {
    // The script calls DoExit(3) for the first file: its close request is
    // carried out only after the extraction has completed.
    auto run = Start(L"win_close", InstallArgument());
    EXPECT_EQ(run->Wait(60000), 3) << WideToUtf8(Dump());
    EXPECT_TRUE(HasLine(L"success"));
    EXPECT_EQ(SizeOf(install + L"\\bin\\big.bin"), 3 * 1024 * 1024);
    EXPECT_TRUE(Exists(install + L"\\skip.txt"));
}

TEST_F(SetupWindowTest, ADamagedArchiveEndsInOnFailedWithTheSdkCode) {
    auto run = Start(L"win_badarchive", InstallArgument());
    EXPECT_EQ(run->Wait(60000), 9) << WideToUtf8(Dump());
    EXPECT_TRUE(HasLine(L"failed:ERROR:0x101")) << WideToUtf8(Dump());
}

TEST_F(SetupWindowTest, WindowClassTopmostStartEnterAndTheCloseGuards) {
    auto run = Start(L"win_idle", InstallArgument());
    HWND window = FindSetupWindow(run->pid(), 20000);
    ASSERT_TRUE(window) << WideToUtf8(Dump());
    ASSERT_TRUE(WaitForLine(L"lang:English", 10000)) << WideToUtf8(Dump());
    EXPECT_EQ(::GetClassLongPtrW(window, GCL_STYLE), 0);
    wchar_t text[64] = {};
    ::GetWindowTextW(window, text, 64);
    EXPECT_STREQ(text, L"Nimbrafocus Test Setup");
    // Shown topmost once, then back in the normal order half a second later.
    ASSERT_TRUE(nftest::PumpMessagesUntil(5000, [&] { return ::IsWindowVisible(window) != FALSE; }));
    EXPECT_TRUE(nftest::PumpMessagesUntil(2000, [&] { return (::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }));
    EXPECT_TRUE(nftest::PumpMessagesUntil(3000, [&] { return !(::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST); }));

    ::PostMessageW(window, WM_COMMAND, ID_SETUP_ENTER, 0);
    EXPECT_TRUE(WaitForLine(L"enter", 5000));
    // Enter in a hosted control runs the script too, and Tab moves from the
    // edit box to the RichEdit.
    HWND edit = ::FindWindowExW(window, nullptr, L"Edit", nullptr);
    HWND rich = ::FindWindowExW(window, nullptr, L"RichEdit20W", nullptr);
    ASSERT_TRUE(edit && rich);
    const DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
    ::PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(nftest::PumpMessagesUntil(5000, [&] { return Count(L"enter") == 2; }));
    ::PostMessageW(edit, WM_KEYDOWN, VK_TAB, 0);
    EXPECT_TRUE(nftest::PumpMessagesUntil(5000, [&] {
        GUITHREADINFO info{sizeof info};
        return ::GetGUIThreadInfo(thread, &info) && info.hwndFocus == rich;
    }));

    ::PostMessageW(window, WM_COMMAND, ID_SETUP_START_INSTALL, 0);
    ASSERT_TRUE(WaitForLine(L"success", 30000)) << WideToUtf8(Dump());
    // Esc does nothing once the installation has started; the system menu's
    // close works after the extraction.
    ::PostMessageW(window, WM_COMMAND, ID_SETUP_ESCAPE, 0);
    EXPECT_EQ(run->Wait(1000), -1);
    ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(run->Wait(10000), 0);
    EXPECT_EQ(SizeOf(install + L"\\bin\\big.bin"), 3 * 1024 * 1024);
}

TEST_F(SetupWindowTest, AFileThatCannotBeOpenedAsksRetryOrCancelWhenVisible) {
    // readme.txt held open without sharing by this process.
    ::CreateDirectoryW(install.c_str(), nullptr);
    XHandle held(::CreateFileW((install + L"\\readme.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, 0, nullptr));
    ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
    auto run = Start(L"win_idle", InstallArgument());
    HWND window = FindSetupWindow(run->pid(), 20000);
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitForLine(L"lang:English", 10000));
    ::PostMessageW(window, WM_COMMAND, ID_SETUP_START_INSTALL, 0);
    HWND box = run->FindBox(L"Nimbrafocus Test Setup", 20000);
    ASSERT_TRUE(box);
    wchar_t text[512] = {};
    nftest::PumpMessagesUntil(5000, [&] { return ::GetDlgItemTextW(box, 0xFFFF, text, 512) > 0; });
    EXPECT_EQ(std::wstring(text), L"Cannot open " + install + L"\\readme.txt\nRetry?");
    EXPECT_TRUE(::GetDlgItem(box, IDRETRY) && ::GetDlgItem(box, IDCANCEL));
    ProbeProcess::Answer(box, IDCANCEL);
    ASSERT_TRUE(nftest::PumpMessagesUntil(10000, [&] {
        for (const auto& l : Lines())
            if (l.rfind(L"failed:", 0) == 0) return true;
        return false;
    })) << WideToUtf8(Dump());
    EXPECT_EQ(run->Wait(10000), 9);  // DoExit(9) of OnFailed, above the cancel's 2
}

TEST_F(SetupWindowTest, ACrashAsksItsQuestionAndEndsWithOne) {
    auto run = Start(L"win_idle", L"/nf-crash:av");
    HWND box = run->FindBox(L"Quorvanta Setup", 20000);
    ASSERT_TRUE(box);
    ProbeProcess::Answer(box, IDNO);
    EXPECT_EQ(run->Wait(20000), 1);
}

TEST_F(SetupWindowTest, CommandsAreIgnoredWhileABuiltInShowsABox) {
    auto run = Start(L"win_box", InstallArgument());
    HWND window = FindSetupWindow(run->pid(), 20000);
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitForLine(L"lang:English", 10000)) << WideToUtf8(Dump());
    ::PostMessageW(window, WM_COMMAND, ID_SETUP_ENTER, 0);
    HWND box = run->FindBox(L"Nimbrafocus Test Setup", 20000);
    ASSERT_TRUE(box);
    // What skin buttons with CMD_EXIT and CMD_MINIMIZE send, while the box
    // pumps messages.
    ::PostMessageW(window, WM_COMMAND, CMD_EXIT, 0);
    ::PostMessageW(window, WM_COMMAND, CMD_MINIMIZE, 0);
    EXPECT_EQ(run->Wait(1000), -1);
    EXPECT_FALSE(::IsIconic(window));
    ProbeProcess::Answer(box, IDYES);
    ASSERT_TRUE(WaitForLine(L"answered", 10000)) << WideToUtf8(Dump());
    EXPECT_EQ(run->Wait(500), -1);
    ::PostMessageW(window, WM_COMMAND, CMD_EXIT, 0);
    EXPECT_EQ(run->Wait(10000), 0);
}

TEST_F(SetupWindowTest, EscClosesBeforeTheInstallation) {
    auto run = Start(L"win_idle", InstallArgument());
    HWND window = FindSetupWindow(run->pid(), 20000);
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitForLine(L"lang:English", 10000));
    ::PostMessageW(window, WM_COMMAND, ID_SETUP_ESCAPE, 0);
    EXPECT_EQ(run->Wait(10000), 0);
    EXPECT_FALSE(Exists(install));
}

TEST_F(SetupWindowTest, ExtractionMessagesFromAnotherProcessAreIgnored) {
    // Registered messages reach the window from anyone: pointers the
    // extraction thread did not hand over are neither read nor freed, and a
    // forged completion ends nothing.
    auto run = Start(L"win_idle", InstallArgument());
    HWND window = FindSetupWindow(run->pid(), 20000);
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitForLine(L"lang:English", 10000));
    const UINT open = ::RegisterWindowMessageW(L"WM_EXTRACT_OPEN_FILE");
    const UINT cant = ::RegisterWindowMessageW(L"WM_EXTRACT_CANT_OPEN_FILE");
    const UINT completed = ::RegisterWindowMessageW(L"WM_EXTRACT_COMPLETED");
    DWORD_PTR answer = 1;
    for (LPARAM bogus : {LPARAM{0x10}, LPARAM{0x7FFF1230}}) {
        EXPECT_TRUE(::SendMessageTimeoutW(window, open, static_cast<WPARAM>(bogus), bogus, SMTO_ABORTIFHUNG, 5000, &answer));
        EXPECT_EQ(answer, 0u);
        EXPECT_TRUE(::SendMessageTimeoutW(window, cant, static_cast<WPARAM>(bogus), 0, SMTO_ABORTIFHUNG, 5000, &answer));
        EXPECT_EQ(answer, 0u);
        ::PostMessageW(window, completed, 0, bogus);
    }
    ::PostMessageW(window, completed, 5, 0);
    nftest::PumpMessages(300);
    EXPECT_EQ(::WaitForSingleObject(run->handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "still running";
    EXPECT_FALSE(HasLine(L"success"));
    ::PostMessageW(window, WM_COMMAND, ID_SETUP_ESCAPE, 0);
    EXPECT_EQ(run->Wait(10000), 0);
}

TEST_F(SetupWindowTest, TheScriptsLanguageAnswerReloadsTheSkinOnlyWhenItNamesAnotherLanguage) {
    const struct {
        const wchar_t* package;
        int mainScriptRuns;
        const wchar_t* shown;
        bool rtl;
    } cases[] = {
        {L"win_lang_ENGLISH", 1, L"lang:English", false},  // the selected one, other letter case
        {L"win_lang_Korean", 2, L"lang:\ud55c\uad6d\uc5b4", false},
        {L"win_lang_Nowhere", 2, L"lang:English", false},  // no such file: the selection stays, the skin reloads
        {L"win_lang_Arabic", 2, L"lang:\u0627\u0644\u0639\u0631\u0628\u064a\u0629", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.package));
        NewConsole();
        auto run = Start(c.package, InstallArgument());
        HWND window = FindSetupWindow(run->pid(), 20000);
        ASSERT_TRUE(window);
        ASSERT_TRUE(WaitForLine(c.shown, 10000)) << WideToUtf8(Dump());
        EXPECT_EQ(Count(L"main script"), c.mainScriptRuns) << WideToUtf8(Dump());
        EXPECT_EQ((::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, c.rtl);
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(run->Wait(10000), 0);
    }
}

TEST_F(SetupWindowTest, TheLanguageMenuListsTheLanguagesAndItsChoiceReloads) {
    auto run = Start(L"win_lang_Arabic", InstallArgument());
    HWND window = FindSetupWindow(run->pid(), 20000);
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitForLine(L"lang:\u0627\u0644\u0639\u0631\u0628\u064a\u0629", 10000)) << WideToUtf8(Dump());
    EXPECT_TRUE(::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);

    ::PostMessageW(window, WM_COMMAND, CMD_SELECT_LANG, 0);
    HWND popup = nullptr;
    ASSERT_TRUE(nftest::PumpMessagesUntil(10000, [&] {
        for (HWND w = ::FindWindowW(L"#32768", nullptr); w; w = ::FindWindowExW(nullptr, w, L"#32768", nullptr)) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(w, &owner);
            if (owner == run->pid() && ::IsWindowVisible(w)) popup = w;
        }
        return popup != nullptr;
    }));
    // The menu lists Arabic, English and Korean in the data zip's order
    // (its handle is not readable from another process here); the second
    // item is English.
    const int english = 1;
    for (int i = 0; i <= english; ++i) ::PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
    ::PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
    // The choice loads the language file and the skin again; the
    // right-to-left layout goes with the language.
    ASSERT_TRUE(WaitForLine(L"lang:English", 10000)) << WideToUtf8(Dump());
    EXPECT_FALSE(::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(run->Wait(10000), 0);
}

TEST_F(SetupWindowTest, BadInputEndsWithItsMessageAndExitCodeOne) {
    {
        auto run = Start(L"win_damaged", InstallArgument());
        HWND box = run->FindBox(L"Quorvanta Setup", 20000);
        ASSERT_TRUE(box);
        ProbeProcess::Answer(box, IDOK);
        EXPECT_EQ(run->Wait(10000), 1);
    }
    {
        // A skin member that is missing: the critical-error box, the error
        // report, exit code 1.
        auto& recorder = setuptest::Recorder::Get();
        ASSERT_TRUE(recorder.server->ok());
        recorder.Take();
        auto run = Start(L"win_noskin", InstallArgument(), {{L"NF_SETUP_TEST_SERVER", recorder.Base()}});
        HWND box = run->FindBox(L"", 20000);
        ASSERT_TRUE(box);
        wchar_t text[512] = {};
        nftest::PumpMessagesUntil(5000, [&] { return ::GetDlgItemTextW(box, 0xFFFF, text, 512) > 0; });
        const std::wstring shown = text;
        EXPECT_EQ(shown.rfind(L"A Critical error has occurred and this program must be terminated.", 0), 0u)
            << WideToUtf8(shown);
        // The skin's error text, its first line only.
        const size_t body = shown.find(L"\n\n");
        ASSERT_NE(body, std::wstring::npos);
        EXPECT_GT(shown.size(), body + 2);
        EXPECT_EQ(shown.find(L'\n', body + 2), std::wstring::npos) << WideToUtf8(shown);
        ProbeProcess::Answer(box, IDOK);
        EXPECT_EQ(run->Wait(20000), 1);
        const auto records = recorder.Take();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].rfind("GET /error/app.php?name=skerl&", 0), 0u) << records[0];
        EXPECT_NE(records[0].find("&version=20201027&log=Setup-win_noskin.exe%3B%20"), std::string::npos)
            << records[0];
    }
}

}  // namespace
