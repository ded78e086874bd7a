// A user's journey through the real Nimbrafocus.exe, driven with real
// input from this process (SendInput of keys and the mouse), one step after
// the other: fresh settings, a hotkey capture, another after the picture
// folder was deleted, sizing from every edge and corner, Pin, continuous
// capture with its panel, the settings dialog, the smallest frame, a
// selection with a hotkey pressed inside it, and exit.
// A picture of the screen after each step goes to the build folder's
// "screenshots" folder as "journey-NN-step.png".
//
// Buttons are found by their control ids: a hidden frame of this process,
// laid out with the same skin at the real frame's size, says where each
// control lies; the settings dialog's buttons likewise from its skin.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CMainWndTestPeer.h"
#include "AppTestUtil.h"
#include "ProgramTestUtil.h"
#include "app/CMainWnd.h"
#include "app/Setting.h"
#include "app/SettingResource.h"
#include "app/resource.h"
#include "controls/XStatic.h"
#include "foundation/XFileUtil.h"
#include "skin/core/XXSkin.h"
#include "tests/support/KeyInput.h"
#include "tests/support/MouseInput.h"
#include "tests/support/TestSupport.h"
#include "tests/support/skincheck/SkinLayoutCheck.h"

namespace {

using programtest::Process;

// ---- Real input ----

using nftest::MouseEvent;
using nftest::MouseTo;

void Click(POINT p) {
    MouseTo(p);
    nftest::PumpMessages(60);
    MouseEvent(MOUSEEVENTF_LEFTDOWN);
    nftest::PumpMessages(40);
    MouseEvent(MOUSEEVENTF_LEFTUP);
    nftest::PumpMessages(150);
}

void Drag(POINT from, POINT to) { nftest::LeftDrag(from, to); }

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

RECT WindowRect(HWND w) {
    RECT r{};
    ::GetWindowRect(w, &r);
    return r;
}

// The window's rectangle once `done` holds for it, or after `ms`: the
// program runs in another process, and on a busy machine the last moves of
// a drag may still wait in its queue when the button is released.
template <typename Done>
RECT SettledRect(HWND w, Done done, DWORD ms = 3000) {
    const DWORD start = ::GetTickCount();
    RECT r = WindowRect(w);
    while (!done(r) && ::GetTickCount() - start < ms) {
        nftest::PumpMessages(50);
        r = WindowRect(w);
    }
    return r;
}

// ---- Pictures of the screen ----

// The build folder's "screenshots" folder, shared with the skin checks.
std::wstring PictureFolder() {
    const std::wstring folder = apptest::ProgramFolder() + L"..\\screenshots";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

XBitmap ScreenPicture() {
    XBitmap b;
    const int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    if (!b.Create(w, h, 32)) return b;
    HDC screen = ::GetDC(nullptr);
    ::BitBlt(b.GetDC(), 0, 0, w, h, screen, 0, 0, SRCCOPY);
    b.ReleaseDC();
    ::ReleaseDC(nullptr, screen);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b.Row(y);
        for (int x = 0; x < w; ++x) row[x * 4 + 3] = 255;
    }
    return b;
}

void SavePicture(const wchar_t* name) {
    nftest::PumpMessages(100);
    XBitmap b = ScreenPicture();
    std::wstring message;
    b.SaveToFile((PictureFolder() + L"\\journey-" + name + L".png").c_str(), 2, &message);
}

// Distinct colours in a rectangle of the screen (text draws several).
int ColoursIn(const XBitmap& screen, const RECT& r) {
    std::vector<uint32_t> seen;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, screen.height); ++y)
        for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, screen.width); ++x) {
            const uint32_t c = screen.GetPixel(x, y) & 0xFFFFFF;
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
        }
    return int(seen.size());
}

// ---- Where the controls are ----

