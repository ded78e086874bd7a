// The main window's popup menus tracked for real: each opens through its
// command below its skin button, and while the menu loop runs a timer of a
// message-only window reads the open menu, posts the hover (WM_MENUSELECT)
// to the window, checks the preview outline, then picks an item with the
// keyboard or closes the menu with WM_CANCELMODE.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CMainWndTestPeer.h"
#include "AppTestUtil.h"
#include "app/AppEndpoints.h"
#include "app/AppInit.h"
#include "app/CMainWnd.h"
#include "app/CTrayWnd.h"
#include "app/Setting.h"
#include "app/resource.h"
#include "capture/CFrameWnd.h"
#include "controls/XStatic.h"
#include "foundation/XDpiApi.h"
#include "foundation/XFileUtil.h"
#include "foundation/XOwners.h"
#include "image/XBitmapCodec.h"
#include "skin/core/AControlBase.h"
#include "tests/support/TestSupport.h"

namespace {

// What the open menu offers to a step.
struct OpenMenu {
    HWND window;  // the "#32768" popup
    HMENU menu;
    HWND owner;
};
// One step inside the menu loop; false runs it again on the next tick.
using Step = std::function<bool(const OpenMenu&)>;

// Runs steps, one per timer tick, while a menu of this thread is open. A
// menu still open 5 s after the last step is closed (the test then fails).
class MenuDriver {
public:
    MenuDriver() {
        timerWindow_ = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ::SetWindowLongPtrW(timerWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~MenuDriver() { ::DestroyWindow(timerWindow_); }

    // Sends the command; returns when its menu has closed. True when the
    // menu opened and every step ran.
    bool Run(HWND owner, UINT command, std::vector<Step> steps) {
        owner_ = owner;
        steps_ = std::move(steps);
        next_ = 0;
        ticks_ = 0;
        opened_ = false;
        ::SetTimer(timerWindow_, 1, 20, Tick);
        ::SendMessageW(owner_, WM_COMMAND, command, 0);
        ::KillTimer(timerWindow_, 1);
        nftest::PumpMessages(50);  // what the choice posted
        return opened_ && next_ == steps_.size();
    }
    RECT openedAt{};  // the popup's window rectangle when first seen

private:
    static void CALLBACK Tick(HWND window, UINT, UINT_PTR, DWORD) {
        auto* self = reinterpret_cast<MenuDriver*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        OpenMenu open{apptest::VisibleThreadWindow(L"#32768"), nullptr, self->owner_};
        if (!open.window) return;
        open.menu = reinterpret_cast<HMENU>(::SendMessageW(open.window, MN_GETHMENU, 0, 0));
        if (!self->opened_) ::GetWindowRect(open.window, &self->openedAt);
        self->opened_ = true;
        if (self->next_ < self->steps_.size()) {
            if (self->steps_[self->next_](open)) ++self->next_;
        } else if (++self->ticks_ > 250) {
            ::SendMessageW(self->owner_, WM_CANCELMODE, 0, 0);
        }
    }

    HWND owner_ = nullptr;
    HWND timerWindow_ = nullptr;
    std::vector<Step> steps_;
    size_t next_ = 0;
    int ticks_ = 0;
    bool opened_ = false;
};

// The hover of an item, as the menu loop reports it to its owner.
Step Hover(UINT id) {
    return [id](const OpenMenu& m) {
        const UINT state = ::GetMenuState(m.menu, id, MF_BYCOMMAND) & 0xFFFF;
        ::PostMessageW(m.owner, WM_MENUSELECT, MAKEWPARAM(id, state | MF_HILITE | MF_MOUSESELECT),
                       reinterpret_cast<LPARAM>(m.menu));
        return true;
    };
}
// Runs on the tick after the previous step: the posted messages and what
// they posted in turn have been handled by then.
Step Then(std::function<void(const OpenMenu&)> check) {
    return [check](const OpenMenu& m) {
        check(m);
        return true;
    };
}
// Picks an item with the keyboard: down until it is highlighted, then Enter.
Step Choose(UINT id) {
    return [id](const OpenMenu& m) {
        for (int i = 0; i < ::GetMenuItemCount(m.menu); ++i)
            if (::GetMenuItemID(m.menu, i) == id && (::GetMenuState(m.menu, i, MF_BYPOSITION) & MF_HILITE)) {
                ::PostMessageW(m.window, WM_KEYDOWN, VK_RETURN, 0);
                return true;
            }
        ::PostMessageW(m.window, WM_KEYDOWN, VK_DOWN, 0);
        return false;
    };
}
Step Cancel() {
    return [](const OpenMenu& m) {
        ::SendMessageW(m.owner, WM_CANCELMODE, 0, 0);
        return true;
    };
}

struct Item {
    UINT id;
    std::wstring text;
    bool greyed;
    bool checked;
    bool operator==(const Item&) const = default;
};
std::vector<Item> ReadItems(HMENU menu) {
    std::vector<Item> items;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        wchar_t text[1025] = {};
        ::GetMenuStringW(menu, i, text, 1025, MF_BYPOSITION);
        const UINT state = ::GetMenuState(menu, i, MF_BYPOSITION);
        items.push_back({::GetMenuItemID(menu, i), text, (state & MF_GRAYED) != 0, (state & MF_CHECKED) != 0});
    }
    return items;
}
void PrintTo(const Item& i, std::ostream* os) {
    *os << i.id << " \"" << testing::PrintToString(i.text) << "\"" << (i.greyed ? " greyed" : "")
        << (i.checked ? " checked" : "");
}

bool SameRect(const RECT& a, const RECT& b) { return ::EqualRect(&a, &b) != FALSE; }
std::string Str(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}
constexpr RECT kHidden{0, 0, 0, 0};

// The commands the window handled, seen through a subclass.
struct Command {
    UINT id;
    LPARAM lParam;
};
LRESULT CALLBACK RecordCommands(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    if (msg == WM_COMMAND) reinterpret_cast<std::vector<Command>*>(data)->push_back({LOWORD(wParam), lParam});
    return ::DefSubclassProc(hwnd, msg, wParam, lParam);
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(apptest::StartWithDefaults());
        apptest::UseCaptureTestSettings(dir_.path());
        GetSetting().format = 1;
        // Away from the skin's menu buttons: a pointer over another one
        // would hand the menu over to it.
        ::SetCursorPos(2, ::GetSystemMetrics(SM_CYSCREEN) - 2);
        ASSERT_TRUE(apptest::OpenCaptureFrame(tray_, main_, messages_));
        nftest::PumpMessages(100);
        ASSERT_TRUE(::SetWindowSubclass(main_.hwnd(), RecordCommands, 1, reinterpret_cast<DWORD_PTR>(&commands_)));
    }
    void TearDown() override {
        ::RemoveWindowSubclass(main_.hwnd(), RecordCommands, 1);
        main_.DestroyWnd();
        apptest::EndWithDefaults();
    }
    RECT Area() {
        RECT a{};
        Peer(main_).GetCaptureAreaScreenRect(&a);
        return a;
    }
    RECT WindowRect() const {
        RECT r{};
        ::GetWindowRect(main_.hwnd(), &r);
        return r;
    }
    RECT Preview() {
        RECT r{-1, -1, -1, -1};
        const auto& frame = Peer(main_).previewFrame();
        if (frame && frame->hwnd()) ::GetWindowRect(frame->hwnd(), &r);
        return r;
    }
    std::wstring Status() { return Peer(main_).message() ? Peer(main_).message()->GetText() : L"<none>"; }
    // The lParam values of the CMD_SETSIZE_FRAME commands handled so far.
    std::vector<LPARAM> SizeFrames() const {
        std::vector<LPARAM> out;
        for (const Command& c : commands_)
            if (c.id == CMD_SETSIZE_FRAME) out.push_back(c.lParam);
        return out;
    }

