// The real Nimbrafocus.exe from the program folder, started in this prefix:
// exit codes, the hand-over to a running instance and a real global hotkey.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestUtil.h"
#include "app/Setting.h"
#include "app/resource.h"
#include "foundation/XFileUtil.h"
#include "tests/support/TestSupport.h"

namespace {

class Process {
public:
    Process(const std::wstring& exe, const std::wstring& args) {
        std::wstring line = L"\"" + exe + L"\" " + args;
        STARTUPINFOW si{sizeof(si)};
        started_ = ::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_);
    }
    ~Process() {
        if (!started_) return;
        if (::WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
            PostToTray(WM_COMMAND, CMD_QUIT, 0);
            if (::WaitForSingleObject(pi_.hProcess, 10000) == WAIT_TIMEOUT) ::TerminateProcess(pi_.hProcess, 99);
        }
        ::CloseHandle(pi_.hThread);
        ::CloseHandle(pi_.hProcess);
    }
    bool started() const { return started_ != FALSE; }
    DWORD pid() const { return pi_.dwProcessId; }
    // The exit code, or STILL_ACTIVE when it did not end within `ms`.
    DWORD WaitExit(DWORD ms) {
        const DWORD start = ::GetTickCount();
        while (::WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT && ::GetTickCount() - start < ms)
            nftest::PumpMessages(20);
        DWORD code = STILL_ACTIVE;
        ::GetExitCodeProcess(pi_.hProcess, &code);
        return code;
    }
    // A top-level window of this process with the class.
    HWND Find(const wchar_t* cls, bool visibleOnly) const {
        struct Data {
            DWORD pid;
            const wchar_t* cls;
            bool visible;
            HWND found;
        } d{pi_.dwProcessId, cls, visibleOnly, nullptr};
        ::EnumWindows(
            [](HWND w, LPARAM p) -> BOOL {
                Data* d = reinterpret_cast<Data*>(p);
                DWORD pid = 0;
                ::GetWindowThreadProcessId(w, &pid);
                wchar_t name[128] = {};
                ::GetClassNameW(w, name, 128);
                if (pid != d->pid || wcscmp(name, d->cls) != 0 || (d->visible && !::IsWindowVisible(w))) return TRUE;
                d->found = w;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&d));
        return d.found;
    }
    HWND WaitFor(const wchar_t* cls, bool visibleOnly, DWORD ms = 15000) const {
        return apptest::WaitForWindow(ms, [&] { return Find(cls, visibleOnly); });
    }
    void PostToTray(UINT msg, WPARAM wParam, LPARAM lParam) const {
        if (HWND tray = Find(L"NimbrafocusTray", false)) ::PostMessageW(tray, msg, wParam, lParam);
    }

private:
    PROCESS_INFORMATION pi_{};
    BOOL started_ = FALSE;
};

const std::wstring kExe = apptest::ProgramFolder() + L"Nimbrafocus.exe";

bool SettingsKeyExists() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, nfreg::kSettingKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

void Press(std::initializer_list<WORD> keys) {
    std::vector<INPUT> in;
    for (WORD k : keys) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = k;
        in.push_back(i);
    }
    for (auto it = keys.end(); it != keys.begin();) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = *--it;
        i.ki.dwFlags = KEYEVENTF_KEYUP;
        in.push_back(i);
    }
    ::SendInput(UINT(in.size()), in.data(), sizeof(INPUT));
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { apptest::ClearProgramRegistry(); }
    void TearDown() override { apptest::ClearProgramRegistry(); }
};

// A copy of the program folder without some of its files.
std::wstring CopyProgramWithout(const nftest::TempDir& dir, bool language, bool resource) {
    const std::wstring folder = dir.file(L"Nimbrafocus2");
    CreateDirectoryTree(folder + L"\\langs");
    ::CopyFileW(kExe.c_str(), (folder + L"\\Nimbrafocus.exe").c_str(), FALSE);
    if (resource)
        ::CopyFileW((apptest::ProgramFolder() + L"resource.h").c_str(), (folder + L"\\resource.h").c_str(), FALSE);
    if (language)
        ::CopyFileW((apptest::ProgramFolder() + L"langs\\English.lang").c_str(),
                    (folder + L"\\langs\\English.lang").c_str(), FALSE);
    return folder + L"\\Nimbrafocus.exe";
}

}  // namespace

TEST_F(ProgramTest, WithoutItsLanguageFileOrIdTableTheProgramSaysSoAndEndsWithZero) {
    for (bool language : {false, true}) {
        SCOPED_TRACE(language ? "resource.h missing" : "language file missing");
        nftest::TempDir dir;
        const std::wstring exe = CopyProgramWithout(dir, language, !language);
        Process p(exe, L"");
        ASSERT_TRUE(p.started());
        HWND box = p.WaitFor(L"#32770", true);
        ASSERT_TRUE(box);
        const std::wstring text = apptest::WindowTexts(box);
        EXPECT_NE(text.find(L"Nimbrafocus"), std::wstring::npos);
        EXPECT_NE(text.find(L"Can't load the language file."), std::wstring::npos);
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(p.WaitExit(15000), 0u);
        EXPECT_FALSE(SettingsKeyExists());  // nothing saved
    }
}

TEST_F(ProgramTest, ASecondLaunchHandsOverToTheHiddenInstanceAndEndsWithOne) {
    Process first(kExe, L"--startup");
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.WaitFor(L"NimbrafocusTray", false));
    EXPECT_FALSE(first.Find(L"NimbrafocusClass", true));

    Process second(kExe, L"");
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.WaitExit(15000), 1u);
    EXPECT_TRUE(first.WaitFor(L"NimbrafocusClass", true));
    EXPECT_TRUE(SettingsKeyExists());  // the short launch saved too

    // With the first's frame on screen a launch runs as a further instance;
    // its hotkeys are held by the first, and no message says so.
    Process third(kExe, L"");
    ASSERT_TRUE(third.WaitFor(L"NimbrafocusClass", true));
    nftest::PumpMessages(500);
    EXPECT_EQ(third.WaitExit(0), DWORD(STILL_ACTIVE));
    EXPECT_FALSE(third.Find(L"#32770", true));
    third.PostToTray(WM_COMMAND, CMD_QUIT, 0);
    EXPECT_EQ(third.WaitExit(15000), 0u);

    first.PostToTray(WM_COMMAND, CMD_QUIT, 0);
    EXPECT_EQ(first.WaitExit(15000), 0u);
}

TEST_F(ProgramTest, TheShowHotkeyBringsTheHiddenFrameFromAnotherProcess) {
    Process p(kExe, L"--startup");
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.WaitFor(L"NimbrafocusTray", false));
    nftest::PumpMessages(300);  // the hotkeys are registered after the tray window
    bool shown = false;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        Press({VK_CONTROL, VK_MENU, 'T'});
        shown = p.WaitFor(L"NimbrafocusClass", true, 2000) != nullptr;
    }
    EXPECT_TRUE(shown);
    // Closing the frame (no tray setting) ends the program normally.
    if (HWND frame = p.Find(L"NimbrafocusClass", true)) ::PostMessageW(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(p.WaitExit(15000), 0u);
}