// A hidden frame of this process with the program's skin, sized like the
// real one: its controls' rectangles are the real frame's.
class FrameLayout {
public:
    FrameLayout() {
        owner_.reset(::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr));
        ok_ = probe_.Create(owner_.get(), 0) == 1;
    }
    ~FrameLayout() {
        Peer(probe_).realClose() = 1;
        probe_.DestroyWnd();
    }
    bool ok() const { return ok_; }
    // Lays the skin out for the real frame's window and panel.
    void Follow(HWND frame, bool continuousPanel) {
        window_ = WindowRect(frame);
        ::MoveWindow(probe_.hwnd(), 0, 0, window_.right - window_.left, window_.bottom - window_.top, FALSE);
        if (Peer(probe_).panelNormal() && Peer(probe_).panelContCap()) {
            Peer(probe_).skin().SetControlVisible(Peer(probe_).panelNormal(), !continuousPanel);
            Peer(probe_).skin().SetControlVisible(Peer(probe_).panelContCap(), continuousPanel);
        }
        Peer(probe_).skin().InvalidateControl();
    }
    // The control's rectangle on the screen (empty when it is hidden).
    RECT ScreenRect(UINT id) {
        AControlBase* c = Peer(probe_).skin().Ids().FindControl(id);
        if (!c || !Shown(c)) return RECT{};
        RECT r = c->Rect();
        ::OffsetRect(&r, window_.left, window_.top);
        return r;
    }
    POINT At(UINT id) { return Centre(ScreenRect(id)); }
    RECT CaptureArea() {
        RECT r{};
        if (Peer(probe_).captureArea()) r = Peer(probe_).captureArea()->Rect();
        return r;
    }
    // Pairs of shown buttons that overlap, as "id/id" texts.
    std::vector<std::string> OverlappingButtons() {
        skincheck::LayoutRules rules;
        std::vector<RECT> rects;
        std::vector<UINT> ids;
        for (const skincheck::ControlBox& box : skincheck::CheckedControls(Peer(probe_).skin(), rules)) {
            if (!box.control->AsButton() || !Shown(box.control) || ::IsRectEmpty(&box.rect)) continue;
            rects.push_back(box.rect);
            ids.push_back(box.control->Common().id);
        }
        std::vector<std::string> pairs;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                RECT both{};
                if (::IntersectRect(&both, &rects[i], &rects[j]))
                    pairs.push_back(std::to_string(ids[i]) + "/" + std::to_string(ids[j]));
            }
        return pairs;
    }

private:
    static bool Shown(AControlBase* c) {
        for (; c; c = c->Parent())
            if (!c->IsVisible()) return false;
        return true;
    }
    XWindowOwner owner_;
    CMainWnd probe_;
    RECT window_{};
    bool ok_ = false;
};

// The settings dialog's skin in a hidden window of the dialog's size.
class DialogLayout {
public:
    explicit DialogLayout(HWND dialog) {
        RECT client{};
        ::GetClientRect(dialog, &client);
        ::MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&client), 2);
        origin_ = POINT{client.left, client.top};
        host_.reset(::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, client.right - client.left,
                                      client.bottom - client.top, nullptr, nullptr, nullptr, nullptr));
        XSkinIdMap& ids = skin_.Ids();
        ids.SetId(L"CMD_SETTING_INIT", CMD_SETTING_INIT);
        ids.SetId(L"CMD_SETTINGTAB_GENERAL", CMD_SETTINGTAB_GENERAL);
        ids.SetId(L"CMD_SETTINGTAB_SHORTCUT", CMD_SETTINGTAB_SHORTCUT);
        ids.SetId(L"CMD_SETTINGTAB_ETC", CMD_SETTINGTAB_ETC);
        ids.SetId(L"CMD_SETTINGTAB_LANGUAGE", CMD_SETTINGTAB_LANGUAGE);
        ids.SetId(L"STATIC_DLG_AREA", STATIC_DLG_AREA);
        XSkinCreateParam params;
        params.SetDefaults();
        params.customFrame = 1;
        const std::wstring folder = apptest::ProgramFolder() + L"Skin";
        ok_ = skin_.LoadFromFileMan(::GetModuleHandleW(nullptr), host_.get(), folder.c_str(), L"skin_setting_tab.xml",
                                    nullptr, params);
        if (ok_) skin_.Resize(client.right - client.left, client.bottom - client.top, true);
    }
    ~DialogLayout() { skin_.Unload(true); }
    bool ok() const { return ok_; }
    POINT At(UINT id) {
        AControlBase* c = ok_ ? skin_.Ids().FindControl(id) : nullptr;
        if (!c) return POINT{-1, -1};
        const POINT p = Centre(c->Rect());
        return POINT{p.x + origin_.x, p.y + origin_.y};
    }

private:
    XWindowOwner host_;
    XXSkin skin_;
    POINT origin_{};
    bool ok_ = false;
};

// A plain window of this process, shown at `r`.
XWindowOwner OtherWindow(const RECT& r) {
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = L"NfJourneyOther";
        return ::RegisterClassW(&wc);
    }();
    (void)atom;
    XWindowOwner w(::CreateWindowExW(0, L"NfJourneyOther", L"another window", WS_POPUP | WS_VISIBLE | WS_BORDER,
                                     r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                     ::GetModuleHandleW(nullptr), nullptr));
    ::UpdateWindow(w.get());
    nftest::PumpMessages(100);
    return w;
}

