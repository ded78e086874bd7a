// The skin's tooltip: the inline control's geometry, the window tooltip's
// placement near the cursor, the show and hide timers, and a popup menu
// hiding it.
#include <gtest/gtest.h>

#include "Skin4Fixture.h"
#include "foundation/XXmlDoc.h"
#include "skin/layout/XLayout.h"
#include "skin/ui/XSkinTooltip.h"

using namespace skin4;

namespace {

// Cursor position the tests set before each Show; FakeCursor hands it to the skin through the seam
// installed in SetUp, so placement never depends on where the real mouse is.
POINT g_cursor{0, 0};
BOOL FakeCursor(POINT* p) {
    *p = g_cursor;
    return TRUE;
}

// Box 1001 sits inside a panel, box 1002 lies near the right edge of a 400-wide skin, and IDC_LOW
// ends at y 300, the skin's bottom at 96 dpi, so the cases below land inside, at the right edge
// and with no room below.
const char* kTooltipBody =
    "<Box ID='IDC_PANEL' Align='fixed' Left='5' Top='5' Width='200' Height='150'>"
    "<Box ID='IDC_BOX1' Align='fixed' Left='5' Top='15' Width='100' Height='50' Tooltip='tip one'/>"
    "</Box>"
    "<Box ID='IDC_BOX2' Align='fixed' Left='370' Top='10' Width='30' Height='20' Tooltip='tip two'/>"
    "<Box ID='IDC_LOW' Align='fixed' Left='0' Top='280' Width='40' Height='20'/>";

class TooltipTest : public SkinFixture {
protected:
    void SetUp() override {
        SkinFixture::SetUp();
        // The override lives only between SetUp and TearDown; TearDown resets it before the base
        // fixture tears the skin down.
        seams.emplace();
        (*seams)->cursorPos = FakeCursor;
    }
    void TearDown() override {
        seams.reset();
        SkinFixture::TearDown();
    }
    std::optional<SkinSeamsOverride> seams;
    bool LoadStyle(const char* style, const char* extra = "") {
        // TooltipShowDelay is kept at 1 so the real show timer fires quickly inside the polling
        // loops.
        return Load(kTooltipBody, "",
                    std::string("<Style TooltipStyle='") + style + "' TooltipShowDelay='1' " + extra + "/>");
    }
    // Null when the skin built no tooltip or built one of another type.
    XSkinTooltip* Tooltip() { return dynamic_cast<XSkinTooltip*>(skin->GetTooltip().get()); }
};

TEST_F(TooltipTest, InlineControlGeometryAt96And192Dpi) {
    // Each pass reloads the skin at the given dpi and sizes it to 400 by 300 logical pixels, which
    // is 800 by 600 at 192.
    for (int dpi : {96, 192}) {
        skin.reset();
        params.dpi = dpi;
        withStatic = true;
        ASSERT_TRUE(LoadStyle("control"));
        skin->Resize(400 * dpi / 96, 300 * dpi / 96, true);
        XSkinTooltip* tip = Tooltip();
        ASSERT_TRUE(tip);
        AControlBase* inl = tip->InlineControl();
        ASSERT_TRUE(inl);
        EXPECT_EQ(inl, skin->Ids().FindControl(0xFFFFFFFFu));
        EXPECT_EQ(1, inl->Common().topmostLayer);
        EXPECT_FALSE(inl->IsVisible());
        // Padding the expected widths and heights are built from: 5 at 96 dpi and 20 at 192.
        const int p = dpi == 96 ? 5 : 20;
        const RECT skinRect = skin->Rect();
        struct Case {
            AControlBase* control;
            std::wstring text;
            const char* what;
        } cases[] = {
            {Box(1001), L"short", "inside, below"},
            {Box(1002), L"right edge text", "shifted to end at the right edge"},
            {skin->FindControlByName(L"IDC_LOW"), L"above", "no room below: above"},
            {Box(1001), std::wstring(300, L'W'), "wider than the skin: starts at 0"},
        };
        for (const Case& c : cases) {
            ASSERT_TRUE(c.control) << c.what;
            tip->Show(c.control, c.text.c_str());
            EXPECT_TRUE(inl->IsVisible());
            const SIZE e = inl->GetTextExtent();
            const RECT& r = c.control->Rect();
            // Expected placement: start at the control's left, shift left when the end passes the
            // skin's right edge, then move back to 0 when the start became negative. For a
            // 60-pixel extent on box 1002 at 96 dpi, right is 370 + 60 + 5 + 6 = 441, so left
            // becomes 329 and right 400.
            int left = r.left, right = r.left + e.cx + p + 6;
            if (skinRect.right < right) {
                left -= right - skinRect.right;
                right = skinRect.right;
            }
            if (left < 0) {
                right -= left;
                left = 0;
            }
            const int h = e.cy + p;
            // Placing below needs 7 pixels beyond the height; otherwise the tooltip goes above
            // with top r.top - h - 7. IDC_LOW's bottom equals the skin's bottom, so it always goes
            // above.
            const bool below = skinRect.bottom >= r.bottom + h + 7;
            const XAlignSpec& s = inl->LayoutNode()->spec;
            EXPECT_EQ(left, s.left) << c.what << " @" << dpi;
            EXPECT_EQ(right - left, s.width) << c.what << " @" << dpi;
            EXPECT_EQ(below ? r.bottom + 3 : r.top - h - 7, s.top) << c.what << " @" << dpi;
            EXPECT_EQ(h + 4, s.height) << c.what;
            EXPECT_EQ(std::string(c.what) == "no room below: above", !below) << c.what;
            if (std::string(c.what) == "shifted to end at the right edge") EXPECT_EQ(skinRect.right, s.left + s.width);
            if (std::string(c.what).find("wider") == 0) EXPECT_EQ(0, s.left);
        }
        tip->Hide();
        EXPECT_FALSE(inl->IsVisible());
    }
    params.dpi = 96;
}

TEST_F(TooltipTest, InlineSkinTextEscapesTheFaceName) {
    const std::wstring face = L"Odd & <Face> \"Q\" 'S'";
    XXmlDoc doc;
    ASSERT_TRUE(doc.ParseText(XSkinTooltip::InlineSkinText(face, 1).c_str()));
    const XXmlNode* stat = FindChildElement(&doc, L"Static");
    ASSERT_TRUE(stat);
    std::wstring v;
    ASSERT_TRUE(stat->GetAttribute(L"FontFace", &v));
    EXPECT_EQ(face, v);
    ASSERT_TRUE(stat->GetAttribute(L"TopLevelItem", &v));
    EXPECT_EQ(L"1", v);
    ASSERT_TRUE(stat->GetAttribute(L"AlphaComposition", &v));
    EXPECT_EQ(L"add", v);
}

TEST_F(TooltipTest, TimerOneShowsOnceAndTimerTwoHides) {
    withStatic = true;
    ASSERT_TRUE(LoadStyle("control"));
    // The cast relies on withStatic making the inline control a StubBox, whose showCalls counts
    // the Show calls it received.
    auto* inl = static_cast<StubBox*>(Tooltip()->InlineControl());
    StubBox* box = Box(1001);
    skin->ScheduleTooltip(box, 1, 1, 1);
    // Calling OnTimer directly runs the show step at once instead of waiting for the real timer.
    skin->OnTimer(kSkinTimerTooltipShow);
    EXPECT_TRUE(inl->IsVisible());
    EXPECT_EQ(box, skin->TooltipControl());
    EXPECT_STREQ(L"tip one", Tooltip()->GetText());
    const int shows = inl->showCalls;
    skin->ScheduleTooltip(box, 1, 1, 1);
    skin->OnTimer(kSkinTimerTooltipShow);  // same control, same text: not shown again
    EXPECT_EQ(shows, inl->showCalls);
    skin->OnTimer(kSkinTimerTooltipHide);
    EXPECT_FALSE(inl->IsVisible());
    // The real timers: shown after the delay, hidden 3 s later.
    // Timer 1 shows nothing when the cursor moved meanwhile (another program
    // on the shared display may move it): scheduled again then.
    for (int attempt = 0; attempt < 5 && !inl->IsVisible(); ++attempt) {
        skin->ScheduleTooltip(Box(1002), 1, 1, 0);
        // Each attempt waits up to 500 ms, pumping messages so the real timers can fire; up to
        // five attempts cover a cursor moved meanwhile.
        const DWORD end = ::GetTickCount() + 500;
        while (!inl->IsVisible() && ::GetTickCount() < end) {
            Pump();
            ::Sleep(2);
        }
    }
    ASSERT_TRUE(inl->IsVisible());
    const DWORD shownAt = ::GetTickCount();
    const DWORD end = shownAt + 6000;
    while (inl->IsVisible() && ::GetTickCount() < end) {
        Pump();
        ::Sleep(20);
    }
    EXPECT_FALSE(inl->IsVisible());
    // 2900 rather than 3000 leaves room for the coarse resolution of GetTickCount.
    EXPECT_GE(::GetTickCount() - shownAt, 2900u);
}

TEST_F(TooltipTest, WindowTooltipIsPaddedPlacedNearTheCursorAndAvoidsIt) {
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    for (int dpi : {96, 192}) {
        params.dpi = dpi;
        ASSERT_TRUE(LoadStyle("window", "TooltipColor='#102030'"));
        XSkinTooltip* tip = Tooltip();
        ASSERT_TRUE(tip && tip->Handle());
        // These extended styles keep the tooltip window above other windows and off the taskbar.
        const LONG ex = ::GetWindowLongW(tip->Handle(), GWL_EXSTYLE);
        EXPECT_TRUE(ex & WS_EX_TOPMOST);
        EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
        const SIZE e = tip->Measure(L"Hello tooltip");
        // Padding added to the measured text size: 10 at 96 dpi, 20 at 192.
        const int pad = dpi == 96 ? 10 : 20;
        // Below the cursor.
        g_cursor = POINT{work.left + 100, work.top + 100};
        tip->Show(Box(1001), L"Hello tooltip");
        RECT r{};
        ::GetWindowRect(tip->Handle(), &r);
        EXPECT_TRUE(::IsWindowVisible(tip->Handle()));
        EXPECT_EQ(e.cx + pad, r.right - r.left);
        EXPECT_EQ(e.cy + pad, r.bottom - r.top);
        EXPECT_EQ(g_cursor.x, r.left);
        // Below the cursor the gap is 20 logical pixels, so 20 at 96 dpi and 40 at 192.
        EXPECT_EQ(g_cursor.y + dpi * 20 / 96, r.top);
        // The back buffer holds 24-bit B, G, R: the background, then the frame.
        const uint8_t* px = tip->BackBuffer().Row(2) + 2 * 3;
        // Rebuilds red, green, blue from the stored blue, green, red order, which gives 0x102030
        // for TooltipColor '#102030'.
        EXPECT_EQ(0x102030u, static_cast<uint32_t>(px[2]) << 16 | px[1] << 8 | px[0]);
        EXPECT_EQ(24u, tip->BackBuffer().bpp);
        // At the bottom of the work area: retried above the cursor.
        g_cursor = POINT{work.left + 100, work.bottom - 2};
        tip->Show(Box(1001), L"Hello tooltip");
        ::GetWindowRect(tip->Handle(), &r);
        // With no room below, the tooltip ends 5 pixels above the cursor: top is cursor.y minus
        // the padded height minus 5.
        EXPECT_EQ(g_cursor.y - (e.cy + pad) - 5, r.top);
        // A mouse move over it hides it.
        ::SendMessageW(tip->Handle(), WM_MOUSEMOVE, 0, 0);
        EXPECT_FALSE(::IsWindowVisible(tip->Handle()));
    }
    params.dpi = 96;
    // Placed above and still covering the cursor at the top: not shown.
    ASSERT_TRUE(LoadStyle("window", "TooltipPosition='top'"));
    // One pixel below the work area's top leaves no room above, so Show leaves the window hidden.
    g_cursor = POINT{work.left + 100, work.top + 1};
    Tooltip()->Show(Box(1001), L"Hello tooltip");
    EXPECT_FALSE(::IsWindowVisible(Tooltip()->Handle()));
}

// A visible popup menu of this thread.
BOOL CALLBACK FindOpenMenu(HWND window, LPARAM found) {
    // Class names are cut at 31 characters, which is enough to compare with "#32768", the system's
    // popup menu class.
    wchar_t name[32] = {};
    ::GetClassNameW(window, name, 32);
    if (std::wstring(name) != L"#32768" || !::IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    // Returning FALSE stops the enumeration at the first visible menu found.
    return FALSE;
}
HWND OpenMenuWindow() {
    HWND found = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindOpenMenu, reinterpret_cast<LPARAM>(&found));
    return found;
}

// What a timer inside the menu loop saw: whether the tooltip window was
// visible on each tick while the menu was open.
struct InsideMenu {
    XXSkin* skin;
    HWND tooltip;
    HWND owner;
    std::vector<bool> tooltipShown;
};
void CALLBACK InsideMenuTick(HWND window, UINT, UINT_PTR, DWORD) {
    // The test stores the InsideMenu pointer in GWLP_USERDATA before starting the timer.
    auto* in = reinterpret_cast<InsideMenu*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Ticks before the menu appears record nothing, so the count covers only time inside the menu
    // loop.
    if (!OpenMenuWindow()) return;
    in->tooltipShown.push_back(::IsWindowVisible(in->tooltip) != FALSE);
    // The pointer rests on a control with a tooltip, as a hover during the
    // menu would ask for it.
    if (in->tooltipShown.size() == 2) in->skin->ScheduleTooltip(in->skin->Ids().FindControl(1002), 1, 0, 1);
    // After eight recorded ticks WM_CANCELMODE ends the menu loop so TrackPopupMenu returns;
    // without it the test would never leave the menu.
    if (in->tooltipShown.size() >= 8) ::SendMessageW(in->owner, WM_CANCELMODE, 0, 0);
}

TEST_F(TooltipTest, AnOpeningMenuHidesTheTooltipAndNoneShowsUntilItCloses) {
    ASSERT_TRUE(LoadStyle("window"));
    XSkinTooltip* tip = Tooltip();
    ASSERT_TRUE(tip && tip->Handle());
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    g_cursor = POINT{work.left + 100, work.top + 100};
    // A first tooltip is shown so the opening menu has one to hide.
    skin->ScheduleTooltip(Box(1001), 1, 0, 1);
    skin->OnTimer(kSkinTimerTooltipShow);
    ASSERT_TRUE(::IsWindowVisible(tip->Handle()));
    // Another control's tooltip is pending (1 ms): its timer would fire
    // inside the menu loop.
    skin->ScheduleTooltip(Box(1002), 1, 0, 0);

    InsideMenu in{skin.get(), tip->Handle(), host, {}};
    // A message-only window carries the timer; the menu's modal loop dispatches its WM_TIMER, so
    // InsideMenuTick runs while the menu is open.
    HWND ticker = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ::SetWindowLongPtrW(ticker, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&in));
    ::SetTimer(ticker, 1, 20, InsideMenuTick);
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenuW(menu, MF_STRING, 1, L"Item");
    // The menu is cancelled rather than an item chosen, so 0 comes back.
    EXPECT_EQ(skin->TrackPopupMenu(1001, host, menu, menu), 0);
    ::KillTimer(ticker, 1);
    ::DestroyWindow(ticker);
    // Fewer than eight ticks means the menu closed early and the checks below would prove nothing.
    ASSERT_GE(in.tooltipShown.size(), 8u) << "the menu did not stay open";
    for (size_t i = 0; i < in.tooltipShown.size(); ++i) EXPECT_FALSE(in.tooltipShown[i]) << "tick " << i;

