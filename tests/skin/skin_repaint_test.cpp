// Repaint and re-layout queues, composition of dirty rectangles, commands to
// the host, popup-menu placement and lookups across child skins.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "RectTestUtil.h"
#include "SkinHostFixture.h"
#include "SkinSeamsTestUtil.h"
#include "skin/layout/XLayout.h"

using namespace skintest;

namespace {

// Holds every rectangle sent through the invalidation seam, in call order. A null rectangle,
// meaning the whole window, is stored as {-1,-1,-1,-1} so it can be told apart from any real
// rectangle.
std::vector<RECT> g_invalidated;
// Installed as the invalidation seam in Repaint::SetUp. It copies the rectangle, because the
// pointer is not kept past the call.
void RecordInvalidate(HWND, const RECT* r) { g_invalidated.push_back(r ? *r : RECT{-1, -1, -1, -1}); }

// Dispatches only the skin's own window's messages, leaving the host's.
void PumpSkin(XXSkin& skin) {
    // PeekMessageW is filtered by the skin's message window with PM_REMOVE. Queued skin work such
    // as WM_XSKIN_INVALIDATE runs here, while the host's messages stay queued for the tests to
    // inspect.
    MSG m;
    while (::PeekMessageW(&m, skin.MessageWindow(), 0, 0, PM_REMOVE)) ::DispatchMessageW(&m);
}

// Removes and counts the queued messages of exactly one type for one window. Tests call it once
// with the result ignored to drain leftovers from loading, then again to count only the posts made
// by the step under test.
int CountMessages(HWND window, UINT message) {
    int n = 0;
    MSG m;
    while (::PeekMessageW(&m, window, message, message, PM_REMOVE)) ++n;
    return n;
}

// Every test wraps its controls in a client-aligned Static named "back" with a blue stub colour.
// Each host invalidation goes to g_invalidated, so composed rectangles can be compared exactly.
class Repaint : public ::testing::Test {
protected:
    // The seam is installed before any Load, so invalidations made while loading are recorded too.
    // Load then discards them.
    void SetUp() override { skintest::RecordInvalidations(seams, RecordInvalidate); }
    // Returns false without pumping when the XML fails to load. Otherwise it runs the skin's
    // pending messages and composes whatever loading queued, then clears the record, so each test
    // starts with an empty dirty queue and nothing recorded.
    bool Load(const std::wstring& body) {
        if (!h.LoadXml(SkinXml(L"<Static Name=\"back\" Align=\"client\" StubColor=\"#0000ff\">" + body + L"</Static>")))
            return false;
        PumpSkin(*h.skin);
        h.skin->InvalidateControl();
        g_invalidated.clear();
        return true;
    }
    // InvalidateControl flushes the dirty queue, which is why DirtyCount is 0 afterwards. The
    // result holds the rectangles handed to the host by this flush alone, in the order they were
    // sent.
    std::vector<RECT> Compose() {
        g_invalidated.clear();
        h.skin->InvalidateControl();
        return g_invalidated;
    }
    SkinHost h;
    SkinSeamsOverride seams;
};

// Ten identical rectangles collapse into one queue entry. The zero-width {20,20,20,60} and the
// {500,10,600,50} beyond the 400-pixel-wide skin are dropped. Only the first entry stamps
// FirstQueueTick and posts a WM_XSKIN_INVALIDATE, so exactly one message is counted.
TEST_F(Repaint, EqualRectanglesQueueOnceWithOneMessage) {
    ASSERT_TRUE(Load(L""));
    // Drains any WM_XSKIN_INVALIDATE left from loading, so the count at the end sees only posts
    // from this test.
    CountMessages(h.skin->MessageWindow(), WM_XSKIN_INVALIDATE);
    for (int i = 0; i < 10; ++i) h.skin->Invalidate(RECT{10, 10, 50, 50});
    h.skin->Invalidate(RECT{20, 20, 20, 60});     // empty
    h.skin->Invalidate(RECT{500, 10, 600, 50});   // outside the skin
    EXPECT_EQ(h.skin->DirtyCount(), 1u);
    EXPECT_NE(h.skin->FirstQueueTick(), 0u);
    EXPECT_EQ(CountMessages(h.skin->MessageWindow(), WM_XSKIN_INVALIDATE), 1);
}

// {10,10,50,50} and {40,40,80,70} overlap, so they unite into {10,10,80,70}: the smaller left and
// top with the larger right and bottom. The united rectangle keeps the first one's place ahead of
// {200,200,220,220}.
TEST_F(Repaint, OverlappingRectanglesAreUnitedAndDisjointOnesKeptApart) {
    ASSERT_TRUE(Load(L""));
    h.skin->Invalidate(RECT{10, 10, 50, 50});
    h.skin->Invalidate(RECT{200, 200, 220, 220});
    h.skin->Invalidate(RECT{40, 40, 80, 70});
    const std::vector<RECT> drawn = Compose();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], (RECT{10, 10, 80, 70}));
    EXPECT_EQ(drawn[1], (RECT{200, 200, 220, 220}));
    EXPECT_EQ(h.skin->DirtyCount(), 0u);
    EXPECT_NE(h.skin->LastInvalidateTick(), 0u);
}

