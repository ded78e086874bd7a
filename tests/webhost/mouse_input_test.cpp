// Mouse input for the browser: what a view forwards to the stand-in
// runtime's composition controller. Moves the real cursor.
#include "tests/webhost/WebvineFixture.h"

using namespace webhosttest;

namespace {

class MouseInputTest : public WebViewFlowTest {
protected:
    void SetUp() override {
        WebViewFlowTest::SetUp();
        view_ = ReadyView(Params(), nullptr);
        ASSERT_NE(view_, nullptr);
        hwnd_ = view_->GetHwnd();
        POINT inside{50, 40};
        ::ClientToScreen(hwnd_, &inside);
        ::SetCursorPos(inside.x, inside.y);
        nftest::PumpMessages(20);
        state_->mouse.clear();
    }
    void Send(UINT message, WPARAM wParam, int x, int y) {
        ::SendMessageW(hwnd_, message, wParam, MAKELPARAM(x, y));
    }
    std::vector<int> Kinds() const {
        std::vector<int> k;
        for (const auto& e : state_->mouse) k.push_back(e.kind);
        return k;
    }
    IWebView* view_ = nullptr;
    HWND hwnd_ = nullptr;
};

}  // namespace

TEST_F(MouseInputTest, WheelUsesTheCursorPositionAndSignedDelta) {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    POINT client = cursor;
    ::ScreenToClient(hwnd_, &client);
    // lParam holds a screen point far from the cursor: it must be ignored.
    Send(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WORD(-120)), 1, 1);
    Send(WM_MOUSEHWHEEL, MAKEWPARAM(0, 240), 1, 1);
    ASSERT_EQ(state_->mouse.size(), 2u);
    EXPECT_EQ(state_->mouse[0].kind, WM_MOUSEWHEEL);
    EXPECT_EQ(state_->mouse[0].keys, MK_CONTROL);
    EXPECT_EQ(state_->mouse[0].data, UINT32(-120));
    EXPECT_EQ(state_->mouse[0].point.x, client.x);
    EXPECT_EQ(state_->mouse[0].point.y, client.y);
    EXPECT_EQ(state_->mouse[1].data, 240u);
}

TEST_F(MouseInputTest, LeavingTheViewSendsExactlyOneLeave) {
    Send(WM_MOUSEMOVE, 0, 30, 30);
    Send(WM_MOUSEMOVE, 0, 31, 30);
    Send(WM_MOUSEMOVE, 0, -5, 30);  // outside
    Send(WM_MOUSEMOVE, 0, -9, 30);  // still outside: nothing more
    nftest::PumpMessages(50);       // no late notification from the system either
    EXPECT_EQ(Kinds(), (std::vector<int>{WM_MOUSEMOVE, WM_MOUSEMOVE, WM_MOUSELEAVE}));
    EXPECT_EQ(state_->mouse[1].point.x, 31);
    EXPECT_EQ(state_->mouse[2].point.x, 0);
}

TEST_F(MouseInputTest, DragKeepsTheCaptureUntilTheButtonIsReleased) {
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 40, 40);
    EXPECT_EQ(::GetCapture(), hwnd_);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 900, -50);  // dragged out of the view
    Send(WM_LBUTTONUP, 0, 900, -50);
    EXPECT_NE(::GetCapture(), hwnd_);
    ASSERT_EQ(Kinds(), (std::vector<int>{WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}));
    EXPECT_EQ(state_->mouse[1].point.x, 900);
    EXPECT_EQ(state_->mouse[1].point.y, -50);
    EXPECT_EQ(state_->mouse[1].keys, MK_LBUTTON);

    // Released: outside moves no longer reach the browser, but it is told
    // once that the mouse left.
    Send(WM_MOUSEMOVE, 0, 900, -50);
    Send(WM_MOUSEMOVE, 0, 901, -50);
    EXPECT_EQ(Kinds(), (std::vector<int>{WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_MOUSELEAVE}));
}

TEST_F(MouseInputTest, ExtraButtonsCarryTheirButtonNumber) {
    Send(WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON2, XBUTTON2), 20, 20);
    Send(WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON2), 20, 20);
    ASSERT_EQ(state_->mouse.size(), 2u);
    EXPECT_EQ(state_->mouse[0].data, UINT32(XBUTTON2));
    EXPECT_EQ(state_->mouse[0].keys, MK_XBUTTON2);
    EXPECT_EQ(state_->mouse[1].data, UINT32(XBUTTON2));
    EXPECT_NE(::GetCapture(), hwnd_);
    // Other buttons carry no data.
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 20, 20);
    Send(WM_RBUTTONUP, 0, 20, 20);
    EXPECT_EQ(state_->mouse[2].data, 0u);
}

TEST_F(MouseInputTest, CaptureTakenAwayEndsTheDragAtTheButtonRelease) {
    Send(WM_MOUSEMOVE, 0, 40, 40);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 40, 40);
    ASSERT_EQ(::GetCapture(), hwnd_);
    ::SetCapture(parent_);  // another window takes the mouse
    Send(WM_LBUTTONUP, 0, 900, -50);
    EXPECT_EQ(::GetCapture(), parent_);  // not released by the view
    ::ReleaseCapture();
    Send(WM_MOUSEMOVE, 0, 900, -50);  // outside and no longer dragging: only the leave
    Send(WM_MOUSEMOVE, 0, 901, -50);
    EXPECT_EQ(Kinds(), (std::vector<int>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSELEAVE}));
}
