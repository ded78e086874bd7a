// A skin on the screen: the window's pixels against the root composition
// buffer, and the glide from one open menu button to its neighbour (the
// cursor is moved, so these take the desktop lock).
#include <gtest/gtest.h>

#include "SkinHostFixture.h"

using namespace skintest;

namespace {

// The predicate never returns true, so this pumps messages for the whole ms budget instead of
// stopping early.
void PumpAll(DWORD ms) {
    nftest::PumpMessagesUntil(ms, [] { return false; });
}

// Copies the window's top-left 400 by 300 pixels, the same size as the host and the composition,
// into a new 32-bit bitmap; the bitmap's DC is released before the window's.
XBitmap Shot(HWND window) {
    XBitmap shot;
    shot.Create(400, 300, 32);
    HDC dc = ::GetDC(window);
    ::BitBlt(shot.GetDC(), 0, 0, 400, 300, dc, 0, 0, SRCCOPY);
    shot.ReleaseDC();
    ::ReleaseDC(window, dc);
    return shot;
}

TEST(SkinScreen, WindowShowsTheRootComposition) {
    SkinHost h;
    ::SetWindowPos(h.host, HWND_TOPMOST, 0, 0, 400, 300, SWP_SHOWWINDOW);
    ASSERT_TRUE(h.LoadXml(SkinXml(
        L"<Static Align=\"client\" StubColor=\"#2040c0\">"
        L"<Static Align=\"left\" Width=\"100\" StubColor=\"#10e010\"/>"
        L"<Static Align=\"fixed\" Left=\"150\" Top=\"100\" Width=\"100\" Height=\"80\" StubColor=\"#ff0000\""
        L" Alpha=\"128\"/></Static>")));
    ::UpdateWindow(h.host);
    PumpAll(50);
    const XBitmap shot = Shot(h.host);
    ASSERT_TRUE(shot.pixels);
    const XBitmap& root = h.skin->Composition();
    int differences = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) differences += (shot.GetPixel(x, y) & 0xFFFFFF) != (root.GetPixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differences, 0);
    // (50,50) falls in the 100-pixel-wide left strip, so it shows the strip's green.
    EXPECT_EQ(root.GetPixel(50, 50) & 0xFFFFFF, 0x10E010u);
    // (300,250) lies right of the strip and below the half-transparent red box at 150..250 by
    // 100..180, so it shows the client colour #2040c0, read back with its first and last bytes
    // swapped.
    EXPECT_EQ(root.GetPixel(300, 250) & 0xFFFFFF, 0xC04020u);
}

TEST(SkinScreen, RightToLeftSkinsAreLaidOutMirrored) {
    SkinHost h;
    h.params.rtl = 1;
    ::SetWindowPos(h.host, HWND_TOPMOST, 0, 0, 400, 300, SWP_SHOWWINDOW);
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Align=\"client\" StubColor=\"#2040c0\">"
                                  L"<Static Align=\"left\" Width=\"100\" StubColor=\"#10e010\"/></Static>")));
    ::UpdateWindow(h.host);
    PumpAll(50);
    const XBitmap shot = Shot(h.host);
    // With rtl set, the left-aligned strip is mirrored to x 300..400, so x 350 is green and x 50
    // shows the client colour.
    EXPECT_EQ(shot.GetPixel(350, 150) & 0xFFFFFF, 0x10E010u);
    EXPECT_EQ(shot.GetPixel(50, 150) & 0xFFFFFF, 0xC04020u);
}

TEST(SkinScreen, MovingOntoANeighbouringMenuButtonOpensItsMenu) {
    SkinHost h;
    ::SetWindowPos(h.host, HWND_TOPMOST, 0, 0, 400, 300, SWP_SHOWWINDOW);
    ASSERT_TRUE(h.LoadXml(SkinXml(
        L"<Button Name=\"file\" ID=\"IDM_FILE\" Menu=\"1\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"60\""
        L" Height=\"20\"/>"
        L"<Button Name=\"edit\" ID=\"IDM_EDIT\" Menu=\"1\" Align=\"fixed\" Left=\"300\" Top=\"0\" Width=\"60\""
        L" Height=\"20\"/>")));
    UINT fileId = 0;
    ASSERT_TRUE(h.skin->Ids().LookupName(L"IDM_FILE", &fileId));
    // The cursor is parked over the edit button, at x 330 inside its 300..360 span, before the
    // file button's menu opens.
    POINT onEdit{330, 10};
    ::ClientToScreen(h.host, &onEdit);
    ::SetCursorPos(onEdit.x, onEdit.y);
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenuW(menu, MF_STRING, 1, L"One");
    ::AppendMenuW(menu, MF_STRING, 2, L"Two");
    const DWORD start = ::GetTickCount();
    // Timer 4 finds the other menu button under the cursor and cancels this menu.
    EXPECT_EQ(h.skin->TrackPopupMenu(fileId, h.host, menu, menu), 0);
    // The menu loop must return in under three seconds.
    EXPECT_LT(::GetTickCount() - start, 3000u);
    StubButton* edit = dynamic_cast<StubButton*>(h.Stub(L"edit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(h.skin->NextMenuButton(), edit);
    nftest::PumpMessagesUntil(1000, [&] { return edit->Called(L"OnLButtonUp"); });
    EXPECT_TRUE(edit->Called(L"OnLButtonUp"));
    EXPECT_EQ(edit->states, (std::vector<int>{kSkinButtonPressed}));
    EXPECT_TRUE(edit->Called(L"HoverLinkedButtons"));
    EXPECT_TRUE(h.Stub(L"file")->Called(L"OnMouseLeave"));
}

}  // namespace