// {20,20,30,30} lies inside {10,10,50,50} and the second {10,10,50,50} repeats it, so both are
// dropped and only two entries remain.
TEST_F(Repaint, TheQueueDropsCoveredRectanglesAndStaysBounded) {
    ASSERT_TRUE(Load(L""));
    h.skin->Invalidate(RECT{10, 10, 50, 50});
    h.skin->Invalidate(RECT{100, 100, 110, 110});
    h.skin->Invalidate(RECT{20, 20, 30, 30});  // inside the first, not next to it
    h.skin->Invalidate(RECT{10, 10, 50, 50});
    EXPECT_EQ(h.skin->DirtyCount(), 2u);
    // Thousands of separate rectangles: the queue keeps at most its limit,
    // and what is composed still covers every one of them.
    for (int i = 0; i < 5000; ++i) h.skin->Invalidate(RECT{(i * 7) % 390, (i * 13) % 290, (i * 7) % 390 + 1, (i * 13) % 290 + 1});
    // The 5000 one-pixel rectangles lie within 0..390 by 0..290, all inside the 400 x 300 skin, so
    // none are dropped as outside. The queue must still stay within kMaxDirtyRects.
    EXPECT_LE(h.skin->DirtyCount(), XXSkin::kMaxDirtyRects);
    const std::vector<RECT> drawn = Compose();
    EXPECT_LE(drawn.size(), XXSkin::kMaxDirtyRects);
    // Checks every 97th rectangle's top-left pixel. For example, i = 97 gives (679 % 390, 1261 %
    // 290) = (289, 101), which must fall inside some composed rectangle. PtInRect includes left
    // and top, so a 1x1 rectangle's own pixel counts.
    for (int i = 0; i < 5000; i += 97) {
        const POINT p{(i * 7) % 390, (i * 13) % 290};
        EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const RECT& r) { return ::PtInRect(&r, p); })) << i;
    }
}

// The child fills the client-aligned "back", which fills the skin, so its coordinates equal the
// top skin's. Its invalidation lands only in the top skin's queue: the child's count stays 0.
TEST_F(Repaint, AChildSkinsRectangleIsQueuedAndComposedOnceByItsTopSkin) {
    h.Write(L"Child.xml", SkinXml(L"<Static Name=\"inner\" StubColor=\"#00ff00\" Align=\"client\"/>"));
    ASSERT_TRUE(Load(L"<ChildSkin File=\"Child.xml\" ID=\"IDC_CHILD\" Align=\"client\"/>"));
    XXSkin* child = h.skin->FindControlByName(L"IDC_CHILD")->AsSkin();
    ASSERT_NE(child, nullptr);
    child->Invalidate(RECT{10, 10, 40, 40});
    EXPECT_EQ(child->DirtyCount(), 0u);
    EXPECT_EQ(h.skin->DirtyCount(), 1u);
    // Only the rectangles sent while the two skins pump are compared. The result is one rectangle,
    // not one per skin.
    g_invalidated.clear();
    PumpSkin(*child);
    PumpSkin(*h.skin);
    EXPECT_EQ(g_invalidated, (std::vector<RECT>{RECT{10, 10, 40, 40}}));
}

