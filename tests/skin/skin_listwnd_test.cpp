// The drop-down list window of skinned combo boxes: a real popup on the
// desktop, painted into its back buffer and read back.
#include <gtest/gtest.h>

#include "Skin4Fixture.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/ui/XSkinListWnd.h"

using namespace skin4;

namespace {

struct StubCombo : IXSkinComboBox {
    std::vector<int> picked;
    void OnListSelect(int index) override { picked.push_back(index); }
};

class ListWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner = MakeHost(300, 200);
        ASSERT_TRUE(owner);
    }
    void TearDown() override {
        list.reset();
        if (owner) ::DestroyWindow(owner);
    }
    // A list of n items with room for `rows` rows.
    void Open(int n, int rows, bool dark = false) {
        params.darkMode = dark ? 1 : 0;
        list = std::make_unique<XSkinListWnd>(&params);
        for (int i = 0; i < n; ++i) list->items.push_back(L"Item " + std::to_wstring(i));
        ASSERT_TRUE(list->Create(&combo, owner));
        // The list takes the focus when it is made; the tests give it back to
        // the owner, so that focus changes by other programs on the shared
        // display cannot close the list under them.
        ::SetFocus(owner);
        const int h = list->ItemHeight() * rows + 2 * ::GetSystemMetrics(SM_CYBORDER);
        ::MoveWindow(list->Handle(), 20, 40, 160, h, TRUE);
        ::ShowWindow(list->Handle(), SW_SHOWNOACTIVATE);
        Pump();
    }
    void Key(UINT vk) { ::SendMessageW(list->Handle(), WM_KEYDOWN, vk, 0); }
    // Runs f on the shown list again when the list closed meanwhile: on the
    // shared test display another program can take the activation, and a
    // list that loses the focus closes (and clears its selection).
    template <class F>
    void Steady(F f) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            ::ShowWindow(list->Handle(), SW_SHOWNOACTIVATE);
            f();
            if (::IsWindowVisible(list->Handle())) return;
        }
    }

    HWND owner = nullptr;
    XSkinCreateParam params;
    StubCombo combo;
    std::unique_ptr<XSkinListWnd> list;
};

