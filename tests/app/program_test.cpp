// The real Nimbrafocus.exe from the program folder, started in this prefix:
// exit codes, the hand-over to a running instance and a real global hotkey.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AppTestUtil.h"
#include "ProgramTestUtil.h"
#include "app/Setting.h"
#include "app/resource.h"
#include "foundation/XFileUtil.h"
#include "foundation/XOwners.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "tests/support/KeyInput.h"
#include "tests/support/TestSupport.h"

namespace {

using programtest::Process;
const std::wstring kExe = programtest::ProgramExe();

bool SettingsKeyExists() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, nfreg::kSettingKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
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
        nftest::PressKeys({VK_CONTROL, VK_MENU, 'T'});
        shown = p.WaitFor(L"NimbrafocusClass", true, 2000) != nullptr;
    }
    EXPECT_TRUE(shown);
    // Closing the frame (no tray setting) ends the program normally.
    if (HWND frame = p.Find(L"NimbrafocusClass", true)) ::PostMessageW(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(p.WaitExit(15000), 0u);
}

// What a user does: the real program over a painted screen, the capture
// hotkey pressed from this process, the file checked against the screen.
TEST_F(ProgramTest, TheCaptureHotkeyWritesExactlyWhatIsUnderTheFrame) {
    XWindowOwner grid = programtest::FullGridWindow();

    const struct {
        int format;  // 0 automatic, 2 PNG
        int cursor;
    } runs[] = {{0, 0}, {2, 1}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.format);
        apptest::ClearProgramRegistry();
        nftest::TempDir dir;
        {
            // The settings written before the start: the target folder (not
            // the user's Documents), DXGI off (Wine has no duplication: the
            // program would show its notice before each capture).
            HKEY key = nullptr;
            ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, nfreg::kSettingKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                                        &key, nullptr),
                      ERROR_SUCCESS);
            WriteRegString(key, L"sTargetPath", dir.path() + L"\\");
            WriteRegInt(key, L"dxgiCaptureWhenHDROn", 0);
            WriteRegInt(key, L"format", run.format);
            WriteRegInt(key, L"bCaptureCursor", run.cursor);
            ::RegCloseKey(key);
        }
        ::OpenClipboard(nullptr);
        ::EmptyClipboard();
        ::CloseClipboard();
        Process p(kExe, L"");
        ASSERT_TRUE(p.started());
        HWND frame = p.WaitFor(L"NimbrafocusClass", true);
        ASSERT_TRUE(frame);
        nftest::PumpMessages(500);  // the hotkeys are registered after the frame
        ::SetCursorPos(1700, 1000);  // outside the frame for the first run
        if (run.cursor) ::SetCursorPos(960, 540);
        nftest::PumpMessages(100);
        std::wstring file;
        for (int attempt = 0; attempt < 5 && file.empty(); ++attempt) {
            nftest::PressKeys({VK_CONTROL, VK_MENU, 'S'});
            file = programtest::WaitForCaptureFile(dir.path(), 5000);
        }
        if (file.empty()) {
            WIN32_FIND_DATAW d;
            HANDLE f = ::FindFirstFileW((dir.path() + L"\\*").c_str(), &d);
            if (f != INVALID_HANDLE_VALUE) {
                do std::printf("in folder: %ls\n", d.cFileName);
                while (::FindNextFileW(f, &d));
                ::FindClose(f);
            }
            std::printf("frame visible %d, exited %lu\n", ::IsWindowVisible(frame), p.WaitExit(0));
        }
        ASSERT_FALSE(file.empty());
        nftest::PumpMessages(200);
        RECT window{};
        ::GetWindowRect(frame, &window);
        XBitmap image;
        ASSERT_TRUE(programtest::LoadPicture(file, image));
        ASSERT_GT(image.width, 100);
        ASSERT_LT(image.width, window.right - window.left);
        ASSERT_LT(image.height, window.bottom - window.top);
        // The cursor (drawn at 960, 540 with its hotspot) is left out.
        programtest::CheckGridPicture(file, window, run.cursor ? RECT{937, 517, 1016, 596} : RECT{});
        // The cursor's own pixels are left out. Wine does not report
        // the cursor of this process's window to the program (GetCursorInfo
        // gives none there), so its drawing is checked in-process by the
        // capture flow's tests.
        EXPECT_FALSE(::IsClipboardFormatAvailable(CF_DIB));  // bCap2ClipboardAlways is 0

        ::PostMessageW(frame, WM_CLOSE, 0, 0);
        EXPECT_EQ(p.WaitExit(15000), 0u);
        HKEY key = nullptr;
        ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, nfreg::kSettingKey, 0, KEY_READ, &key), ERROR_SUCCESS);
        std::wstring recent;
        EXPECT_TRUE(ReadRegString(key, L"recentFile0", recent));
        ::RegCloseKey(key);
        EXPECT_EQ(recent, file);
    }
}