// Each case widens the dirty rectangle by the control under it. Glass (Alpha) turns
// {90,90,110,110} into its union with {100,100,150,150}, giving {90,90,150,150}. Frost (Blur)
// gives {200,100,260,160}. A label with text grows from a rectangle inside it to its whole
// {300,100,350,150}. The plain control leaves the rectangle unchanged.
TEST_F(Repaint, SeeThroughAndTextControlsWidenTheRectangle) {
    ASSERT_TRUE(Load(L"<Static Name=\"glass\" Align=\"fixed\" Left=\"100\" Top=\"100\" Width=\"50\" Height=\"50\""
                     L" Alpha=\"128\"/>"
                     L"<Static Name=\"frost\" Align=\"fixed\" Left=\"200\" Top=\"100\" Width=\"50\" Height=\"50\""
                     L" Blur=\"2\"/>"
                     L"<Static Name=\"label\" Align=\"fixed\" Left=\"300\" Top=\"100\" Width=\"50\" Height=\"50\""
                     L" Text=\"x\"/>"
                     L"<Static Name=\"plain\" Align=\"fixed\" Left=\"100\" Top=\"200\" Width=\"50\" Height=\"50\"/>"));
    struct {
        RECT dirty, drawn;
    } cases[] = {
        {{90, 90, 110, 110}, {90, 90, 150, 150}},
        {{240, 140, 260, 160}, {200, 100, 260, 160}},
        {{340, 140, 345, 145}, {300, 100, 350, 150}},
        {{90, 190, 110, 210}, {90, 190, 110, 210}},
    };
    // Each case is composed on its own, so one case's widened rectangle cannot merge with the
    // next.
    for (const auto& c : cases) {
        h.skin->Invalidate(c.dirty);
        const std::vector<RECT> drawn = Compose();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0], c.drawn);
    }
}

// With right-to-left on, x is mirrored across the 400-pixel width: left becomes 400 - 50 = 350 and
// right becomes 400 - 10 = 390. y is untouched.
TEST_F(Repaint, RightToLeftMirrorsTheDirtyRectangle) {
    h.params.rtl = 1;
    ASSERT_TRUE(Load(L""));
    h.skin->Invalidate(RECT{10, 20, 50, 60});
    const std::vector<RECT> drawn = Compose();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], (RECT{350, 20, 390, 60}));
}

TEST_F(Repaint, UnloadDropsTheQueuesAndPaintingFindsNoBuffer) {
    // The menu button, the queued rectangle, the queued re-layout and the posted command give
    // Unload state in every queue to drop.
    ASSERT_TRUE(Load(L"<Button ID=\"IDM_X\" Menu=\"1\"/>"));
    h.skin->Invalidate(RECT{10, 10, 50, 50});
    h.skin->InvalidateAlign(h.Stub(L"back"));
    h.skin->PostCommand(5);
    h.skin->Unload(false);
    EXPECT_EQ(h.skin->DirtyCount(), 0u);
    EXPECT_EQ(h.skin->AlignQueueCount(), 0u);
    EXPECT_EQ(h.skin->PopupOwner(), nullptr);
    EXPECT_EQ(h.skin->NextMenuButton(), nullptr);
    // No composition buffer remains after Unload, so a later paint has no pixels to copy.
    EXPECT_EQ(h.skin->Composition().pixels, nullptr);
    ::InvalidateRect(h.host, nullptr, FALSE);
    ::UpdateWindow(h.host);  // the host subclass paints nothing now
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&m);
}