bool TopMost(HWND w) { return (::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// The window under a screen point belongs to `top` (itself or a child).
bool Covers(HWND top, POINT p) {
    HWND w = ::WindowFromPoint(p);
    return w && (w == top || ::GetAncestor(w, GA_ROOT) == top);
}

class JourneyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(apptest::StartWithDefaults());  // this process's probe frame
        apptest::ClearProgramRegistry();
    }
    void TearDown() override { apptest::EndWithDefaults(); }
};

}  // namespace

TEST_F(JourneyTest, AUserCapturesSizesPinsRepeatsSetsUpSelectsAndLeaves) {
    XWindowOwner grid = programtest::FullGridWindow();
    nftest::TempDir dir;
    {
        // Fresh settings, but pictures go to the test's folder and there is
        // no duplication engine to ask for (Wine has none: a notice each time).
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, nfreg::kSettingKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                    nullptr),
                  ERROR_SUCCESS);
        WriteRegString(key, L"sTargetPath", dir.path() + L"\\");
        WriteRegInt(key, L"dxgiCaptureWhenHDROn", 0);
        ::RegCloseKey(key);
    }
    MouseTo(POINT{1900, 1070});
    Process p(programtest::ProgramExe(), L"");
    ASSERT_TRUE(p.started());
    HWND frame = p.WaitFor(L"NimbrafocusClass", true);
    ASSERT_TRUE(frame);
    nftest::PumpMessages(600);  // the hotkeys are registered after the frame
    SavePicture(L"01-start");
    FrameLayout layout;
    ASSERT_TRUE(layout.ok());
    layout.Follow(frame, false);
    size_t files = 0;

    {
        SCOPED_TRACE("hotkey capture");
        std::vector<std::wstring> got;
        for (int attempt = 0; attempt < 5 && got.empty(); ++attempt) {
            nftest::PressKeys({VK_CONTROL, VK_MENU, 'S'});
            got = programtest::WaitForCaptureFiles(dir.path(), 1, 4000);
        }
        ASSERT_EQ(got.size(), 1u);
        files = 1;
        const RECT window = WindowRect(frame);
        RECT area = layout.CaptureArea();
        ::OffsetRect(&area, window.left, window.top);
        const POINT at = programtest::CheckGridPicture(got[0], window);
        EXPECT_EQ(at.x, area.left);  // exactly the capture area
        EXPECT_EQ(at.y, area.top);
        SavePicture(L"02-hotkey-capture");
    }

    {
        SCOPED_TRACE("the capture folder deleted while the program runs");
        nftest::RemoveTree(dir.path());
        ASSERT_FALSE(IsDirectory(dir.path()));
        std::vector<std::wstring> got;
        for (int attempt = 0; attempt < 5 && got.empty(); ++attempt) {
            nftest::PressKeys({VK_CONTROL, VK_MENU, 'S'});
            got = programtest::WaitForCaptureFiles(dir.path(), 1, 4000);
        }
        ASSERT_EQ(got.size(), 1u);  // made again, and no "cannot be written" box
        files = 1;
    }

    {
        SCOPED_TRACE("sizing from every edge and corner");
        const struct {
            const char* where;
            int dl, dt, dr, db;  // which edges follow the drag
        } edges[] = {
            {"left", 1, 0, 0, 0},     {"top", 0, 1, 0, 0},     {"right", 0, 0, 1, 0},    {"bottom", 0, 0, 0, 1},
            {"top left", 1, 1, 0, 0}, {"top right", 0, 1, 1, 0}, {"bottom left", 1, 0, 0, 1}, {"bottom right", 0, 0, 1, 1},
        };
        for (const auto& e : edges) {
            SCOPED_TRACE(e.where);
            const RECT before = WindowRect(frame);
            const int x = e.dl ? before.left + 1 : e.dr ? before.right - 2 : (before.left + before.right) / 2;
            const int y = e.dt ? before.top + 1 : e.db ? before.bottom - 2 : (before.top + before.bottom) / 2;
            const int dx = e.dl ? -30 : e.dr ? 30 : 0, dy = e.dt ? -20 : e.db ? 20 : 0;
            Drag(POINT{x, y}, POINT{x + dx, y + dy});
            const RECT expected{before.left + (e.dl ? dx : 0), before.top + (e.dt ? dy : 0),
                                before.right + (e.dr ? dx : 0), before.bottom + (e.db ? dy : 0)};
            const RECT after = SettledRect(frame, [&](const RECT& r) { return ::EqualRect(&r, &expected) != 0; });
            EXPECT_EQ(after.left, expected.left);
            EXPECT_EQ(after.top, expected.top);
            EXPECT_EQ(after.right, expected.right);
            EXPECT_EQ(after.bottom, expected.bottom);
        }
        SavePicture(L"03-sized");
        layout.Follow(frame, false);
    }

    {
        SCOPED_TRACE("pin");
        // Another window over the lower part of the frame (not its title bar).
        const RECT f = WindowRect(frame);
        XWindowOwner other = OtherWindow(RECT{f.left - 60, f.top + 60, f.right + 60, f.bottom + 60});
        const POINT onOther{f.left - 30, f.bottom + 30}, onPanel{(f.left + f.right) / 2, f.bottom - 10};
        EXPECT_TRUE(TopMost(frame));  // on by default
        Click(layout.At(CMD_PIN));
        EXPECT_FALSE(TopMost(frame));
        // What the screen shows at a point of the frame's lower bar.
        const uint32_t white = ::GetSysColor(COLOR_WINDOW) & 0xFFFFFF;
        auto shown = [&] {
            nftest::PumpMessages(300);
            return ScreenPicture().GetPixel(onPanel.x, onPanel.y) & 0xFFFFFF;
        };
        Click(onOther);  // activated, it covers the frame
        EXPECT_EQ(::GetForegroundWindow(), other.get());
        EXPECT_FALSE(Covers(frame, onPanel));
        EXPECT_EQ(shown(), white);
        Click(layout.At(CMD_PIN));
        EXPECT_TRUE(TopMost(frame));
        EXPECT_TRUE(Covers(frame, onPanel));
        Click(onOther);  // activated again, it stays below the frame
        EXPECT_EQ(::GetForegroundWindow(), other.get());
        EXPECT_TRUE(Covers(frame, onPanel));
        EXPECT_NE(shown(), white);
        SavePicture(L"04-pinned-over-another-window");
    }

    {
        SCOPED_TRACE("continuous capture");
        layout.Follow(frame, true);
        const RECT timeText = layout.ScreenRect(32861);  // STATIC_CONT_CAP_TIME
        const POINT stop = layout.At(CMD_STOP_CONT_CAP), shorter = layout.At(CMD_CONT_CAP_DEC);
        layout.Follow(frame, false);
        Click(layout.At(CMD_CONT_CAP));
        for (int i = 0; i < 3; ++i) Click(shorter);  // 5 s, 4, 3, 2
        SavePicture(L"05-repeat-panel");
        const XBitmap during = ScreenPicture();
        EXPECT_GE(ColoursIn(during, timeText), 2);  // the interval's text on its panel
        EXPECT_FALSE(programtest::WaitForCaptureFiles(dir.path(), files + 2, 8000).empty());
        Click(stop);
        nftest::PumpMessages(200);
        const XBitmap after = ScreenPicture();
        int changed = 0;
        for (int y = timeText.top; y < timeText.bottom; ++y)
            for (int x = timeText.left; x < timeText.right; ++x)
                changed += during.GetPixel(x, y) != after.GetPixel(x, y);
        EXPECT_GT(changed, 0);  // the panel is gone
        SavePicture(L"06-repeat-stopped");
        files = apptest::CaptureFiles(dir.path()).size();
        EXPECT_GE(files, 3u);
        nftest::PumpMessages(3000);
        EXPECT_EQ(apptest::CaptureFiles(dir.path()).size(), files);  // no third picture
    }

    {
        SCOPED_TRACE("settings");
        Click(layout.At(CMD_SETTING));
        HWND dialog = p.WaitFor(L"#32770", true);
        ASSERT_TRUE(dialog);
        nftest::PumpMessages(300);
        DialogLayout tabs(dialog);
        ASSERT_TRUE(tabs.ok());
        Click(tabs.At(CMD_SETTINGTAB_GENERAL));
        HWND jpeg = apptest::ShownControl(dialog, IDC_RADIO_FORMAT_JPG);
        ASSERT_TRUE(jpeg);
        Click(Centre(WindowRect(jpeg)));
        Click(tabs.At(CMD_SETTINGTAB_SHORTCUT));
        HWND hotkey = apptest::ShownControl(dialog, IDC_HK_CAPTURE);
        ASSERT_TRUE(hotkey);
        Click(Centre(WindowRect(hotkey)));
        nftest::PressKeys({VK_CONTROL, VK_MENU, 'J'});
        nftest::PumpMessages(200);
        SavePicture(L"07-settings");
        Click(tabs.At(IDOK));
        nftest::PumpMessagesUntil(5000, [&] { return !::IsWindow(dialog); });
        ASSERT_FALSE(::IsWindow(dialog));
        frame = p.WaitFor(L"NimbrafocusClass", true);  // built again after the dialog
        ASSERT_TRUE(frame);
        nftest::PumpMessages(600);
        std::vector<std::wstring> got;
        for (int attempt = 0; attempt < 5 && got.empty(); ++attempt) {
            nftest::PressKeys({VK_CONTROL, VK_MENU, 'J'});
            got = programtest::WaitForCaptureFiles(dir.path(), files + 1, 4000);
        }
        ASSERT_EQ(got.size(), files + 1);
        files = got.size();
        EXPECT_EQ(got.back().substr(got.back().size() - 4), L".jpg");
        SavePicture(L"08-jpeg-by-the-new-hotkey");
        layout.Follow(frame, false);
    }

    {
        SCOPED_TRACE("the 100 x 100 preset, then about 400 pixels wide");
        Click(layout.At(32797));  // STATIC_TITLE: the frame takes the keyboard
        nftest::PressKeys({'1'});
        nftest::PumpMessages(300);
        layout.Follow(frame, false);
        const RECT area = layout.CaptureArea();
        EXPECT_EQ(area.right - area.left, 100);
        EXPECT_EQ(area.bottom - area.top, 100);
        SavePicture(L"09-preset-100x100");
        const RECT small = WindowRect(frame);
        const POINT edge{small.right - 2, (small.top + small.bottom) / 2};
        Drag(edge, POINT{edge.x + (400 - (small.right - small.left)), edge.y});
        const RECT wide = SettledRect(frame, [](const RECT& r) { return std::abs(r.right - r.left - 400) <= 2; });
        EXPECT_NEAR(wide.right - wide.left, 400, 2);
        layout.Follow(frame, false);
        const std::vector<std::string> overlaps = layout.OverlappingButtons();
        EXPECT_TRUE(overlaps.empty()) << testing::PrintToString(overlaps);
        SavePicture(L"10-400-pixels-wide");
    }

    {
        SCOPED_TRACE("a hotkey inside the selection, and the frozen picture");
        nftest::PressKeys({VK_CONTROL, VK_MENU, 'R'});
        HWND selection = apptest::WaitForWindow(5000, [&] {
            HWND d = p.Find(L"#32770", true);
            return d && d != frame ? d : nullptr;
        });
        ASSERT_TRUE(selection);
        nftest::PumpMessages(300);
        // The screen changes under the frozen picture, and the capture hotkey
        // is pressed: neither reaches the selection.
        ::SetWindowLongPtrW(grid.get(), GWLP_USERDATA, 100);
        ::InvalidateRect(grid.get(), nullptr, TRUE);
        ::UpdateWindow(grid.get());
        nftest::PressKeys({VK_CONTROL, VK_MENU, 'J'});
        nftest::PumpMessages(800);
        EXPECT_EQ(apptest::CaptureFiles(dir.path()).size(), files);
        SavePicture(L"11-selection-open");
        Drag(POINT{400, 300}, POINT{640, 460});
        const std::vector<std::wstring> got = programtest::WaitForCaptureFiles(dir.path(), files + 1, 5000);
        ASSERT_EQ(got.size(), files + 1);
        files = got.size();
        nftest::PumpMessages(300);
        const std::wstring saved = got.back();  // names sort by time
        XBitmap picture;
        ASSERT_TRUE(programtest::LoadPicture(saved, picture));
        EXPECT_EQ(picture.width, 240);
        EXPECT_EQ(picture.height, 160);
        const POINT at = programtest::CheckGridPicture(saved, RECT{0, 0, 1920, 1080});  // the grid before
        EXPECT_EQ(at.x, 400);
        EXPECT_EQ(at.y, 300);
        EXPECT_TRUE(::IsWindowVisible(frame));  // back after the selection
        SavePicture(L"12-after-selection");
    }

    {
        SCOPED_TRACE("exit");
        Click(layout.At(CMD_CLOSE));
        EXPECT_EQ(p.WaitExit(15000), 0u);
        SavePicture(L"13-exit");
    }
}
