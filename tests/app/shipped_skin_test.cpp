// The skins and dialogs the program ships, as a user meets them, at 96 and
// 144 DPI: every visible control inside its window, no two overlapping
// unless one holds the other, every text fitting its control with its own
// font and format, and label colours at 4.5:1 or more against what lies
// behind them. The frame is checked at its full width, at 400 pixels, at
// the 100x100 preset and at its minimum size, with either panel; the
// settings dialog with each page. Pictures of what was checked are kept in
// the build folder's "screenshots" folder.
//
// This process runs at 96 DPI (Xvfb). Skins take 144 DPI from the skin
// engine's DPI change; dialog templates are laid out at 144 DPI the way the
// dialog manager does it (the template font at that DPI gives the dialog
// units), which the test first confirms against the real pages at 96.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "CMainWndTestPeer.h"
#include "AppTestUtil.h"
#include "CSettingDlgTestPeer.h"
#include "app/AppInit.h"
#include "app/CMainWnd.h"
#include "app/CSettingDlg.h"
#include "app/CSettingPages.h"
#include "app/CTrayWnd.h"
#include "app/Setting.h"
#include "app/resource.h"
#include "controls/XButton.h"
#include "controls/XStatic.h"
#include "foundation/XLangTable.h"
#include "image/XBitmap.h"
#include "skin/text/XSkinText.h"
#include "skin/core/XXSkin.h"
#include "tests/support/TestSupport.h"
#include "tests/support/skincheck/SkinLayoutCheck.h"

namespace {

constexpr int kDpis[] = {96, 144};
// The frame's icons are drawn for 96 and 192 DPI as well (SVG, rendered at the skin's DPI).
constexpr int kFrameDpis[] = {96, 144, 192};

std::wstring ShotFolder() {
    const std::wstring folder = apptest::ProgramFolder() + L"..\\screenshots\\";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

void Pump(DWORD ms) {
    nftest::PumpMessagesUntil(ms, [] { return false; });
}

int Width(const RECT& r) { return r.right - r.left; }

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}
int Height(const RECT& r) { return r.bottom - r.top; }

skincheck::LayoutRules ReadableRules() {
    skincheck::LayoutRules rules;
    rules.minContrast = 4.5;  // the window's chrome reaches its edges: no margin
    return rules;
}

// Checks the skin as laid out now and keeps its picture as `name`.png.
void CheckSkinNow(XXSkin& skin, const std::wstring& name, const skincheck::LayoutRules& rules = ReadableRules()) {
    XBitmap picture;
    ASSERT_TRUE(skincheck::RenderSkinWindow(skin, picture)) << "no picture of " << Narrow(name);
    const auto problems = skincheck::CheckSkin(skin, rules, &picture);
    EXPECT_TRUE(problems.empty()) << Narrow(name) << ":\n" << skincheck::Describe(problems);
    skincheck::SavePng(picture, ShotFolder() + name + L".png");
}

// ---- Dialog templates laid out at a DPI ----

struct TemplateItem {
    int id = 0;
    std::wstring cls;  // "Button", "Edit", "Static", "ComboBox", ... or the class name
    DWORD style = 0;
    RECT units{};      // left, top, right, bottom in dialog units
};

struct DialogTemplate {
    DWORD style = 0;
    SIZE units{};
    int points = 8;
    int weight = FW_NORMAL;
    std::wstring face;
    std::vector<TemplateItem> items;
};

const WORD* SkipSzOrOrd(const WORD* p, std::wstring* text = nullptr) {
    if (*p == 0x0000) return p + 1;
    if (*p == 0xFFFF) {
        if (text) {
            static const wchar_t* const kClasses[] = {L"Button", L"Edit", L"Static", L"ListBox", L"ScrollBar",
                                                      L"ComboBox"};
            const WORD ord = p[1];
            *text = ord >= 0x80 && ord <= 0x85 ? kClasses[ord - 0x80] : L"#" + std::to_wstring(ord);
        }
        return p + 2;
    }
    const wchar_t* s = reinterpret_cast<const wchar_t*>(p);
    if (text) *text = s;
    return p + wcslen(s) + 1;
}

const WORD* AlignDword(const WORD* p) {
    return reinterpret_cast<const WORD*>((reinterpret_cast<uintptr_t>(p) + 3) & ~uintptr_t{3});
}

// An extended dialog template (DIALOGEX) of this module.
bool ReadTemplate(UINT id, DialogTemplate& out) {
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5));
    if (!found) return false;
    const WORD* p = static_cast<const WORD*>(::LockResource(::LoadResource(module, found)));
    if (!p || p[0] != 1 || p[1] != 0xFFFF) return false;  // DIALOGEX only
    const BYTE* b = reinterpret_cast<const BYTE*>(p);
    out.style = *reinterpret_cast<const DWORD*>(b + 12);
    const WORD count = *reinterpret_cast<const WORD*>(b + 16);
    const short* xy = reinterpret_cast<const short*>(b + 18);
    out.units = SIZE{xy[2], xy[3]};
    p = reinterpret_cast<const WORD*>(b + 26);
    p = SkipSzOrOrd(p);  // menu
    p = SkipSzOrOrd(p);  // class
    p = SkipSzOrOrd(p);  // title
    if (out.style & DS_SETFONT) {
        out.points = p[0];
        out.weight = p[1];
        p += 3;  // point size, weight, italic + charset
        out.face = reinterpret_cast<const wchar_t*>(p);
        p += out.face.size() + 1;
    }
    for (WORD i = 0; i < count; ++i) {
        p = AlignDword(p);
        const BYTE* ib = reinterpret_cast<const BYTE*>(p);
        TemplateItem item;
        item.style = *reinterpret_cast<const DWORD*>(ib + 8);
        const short* r = reinterpret_cast<const short*>(ib + 12);
        item.units = RECT{r[0], r[1], r[0] + r[2], r[1] + r[3]};
        item.id = static_cast<int>(*reinterpret_cast<const DWORD*>(ib + 20));
        p = reinterpret_cast<const WORD*>(ib + 24);
        p = SkipSzOrOrd(p, &item.cls);
        p = SkipSzOrOrd(p);  // title
        const WORD extra = *p++;
        p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + extra);
        out.items.push_back(item);
    }
    return true;
}