// With layered composition, GetTopLevelItems lists the root and then the TopLevelItem. The root
// buffer shows only the blue background (0xFFFF0000 in AABBGGRR) at (20,20), although the layer
// covers that point.
TEST_F(Repaint, LayeredCompositionKeepsTopLevelItemsInTheirOwnBuffers) {
    h.params.layeredComposition = 1;
    h.params.rootAsLayer = 1;
    ASSERT_TRUE(Load(L"<Static Name=\"layer\" TopLevelItem=\"1\" Align=\"fixed\" Left=\"10\" Top=\"10\""
                     L" Width=\"50\" Height=\"50\" StubColor=\"#00ff00\"/>"));
    StubControl* layer = h.Stub(L"layer");
    const std::vector<AControlBase*> items = h.skin->GetTopLevelItems();
    EXPECT_EQ(items, (std::vector<AControlBase*>{h.skin.get(), layer}));
    EXPECT_EQ(h.skin->Composition().GetPixel(20, 20), 0xFFFF0000u);  // the layer is not drawn into the root
    // (5,5) is in the layer's own coordinates, which is skin point (15,15), since the layer sits
    // at (10,10).
    EXPECT_EQ(layer->Composition().GetPixel(5, 5), 0xFF00FF00u);
    layer->colour = 0x0000FF;
    // Re-renders only the layer's buffer. The composed rectangle that follows comes back
    // unchanged, and the root pixel stays blue, so redrawing never copies the layer into the root.
    layer->Render(0);
    h.skin->Invalidate(RECT{20, 20, 30, 30});
    const std::vector<RECT> drawn = Compose();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], (RECT{20, 20, 30, 30}));
    EXPECT_EQ(layer->Composition().GetPixel(5, 5), 0xFF0000FFu);
    EXPECT_EQ(h.skin->Composition().GetPixel(20, 20), 0xFFFF0000u);
}

// No "back" here: only a 10x10 control at the origin. A rectangle at 100..120 covers no control,
// so composing hands the host nothing.
TEST_F(Repaint, NothingUnderTheRectangleInvalidatesNothing) {
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\"/>")));
    // Flushes what loading queued, so the later Compose sees only the new rectangle.
    h.skin->InvalidateControl();
    h.skin->Invalidate(RECT{100, 100, 120, 120});
    EXPECT_TRUE(Compose().empty());
}

// A top-docked control and a hidden one each queue their parent's rectangle (back). The fixed
// "free" control queues only its own {50,50,70,70}. Two InvalidateAlign calls for one control
// queue one entry and post one WM_XSKIN_INVALIDATEALIGN.
TEST_F(Repaint, ReLayoutQueueInvalidatesParentsOfDockedControls) {
    ASSERT_TRUE(Load(L"<Static Name=\"dock\" Align=\"top\" Height=\"20\"/>"
                     L"<Static Name=\"free\" Align=\"fixed\" Left=\"50\" Top=\"50\" Width=\"20\" Height=\"20\"/>"
                     L"<Static Name=\"hidden\" Align=\"fixed\" Left=\"90\" Top=\"50\" Width=\"20\" Height=\"20\""
                     L" Show=\"0\"/>"));
    // Captured before the loop, because both the dock case and the hidden case expect this
    // rectangle.
    const RECT back = h.Stub(L"back")->Rect();
    CountMessages(h.skin->MessageWindow(), WM_XSKIN_INVALIDATEALIGN);
    struct {
        const wchar_t* name;
        RECT expected;
    } cases[] = {{L"dock", back}, {L"free", RECT{50, 50, 70, 70}}, {L"hidden", back}};
    for (const auto& c : cases) {
        StubControl* control = h.Stub(c.name);
        h.skin->InvalidateAlign(control);
        h.skin->InvalidateAlign(control);
        EXPECT_EQ(h.skin->AlignQueueCount(), 1u);
        EXPECT_EQ(CountMessages(h.skin->MessageWindow(), WM_XSKIN_INVALIDATEALIGN), 1);
        h.skin->ProcessAlignQueue();
        EXPECT_EQ(h.skin->AlignQueueCount(), 0u);
        ASSERT_EQ(h.skin->DirtyCount(), 1u) << c.name;
        EXPECT_EQ(h.skin->DirtyList()[0], c.expected) << c.name;
        // Empties the dirty queue, so the next case's DirtyCount starts at 0.
        Compose();
    }
    // MoveTo queues a re-layout that moves the control.
    h.Stub(L"free")->MoveTo(60.0f, 50.0f, 20.0f, 20.0f);
    // Processing the queued re-layout moves the control 10 pixels right, keeping its 20 x 20 size:
    // {60,50,80,70}.
    h.skin->InvalidateControl();
    EXPECT_EQ(h.Stub(L"free")->Rect(), (RECT{60, 50, 80, 70}));
}