    // Closed: nothing was left pending, and the same control's tooltip
    // shows again on the next hover.
    Pump();
    // Pump lets any timer still pending fire; the tooltip must stay hidden after it.
    EXPECT_FALSE(::IsWindowVisible(tip->Handle()));
    skin->ScheduleTooltip(Box(1001), 1, 0, 1);
    skin->OnTimer(kSkinTimerTooltipShow);
    EXPECT_TRUE(::IsWindowVisible(tip->Handle()));
    EXPECT_STREQ(L"tip one", tip->GetText());
    EXPECT_EQ(Box(1001), skin->TooltipControl());
}

TEST_F(TooltipTest, ChildSkinsBorrowTheParentsTooltip) {
    // The child skin's file is written into the skin folder before the parent that references it
    // is loaded.
    WriteFile(folder + L"\\child.xml", "<XSkin><Head/><Body><Box Align='client'/></Body></XSkin>");
    withStatic = true;
    ASSERT_TRUE(Load(std::string(kDefaultBody) + "<ChildSkin ID='IDC_CHILD' File='child.xml' Align='fixed' Left='0' "
                     "Top='200' Width='100' Height='50'/>",
                     "", "<Style TooltipStyle='control'/>"));
    XXSkin* child = skin->FindControlByName(L"IDC_CHILD")->AsSkin();
    ASSERT_TRUE(child);
    // Equal shared pointers show the child holds the parent's tooltip object rather than building
    // its own.
    EXPECT_EQ(skin->GetTooltip(), child->GetTooltip());
}

TEST_F(TooltipTest, HiddenStyleAndMissingStaticGiveNoTooltip) {
    ASSERT_TRUE(LoadStyle("hide"));
    EXPECT_FALSE(skin->GetTooltip());
    // Without a Static control the inline tooltip cannot be built; the skin
    // still loads.
    ASSERT_TRUE(LoadStyle("control"));
    // withStatic is not set here, so the inline control cannot be built and GetTooltip stays
    // empty.
    EXPECT_FALSE(skin->GetTooltip());
}

}  // namespace