// The dialog base units the dialog manager takes from the template's font
// at `dpi`: the average width of the letters and the font's height.
SIZE BaseUnits(const DialogTemplate& t, int dpi) {
    HFONT font = ::CreateFontW(-::MulDiv(t.points, dpi, 72), 0, 0, 0, t.weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                               t.face.c_str());
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, font);
    static const wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, kLetters, 52, &extent);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(font);
    return SIZE{(extent.cx / 26 + 1) / 2, metrics.tmHeight};
}

RECT ToPixels(const RECT& units, SIZE base) {
    return RECT{::MulDiv(units.left, base.cx, 4), ::MulDiv(units.top, base.cy, 8), ::MulDiv(units.right, base.cx, 4),
                ::MulDiv(units.bottom, base.cy, 8)};
}

// The rectangle a control covers on screen: a drop-down combo box only its
// closed field (the template's height includes the list).
RECT ShownUnits(const TemplateItem& item) {
    RECT r = item.units;
    if (item.cls == L"ComboBox") r.bottom = std::min<LONG>(r.bottom, r.top + 14);
    return r;
}

std::vector<UINT> DialogIds() {
    std::vector<UINT> ids;
    ::EnumResourceNamesW(
        ::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(5),
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR data) -> BOOL {
            if (IS_INTRESOURCE(name))
                reinterpret_cast<std::vector<UINT>*>(data)->push_back(static_cast<UINT>(reinterpret_cast<UINT_PTR>(name)));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&ids));
    return ids;
}

// ---- The frame ----

class ShippedSkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(apptest::StartWithDefaults());
        Setting& s = GetSetting();
        s.bAlwaysOnTop = 0;
        s.l = 100;
        s.t = 80;
        s.r = 900;
        s.b = 680;
    }
    void TearDown() override {
        GetSetting().bMiniMode = 0;
        apptest::EndWithDefaults();
    }
};