// Worked numbers for the blend: e = 128 * 255 >> 8 = 127. Red, the low byte, is 255 * 127 >> 8 =
// 126. Blue, bits 16..23, is (65280 - 32385) >> 8 = 128. Alpha stays 255. Green is 0 in both
// colours, so it is not checked.
TEST_F(Repaint, TranslucentControlIsBlendedOverItsBackground) {
    ASSERT_TRUE(Load(L"<Static Name=\"glass\" Align=\"fixed\" Left=\"100\" Top=\"100\" Width=\"50\" Height=\"50\""
                     L" Alpha=\"128\" StubColor=\"#ff0000\"/>"));
    // Invalidating the whole skin rectangle makes Compose redraw every pixel before sampling.
    h.skin->Invalidate(h.skin->Rect());
    Compose();
    const XBitmap& root = h.skin->Composition();
    EXPECT_EQ(root.GetPixel(10, 10), 0xFFFF0000u);  // the blue background (0xAABBGGRR)
    const uint32_t mixed = root.GetPixel(120, 120);
    // Opaque red at opacity 128 over opaque blue: effective alpha
    // e = 128 * 255 >> 8, each channel d + (s - d) * e / 256.
    const int e = 128 * 255 >> 8;
    EXPECT_EQ(static_cast<int>(mixed & 0xFF), 255 * e >> 8);
    EXPECT_EQ(static_cast<int>((mixed >> 16) & 0xFF), (255 * 256 - 255 * e) >> 8);
    EXPECT_EQ(mixed >> 24, 0xFFu);
}

// Every whole repaint composes the skin over its background alone, as the
// first did, and a repaint of a part gives the pixels a whole one gives.
TEST(SkinRepaintAgain, SeeThroughLayersGiveTheFirstCompositionsBytes) {
    // Each case pairs a label for SCOPED_TRACE with the layered and root-as-layer switches and the
    // skin body to load.
    struct {
        const char* what;
        bool layered, rootAsLayer;
        const wchar_t* body;
    } cases[] = {
        {"half-transparent image on the background", false, false,
         L"<Static Align=\"client\" StubColor=\"#336699\" StubAlpha=\"128\"/>"},
        {"layer inside a control that draws nothing", false, false,
         L"<Static Align=\"client\" StubEmpty=\"1\"><Static Align=\"top\" Height=\"50\" StubColor=\"#00ff00\"/>"
         L"<Static Align=\"client\" TopLevelItem=\"1\" StubColor=\"#ff0000\" StubAlpha=\"128\"/></Static>"},
        {"layered", true, false,
         L"<Static Align=\"client\" TopLevelItem=\"1\" StubColor=\"#336699\" StubAlpha=\"128\">"
         L"<Static Align=\"top\" Height=\"50\" StubColor=\"#00ff00\" StubAlpha=\"100\" Text=\"x\"/></Static>"},
        {"layered with the root as a layer", true, true,
         L"<Static Align=\"client\" StubColor=\"#336699\" StubAlpha=\"128\" Text=\"x\"/>"
         L"<Static Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"100\" Height=\"100\" TopLevelItem=\"1\""
         L" StubColor=\"#00ff00\" StubAlpha=\"100\"/>"},
    };
    // A fresh host per case, so buffers and settings never carry over from one case to the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SkinHost h;
        h.params.layeredComposition = c.layered ? 1 : 0;
        h.params.rootAsLayer = c.rootAsLayer ? 1 : 0;
        ASSERT_TRUE(h.LoadXml(SkinXml(c.body)));
        PumpSkin(*h.skin);
        // Captured after the pump that finishes loading. This is the reference every later repaint
        // must match byte for byte.
        const std::vector<uint8_t> first = CompositionBytes(*h.skin);
        // Two extra rounds expose accumulation. A repaint that blended over the previous frame
        // would let the half-transparent areas drift further each round.
        for (int round = 2; round <= 3; ++round) {
            h.skin->RedrawAll();
            EXPECT_TRUE(CompositionBytes(*h.skin) == first) << "RedrawAll, repaint " << round;
            h.skin->Resize(400, 300, true);
            EXPECT_TRUE(CompositionBytes(*h.skin) == first) << "Resize, repaint " << round;
            h.skin->Invalidate(RECT{20, 20, 60, 60});
            h.skin->InvalidateControl();
            EXPECT_TRUE(CompositionBytes(*h.skin) == first) << "a part, repaint " << round;
        }
    }
}

