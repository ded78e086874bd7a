// The shipped installer's window as a user meets it: the setup window runs in
// this process on a package with the shipped setup data (skin, drawn images,
// scripts, English texts, licence) and a small product, at 96 and 144 DPI.
// Its three faces (the licence page, the installation under way, the
// finished installation) are checked for their layout and kept as PNG files
// in the build folder (tests/setup/skin_pages/).
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <clocale>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "controls/XControlFactory.h"
#include "foundation/XDpiApi.h"
#include "foundation/XUtf8.h"
#include "setup/CMainWnd.h"
#include "setup/SetupCommandIds.h"
#include "setup/SetupFiles.h"
#include "setup/SetupPath.h"
#include "setup/SetupRegistry.h"
#include "setup/SetupSeams.h"
#include "setup/XExtract.h"
#include "setup/XPngSimple.h"
#include "setup/XZipReader.h"
#include "skin/SkinSeams.h"
#include "skin/core/AControlBase.h"
#include "skin/core/XSkinMessages.h"
#include "skin/text/XSkinText.h"
#include "skin/core/XXSkin.h"
#include "tests/support/TestSupport.h"
#include "tests/support/skincheck/SkinLayoutCheck.h"

namespace {

int g_dpi = 96;

HRESULT WINAPI DpiOfEveryMonitor(HMONITOR, int, UINT* x, UINT* y) {
    *x = *y = static_cast<UINT>(g_dpi);
    return S_OK;
}

UINT WINAPI DpiOfEveryWindow(HWND) { return static_cast<UINT>(g_dpi); }

int AnswerNo(HWND, const wchar_t*, const wchar_t*, UINT) { return IDNO; }

// Where the language menu was asked to drop down (screen coordinates).
POINT g_menuAt{-1, -1};
BOOL NoteMenu(HMENU, UINT, int x, int y, HWND, const TPMPARAMS*) {
    g_menuAt = POINT{x, y};
    return 0;  // dismissed
}

// The setup window on a package of the test's choosing (the program's own
// start checks the file it runs from). The extraction is not started: the
// test reports its progress and end as the extraction thread does.
class PageWindow : public skerl::CMainWnd {
public:
    explicit PageWindow(const std::wstring& arguments) : CMainWnd(arguments) {}

    bool Open(const std::wstring& package) {
        if (!CheckIntegrity(package) || !ReadData(Data().payload().config)) return false;
        if (!RegisterWndClass(skerl::kWindowClass, nullptr, ::LoadCursorW(nullptr, IDC_ARROW))) return false;
        if (!CreateWnd(0, skerl::kWindowClass, skerl::kWindowTitle, skerl::kWindowStyle, RECT{}, nullptr))
            return false;
        DefineCommandIds();
        return LoadSkin();
    }
    bool installAsked = false;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_COMMAND && LOWORD(wParam) == ID_SETUP_START_INSTALL) {
            installAsked = true;
            return 0;
        }
        return CMainWnd::HandleMessage(msg, wParam, lParam);
    }
};

std::wstring Folder(int csidl) { return GetKnownFolderPath(csidl, L""); }