    nftest::TempDir dir_;
    CTrayWnd tray_;
    CMainWnd main_;
    std::vector<std::wstring> messages_;
    std::vector<Command> commands_;
};

TEST_F(MenuTest, EachMenuOpensBelowItsButtonAndACancelChangesNothing) {
    AddRecentFile(dir_.file(L"a.png"));
    const struct {
        UINT command, resource;
        const wchar_t* first;  // the first item's translated text
    } cases[] = {
        {CMD_SET_SIZE, IDR_MENU_SIZE, L"Find a window"},  {CMD_ETC, IDR_MENU_ETC, L"Full screen"},
        {CMD_MAIN_MENU, IDR_MENU_MAIN, L"About"},          {CMD_OPEN_RECENT, IDR_MENU_RECENT, L"Recent files"},
        {CMD_EDITOR_RECENT, IDR_MENU_RECENT, L"Recent files"}, {CMD_FIND_WINDOW, IDR_MENU_FIND_WINDOW, L"Windows"},
    };
    const RECT window = WindowRect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        commands_.clear();
        UINT tracked = 0;
        std::wstring first;
        MenuDriver menu;
        ASSERT_TRUE(menu.Run(main_.hwnd(), c.command, {Then([&](const OpenMenu& m) {
                                                           tracked = Peer(main_).trackedMenu();
                                                           first = ReadItems(m.menu).at(0).text;
                                                       }),
                                                       Cancel()}));
        EXPECT_EQ(tracked, c.resource);
        EXPECT_EQ(first, c.first);
        AControlBase* button = Peer(main_).skin().Ids().FindControl(c.command);
        ASSERT_NE(button, nullptr);
        POINT corners[2] = {{button->Rect().left, button->Rect().top}, {button->Rect().right, button->Rect().bottom}};
        ::MapWindowPoints(main_.hwnd(), nullptr, corners, 2);
        EXPECT_EQ(menu.openedAt.left, corners[0].x) << Str(menu.openedAt);
        // Below the button, or above it when there is no room below.
        EXPECT_TRUE(menu.openedAt.top == corners[1].y || menu.openedAt.bottom == corners[0].y)
            << Str(menu.openedAt) << " button " << corners[0].y << ".." << corners[1].y;
        EXPECT_EQ(Peer(main_).trackedMenu(), 0u);
        EXPECT_FALSE(Peer(main_).previewFrame());
        // Nothing but the command itself (and a hidden size preview) reached the window.
        ASSERT_FALSE(commands_.empty());
        EXPECT_EQ(commands_[0].id, c.command);
        for (size_t i = 1; i < commands_.size(); ++i) EXPECT_EQ(commands_[i].id, UINT(CMD_SETSIZE_FRAME));
        EXPECT_TRUE(SameRect(WindowRect(), window));
    }
    EXPECT_TRUE(apptest::CaptureFiles(dir_.path()).empty());
    EXPECT_TRUE(messages_.empty());
}