void SizeFrame(CMainWnd& main, int w, int h) {
    ::SetWindowPos(main.hwnd(), nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump(60);  // the position and size texts follow 10 ms after a size
}

struct FrameSize {
    const wchar_t* name;
    SIZE size;
};

// The frame at each width the user can give it: the skin's own size, 400
// pixels, the 100x100 preset and the smallest the window allows.
std::vector<FrameSize> FrameSizes(CMainWnd& main, int dpi, bool mini) {
    RECT window{}, area{};
    ::GetWindowRect(main.hwnd(), &window);
    Peer(main).GetCaptureAreaScreenRect(&area);
    const SIZE chrome{Width(window) - Width(area), Height(window) - Height(area)};
    MINMAXINFO limits{};
    ::SendMessageW(main.hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    std::vector<FrameSize> sizes;
    sizes.push_back({L"full", mini ? SIZE{400 * dpi / 96, 300 * dpi / 96} : SIZE{800 * dpi / 96, 600 * dpi / 96}});
    if (!mini) sizes.push_back({L"400", SIZE{400 * dpi / 96, 600 * dpi / 96}});
    sizes.push_back({L"preset", SIZE{chrome.cx + 100, chrome.cy + 100}});
    sizes.push_back({L"min", SIZE{limits.ptMinTrackSize.x, limits.ptMinTrackSize.y}});
    return sizes;
}

// The hints of the tooltip line, each with its hotkey, at the frame's
// full width: shown whole, not cut at either end.
void CheckHints(CMainWnd& main, const std::wstring& name) {
    const UINT ids[] = {CMD_CAPTURE, CMD_CLIPBOARD, CMD_OPEN_FOLDER, CMD_EDITOR, CMD_SETTING, CMD_FIND_TARGET,
                        CMD_CAP_WEBPAGE, CMD_PIN, CMD_COUNTDOWN, CMD_PRINT, CMD_CONT_CAP, CMD_SEL_CAP,
                        CMD_TOGGLE_SKIN_MODE};
    skincheck::LayoutRules rules = ReadableRules();
    for (UINT id : ids) {
        Peer(main).OnSkinMouseOver(id);
        const auto problems = skincheck::CheckSkin(Peer(main).skin(), rules);
        EXPECT_TRUE(problems.empty()) << Narrow(name) << " hint of " << id << ":\n"
                                      << skincheck::Describe(problems);
    }
    Peer(main).OnSkinMouseLeave();
}

TEST_F(ShippedSkinTest, TheFrameReadsWellAtEveryWidthAndDpi) {
    for (int mini : {0, 1}) {
        for (int dpi : kFrameDpis) {
            GetSetting().bMiniMode = mini;
            // Hotkeys with long names, as the tooltip line shows them.
            GetSetting().shortcutScreenShot = 0x700 | VK_F12;
            GetSetting().shortcutEditor = 0x700 | VK_F11;
            CTrayWnd tray;
            CMainWnd main;
            std::vector<std::wstring> messages;
            ASSERT_TRUE(apptest::OpenCaptureFrame(tray, main, messages));
            if (dpi != 96) Peer(main).skin().OnDpiChanged(dpi);
            const std::wstring skin = mini ? L"mini" : L"frame";
            for (const FrameSize& size : FrameSizes(main, dpi, mini != 0)) {
                SizeFrame(main, size.size.cx, size.size.cy);
                const std::wstring name = skin + L"-" + size.name + L"-" + std::to_wstring(dpi);
                CheckSkinNow(Peer(main).skin(), name);
                if (std::wstring(size.name) == L"full" && Peer(main).ttMessage()) CheckHints(main, name);
                if (!mini) {
                    // The continuous-capture panel in place of the buttons.
                    Peer(main).skin().SetControlVisible(Peer(main).panelNormal(), false);
                    Peer(main).skin().SetControlVisible(Peer(main).panelContCap(), true);
                    Peer(main).UpdateContCapTimeText();
                    CheckSkinNow(Peer(main).skin(),
                                 L"continuous-" + std::wstring(size.name) + L"-" + std::to_wstring(dpi));
                    Peer(main).skin().SetControlVisible(Peer(main).panelContCap(), false);
                    Peer(main).skin().SetControlVisible(Peer(main).panelNormal(), true);
                }
            }
            // The focus look: the frame without the focus reads as well.
            SizeFrame(main, (mini ? 400 : 800) * dpi / 96, (mini ? 300 : 600) * dpi / 96);
            Peer(main).SetFocusLook(1);
            CheckSkinNow(Peer(main).skin(), skin + L"-unfocused-" + std::to_wstring(dpi));
            ::DestroyWindow(main.hwnd());
            Pump(20);
        }
    }
}

// Every button of the skin: its four looks (normal, hover, pressed,
// disabled) differ, and an icon button names itself in a tooltip. Every
// button must have a place in the layout as it is. Returns their number.
int CheckButtonLooks(XXSkin& skin) {
    int buttons = 0;
    std::function<void(AControlBase&)> visit = [&](AControlBase& control) {
        for (AControlBase* child : control.Children()) {
            visit(*child);
            auto* button = dynamic_cast<XButton*>(child);
            if (!button) continue;
            const std::string id = std::to_string(button->Common().id);
            if (!button->IsVisible() || button->IsEmptyRect()) {
                ADD_FAILURE() << "button " << id << " has no place";
                continue;
            }
            ++buttons;
            // Each look as the button renders it.
            std::vector<uint8_t> looks[4];
            for (int state = 0; state < 4; ++state) {
                button->Enable(state != 3);
                if (state != 3) button->SetVisualState(button->DisplayState(), state, 1);
                button->Render(0);
                const XBitmap& c = button->Content();
                for (int y = 0; y < c.height; ++y)
                    looks[state].insert(looks[state].end(), c.Row(y), c.Row(y) + c.width * 4);
            }
            button->Enable(1);
            button->SetVisualState(button->DisplayState(), 0, 1);
            EXPECT_NE(looks[0], looks[1]) << "no hover look: " << id;
            EXPECT_NE(looks[1], looks[2]) << "no pressed look: " << id;
            EXPECT_NE(looks[0], looks[3]) << "no disabled look: " << id;
            const std::wstring text = button->Text() ? button->Text()->GetStyle().text : L"";
            if (text.empty())
                EXPECT_FALSE(button->Common().tooltip.empty() || button->Common().tooltip[0] == L'$')
                    << "icon without a name: " << id;
        }
    };
    visit(skin);
    return buttons;
}

TEST_F(ShippedSkinTest, EveryFrameButtonHasFourLooksAndAName) {
    for (int mini : {0, 1}) {
        GetSetting().bMiniMode = mini;
        CTrayWnd tray;
        CMainWnd main;
        std::vector<std::wstring> messages;
        ASSERT_TRUE(apptest::OpenCaptureFrame(tray, main, messages));
        SizeFrame(main, 1200, 700);
        // Both panels at once, so that every button has a place.
        if (Peer(main).panelContCap()) Peer(main).skin().SetControlVisible(Peer(main).panelContCap(), true);
        Peer(main).skin().ProcessAlignQueue();
        EXPECT_GE(CheckButtonLooks(Peer(main).skin()), mini ? 6 : 23);
        // Pin on top has a look of its own, which follows the setting.
        ASSERT_NE(Peer(main).pinButton(), nullptr);
        EXPECT_EQ(Peer(main).pinButton()->SetState(1), 1);
        EXPECT_EQ(Peer(main).pinButton()->SetState(0), 1);
        ::DestroyWindow(main.hwnd());
        Pump(20);
    }
}

// ---- The settings dialog ----

// Text that must fit a dialog control: static texts, check boxes, radio
// and push buttons (width less the box of a check box or radio button).
bool TextShouldFit(const TemplateItem& item, int* reserve, int dpi) {
    *reserve = 0;
    if (item.cls == L"Static") return (item.style & 0x1F) <= SS_RIGHT;  // text statics, not lines or icons
    if (item.cls != L"Button") return false;
    const DWORD type = item.style & BS_TYPEMASK;
    if (type == BS_GROUPBOX || type == BS_OWNERDRAW) return false;
    if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX || type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON ||
        type == BS_3STATE || type == BS_AUTO3STATE)
        *reserve = ::MulDiv(::GetSystemMetrics(SM_CXMENUCHECK) + 6, dpi, 96);
    else
        *reserve = ::MulDiv(8, dpi, 96);  // a push button's edges
    return true;
}

// The width the text of `control` needs with its font at `dpi`.
int TextWidthAt(HWND control, int dpi) {
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    if (text.empty()) return 0;
    LOGFONTW lf{};
    HFONT current = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    ::GetObjectW(current ? static_cast<HGDIOBJ>(current) : ::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    lf.lfHeight = ::MulDiv(lf.lfHeight, dpi, 96);
    lf.lfWidth = 0;
    HFONT font = ::CreateFontIndirectW(&lf);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, font);
    RECT need{0, 0, 0, 0};
    ::DrawTextW(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_SINGLELINE);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(font);
    return Width(need);
}

class ShippedDialogTest : public ShippedSkinTest {
protected:
    void SetUp() override {
        ShippedSkinTest::SetUp();
        CSettingDlgTestPeer::lastPage() = IDD_SETTING_GENERAL;
        tray_ = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        RegisterHotkeys(false, tray_);
        ::DestroyWindow(tray_);
        ShippedSkinTest::TearDown();
    }
    HWND tray_ = nullptr;
};

// The dialog units of this test's layout are the dialog manager's: checked
// on a real page before they are trusted at 144 DPI.
TEST_F(ShippedDialogTest, TemplateLayoutMatchesTheDialogManager) {
    DialogTemplate general;
    ASSERT_TRUE(ReadTemplate(IDD_SETTING_GENERAL, general));
    bool shown = false;
    apptest::RunSettingDialog(tray_, [&](CSettingDlg& dlg, HWND w) {
        HWND page = dlg.pages()[0]->hwnd();
        const SIZE base = BaseUnits(general, 96);
        for (const TemplateItem& item : general.items) {
            RECT real = item.units;
            ::MapDialogRect(page, &real);
            const RECT ours = ToPixels(item.units, base);
            EXPECT_TRUE(::EqualRect(&real, &ours)) << "control " << item.id;
        }
        ::PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
    }, &shown);
    EXPECT_TRUE(shown);
}

// Each page of the settings dialog inside the page area of the frame, with
// its texts whole; the frame's own skin (tabs, OK, Reset, caption) checked
// like the frame's. At 96 DPI on the real dialog, at 144 DPI laid out.
TEST_F(ShippedDialogTest, EveryPageFitsTheDialogAtBothDpis) {
    DialogTemplate host;
    ASSERT_TRUE(ReadTemplate(IDD_SETTING, host));
    bool shown = false;
    apptest::RunSettingDialog(tray_, [&](CSettingDlg& dlg, HWND w) {
        XXSkin& skin = *dlg.skin();
        for (int dpi : kDpis) {
            const SIZE base = BaseUnits(host, dpi);
            const SIZE hostSize{::MulDiv(host.units.cx, base.cx, 4), ::MulDiv(host.units.cy, base.cy, 8)};
            if (dpi != 96) {
                skin.OnDpiChanged(dpi);
                ::SetWindowPos(w, nullptr, 0, 0, hostSize.cx, hostSize.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                skin.OnHostSize();
            } else {
                RECT client{};
                ::GetClientRect(w, &client);
                EXPECT_EQ(Width(client), hostSize.cx);
                EXPECT_EQ(Height(client), hostSize.cy);
            }
            AControlBase* area = skin.Ids().FindControl(STATIC_DLG_AREA);
            ASSERT_NE(area, nullptr);
            if (dpi == 96) {
                // Close, the four tabs (each with a selected look), OK and Reset.
                EXPECT_EQ(CheckButtonLooks(skin), 7);
                for (const auto& page : dlg.pages()) {
                    AControlBase* tab = skin.Ids().FindControl(page->tabCommandId());
                    ASSERT_NE(tab, nullptr);
                    EXPECT_EQ(tab->SetState(1), 1) << "no selected look: " << page->tabCommandId();
                    tab->SetState(0);
                }
            }
            const RECT pageArea = area->Rect();
            for (const auto& page : dlg.pages()) {
                ::SendMessageW(w, WM_COMMAND, page->tabCommandId(), 0);
                Pump(30);
                const std::wstring name = L"settings-" + std::to_wstring(page->dialogId()) + L"-" + std::to_wstring(dpi);
                CheckSkinNow(skin, name);
                if (dpi == 96) {
                    // The picture as the user sees it, page included.
                    RECT r{};
                    ::GetWindowRect(w, &r);
                    XBitmap shot;
                    if (shot.Create(Width(r), Height(r), 32)) {
                        HDC screen = ::GetDC(nullptr);
                        HDC dc = shot.GetDC();
                        ::BitBlt(dc, 0, 0, Width(r), Height(r), screen, r.left, r.top, SRCCOPY);
                        ::GdiFlush();
                        shot.ReleaseDC();
                        ::ReleaseDC(nullptr, screen);
                        for (int y = 0; y < shot.height; ++y) {
                            uint8_t* p = shot.Row(y) + 3;
                            for (int x = 0; x < shot.width; ++x, p += 4) *p = 255;
                        }
                        skincheck::SavePng(shot, ShotFolder() + L"settings-page-" +
                                                     std::to_wstring(page->dialogId()) + L".png");
                    }
                }
                DialogTemplate t;
                ASSERT_TRUE(ReadTemplate(page->dialogId(), t));
                const SIZE pageBase = BaseUnits(t, dpi);
                for (const TemplateItem& item : t.items) {
                    const RECT r = ToPixels(ShownUnits(item), pageBase);
                    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= Width(pageArea) && r.bottom <= Height(pageArea))
                        << "page " << page->dialogId() << " control " << item.id << " at " << dpi << " DPI: ("
                        << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ") in a page of "
                        << Width(pageArea) << "x" << Height(pageArea);
                    int reserve = 0;
                    HWND control = item.id > 0 ? ::GetDlgItem(page->hwnd(), item.id) : nullptr;
                    if (control && TextShouldFit(item, &reserve, dpi)) {
                        EXPECT_LE(TextWidthAt(control, dpi), Width(r) - reserve)
                            << "page " << page->dialogId() << " control " << item.id << " at " << dpi << " DPI";
                    }
                }
                if (dpi == 96) {
                    // The real page: placed on the page area, every control inside it.
                    RECT placed{};
                    ::GetWindowRect(page->hwnd(), &placed);
                    ::MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&placed), 2);
                    EXPECT_TRUE(::EqualRect(&placed, &pageArea)) << "page " << page->dialogId();
                }
            }
        }
        ::PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
    }, &shown);
    EXPECT_TRUE(shown);
}

