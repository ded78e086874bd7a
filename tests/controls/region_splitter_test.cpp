// Window-shape regions read back from the host window, and splitters
// dragged with real messages between their parent's limits.
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "controls/XRegion.h"
#include "controls/XSplitter.h"
#include "skin/SkinSeams.h"
#include "skin/layout/XLayout.h"
#include "tests/skin/AControlBaseTestPeer.h"
#include "tests/skin/RectTestUtil.h"

using namespace ctltest;

namespace {

// Whether each probe lies in the host window's region.
std::vector<bool> Probe(HWND window, std::initializer_list<POINT> points) {
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    const int kind = ::GetWindowRgn(window, region);
    std::vector<bool> in;
    for (POINT p : points) in.push_back(kind != ERROR && ::PtInRegion(region, p.x, p.y));
    ::DeleteObject(region);
    return in;
}

TEST(Region, TransparentPixelsOfTheImageAreCutOut) {
    // border.png: 40 x 40, a 10-px transparent border around an opaque centre.
    ControlsHost host(100, 100);
    ASSERT_TRUE(host.LoadBody(L"<Region Name=\"r\" Align=\"fixed\" Left=\"0\" Top=\"0\" Image=\"border.png\"/>"));
    auto* r = host.Get<XRegion>(L"r");
    EXPECT_EQ(r->Rect().right, 40);
    EXPECT_TRUE(r->DrawsNothing());
    EXPECT_EQ(Probe(host.host, {{5, 5}, {39, 20}, {20, 20}, {29, 29}, {60, 60}, {99, 99}}),
              (std::vector<bool>{false, false, true, true, true, true}));
}

TEST(Region, WithoutImageCutsItsRectangleAndOverlapsComeBack) {
    ControlsHost host(100, 100);
    ASSERT_TRUE(
        host.LoadBody(L"<Region Name=\"a\" Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"40\" Height=\"40\"/>"
                      L"<Region Name=\"b\" Align=\"fixed\" Left=\"30\" Top=\"30\" Width=\"40\" Height=\"40\"/>"));
    EXPECT_EQ(Probe(host.host, {{15, 15}, {40, 40}, {60, 60}, {5, 5}, {80, 80}}),
              (std::vector<bool>{false, true, false, true, true}));
}

TEST(Region, AMovedRegionMovesItsHole) {
    ControlsHost host(100, 100);
    ASSERT_TRUE(host.LoadBody(L"<Region Name=\"r\" Align=\"fixed\" Left=\"0\" Top=\"0\" Image=\"border.png\"/>"));
    auto* r = host.Get<XRegion>(L"r");
    r->MoveTo(50, 50, 40, 40);
    // The queued re-layout is a layout pass of its own: the hole moves with
    // it, and the next resize (another pass) leaves exactly one hole.
    ASSERT_GT(host.skin->AlignQueueCount(), 0u);
    host.skin->ProcessAlignQueue();
    EXPECT_EQ(nullptr, host.skin->PendingRegion());
    EXPECT_EQ(Probe(host.host, {{20, 20}, {55, 55}, {70, 70}}), (std::vector<bool>{true, false, true}));
    for (int pass = 0; pass < 2; ++pass) {
        host.skin->Resize(100, 100, true);
        EXPECT_EQ(Probe(host.host, {{20, 20}, {55, 55}, {70, 70}}), (std::vector<bool>{true, false, true})) << pass;
    }
    host.skin->InvalidateAlign(r);
    host.skin->ProcessAlignQueue();
    host.skin->Resize(100, 100, true);
    EXPECT_EQ(Probe(host.host, {{20, 20}, {55, 55}, {70, 70}}), (std::vector<bool>{true, false, true}));
}

// The window region's bounds: the region follows the window's size.
RECT RegionBox(HWND window) {
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    RECT box{};
    if (::GetWindowRgn(window, region) != ERROR) ::GetRgnBox(region, &box);
    ::DeleteObject(region);
    return box;
}

// Every layout pass builds the window region from every Region again, an
// image's and a plain rectangle's alike, whether or not they moved.
TEST(Region, EveryLayoutPassKeepsTheHolesOfAllRegions) {
    ControlsHost host(100, 100);
    ASSERT_TRUE(
        host.LoadBody(L"<Region Name=\"img\" Align=\"fixed\" Left=\"0\" Top=\"0\" Image=\"border.png\"/>"
                      L"<Region Name=\"box\" Align=\"fixed\" Left=\"50\" Top=\"50\" Width=\"30\" Height=\"30\"/>"));
    const std::vector<bool> holes{false, true, false, true};
    EXPECT_EQ(Probe(host.host, {{5, 5}, {20, 20}, {60, 60}, {90, 90}}), holes);
    host.skin->Resize(100, 100, true);
    EXPECT_EQ(Probe(host.host, {{5, 5}, {20, 20}, {60, 60}, {90, 90}}), holes) << "resize pass";
    host.skin->InvalidateAlign(host.Find(L"img"));
    host.skin->ProcessAlignQueue();
    EXPECT_EQ(Probe(host.host, {{5, 5}, {20, 20}, {60, 60}, {90, 90}}), holes) << "queued pass";
}

// A rectangle Region that stays put while the window grows and shrinks:
// the window region is the whole new window with the same hole each time.
TEST(Region, AFixedRectangleFollowsTheWindowAsItGrowsAndShrinks) {
    ControlsHost host(100, 100);
    ASSERT_TRUE(host.LoadBody(L"<Region Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"30\" Height=\"30\"/>"));
    for (const int size : {200, 60, 150}) {
        SCOPED_TRACE(size);
        ::SetWindowPos(host.host, nullptr, 0, 0, size, size, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(RegionBox(host.host), (RECT{0, 0, size, size}));
        EXPECT_EQ(Probe(host.host, {{20, 20}, {5, 5}, {45, 45}, {size - 1, size - 1}}),
                  (std::vector<bool>{false, true, true, true}));
    }
}

// Window position changes of one window (setting a window region makes one)
// counted while the object lives.
class PositionChanges {
public:
    explicit PositionChanges(HWND window) {
        window_ = window;
        count_ = 0;
        hook_ = ::SetWindowsHookExW(WH_CALLWNDPROC, Hook, nullptr, ::GetCurrentThreadId());
    }
    ~PositionChanges() { ::UnhookWindowsHookEx(hook_); }
    int count() const { return count_; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const auto* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && m->hwnd == window_ && m->message == WM_WINDOWPOSCHANGED) ++count_;
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline HWND window_ = nullptr;
    static inline int count_ = 0;
    HHOOK hook_;
};

// A pass that leaves the window's shape as it was does not set it again
// (a new region repaints the whole window); a pass that changes it does.
TEST(Region, APassThatKeepsTheShapeLeavesTheWindowRegionAlone) {
    ControlsHost host(100, 100);
    ASSERT_TRUE(
        host.LoadBody(L"<Region Name=\"box\" Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"30\" Height=\"30\"/>"));
    {
        PositionChanges changes(host.host);
        host.skin->Resize(100, 100, true);
        host.skin->InvalidateAlign(host.Find(L"box"));
        host.skin->ProcessAlignQueue();
        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(host.skin->PendingRegion(), nullptr);
    }
    PositionChanges changes(host.host);
    host.Find(L"box")->MoveTo(50, 50, 30, 30);
    host.skin->ProcessAlignQueue();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(Probe(host.host, {{20, 20}, {60, 60}}), (std::vector<bool>{true, false}));
}

// The layout pass of a DPI change shapes the window as any other pass does,
// and leaves nothing behind for the next one.
TEST(Region, TheDpiChangesPassShapesTheWindowAndTheNextPassAgain) {
    ControlsHost host(100, 100);
    ASSERT_TRUE(host.LoadBody(L"<Region Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"30\" Height=\"30\"/>"));
    EXPECT_EQ(Probe(host.host, {{15, 15}, {30, 30}, {60, 60}}), (std::vector<bool>{false, false, true}));
    host.skin->OnDpiChanged(192);
    EXPECT_EQ(host.skin->PendingRegion(), nullptr);
    EXPECT_EQ(Probe(host.host, {{15, 15}, {30, 30}, {60, 60}, {90, 90}}),
              (std::vector<bool>{true, false, false, true}));
    host.skin->Resize(100, 100, true);
    EXPECT_EQ(Probe(host.host, {{15, 15}, {30, 30}, {60, 60}, {90, 90}}),
              (std::vector<bool>{true, false, false, true}));
}

// A hidden Region cuts nothing, whether it is hidden itself or sits in a
// hidden parent; shown again it cuts at its own place.
struct HiddenCase {
    const wchar_t* hide;
    std::vector<bool> hidden;  // the probes while it is hidden
};

TEST(Region, AHiddenRegionCutsNothingAndCutsAtItsPlaceWhenShownAgain) {
    // Probes: the image's transparent ring, its opaque centre, the window's
    // top left corner, a point near it, the rectangle Region, an untouched
    // corner.
    const std::initializer_list<POINT> probes{{55, 55}, {70, 70}, {5, 5}, {15, 15}, {20, 70}, {95, 5}};
    const std::vector<bool> shown{false, true, true, true, false, true};
    const HiddenCase cases[] = {
        {L"img", {true, true, true, true, false, true}},
        {L"panel", {true, true, true, true, false, true}},
        {L"box", {false, true, true, true, true, true}},
    };
    for (const HiddenCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "hide " << std::wstring(c.hide).c_str());
        ControlsHost host(100, 100);
        ASSERT_TRUE(
            host.LoadBody(L"<Static Name=\"panel\" Align=\"fixed\" Left=\"40\" Top=\"40\" Width=\"60\" Height=\"60\">"
                          L"<Region Name=\"img\" Align=\"fixed\" Left=\"10\" Top=\"10\" Image=\"border.png\"/></Static>"
                          L"<Region Name=\"box\" Align=\"fixed\" Left=\"10\" Top=\"60\" Width=\"20\" Height=\"20\"/>"));
        EXPECT_EQ(Probe(host.host, probes), shown) << "loaded";
        AControlBase* hidden = host.Find(c.hide);
        host.skin->SetControlVisible(hidden, false);
        host.skin->ProcessAlignQueue();
        EXPECT_EQ(Probe(host.host, probes), c.hidden) << "hidden";
        host.skin->Resize(100, 100, true);
        EXPECT_EQ(Probe(host.host, probes), c.hidden) << "hidden, next pass";
        host.skin->SetControlVisible(hidden, true);
        host.skin->ProcessAlignQueue();
        EXPECT_EQ(Probe(host.host, probes), shown) << "shown again";
        host.skin->Resize(100, 100, true);
        EXPECT_EQ(Probe(host.host, probes), shown) << "shown again, next pass";
    }
}

// A Region inside a child skin takes part in every layout pass, with the
// window's own Regions: a pass of the window that leaves the child skin where
// it is, a pass of the child skin alone, a move of the child skin and a
// larger window alike.
TEST(Region, ARegionInAChildSkinTakesPartInEveryPass) {
    ControlsHost host(100, 100);
    host.Write(
        L"Child.xml",
        skintest::SkinXml(L"<Region Name=\"inner\" Align=\"fixed\" Left=\"10\" Top=\"10\" Image=\"border.png\"/>"));
    ASSERT_TRUE(
        host.LoadBody(L"<ChildSkin Name=\"child\" File=\"Child.xml\" Align=\"fixed\" Left=\"10\" Top=\"10\" "
                      L"Width=\"60\" Height=\"60\"/>"
                      L"<Region Name=\"outer\" Align=\"fixed\" Left=\"85\" Top=\"5\" Width=\"10\" Height=\"10\"/>"))
        << host.Error().error.code;
    AControlBase* child = host.Find(L"child");
    AControlBase* inner = host.Find(L"inner");
    ASSERT_TRUE(child && child->AsSkin() && inner);
    // The child's image lies at (20, 20): its ring cut, its centre kept.
    auto holesAt = [&](int x, int y, const char* pass) {
        SCOPED_TRACE(pass);
        RECT client{};
        ::GetClientRect(host.host, &client);
        EXPECT_EQ(RegionBox(host.host), (RECT{0, 0, client.right, client.bottom}));
        EXPECT_EQ(Probe(host.host, {{x + 5, y + 5}, {x + 20, y + 20}, {x + 35, y + 35}, {90, 10}, {50, 90}, {5, 95}}),
                  (std::vector<bool>{false, true, false, false, true, true}));
    };
    holesAt(20, 20, "loaded");
    host.skin->Resize(100, 100, true);
    holesAt(20, 20, "the window's pass");
    host.skin->InvalidateAlign(host.Find(L"outer"));
    host.skin->ProcessAlignQueue();
    holesAt(20, 20, "the window's queued pass");
    inner->Skin()->InvalidateAlign(inner);
    inner->Skin()->ProcessAlignQueue();
    holesAt(20, 20, "the child skin's queued pass");
    host.skin->ProcessAlignQueue();
    holesAt(20, 20, "the window's pass after it");
    child->MoveTo(40, 10, 60, 60);
    host.skin->ProcessAlignQueue();
    inner->Skin()->ProcessAlignQueue();
    holesAt(50, 20, "the child skin moved");
    host.skin->Resize(100, 100, true);
    holesAt(50, 20, "the moved child skin's next pass");
    ::SetWindowPos(host.host, nullptr, 0, 0, 150, 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    holesAt(50, 20, "a larger window");
    EXPECT_TRUE(Probe(host.host, {{140, 140}})[0]);
}

// Whether the window has a region of its own (without one it is whole).
bool HasWindowRegion(HWND window) {
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    const bool has = ::GetWindowRgn(window, region) != ERROR;
    ::DeleteObject(region);
    return has;
}

// The window's only Region hidden takes its hole away: the window region it
// set goes, once, and comes back with the Region. A Region of a child skin
// takes its hole away in the window's pass; a pass of the child skin alone
// leaves the window as it is.
struct OnlyRegionCase {
    const char* name;
    const wchar_t* body;
    const wchar_t* child;  // the child skin's body, or none
    POINT hole;            // cut while the Region is shown
    POINT kept;
};

TEST(Region, TheOnlyRegionHiddenTakesItsHoleAwayAndShownBringsItBack) {
    const OnlyRegionCase cases[] = {
        {"rectangle",
         L"<Region Name=\"r\" Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"30\" Height=\"30\"/>",
         nullptr,
         {20, 20},
         {60, 60}},
        {"image",
         L"<Region Name=\"r\" Align=\"fixed\" Left=\"0\" Top=\"0\" Image=\"border.png\"/>",
         nullptr,
         {5, 5},
         {20, 20}},
        {"image in a child skin",
         L"<ChildSkin Name=\"child\" File=\"Child.xml\" Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"60\" "
         L"Height=\"60\"/>",
         L"<Region Name=\"r\" Align=\"fixed\" Left=\"10\" Top=\"10\" Image=\"border.png\"/>",
         {25, 25},
         {40, 40}},
    };
    for (const OnlyRegionCase& c : cases) {
        SCOPED_TRACE(c.name);
        ControlsHost host(100, 100);
        if (c.child) host.Write(L"Child.xml", skintest::SkinXml(c.child));
        ASSERT_TRUE(host.LoadBody(c.body)) << host.Error().error.code;
        AControlBase* r = host.Find(L"r");
        ASSERT_TRUE(r && r->Skin());
        XXSkin* owner = r->Skin();
        // The queued passes: the child skin's alone first, then the window's.
        auto passes = [&] {
            owner->ProcessAlignQueue();
            host.skin->ProcessAlignQueue();
        };
        const std::vector<bool> shown{false, true};
        EXPECT_EQ(Probe(host.host, {c.hole, c.kept}), shown) << "loaded";
        owner->SetControlVisible(r, false);
        passes();
        EXPECT_FALSE(HasWindowRegion(host.host)) << "hidden";
        {
            // Taken back once: further passes leave the window alone.
            PositionChanges changes(host.host);
            host.skin->Resize(100, 100, true);
            owner->InvalidateAlign(r);
            passes();
            EXPECT_EQ(changes.count(), 0);
            EXPECT_FALSE(HasWindowRegion(host.host)) << "hidden, next passes";
        }
        owner->SetControlVisible(r, true);
        passes();
        EXPECT_EQ(Probe(host.host, {c.hole, c.kept}), shown) << "shown again";
        host.skin->Resize(100, 100, true);
        EXPECT_EQ(Probe(host.host, {c.hole, c.kept}), shown) << "shown again, next pass";
    }
}

// A Region given no room cuts nothing: the window that shrinks below it loses
// the hole and gets it back when it grows again.
TEST(Region, ARegionGivenNoRoomTakesItsHoleAwayUntilItHasRoomAgain) {
    ControlsHost host(100, 100);
    ASSERT_TRUE(host.LoadBody(L"<Static Align=\"top\" Height=\"80\" Color=\"#808080\"/><Region Align=\"client\"/>"));
    EXPECT_EQ(Probe(host.host, {{50, 40}, {50, 90}}), (std::vector<bool>{true, false}));
    ::SetWindowPos(host.host, nullptr, 0, 0, 100, 70, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_FALSE(HasWindowRegion(host.host));
    ::SetWindowPos(host.host, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(Probe(host.host, {{50, 40}, {50, 90}}), (std::vector<bool>{true, false}));
}

// A window whose Regions never cut (none, or one hidden from the start) has
// its region left alone by every pass.
TEST(Region, AWindowNeverShapedByARegionIsLeftAloneByEveryPass) {
    for (const wchar_t* body :
         {L"<Static Name=\"s\" Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"30\" Height=\"30\"/>",
          L"<Region Name=\"s\" Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"30\" Height=\"30\" "
          L"Show=\"0\"/>"}) {
        SCOPED_TRACE(skintest::Utf8(body));
        ControlsHost host(100, 100);
        ASSERT_TRUE(host.LoadBody(body));
        PositionChanges changes(host.host);
        host.skin->Resize(100, 100, true);
        host.skin->InvalidateAlign(host.Find(L"s"));
        host.skin->ProcessAlignQueue();
        host.skin->OnDpiChanged(96);
        EXPECT_EQ(changes.count(), 0);
        EXPECT_FALSE(HasWindowRegion(host.host));
    }
}

POINT g_cursor{};
BOOL FakeCursor(POINT* p) {
    *p = g_cursor;
    return TRUE;
}

struct SplitterCase {
    const wchar_t* panelLimits;
    int dragBy;
    int width;
};

TEST(Splitter, DragResizesTheParentWithinItsLimits) {
    SkinSeamsOverride seams;
    seams->cursorPos = FakeCursor;
    const SplitterCase cases[] = {
        {L"", 50, 150},
        {L"", 1000, 400},                  // stops at the container
        {L"MaxWidth=\"-50\"", 1000, 350},  // 50 short of the container
        {L"MaxWidth=\"200\"", 1000, 200},
        {L"MinWidth=\"60\"", -90, 60},
    };
    for (const SplitterCase& c : cases) {
        SCOPED_TRACE(skintest::Utf8(c.panelLimits) + " " + std::to_string(c.dragBy));
        ControlsHost host(400, 300);
        ASSERT_TRUE(host.LoadBody(L"<Static Name=\"panel\" Align=\"left\" Width=\"100\" Color=\"#808080\" " +
                                  std::wstring(c.panelLimits) +
                                  L"><Splitter Name=\"s\" Align=\"right\" Width=\"4\"/></Static>"));
        AControlBase* panel = host.Find(L"panel");
        auto* s = host.Get<XSplitter>(L"s");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Common().cursor, ::LoadCursorW(nullptr, IDC_SIZEWE));
        g_cursor = POINT{98, 50};
        host.Mouse(WM_MOUSEMOVE, 98, 50);
        host.Mouse(WM_LBUTTONDOWN, 98, 50, MK_LBUTTON);
        EXPECT_TRUE(AControlBaseTestPeer(*s).capture());
        g_cursor = POINT{98 + c.dragBy, 50};
        host.Mouse(WM_MOUSEMOVE, 98 + c.dragBy, 50, MK_LBUTTON);
        host.Mouse(WM_LBUTTONUP, 98 + c.dragBy, 50);
        EXPECT_FALSE(AControlBaseTestPeer(*s).capture());
        EXPECT_EQ(static_cast<int>(panel->LayoutNode()->spec.width), c.width);
        host.Commands();
        EXPECT_EQ(panel->Rect().right - panel->Rect().left, c.width);
    }
}

TEST(Splitter, AParentInNoContainerDoesNothing) {
    SkinSeamsOverride seams;
    seams->cursorPos = FakeCursor;
    ControlsHost host(400, 300);
    ASSERT_TRUE(host.LoadBody(L"<Splitter Name=\"s\" Align=\"left\" Width=\"4\"/>"));
    auto* s = host.Get<XSplitter>(L"s");
    g_cursor = POINT{2, 50};
    host.Mouse(WM_MOUSEMOVE, 2, 50);
    host.Mouse(WM_LBUTTONDOWN, 2, 50, MK_LBUTTON);
    g_cursor = POINT{100, 50};
    host.Mouse(WM_MOUSEMOVE, 100, 50, MK_LBUTTON);
    host.Mouse(WM_LBUTTONUP, 100, 50);
    EXPECT_EQ(s->Rect().right - s->Rect().left, 4);
}

}  // namespace