TEST_F(MenuTest, TheMiniSkinOpensOnlyTheMenusItHasAButtonFor) {
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_TOGGLE_SKIN_MODE, 0);
    nftest::PumpMessages(200);  // the posted reload
    ASSERT_EQ(GetSetting().bMiniMode, 1);
    ASSERT_NE(Peer(main_).skin().Ids().FindControl(CMD_SET_SIZE), nullptr);
    MenuDriver menu;
    EXPECT_TRUE(menu.Run(main_.hwnd(), CMD_SET_SIZE, {Cancel()}));
    for (UINT command : {CMD_ETC, CMD_FIND_WINDOW, CMD_OPEN_RECENT}) {
        ASSERT_EQ(Peer(main_).skin().Ids().FindControl(command), nullptr);
        commands_.clear();
        EXPECT_FALSE(menu.Run(main_.hwnd(), command, {Cancel()})) << command;
        EXPECT_EQ(commands_.size(), 1u) << command;  // the command alone
        EXPECT_EQ(Peer(main_).trackedMenu(), 0u);
        EXPECT_FALSE(Peer(main_).previewFrame());
    }
}

TEST_F(MenuTest, TheSizeMenuChecksThePresetPreviewsTheHoveredSizeAndAppliesTheChoice) {
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_SIZE_640X480, 0);
    GetSetting().userInpuSize = {333, 222};
    // The window 100 px from the right of the work area: a capture area
    // 160 px wider pushes it to the edge.
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT w = WindowRect();
    ::MoveWindow(main_.hwnd(), work.right - 100 - (w.right - w.left), w.top, w.right - w.left, w.bottom - w.top, TRUE);
    w = WindowRect();
    const RECT a = Area();
    ASSERT_EQ(a.right - a.left, 640);
    ASSERT_EQ(a.bottom - a.top, 480);
    const LONG pushedRight = work.right - (w.right - a.right);
    const RECT at800{pushedRight - 800, a.top, pushedRight, a.top + 600};

    const struct {
        UINT id;
        LPARAM posted;
        RECT preview;
    } hovers[] = {
        {CMD_SIZE_800X600, 800 | 600 << 16, at800},
        {CMD_SIZE_USER, 333 | 222 << 16, {a.left, a.top, a.left + 333, a.top + 222}},
        {CMD_FIND_TARGET, 0, kHidden},  // no size in the text
        {CMD_SIZE_1024X768, 1024 | 768 << 16, {pushedRight - 1024, a.top, pushedRight, a.top + 768}},
        {CMD_SIZE_USER_INPUT, 0, kHidden},
    };
    std::vector<Item> items;
    RECT first{-1};
    std::vector<Step> steps{Then([&](const OpenMenu& m) {
        items = ReadItems(m.menu);
        first = Preview();
    })};
    for (const auto& h : hovers) {
        steps.push_back(Hover(h.id));
        steps.push_back(Then([&](const OpenMenu&) {
            SCOPED_TRACE(h.id);
            ASSERT_FALSE(SizeFrames().empty());
            EXPECT_EQ(SizeFrames().back(), h.posted);
            EXPECT_TRUE(SameRect(Preview(), h.preview)) << Str(Preview()) << " want " << Str(h.preview);
        }));
    }
    steps.push_back(Choose(CMD_SIZE_800X600));
    MenuDriver menu;
    ASSERT_TRUE(menu.Run(main_.hwnd(), CMD_SET_SIZE, steps));
    EXPECT_TRUE(SameRect(first, kHidden));  // empty until something is hovered
    std::vector<UINT> checked;
    std::wstring userText;
    for (const Item& i : items) {
        if (i.checked) checked.push_back(i.id);
        if (i.id == CMD_SIZE_USER) userText = i.text;
    }
    EXPECT_EQ(checked, std::vector<UINT>{CMD_SIZE_640X480});
    EXPECT_EQ(userText, L"333x222");
    ASSERT_EQ(items.size(), 17u);
    EXPECT_EQ(items[5], (Item{CMD_SIZE_300X200, L"300x200", false, false}));
    // The chosen preset lands where its preview showed it.
    EXPECT_TRUE(SameRect(Area(), at800)) << Str(Area());
    EXPECT_EQ(WindowRect().right, work.right);

    // A choice that is not a preset is posted to the window as a command.
    items.clear();
    ASSERT_TRUE(menu.Run(main_.hwnd(), CMD_SET_SIZE,
                         {Then([&](const OpenMenu& m) { items = ReadItems(m.menu); }), Choose(CMD_SIZE_USER)}));
    checked.clear();
    for (const Item& i : items)
        if (i.checked) checked.push_back(i.id);
    EXPECT_EQ(checked, std::vector<UINT>{CMD_SIZE_800X600});
    EXPECT_EQ(Area().right - Area().left, 333);
    EXPECT_EQ(Area().bottom - Area().top, 222);

    // No preset matches 333 x 222; a hover then a cancel leaves the window as it is.
    items.clear();
    const RECT before = WindowRect();
    ASSERT_TRUE(menu.Run(main_.hwnd(), CMD_SET_SIZE,
                         {Then([&](const OpenMenu& m) { items = ReadItems(m.menu); }), Hover(CMD_SIZE_300X200),
                          Then([&](const OpenMenu&) { EXPECT_EQ(SizeFrames().back(), 300 | 200 << 16); }),
                          Cancel()}));
    for (const Item& i : items) EXPECT_FALSE(i.checked) << i.id;
    EXPECT_TRUE(SameRect(WindowRect(), before));
}

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM param) {
    MONITORINFO info{sizeof(info)};
    ::GetMonitorInfoW(monitor, &info);
    reinterpret_cast<std::vector<RECT>*>(param)->push_back(info.rcMonitor);
    return TRUE;
}