// The other dialogs of the program: every control inside the client area
// at both DPIs, and the texts the language gives them whole.
TEST_F(ShippedDialogTest, EveryResourceDialogHoldsItsControlsAndTexts) {
    const std::vector<UINT> ids = DialogIds();
    ASSERT_GE(ids.size(), 8u);
    for (UINT id : ids) {
        DialogTemplate t;
        if (!ReadTemplate(id, t)) continue;
        if (t.style & WS_CHILD) continue;  // the settings pages: checked above in their host
        // The dialog as the language fills it (its own code may add texts later).
        HWND dialog = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), nullptr,
                                           [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        ASSERT_NE(dialog, nullptr) << "dialog " << id;
        GetLangTable().TranslateDialog(dialog, id);
        for (int dpi : kDpis) {
            const SIZE base = BaseUnits(t, dpi);
            const RECT client = ToPixels(RECT{0, 0, t.units.cx, t.units.cy}, base);
            for (const TemplateItem& item : t.items) {
                const RECT r = ToPixels(ShownUnits(item), base);
                EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
                    << "dialog " << id << " control " << item.id << " at " << dpi << " DPI: (" << r.left << ","
                    << r.top << ")-(" << r.right << "," << r.bottom << ") in " << client.right << "x"
                    << client.bottom;
                int reserve = 0;
                HWND control = item.id > 0 ? ::GetDlgItem(dialog, item.id) : nullptr;
                if (control && TextShouldFit(item, &reserve, dpi))
                    EXPECT_LE(TextWidthAt(control, dpi), Width(r) - reserve)
                        << "dialog " << id << " control " << item.id << " at " << dpi << " DPI";
            }
        }
        ::DestroyWindow(dialog);
    }
}

}  // namespace