TEST_F(ListWndTest, CreatesThePopupWithScrollBarAndDisabledGrip) {
    Open(3, 10);
    const LONG style = ::GetWindowLongW(list->Handle(), GWL_STYLE);
    // (Another program taking the activation hides the list: compare with WS_VISIBLE set.)
    EXPECT_EQ(0x90410000u, (static_cast<uint32_t>(style) | WS_VISIBLE) & 0xFFFF0000u & ~static_cast<uint32_t>(WS_CLIPSIBLINGS));
    EXPECT_TRUE(::GetWindowLongW(list->Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    wchar_t cls[32];
    for (HWND child : {list->ScrollBar(), list->Grip()}) {
        ASSERT_TRUE(child);
        ::GetClassNameW(child, cls, 32);
        EXPECT_EQ(0, _wcsicmp(cls, L"ScrollBar"));
        EXPECT_EQ(list->Handle(), ::GetParent(child));
    }
    EXPECT_FALSE(::IsWindowEnabled(list->Grip()));
    HDC dc = ::GetDC(list->Handle());
    ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    ::GetTextMetricsW(dc, &tm);
    ::ReleaseDC(list->Handle(), dc);
    EXPECT_EQ(tm.tmHeight + tm.tmExternalLeading + 2, list->ItemHeight());
}

TEST_F(ListWndTest, AShortListHidesTheBarsAndTracksItsOwnHeight) {
    Open(3, 10);
    EXPECT_EQ(10, list->PageSize());
    EXPECT_FALSE(::IsWindowVisible(list->ScrollBar()));
    EXPECT_FALSE(::IsWindowVisible(list->Grip()));
    MINMAXINFO info{};
    ::SendMessageW(list->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(2 * ::GetSystemMetrics(SM_CYBORDER) + 3 * list->ItemHeight(), info.ptMinTrackSize.y);
    EXPECT_EQ(4 * ::GetSystemMetrics(SM_CXHSCROLL), info.ptMinTrackSize.x);
    // A long list shows them and keeps the system minimum.
    Open(40, 10);
    EXPECT_TRUE(::GetWindowLongW(list->ScrollBar(), GWL_STYLE) & WS_VISIBLE);
    ::SendMessageW(list->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(::GetSystemMetrics(SM_CXHTHUMB) + 2 * ::GetSystemMetrics(SM_CYHSCROLL) + ::GetSystemMetrics(SM_CYFRAME),
              info.ptMinTrackSize.y);
}

TEST_F(ListWndTest, KeysWrapAtTheEndsAndPagesClamp) {
    Open(30, 10);
    const struct {
        int from;
        UINT key;
        int to;
    } cases[] = {
        {0, VK_UP, 29},   {29, VK_DOWN, 0}, {3, VK_PRIOR, 0},  {25, VK_NEXT, 29},
        {5, VK_NEXT, 15}, {5, VK_HOME, 0},  {5, VK_END, 29},   {-1, VK_DOWN, 0},
    };
    for (const auto& c : cases) {
        Steady([&] {
            list->SetSelected(c.from);
            Key(c.key);
        });
        EXPECT_EQ(c.to, list->Selected()) << c.from << " key " << c.key;
        EXPECT_LE(list->FirstVisible(), list->Selected());
        EXPECT_GT(list->FirstVisible() + list->PageSize(), list->Selected());
    }
    std::wstring text;
    Steady([&] {
        list->SetSelected(29);
        text = list->OnKey(VK_UP);
    });
    EXPECT_EQ(L"Item 28", text);
}

TEST_F(ListWndTest, WheelScrollsByTheSignOfTheDelta) {
    Open(30, 10);
    const struct {
        short delta;
        int first;
    } cases[] = {{-120, 6}, {-60, 6}, {-1, 6}, {120, 4}, {60, 4}, {1, 4}, {0, 5}};
    auto wheel = [&](short delta) {
        ::SendMessageW(list->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), 0);
    };
    for (const auto& c : cases) {
        Steady([&] {
            ::SendMessageW(list->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 5), 0);
            wheel(c.delta);
        });
        EXPECT_EQ(c.first, list->FirstVisible()) << c.delta;
    }
    // Clamped at both ends.
    Steady([&] {
        for (int i = 0; i < 40; ++i) wheel(-120);
    });
    EXPECT_EQ(30 - list->PageSize(), list->FirstVisible());
    Steady([&] {
        for (int i = 0; i < 40; ++i) wheel(120);
    });
    EXPECT_EQ(0, list->FirstVisible());
}

TEST_F(ListWndTest, DarkColoursAppearInThePaintedPixels) {
    for (bool dark : {true, false}) {
        Open(5, 10, dark);
        // Painted through WM_PAINT whether or not another program took the
        // activation (and with it the list) meanwhile.
        list->SetSelected(1);
        ::InvalidateRect(list->Handle(), nullptr, FALSE);
        ::SendMessageW(list->Handle(), WM_PAINT, 0, 0);
        const XBitmap& back = list->BackBuffer();
        ASSERT_FALSE(back.IsEmpty());
        const int h = list->ItemHeight();
        const uint32_t background = back.GetPixel(back.width - 2, back.height - 2) & 0xFFFFFF;
        const uint32_t selected = back.GetPixel(1, h + 4) & 0xFFFFFF;
        // GetPixel answers in COLORREF order (0x00BBGGRR).
        auto rgb = [](COLORREF c) { return static_cast<uint32_t>(c); };
        if (dark) {
            EXPECT_EQ(0x202020u, background);
            EXPECT_EQ(rgb(0x00FFD5C4), selected);
        } else {
            EXPECT_EQ(rgb(::GetSysColor(COLOR_WINDOW)), background);
            EXPECT_EQ(rgb(::GetSysColor(COLOR_HIGHLIGHT)), selected);
        }
        EXPECT_EQ(5, list->LastPaintedRows());
    }
}

TEST_F(ListWndTest, AClickPicksTheItemAndEscapeOrRightClickHide) {
    Open(5, 10);
    const int h = list->ItemHeight();
    ::SendMessageW(list->Handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(10, h * 2 + 2));
    EXPECT_EQ((std::vector<int>{2}), combo.picked);
    EXPECT_FALSE(::IsWindowVisible(list->Handle()));
    // A click in the client area below the items picks nothing and keeps it open.
    ::ShowWindow(list->Handle(), SW_SHOWNOACTIVATE);
    ::SendMessageW(list->Handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(10, h * 8));
    EXPECT_EQ(1u, combo.picked.size());
    ::SendMessageW(list->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(::IsWindowVisible(list->Handle()));
    ::ShowWindow(list->Handle(), SW_SHOWNOACTIVATE);
    EXPECT_EQ(-1, list->Selected());
    ::SendMessageW(list->Handle(), WM_RBUTTONDOWN, 0, MAKELPARAM(10, 2));
    EXPECT_FALSE(::IsWindowVisible(list->Handle()));
    // Hovering selects.
    ::SendMessageW(list->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(10, h * 3 + 1));
    EXPECT_EQ(3, list->Selected());
}

TEST_F(ListWndTest, TheOwnerKeepsItsActiveCaptionWhileTheListIsOpen) {
    Open(5, 10);
    MSG msg;
    ::SendMessageW(list->Handle(), WM_ACTIVATEAPP, TRUE, 0);
    while (::PeekMessageW(&msg, owner, WM_NCACTIVATE, WM_NCACTIVATE, PM_REMOVE)) {}
    EXPECT_TRUE(list->IsOpen());
    EXPECT_EQ(1, ::SendMessageW(owner, WM_NCACTIVATE, FALSE, 0));
    ASSERT_TRUE(::PeekMessageW(&msg, owner, WM_NCACTIVATE, WM_NCACTIVATE, PM_REMOVE));
    EXPECT_EQ(TRUE, msg.wParam);
    // Deactivating the application lets the caption go.
    ::SendMessageW(list->Handle(), WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(list->IsOpen());
    ASSERT_TRUE(::PeekMessageW(&msg, owner, WM_NCACTIVATE, WM_NCACTIVATE, PM_REMOVE));
    EXPECT_EQ(FALSE, msg.wParam);
    ::SendMessageW(owner, WM_NCACTIVATE, FALSE, 0);
    while (::PeekMessageW(&msg, owner, WM_NCACTIVATE, WM_NCACTIVATE, PM_REMOVE)) EXPECT_EQ(FALSE, msg.wParam);
    ::SendMessageW(list->Handle(), WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_TRUE(list->IsOpen());
}

TEST_F(ListWndTest, TwoListsOnOneOwnerDetachInAnyOrder) {
    XSkinCreateParam p;
    auto a = std::make_unique<XSkinListWnd>(&p);
    auto b = std::make_unique<XSkinListWnd>(&p);
    ASSERT_TRUE(a->Create(&combo, owner));
    ASSERT_TRUE(b->Create(&combo, owner));
    a.reset();
    MSG msg;
    EXPECT_EQ(1, ::SendMessageW(owner, WM_NCACTIVATE, FALSE, 0));  // b still answers
    while (::PeekMessageW(&msg, owner, WM_NCACTIVATE, WM_NCACTIVATE, PM_REMOVE)) {}
    b.reset();
    ::SendMessageW(owner, WM_NCACTIVATE, FALSE, 0);
    while (::PeekMessageW(&msg, owner, WM_NCACTIVATE, WM_NCACTIVATE, PM_REMOVE)) EXPECT_EQ(FALSE, msg.wParam);
}

LRESULT CALLBACK NeverValidates(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) return 0;  // leaves the window invalid
    return ::DefWindowProcW(w, m, wp, lp);
}

TEST(PumpPaintMessagesTest, AWindowThatNeverValidatesCannotKeepItSpinning) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = NeverValidates;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Skin4NeverValid";
    ::RegisterClassW(&wc);
    HWND w = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                               wc.hInstance, nullptr);
    ASSERT_TRUE(w);
    ::InvalidateRect(w, nullptr, FALSE);
    EXPECT_EQ(100, PumpPaintMessages());
    ::ValidateRect(w, nullptr);
    ::DestroyWindow(w);
    // A quit message found on the way is posted again.
    ::PostQuitMessage(7);
    PumpPaintMessages();
    MSG msg;
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(7u, msg.wParam);
}

}  // namespace
