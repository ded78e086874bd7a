// The real Nimbrafocus.exe from the program folder, started in this prefix:
// exit codes, the hand-over to a running instance and a real global hotkey.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AppTestUtil.h"
#include "app/Setting.h"
#include "app/resource.h"
#include "foundation/XFileUtil.h"
#include "foundation/XOwners.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "tests/support/KeyInput.h"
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

namespace {

// A grid of 40-pixel cells, each of its own colour, over the whole screen.
COLORREF GridColour(int cx, int cy) { return RGB(cx * 5, cy * 9, 77); }

LRESULT CALLBACK FullGridProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        for (int y = 0; y < 1080 / 40 + 1; ++y)
            for (int x = 0; x < 1920 / 40 + 1; ++x) {
                HBRUSH b = ::CreateSolidBrush(GridColour(x, y));
                RECT cell{x * 40, y * 40, x * 40 + 40, y * 40 + 40};
                ::FillRect(dc, &cell, b);
                ::DeleteObject(b);
            }
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The one finished capture file of the folder ("Cap *.jpg" or "Cap *.png",
// with no temporary file or second picture beside it).
std::wstring WaitForCaptureFile(const std::wstring& folder, DWORD ms) {
    std::wstring found;
    nftest::PumpMessagesUntil(ms, [&] {
        const std::vector<std::wstring> names = apptest::CaptureFiles(folder);
        if (names.size() != 1) return false;
        const std::wstring ext = names[0].size() > 4 ? names[0].substr(names[0].size() - 4) : L"";
        if (ext != L".jpg" && ext != L".png") return false;
        found = folder + L"\\" + names[0];
        return true;
    });
    return found;
}

}  // namespace

// What a user does: the real program over a painted screen, the capture
// hotkey pressed from this process, the file checked against the screen.
TEST_F(ProgramTest, TheCaptureHotkeyWritesExactlyWhatIsUnderTheFrame) {
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = FullGridProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"NfProgramGrid";
        return ::RegisterClassW(&wc);
    }();
    (void)atom;
    XWindowOwner grid(::CreateWindowExW(0, L"NfProgramGrid", L"grid", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080,
                                        nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr));
    ::UpdateWindow(grid.get());
    nftest::PumpMessages(100);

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
            file = WaitForCaptureFile(dir.path(), 5000);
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
        XBitmap image;
        XBitmapLoadOptions options;
        options.requestedBpp = 32;
        ASSERT_TRUE(image.LoadFromFile(file.c_str(), options)) << testing::PrintToString(file);
        RECT window{};
        ::GetWindowRect(frame, &window);
        ASSERT_GT(image.width, 100);
        ASSERT_LT(image.width, window.right - window.left);
        ASSERT_LT(image.height, window.bottom - window.top);
        const bool png = file.substr(file.size() - 4) == L".png";
        auto at = [&](int x, int y) {
            const uint8_t* q = image.Row(y) + x * 4;
            return RGB(q[2], q[1], q[0]);
        };
        // The screen position of the picture's first pixel, from the first
        // cell boundary in its first row and column.
        int x1 = 1, y1 = 1;
        while (x1 < image.width && at(x1, 0) == at(0, 0)) ++x1;
        while (y1 < image.height && at(0, y1) == at(0, 0)) ++y1;
        const int left = (GetRValue(at(x1, 0)) / 5) * 40 - x1;
        const int top = (GetGValue(at(0, y1)) / 9) * 40 - y1;
        EXPECT_GE(left, window.left);
        EXPECT_GE(top, window.top);
        int wrong = 0, worst = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const int sx = left + x, sy = top + y;
                if (run.cursor && std::abs(sx - 976) < 40 && std::abs(sy - 556) < 40) continue;  // the cursor
                const COLORREF want = GridColour(sx / 40, sy / 40), got = at(x, y);
                const int d = std::max({std::abs(GetRValue(want) - GetRValue(got)),
                                        std::abs(GetGValue(want) - GetGValue(got)),
                                        std::abs(GetBValue(want) - GetBValue(got))});
                worst = std::max(worst, d);
                if (png ? d != 0 : d > 40) {
                    ++wrong;
                }
            }
        EXPECT_EQ(wrong, 0) << "worst " << worst;
        // The cursor's own pixels are left out above. Wine does not report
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