// What a finished installation leaves outside its folder.
void RemoveInstallTraces() {
    ::DeleteFileW((Folder(CSIDL_COMMON_PROGRAMS) + L"Nimbrafocus\\Nimbrafocus.lnk").c_str());
    ::RemoveDirectoryW((Folder(CSIDL_COMMON_PROGRAMS) + L"Nimbrafocus").c_str());
    ::DeleteFileW((Folder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"Nimbrafocus.lnk").c_str());
    for (const wchar_t* key : {L"Software\\Nimbrafocus", L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nimbrafocus",
                               L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Nimbrafocus.exe"})
        RegDeleteKeyRecursive(HKEY_LOCAL_MACHINE, key, kRegView64);
    RegDeleteKeyRecursive(HKEY_CURRENT_USER, L"Software\\Nimbrafocus", kRegView64);
}

AControlBase* Find(AControlBase& root, const wchar_t* name) {
    for (AControlBase* child : root.Children()) {
        if (child->Common().name == name) return child;
        if (AControlBase* deeper = Find(*child, name)) return deeper;
    }
    return nullptr;
}

std::wstring TextOf(XXSkin& skin, const wchar_t* name) {
    AControlBase* control = Find(skin, name);
    return control ? control->GetText() : L"<none>";
}

bool Shown(XXSkin& skin, const wchar_t* name) {
    AControlBase* control = Find(skin, name);
    for (; control; control = control->Parent())
        if (!control->IsVisible()) return false;
    return true;
}

class SkinPagesTest : public testing::TestWithParam<int> {
protected:
    // The windows' message boxes answer No.
    SetupSeamsOverride seams_;
    static void SetUpTestSuite() {
        RegisterSetupImageDecoders();
        RegisterSetupSkinArchive();
        InstallSkinControls();
        ExtractMessages();
        RegisterXSkinMessages();
        GetDpiApi().Load();
        std::setlocale(LC_CTYPE, "");
    }
    void SetUp() override {
        // The system's DPI as the skin reads it (its monitor's, its window's).
        savedMonitor = GetDpiApi().pfnGetDpiForMonitor;
        savedWindow = GetDpiApi().pfnGetDpiForWindow;
        g_dpi = GetParam();
        GetDpiApi().pfnGetDpiForMonitor = DpiOfEveryMonitor;
        GetDpiApi().pfnGetDpiForWindow = DpiOfEveryWindow;
        seams.emplace();
        (*seams)->messageBox = AnswerNo;
        RemoveInstallTraces();
        pictures = std::wstring(L"" NF_SKIN_PAGES_DIR);
        std::filesystem::create_directories(pictures);
    }
    void TearDown() override {
        seams.reset();
        GetDpiApi().pfnGetDpiForMonitor = savedMonitor;
        GetDpiApi().pfnGetDpiForWindow = savedWindow;
        RemoveInstallTraces();
    }
    int Px(int value) const { return value * GetParam() / 96; }

    // The layout rules of every page: content 32 px inside the window, the
    // title bar's buttons inside the one-pixel border.
    skincheck::LayoutRules Rules() const {
        skincheck::LayoutRules rules;
        rules.margin = Px(32);
        rules.marginOf = {{L"CMD_EXIT_TOP", 1}, {L"CMD_MINIMIZE", 1}, {L"CMD_SELECT_LANG", 1}};
        rules.skip = {L"titleline"};
        rules.minSize = SIZE{Px(12), Px(12)};
        rules.fullSize = {L"install", L"PROGRESS_INSTALL", L"BTN_FINISH", L"CMD_ERROR_EXIT", L"CMD_SELECT_LANG"};
        rules.mayShorten = {L"STATIC_CUR_FILE_NAME"};
        rules.minContrast = 4.5;
        return rules;
    }
    // Checks the window as it is now and keeps its picture.
    void CheckPage(XXSkin& skin, const wchar_t* page) {
        SCOPED_TRACE(WideToUtf8(page));
        XBitmap picture;
        ASSERT_TRUE(skincheck::RenderSkinWindow(skin, picture));
        EXPECT_EQ(picture.width, Px(760));
        EXPECT_EQ(picture.height, Px(530));
        const std::wstring file = pictures + L"\\" + page + L"-" + std::to_wstring(GetParam()) + L".png";
        EXPECT_TRUE(skincheck::SavePng(picture, file));
        const auto problems = skincheck::CheckSkin(skin, Rules(), &picture);
        EXPECT_TRUE(problems.empty()) << skincheck::Describe(problems);
    }

    // The window on the shipped setup data, its first page shown.
    std::unique_ptr<PageWindow> OpenWindow() {
        install = temp.file(L"install");
        auto window = std::make_unique<PageWindow>(L"\"/D:" + install + L"\\\"");
        seams_->messageBox = [](HWND, const wchar_t*, const wchar_t*, UINT) { return IDNO; };
        if (!window->Open(std::wstring(L"" NF_SETUP_WINDOW_FIXTURES) + L"\\win_shipped.exe") ||
            !window->Skin()->IsLoaded())
            return nullptr;
        nftest::PumpMessages(100);
        return window;
    }
    // Install: the pages slide and the installation is asked to start.
    void SlideToThePageOfTheInstallation(PageWindow& window) {
        XXSkin& skin = *window.Skin();
        ASSERT_TRUE(skin.DoScript(L"BtnPageNext();"));
        ASSERT_TRUE(nftest::PumpMessagesUntil(10000, [&] { return window.installAsked; }));
        ASSERT_TRUE(Shown(skin, L"PAGE_2"));
        EXPECT_FALSE(Shown(skin, L"PAGE_1"));
    }

    std::wstring install;
    XDpiApi::GetDpiForMonitorFn savedMonitor = nullptr;
    XDpiApi::GetDpiForWindowFn savedWindow = nullptr;
    std::optional<SkinSeamsOverride> seams;
    std::wstring pictures;
    nftest::TempDir temp;
};

TEST_P(SkinPagesTest, EveryPageFitsTheWindowAndTheLastOneSaysTheProgramIsInstalled) {
    auto window = OpenWindow();
    ASSERT_TRUE(window);
    XXSkin& skin = *window->Skin();
    RECT placed{};
    ::GetWindowRect(window->hwnd(), &placed);
    EXPECT_EQ(placed.right - placed.left, Px(760));
    EXPECT_EQ(placed.bottom - placed.top, Px(530));

    // The licence, the folder and the install button.
    ASSERT_TRUE(Shown(skin, L"PAGE_1"));
    EXPECT_EQ(TextOf(skin, L"install"), L"Install");
    EXPECT_EQ(TextOf(skin, L"CMD_SELECT_LANG"), L"English");
    // The title bar drags the window; its buttons are buttons.
    auto hitTest = [&](int x, int y) {
        POINT p{placed.left + Px(x), placed.top + Px(y)};
        return ::SendMessageW(window->hwnd(), WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    };
    EXPECT_EQ(hitTest(300, 15), HTCAPTION);
    EXPECT_EQ(hitTest(737, 15), HTCLIENT);  // the close button
    EXPECT_EQ(hitTest(300, 200), HTCLIENT);
    // The language button's menu drops down at its bottom-left corner.
    {
        SkinSeamsOverride menus;
        menus->trackPopup = NoteMenu;
        g_menuAt = POINT{-1, -1};
        window->ShowLanguageMenu();
    }
    if (AControlBase* button = Find(skin, L"CMD_SELECT_LANG")) {
        EXPECT_EQ(g_menuAt.x, placed.left + button->Rect().left);
        EXPECT_EQ(g_menuAt.y, placed.top + button->Rect().bottom);
    }
    CheckPage(skin, L"setup-page1");

    ASSERT_NO_FATAL_FAILURE(SlideToThePageOfTheInstallation(*window));
    window->OnExtractOpenFile(L"bin\\big.bin", (install + L"\\bin\\big.bin").c_str());
    window->OnExtractProgress(420, 1000);
    CheckPage(skin, L"setup-page2-progress");

    // The extraction ends well; the page tells the result.
    window->OnExtractProgress(1000, 1000);
    window->OnExtractCompleted(0, nullptr);
    ASSERT_EQ(window->State(), skerl::kExtractOk) << WideToUtf8(TextOf(skin, L"STATIC_MESSAGE"));
    nftest::PumpMessages(200);
    EXPECT_TRUE(Shown(skin, L"BTN_FINISH"));
    EXPECT_FALSE(Shown(skin, L"CMD_ERROR_EXIT"));
    EXPECT_EQ(TextOf(skin, L"STATIC_INSTALL_STATE"), L"Nimbrafocus has been installed.");
    // Nothing on the finished page still speaks of an installation under way.
    for (const wchar_t* name : {L"title2", L"STATIC_INSTALL_STATE", L"STATIC_MESSAGE"})
        EXPECT_EQ(TextOf(skin, name).find(L"Installing"), std::wstring::npos) << WideToUtf8(name);
    CheckPage(skin, L"setup-page2-done");
}

TEST_P(SkinPagesTest, AFailedInstallationShowsWhyAndTheCloseButton) {
    auto window = OpenWindow();
    ASSERT_TRUE(window);
    XXSkin& skin = *window->Skin();
    ASSERT_NO_FATAL_FAILURE(SlideToThePageOfTheInstallation(*window));
    window->OnExtractProgress(730, 1000);
    // The extraction thread hands over a copy of the path it could not write.
    const std::wstring path = install + L"\\data\\Webvine.x64.dll";
    window->OnExtractCompleted(3, _wcsdup(path.c_str()));
    ASSERT_EQ(window->State(), skerl::kExtractFailed);
    nftest::PumpMessages(200);
    EXPECT_TRUE(Shown(skin, L"CMD_ERROR_EXIT"));
    EXPECT_FALSE(Shown(skin, L"BTN_FINISH"));
    EXPECT_EQ(TextOf(skin, L"STATIC_MESSAGE"), L"The file " + path + L" cannot be written. The disk may be full.");
    CheckPage(skin, L"setup-page2-failed");
}

INSTANTIATE_TEST_SUITE_P(Dpi, SkinPagesTest, testing::Values(96, 144));

}  // namespace