TEST_F(MenuTest, TheEtcMenuOutlinesTheHoveredMonitorAndCapturesTheChosenOne) {
    std::vector<RECT> monitors;
    ::EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
    ASSERT_FALSE(monitors.empty());
    std::vector<Item> items;
    std::vector<Step> steps{Then([&](const OpenMenu& m) { items = ReadItems(m.menu); })};
    for (UINT i = 1; i <= monitors.size(); ++i) {
        steps.push_back(Hover(i));
        steps.push_back(Then([&, i](const OpenMenu&) {
            EXPECT_TRUE(SameRect(Preview(), monitors[i - 1])) << i << ": " << Str(Preview());
        }));
    }
    steps.push_back(Hover(CMD_COUNTDOWN));
    steps.push_back(Then([&](const OpenMenu&) { EXPECT_TRUE(SameRect(Preview(), kHidden)) << Str(Preview()); }));
    steps.push_back(Choose(1));
    MenuDriver menu;
    ASSERT_TRUE(menu.Run(main_.hwnd(), CMD_ETC, steps));
    ASSERT_EQ(items.size(), 3 + monitors.size());
    EXPECT_EQ(items[0].id, UINT(CMD_CAP_FULLSCREEN));
    EXPECT_EQ(items[1].text, L"Countdown (3 s)");
    for (size_t i = 0; i < monitors.size(); ++i)
        EXPECT_EQ(items[3 + i], (Item{UINT(i + 1), L"Monitor " + std::to_wstring(i + 1), false, false}));

    // The chosen monitor is captured whole, and the window comes back.
    const std::vector<std::wstring> files = apptest::CaptureFiles(dir_.path());
    ASSERT_EQ(files.size(), 1u);
    XBitmap image;
    XBitmapLoadOptions options;
    ASSERT_TRUE(image.LoadFromFile(dir_.file(files[0]).c_str(), options));
    EXPECT_EQ(image.width, monitors[0].right - monitors[0].left);
    EXPECT_EQ(image.height, monitors[0].bottom - monitors[0].top);
    EXPECT_TRUE(::IsWindowVisible(main_.hwnd()));
    EXPECT_TRUE(messages_.empty());

    // One of the menu's own commands is posted to the window.
    ASSERT_TRUE(menu.Run(main_.hwnd(), CMD_ETC, {Choose(CMD_COUNTDOWN)}));
    EXPECT_EQ(Peer(main_).countdown(), 3);
    ::KillTimer(main_.hwnd(), CMainWnd::kTimerCountdown);
    Peer(main_).countdown() = 0;
    EXPECT_EQ(apptest::CaptureFiles(dir_.path()).size(), 1u);
}