// Records each OnCommand id with its name. The other callbacks do nothing, except that
// OnScriptInit reports success.
class Commands : public IXSkinCallback {
public:
    void OnCommand(UINT id, const wchar_t* name) override { commands.emplace_back(id, name); }
    void OnPostMessage(UINT, WPARAM, LPARAM) override {}
    void OnBeginLayout(const RECT*) override {}
    void OnEndLayout() override {}
    int OnCallFunc(const wchar_t*, XScriptValue**, int, XScriptValue*) override { return 0; }
    bool OnScriptInit() override { return true; }
    std::vector<std::pair<UINT, std::wstring>> commands;
};

// With withBoth 0 (no postCommands, no callback), nothing reaches the host. With 1, the host gets
// WM_COMMAND 4000 then 12345 with lParam 0. The callback sees only 4000 with its name, not the
// unnamed 12345.
TEST(SkinCommands, DeliveredByPostAndCallbackOnlyWhenAsked) {
    for (int withBoth = 0; withBoth < 2; ++withBoth) {
        SCOPED_TRACE(withBoth);
        SkinHost h;
        Commands callback;
        h.params.postCommands = withBoth;
        h.params.callback = withBoth ? &callback : nullptr;
        // Registered before loading, so Command="IDC_GO" resolves to 4000.
        h.skin->Ids().SetId(L"IDC_GO", 4000);
        ASSERT_TRUE(h.LoadXml(SkinXml(L"<Button Name=\"go\" Command=\"IDC_GO\"/>")));
        // Drains the host's WM_COMMAND queue, so the later peek collects only this test's posts.
        CountMessages(h.host, WM_COMMAND);
        h.Stub(L"go")->OnLButtonUp(POINT{1, 1}, 0);
        h.skin->PostCommand(12345);  // an id without a name
        // The skin's queued messages produce the host's WM_COMMANDs. The host queue is not
        // dispatched, so the loop below can still read them.
        PumpSkin(*h.skin);
        std::vector<WPARAM> posted;
        MSG m;
        while (::PeekMessageW(&m, h.host, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
            EXPECT_EQ(m.lParam, 0);
            posted.push_back(m.wParam);
        }
        if (withBoth) {
            EXPECT_EQ(posted, (std::vector<WPARAM>{4000, 12345}));
            ASSERT_EQ(callback.commands.size(), 1u);
            EXPECT_EQ(callback.commands[0].first, 4000u);
            EXPECT_EQ(callback.commands[0].second, L"IDC_GO");
        } else {
            EXPECT_TRUE(posted.empty());
        }
    }
}

// One recorded call to the popup seam: its flags, screen position and the rectangle the menu must
// not cover.
struct TrackCall {
    UINT flags;
    int x, y;
    RECT exclude;
};
std::vector<TrackCall> g_tracks;
// Replaces popup tracking. It records the call and returns 77, which TrackPopupMenu must pass back
// as its result.
BOOL RecordTrack(HMENU, UINT flags, int x, int y, HWND, const TPMPARAMS* p) {
    g_tracks.push_back(TrackCall{flags, x, y, p->rcExclude});
    return 77;
}

// Moving the host to (100,50) makes the client-to-screen offset non-zero. With the button's
// rectangle {10,20,70,50} left to right, the menu opens at origin + (10,50) and excludes origin +
// {10,20,70,50}. For right-to-left, left and right become 400 - right and 400 - left.
TEST(SkinPopupMenu, PlacedUnderTheButtonAlsoMirrored) {
    SkinSeamsOverride seams;
    seams->trackPopup = RecordTrack;
    for (int rtl = 0; rtl < 2; ++rtl) {
        SCOPED_TRACE(rtl);
        SkinHost h;
        h.params.rtl = static_cast<uint8_t>(rtl);
        ASSERT_TRUE(h.LoadXml(SkinXml(L"<Button Name=\"m\" ID=\"IDC_MENU\" Align=\"fixed\" Left=\"10\" Top=\"20\""
                                      L" Width=\"60\" Height=\"30\" Menu=\"1\"/>")));
        ::SetWindowPos(h.host, nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        UINT id = 0;
        ASSERT_TRUE(h.skin->Ids().LookupName(L"IDC_MENU", &id));
        HMENU menu = ::CreatePopupMenu();
        g_tracks.clear();
        EXPECT_EQ(h.skin->TrackPopupMenu(id, h.host, menu, menu), 77);
        // The menu is destroyed once tracking returns. The button gets OnMouseLeave, and the popup
        // owner is cleared.
        EXPECT_FALSE(::IsMenu(menu));
        ASSERT_EQ(g_tracks.size(), 1u);
        POINT origin{0, 0};
        ::ClientToScreen(h.host, &origin);
        const RECT r = h.Stub(L"m")->Rect();
        const LONG left = rtl ? 400 - r.right : r.left, right = rtl ? 400 - r.left : r.right;
        EXPECT_EQ(g_tracks[0].flags, UINT(TPM_RETURNCMD | TPM_VERTICAL | TPM_RIGHTBUTTON));
        EXPECT_EQ(g_tracks[0].x, origin.x + left);
        EXPECT_EQ(g_tracks[0].y, origin.y + r.bottom);
        EXPECT_EQ(g_tracks[0].exclude, (RECT{origin.x + left, origin.y + r.top, origin.x + right, origin.y + r.bottom}));
        EXPECT_TRUE(h.Stub(L"m")->Called(L"OnMouseLeave"));
        EXPECT_EQ(h.skin->PopupOwner(), nullptr);
        // An unknown id opens nothing and still destroys the menu.
        HMENU other = ::CreatePopupMenu();
        // Unknown id: the result is 0, the seam is not called (still one call) and the menu is
        // still destroyed.
        EXPECT_EQ(h.skin->TrackPopupMenu(99999, h.host, other, other), 0);
        EXPECT_FALSE(::IsMenu(other));
        EXPECT_EQ(g_tracks.size(), 1u);
    }
}

// Lookups from a child skin. "Static" is found among custom tags only when the search may reach
// the parent (last argument true). The child's ids resolve its own controls. SetControlText
// returns 1 for a known id and 0 for the unknown 4242.
TEST(SkinLookups, ChildSkinsFindTheParentsTagsAndNames) {
    SkinHost h;
    h.Write(L"Child.xml", SkinXml(L"<Static Name=\"inner\" ID=\"IDC_INNER\" Text=\"a\" Align=\"client\"/>"));
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<ChildSkin File=\"Child.xml\" ID=\"IDC_CHILD\" Align=\"client\"/>")));
    XXSkin* child = h.skin->FindControlByName(L"IDC_CHILD")->AsSkin();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->IsChildSkin());
    XSkinCustomTag entry;
    EXPECT_FALSE(child->FindCustomTag(L"Static", &entry, false));
    EXPECT_TRUE(child->FindCustomTag(L"Static", &entry, true));
    AControlBase* inner = child->FindControlByName(L"IDC_INNER");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Rect(), h.skin->Rect());  // the child skin laid its tree out inside its rectangle
    UINT id = 0;
    ASSERT_TRUE(child->Ids().LookupName(L"IDC_INNER", &id));
    EXPECT_EQ(child->SetControlText(id, L"b"), 1);
    EXPECT_EQ(inner->GetText(), L"b");
    EXPECT_EQ(child->SetControlText(4242, L"b"), 0);
    // Invalidations inside the child reach the top skin.
    h.skin->InvalidateControl();
    child->Invalidate(RECT{1, 1, 5, 5});
    EXPECT_EQ(h.skin->DirtyCount(), 1u);
}

}  // namespace