// Plain top-level windows for the find-window menu.
XWindowOwner ListedWindow(const wchar_t* cls, const wchar_t* title, DWORD ex, const RECT& r, int show) {
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = L"NfMenuListed";
        ::RegisterClassW(&wc);
        wc.lpszClassName = L"NimbrafocusClassX";  // starts like the main window's class
        ::RegisterClassW(&wc);
        return true;
    }();
    (void)registered;
    XWindowOwner w(::CreateWindowExW(ex, cls, title, WS_OVERLAPPEDWINDOW, r.left, r.top, r.right - r.left,
                                     r.bottom - r.top, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr));
    ::ShowWindow(w.get(), show);
    return w;
}

TEST_F(MenuTest, TheFindWindowMenuListsTitledNormalWindowsOutlinesThemAndFitsTheChoice) {
    const wchar_t* longTitle = L"A title that goes on well beyond the fifty characters of a menu item";
    XWindowOwner normal = ListedWindow(L"NfMenuListed", L"Normal one", 0, {1300, 100, 1600, 300}, SW_SHOWNOACTIVATE);
    XWindowOwner ampersand = ListedWindow(L"NfMenuListed", L"Q&A", 0, {1300, 820, 1600, 1000}, SW_SHOWNOACTIVATE);
    XWindowOwner tool =
        ListedWindow(L"NfMenuListed", L"Tool one", WS_EX_TOOLWINDOW, {1300, 350, 1600, 550}, SW_SHOWNOACTIVATE);
    XWindowOwner untitled = ListedWindow(L"NfMenuListed", L"", 0, {1300, 600, 1600, 800}, SW_SHOWNOACTIVATE);
    XWindowOwner lookalike =
        ListedWindow(L"NimbrafocusClassX", L"Lookalike", 0, {1610, 100, 1900, 300}, SW_SHOWNOACTIVATE);
    XWindowOwner cut = ListedWindow(L"NfMenuListed", longTitle, 0, {1610, 350, 1900, 550}, SW_SHOWNOACTIVATE);
    XWindowOwner maxed = ListedWindow(L"NfMenuListed", L"Maximised one", 0, {1610, 600, 1900, 800}, SW_SHOWMAXIMIZED);
    XWindowOwner minimised =
        ListedWindow(L"NfMenuListed", L"Minimised one", 0, {1610, 820, 1900, 1000}, SW_SHOWMINNOACTIVE);
    nftest::PumpMessages(100);
    GetSetting().bCaptureWhenFind = 1;

    // Every item is hovered in turn; the outline shows which window it stands for.
    struct Listed {
        Item item;
        RECT preview;
    };
    std::vector<Listed> listed;
    size_t hovered = 0;
    const Step hoverAll = [&](const OpenMenu& m) {
        const int count = ::GetMenuItemCount(m.menu);
        if (hovered > 0) listed.push_back({ReadItems(m.menu).at(hovered - 1), Preview()});
        if (hovered == size_t(count)) return true;
        Hover(::GetMenuItemID(m.menu, static_cast<int>(hovered)))(m);
        ++hovered;
        return false;
    };
    UINT normalId = 0, minimisedId = 0;
    HBITMAP icon = nullptr;
    std::vector<uint32_t> iconPixels;
    BITMAP iconSize{};
    MenuDriver menu;
    ASSERT_TRUE(menu.Run(main_.hwnd(), CMD_FIND_WINDOW,
                         {hoverAll, Then([&](const OpenMenu& m) {
                              for (const Item& i : ReadItems(m.menu)) {
                                  if (i.text == L"Normal one") normalId = i.id;
                                  if (i.text == L"Minimised one") minimisedId = i.id;
                              }
                              MENUITEMINFOW info{sizeof(info)};
                              info.fMask = MIIM_BITMAP | MIIM_DATA;
                              if (!normalId || !::GetMenuItemInfoW(m.menu, normalId, FALSE, &info)) return;
                              // The window draws the item's bitmap.
                              if (info.hbmpItem != HBMMENU_CALLBACK) return;
                              icon = reinterpret_cast<HBITMAP>(info.dwItemData);
                              if (!icon || !::GetObjectW(icon, sizeof(iconSize), &iconSize)) return;
                              iconPixels.resize(size_t(iconSize.bmWidth) * iconSize.bmHeight);
                              BITMAPINFO bi{};
                              bi.bmiHeader = {sizeof(bi.bmiHeader), iconSize.bmWidth, -iconSize.bmHeight, 1, 32};
                              HDC screen = ::GetDC(nullptr);
                              ::GetDIBits(screen, icon, 0, iconSize.bmHeight, iconPixels.data(), &bi, DIB_RGB_COLORS);
                              ::ReleaseDC(nullptr, screen);
                          }),
                          [&](const OpenMenu& m) { return minimisedId ? Choose(minimisedId)(m) : true; }}));
    ASSERT_GE(listed.size(), 1u);
    EXPECT_EQ(listed[0].item, (Item{65535, L"Windows", true, false}));  // the heading
    EXPECT_TRUE(SameRect(listed[0].preview, kHidden));
    auto byText = [&](const std::wstring& text) -> const Listed* {
        for (const Listed& l : listed)
            if (l.item.text == text) return &l;
        return nullptr;
    };
    auto byPreview = [&](HWND window) -> const Listed* {
        RECT r{};
        ::GetWindowRect(window, &r);
        for (const Listed& l : listed)
            if (SameRect(l.preview, r)) return &l;
        return nullptr;
    };
    for (size_t i = 1; i < listed.size(); ++i) EXPECT_EQ(listed[i].item.id, UINT(i));
    ASSERT_NE(byText(L"Normal one"), nullptr);
    EXPECT_FALSE(byText(L"Normal one")->item.greyed);
    EXPECT_EQ(byPreview(normal.get()), byText(L"Normal one"));
    ASSERT_NE(byText(L"Q&&A"), nullptr);  // shown as written
    EXPECT_EQ(byPreview(ampersand.get()), byText(L"Q&&A"));
    ASSERT_NE(byText(L"Lookalike"), nullptr);  // the whole class name decides
    EXPECT_EQ(byPreview(lookalike.get()), byText(L"Lookalike"));
    ASSERT_NE(byText(std::wstring(longTitle, 50)), nullptr);  // cut at 50 characters
    EXPECT_EQ(byPreview(cut.get()), byText(std::wstring(longTitle, 50)));
    // A maximised window is listed greyed, and hovering it outlines nothing.
    ASSERT_NE(byText(L"Maximised one"), nullptr);
    EXPECT_TRUE(byText(L"Maximised one")->item.greyed);
    EXPECT_TRUE(SameRect(byText(L"Maximised one")->preview, kHidden));
    // Never the program's own frame, a tool window or an untitled window.
    EXPECT_EQ(byText(L"Tool one"), nullptr);
    EXPECT_EQ(byPreview(tool.get()), nullptr);
    EXPECT_EQ(byPreview(untitled.get()), nullptr);
    EXPECT_EQ(byPreview(main_.hwnd()), nullptr);
    EXPECT_EQ(byText(L"Nimbrafocus"), nullptr);

    // The item shows the small icon of the window's program (this test's
    // own icon, round corners): white where the icon is transparent. The
    // bitmap is deleted once the menu has closed.
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(iconSize.bmWidth, ::GetSystemMetrics(SM_CXSMICON));
    ASSERT_EQ(iconSize.bmHeight, ::GetSystemMetrics(SM_CYSMICON));
    const int mid = iconSize.bmWidth * (iconSize.bmHeight / 2) + iconSize.bmWidth / 2;
    EXPECT_EQ(iconPixels.at(0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(iconPixels.back() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NE(iconPixels.at(mid) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(::GetObjectW(icon, sizeof(iconSize), &iconSize), 0);

    // The chosen window, minimised: it is restored, the capture area covers
    // it and, with the setting, a capture of it is saved.
    ASSERT_NE(minimisedId, 0u);
    EXPECT_FALSE(::IsIconic(minimised.get()));
    EXPECT_TRUE(SameRect(Area(), RECT{1610, 820, 1900, 1000})) << Str(Area());
    ASSERT_TRUE(nftest::PumpMessagesUntil(5000, [&] { return !apptest::CaptureFiles(dir_.path()).empty(); }));
    EXPECT_TRUE(messages_.empty());
}

// The columns of a menu item that hold anything but the menu's background,
// read from the open menu window.
std::vector<bool> PaintedColumns(HWND menuWindow, HMENU menu, int position) {
    RECT item{};
    if (!::GetMenuItemRect(nullptr, menu, position, &item)) return {};
    ::MapWindowPoints(nullptr, menuWindow, reinterpret_cast<POINT*>(&item), 2);
    const int w = item.right - item.left, h = item.bottom - item.top;
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(bi.bmiHeader), w, -h, 1, 32};
    void* bits = nullptr;
    XBitmapHandle dib(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    XMemDC memory(::CreateCompatibleDC(nullptr));
    if (!dib || !memory) return {};
    {
        XSelectObject selected(memory, dib);
        XWindowDC window(menuWindow);
        ::BitBlt(memory, 0, 0, w, h, window, item.left, item.top, SRCCOPY);
    }
    const auto* px = static_cast<const uint32_t*>(bits);
    const uint32_t background = px[w * (h / 2) + 1] & 0xFFFFFF;  // the empty check-mark column
    std::vector<bool> painted(w, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((px[y * w + x] & 0xFFFFFF) != background) painted[x] = true;
    return painted;
}

TEST_F(MenuTest, TheFindWindowMenuLeavesAGapBetweenAnIconAndItsTitle) {
    XWindowOwner listed = ListedWindow(L"NfMenuListed", L"Iconed", 0, {1300, 100, 1600, 300}, SW_SHOWNOACTIVATE);
    nftest::PumpMessages(100);
    std::vector<bool> painted;
    MenuDriver menu;
    ASSERT_TRUE(menu.Run(main_.hwnd(), CMD_FIND_WINDOW,
                         {Then([&](const OpenMenu& m) {
                              ::UpdateWindow(m.window);
                              const std::vector<Item> items = ReadItems(m.menu);
                              for (size_t i = 0; i < items.size(); ++i)
                                  if (items[i].text == L"Iconed") painted = PaintedColumns(m.window, m.menu, int(i));
                          }),
                          Cancel()}));
    ASSERT_FALSE(painted.empty());
    // This test's own icon is opaque from its first column to its last in
    // its middle rows: the first painted column is the icon's left edge.
    const int iconWidth = ::GetSystemMetrics(SM_CXSMICON);
    const auto first = std::find(painted.begin(), painted.end(), true);
    ASSERT_NE(first, painted.end());
    const int iconLeft = int(first - painted.begin());
    const int iconRight = iconLeft + iconWidth;
    ASSERT_LT(iconRight, int(painted.size()));
    EXPECT_TRUE(painted[iconRight - 1]);
    const auto text = std::find(painted.begin() + iconRight, painted.end(), true);
    ASSERT_NE(text, painted.end()) << "no title after the icon";
    const int gap = MenuIconArea(SIZE{iconWidth, iconWidth}, GetWindowDpi(main_.hwnd())).cx - iconWidth;
    EXPECT_GE(gap, 5);
    EXPECT_GE(int(text - painted.begin()) - iconRight, gap);

    // The gap grows with the DPI; the icon keeps its size.
    const struct { int dpi, gap; } scaled[] = {{96, 5}, {120, 6}, {144, 8}, {192, 10}};
    for (const auto& c : scaled) {
        const SIZE area = MenuIconArea(SIZE{24, 20}, c.dpi);
        EXPECT_EQ(area.cx, 24 + c.gap) << c.dpi;
        EXPECT_EQ(area.cy, 20) << c.dpi;
    }
}

HINSTANCE g_shellAnswer = nullptr;
std::vector<std::wstring> g_shellOpened;
HINSTANCE RecordShellOpen(const wchar_t* file, const wchar_t*, int) {
    g_shellOpened.push_back(file);
    return g_shellAnswer;
}

TEST_F(MenuTest, TheRecentMenusGreyMissingFilesAndOpenTheChosenOne) {
    const Item heading{CMD_OPEN_RECENT, L"Recent files", true, false};
    std::vector<Item> items;
    const Step read = Then([&](const OpenMenu& m) { items = ReadItems(m.menu); });
    MenuDriver menu;
    ASSERT_TRUE(menu.Run(main_.hwnd(), CMD_OPEN_RECENT, {read, Cancel()}));
    EXPECT_EQ(items, std::vector<Item>{heading});  // no recent file yet: the heading alone

    // An "&" in a name shows as written (doubled in the item's text).
    const std::wstring kept = dir_.file(L"kept & sound.png"), gone = dir_.file(L"gone.png");
    const std::wstring keptText = dir_.file(L"kept && sound.png");
    ASSERT_TRUE(nftest::WriteFileBytes(kept, std::string("x")));
    AddRecentFile(gone);
    AddRecentFile(kept);
    g_shellOpened.clear();
    AppSeamsOverride seams;
    seams->shellOpen = RecordShellOpen;
    const struct {
        UINT command;
        INT_PTR shellAnswer;
        bool refused;  // the status shows that the file could not be opened
    } cases[] = {{CMD_OPEN_RECENT, 33, false}, {CMD_OPEN_RECENT, 2, true}, {CMD_EDITOR_RECENT, 33, true}};
    GetSetting().sEditorPathName = L"C:\\no such folder\\paint.exe";
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " " << c.shellAnswer);
        g_shellAnswer = reinterpret_cast<HINSTANCE>(c.shellAnswer);
        Peer(main_).statusPriority() = 0;
        Peer(main_).SetStatusText(L"-", 0);
        items.clear();
        ASSERT_TRUE(menu.Run(main_.hwnd(), c.command, {read, Choose(1)}));
        EXPECT_EQ(items, (std::vector<Item>{heading, {1, keptText, false, false}, {2, gone, true, false}}));
        EXPECT_EQ(Status(), c.refused ? L"The image editor cannot be started." : L"-");
        EXPECT_EQ(Peer(main_).statusPriority(), c.refused ? 2 : 0);
    }
    EXPECT_EQ(g_shellOpened, (std::vector<std::wstring>{kept, kept}));
}

}  // namespace
