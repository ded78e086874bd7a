/*
 * Tests the modal message box through its public call and through XMessageBoxDlgTestPeer, which
 * exposes the buttons, check box, body bitmap, measured sizes, font and DPI. Each test creates a
 * BoxDriver before it opens the box. The driver's thread timer fires inside the box's own modal
 * loop and calls a step lambda with the box window. The step reads state into locals of the test,
 * then posts a key or command that ends the box. The value returned by XMessageBox or DoModal, and
 * the values the step recorded, are checked only after the loop has returned. The fixture loads
 * the DPI functions before each test. Afterwards it drops the shared box config and drains any
 * leftover WM_QUIT.
 */
#include "foundation/XMessageBox.h"
#include "foundation/XDpiApi.h"
#include "tests/support/TestSupport.h"
#include "tests/foundation/XMessageBoxDlgTestPeer.h"
#include <gtest/gtest.h>
#include <functional>

namespace {

// Every box in these tests is opened with this title, and Tick finds the box by it together with
// the standard dialog class "#32770", so a window with another title is never stepped.
const wchar_t kCaption[] = L"NfTestBox";

// Drives a running box from a thread timer, which the box's own loop
// dispatches: `step` is called every 20 ms with the box until it returns true.
// A box that never ends is given WM_QUIT after 10 s so a fault fails instead
// of hanging.
class BoxDriver {
public:
    // step_ and start_ are static and shared, so a driver created while another lives replaces the
    // first one's step and restarts the shared 10 s clock.
    explicit BoxDriver(std::function<bool(HWND)> step) {
        step_ = std::move(step);
        start_ = ::GetTickCount();
        // A null window and id 0 create a thread timer. Its WM_TIMER is dispatched by whatever
        // loop runs on this thread, which here is the box's modal loop, so the step runs while
        // DoModal is still blocked. The returned id is kept for KillTimer.
        timer_ = ::SetTimer(nullptr, 0, 20, &BoxDriver::Tick);
    }
    // Clearing the static step matters because each step captures the test's locals by reference,
    // and no later tick may call it once those locals are gone.
    ~BoxDriver() {
        ::KillTimer(nullptr, timer_);
        step_ = nullptr;
    }

private:
    // Checks the deadline first, then looks for a visible box. Ticks before the box appears or
    // after it has closed do nothing, so the step only ever sees a shown box.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        // The unsigned subtraction survives a GetTickCount wrap. For example, a start of
        // 4294967000 and a current count of 300 give 596 ms.
        if (::GetTickCount() - start_ > 10000) {
            ::PostQuitMessage(99);
            // Restarting the clock gives a box that ignores the first quit another one 10 s later,
            // instead of a quit on every 20 ms tick.
            start_ = ::GetTickCount();
            return;
        }
        HWND box = ::FindWindowW(L"#32770", kCaption);
        // A hidden box is skipped because steps read the layout, focus and body image, and those
        // are only settled once the box is shown.
        if (!box || !::IsWindowVisible(box) || !step_) return;
        // True retires the step so later ticks leave the box alone. False keeps it for the next
        // tick, which lets tests act in phases 20 ms apart.
        if (step_(box)) step_ = nullptr;
    }
    static inline std::function<bool(HWND)> step_;
    static inline DWORD start_ = 0;
    UINT_PTR timer_ = 0;
};

// The key goes to the focused control, or to the box when nothing has focus. Posting rather than
// sending lets the box's loop handle it after the current tick has returned.
void PostKey(HWND box, WPARAM key) {
    HWND focus = ::GetFocus();
    ::PostMessageW(focus ? focus : box, WM_KEYDOWN, key, 0);
}

// Removes one WM_QUIT from this thread's queue and passes out its exit code. Returns false when
// none is queued.
bool TakeQuit(int* code) {
    MSG m;
    if (!::PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return false;
    *code = int(m.wParam);
    return true;
}

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { GetDpiApi().Load(); }
    // Dropping the config stops captions, rightToLeft or icon settings of one test from reaching
    // the next. Draining every queued WM_QUIT, from the driver's timeout or from a test, keeps the
    // next box's loop from ending at once.
    void TearDown() override {
        DestroyXMessageBoxConfig();
        int code;
        while (TakeQuit(&code)) {
        }
    }
};

}  // namespace

TEST_F(MessageBoxTest, KeysCommandsAndCloseGiveTheResultOfTheBoxType) {
    struct Case {
        UINT type;
        const char* how;  // a letter, "esc", "enter", "close" or "cmd<N>"
        int expected;
    } cases[] = {
        {MB_YESNO, "Y", IDYES},
        {MB_YESNO, "N", IDNO},
        {MB_YESNO, "esc", IDNO},
        {MB_YESNO, "close", IDNO},
        {MB_OK, "esc", IDOK},
        {MB_OK, "O", IDOK},
        {MB_OKCANCEL, "C", IDCANCEL},
        {MB_OKCANCEL, "enter", IDOK},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, "enter", IDCANCEL},
        {MB_YESNOCANCEL, "N", IDNO},
        {MB_RETRYCANCEL, "R", IDRETRY},
        {MB_CANCELTRYCONTINUE, "C", IDCANCEL},
        {MB_CANCELTRYCONTINUE, "R", IDRETRY},
        {MB_CANCELTRYCONTINUE, "O", IDCONTINUE},
        {MB_ABORTRETRYIGNORE, "cmd7", 7},  // no buttons; the raw command id
        {MB_OK | MB_ICONERROR, "cmd103", IDOK},
    };
    // Each case runs a full modal box with its own driver. The driver dies at the end of the
    // iteration, killing its timer before the next box opens.
    for (const Case& c : cases) {
        // A copy of the case text that the step compares against. It lives until the driver is
        // destroyed at the end of the iteration.
        std::string how = c.how;
        BoxDriver driver([&](HWND box) {
            if (how == "esc") PostKey(box, VK_ESCAPE);
            else if (how == "enter") PostKey(box, VK_RETURN);
            else if (how == "close") ::PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
            else if (how.rfind("cmd", 0) == 0) ::PostMessageW(box, WM_COMMAND, atoi(how.c_str() + 3), 0);
            else PostKey(box, WPARAM(how[0]));
            return true;
        });
        // XMessageBox returns only when the box has closed, so the comparison runs after the step
        // has acted. The failure text shows the type in hex.
        EXPECT_EQ(XMessageBox(nullptr, L"Question?", kCaption, c.type), c.expected)
            << "type " << std::hex << c.type << " " << c.how;
    }
}

TEST_F(MessageBoxTest, ButtonsTakeConfiguredCaptionsAndTheDefaultButtonHasTheFocus) {
    // Only the sixth and seventh of the nine captions are given. The test then expects them on the
    // two buttons of a Yes/No box.
    GetXMessageBoxConfig().SetCaptions(L"", L"", L"", L"", L"", L"Ja", L"Nein", L"", nullptr);
    EXPECT_EQ(GetXMessageBoxConfig().captions[XMessageBoxConfig::kOk], L"OK");  // empty keeps the default
    XMessageBoxDlg dlg(L"Weiter?");
    std::wstring first, second;
    bool secondFocused = false, thirdHidden = false;
    int count = 0;
    BoxDriver driver([&](HWND box) {
        wchar_t text[64];
        ::GetWindowTextW(XMessageBoxDlgTestPeer(dlg).button(0), text, 64);
        first = text;
        ::GetWindowTextW(XMessageBoxDlgTestPeer(dlg).button(1), text, 64);
        second = text;
        // With MB_DEFBUTTON2 the second button must hold the focus, which is why the Enter posted
        // below must yield IDNO.
        secondFocused = ::GetFocus() == XMessageBoxDlgTestPeer(dlg).button(1);
        // A Yes/No box leaves its third button window present but hidden, and buttonCount reports
        // 2.
        thirdHidden = !::IsWindowVisible(XMessageBoxDlgTestPeer(dlg).button(2));
        count = XMessageBoxDlgTestPeer(dlg).buttonCount();
        PostKey(box, VK_RETURN);  // the focused default: No
        return true;
    });
    EXPECT_EQ(dlg.DoModal(nullptr, kCaption, MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(first, L"Ja");
    EXPECT_EQ(second, L"Nein");
    EXPECT_TRUE(secondFocused);
    EXPECT_TRUE(thirdHidden);
    EXPECT_EQ(count, 2);
}

TEST_F(MessageBoxTest, ArrowKeysMoveTheFocusBetweenThreeButtons) {
    XMessageBoxDlg dlg(L"Three");
    int phase = 0;
    HWND afterLeft = nullptr, afterRight = nullptr;
    BoxDriver driver([&](HWND box) {
        // phase advances once per tick, so each key has been handled before the next tick reads
        // the focus. Left from the first button wraps to the third, Right from the third wraps
        // back to the first, and Enter there gives IDYES.
        switch (phase++) {
        case 0: PostKey(box, VK_LEFT); return false;   // first -> third
        case 1: afterLeft = ::GetFocus(); PostKey(box, VK_RIGHT); return false;  // third -> first (tab)
        case 2: afterRight = ::GetFocus(); PostKey(box, VK_RETURN); return true;
        }
        return true;
    });
    EXPECT_EQ(dlg.DoModal(nullptr, kCaption, MB_YESNOCANCEL), IDYES);
    EXPECT_EQ(afterLeft, XMessageBoxDlgTestPeer(dlg).button(2));
    EXPECT_EQ(afterRight, XMessageBoxDlgTestPeer(dlg).button(0));
}

TEST_F(MessageBoxTest, OwnerIsDisabledWhileTheBoxRunsAndCreationFailureGivesZero) {
    // A plain visible top-level window serves as the owner. Its fixed rectangle is what the
    // centring check compares against.
    HWND owner = ::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300,
                                   nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
    bool disabledDuring = false;
    RECT boxRect{}, ownerRect{};
    BoxDriver driver([&](HWND box) {
        // Read inside the modal loop: the owner must be disabled while the box is open, and
        // enabled again once XMessageBox returns.
        disabledDuring = !::IsWindowEnabled(owner);
        ::GetWindowRect(box, &boxRect);
        ::GetWindowRect(owner, &ownerRect);
        PostKey(box, 'O');
        return true;
    });
    EXPECT_EQ(XMessageBox(owner, L"Owned", kCaption, MB_OK), IDOK);
    EXPECT_TRUE(disabledDuring);
    EXPECT_TRUE(::IsWindowEnabled(owner));
    // Centred on the owner.
    EXPECT_NEAR((boxRect.left + boxRect.right) / 2, (ownerRect.left + ownerRect.right) / 2, 1);
    EXPECT_NEAR((boxRect.top + boxRect.bottom) / 2, (ownerRect.top + ownerRect.bottom) / 2, 1);

    // The window is created and destroyed at once, so the handle no longer names a window. The box
    // must then fail to open and return 0 without running a loop; the driver's step is already
    // spent.
    HWND gone = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ::DestroyWindow(gone);
    EXPECT_EQ(XMessageBox(gone, L"No owner", kCaption, MB_OK), 0);
    ::DestroyWindow(owner);
}

TEST_F(MessageBoxTest, QuitWhileOpenEndsTheBoxAndIsPostedAgain) {
    // The step posts WM_QUIT from inside the box's loop. XMessageBox must end with 0 and leave a
    // quit with the same code queued for the caller, which TakeQuit then finds.
    BoxDriver driver([](HWND) {
        ::PostQuitMessage(42);
        return true;
    });
    EXPECT_EQ(XMessageBox(nullptr, L"Quit", kCaption, MB_OK), 0);
    int code = 0;
    ASSERT_TRUE(TakeQuit(&code));
    EXPECT_EQ(code, 42);
}

TEST_F(MessageBoxTest, SpecialTypesIgnoreCommandsAndTheCountdownClosesTheBox) {
    {
        LONG style = 0;
        int phase = 0;
        // On the first tick the step records the style and posts a button command and IDCANCEL. It
        // returns false, so the next tick sees the box still open and can only end it with a quit.
        BoxDriver driver([&](HWND box) {
            if (phase++ == 0) {
                style = ::GetWindowLongW(box, GWL_STYLE);
                ::PostMessageW(box, WM_COMMAND, XMessageBoxDlg::kButton1, 0);
                ::PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
                return false;
            }
            ::PostQuitMessage(5);  // still open: only the quit ends it
            return true;
        });
        EXPECT_EQ(XMessageBox(nullptr, L"Busy", kCaption, MB_XNOBUTTONS), 0);
        // Without WS_SYSMENU the caption has no close box, so an MB_XNOBUTTONS box offers no way
        // out at all.
        EXPECT_FALSE(style & WS_SYSMENU);
        int code = 0;
        // The box ended on the quit and posted it again. Removing it here keeps the next block's
        // box from ending at once.
        EXPECT_TRUE(TakeQuit(&code));
    }
    {
        XMessageBoxDlg dlg(L"Closing soon");
        // The box must close by itself with IDOK, no sooner than 250 ms of GetTickCount after
        // DoModal starts, and its peer must report no buttons.
        dlg.SetCountdown(300);
        int buttons = -1;
        BoxDriver driver([&](HWND) {
            buttons = XMessageBoxDlgTestPeer(dlg).buttonCount();
            return true;
        });
        DWORD t0 = ::GetTickCount();
        EXPECT_EQ(dlg.DoModal(nullptr, kCaption, MB_XCOUNTDOWN), IDOK);
        EXPECT_GE(::GetTickCount() - t0, 250u);
        EXPECT_EQ(buttons, 0);
    }
    {
        XMessageBoxDlg dlg(L"Zero countdown");  // 0 closes on the first tick
        // No driver is alive in this block, so nothing but the box's own countdown can end it.
        EXPECT_EQ(dlg.DoModal(nullptr, kCaption, MB_XCOUNTDOWN), IDOK);
    }
}

TEST_F(MessageBoxTest, TextIsMeasuredByLinesAndLongLinesAreShortenedToTheWorkArea) {
    // Each call builds a fresh dialog for the text. The step records the peer's body and text
    // sizes and the client width, then closes the box with Escape.
    auto measure = [&](const wchar_t* text, SIZE* body, SIZE* textSize, int* clientW) {
        XMessageBoxDlg dlg(text);
        BoxDriver driver([&](HWND box) {
            *body = XMessageBoxDlgTestPeer(dlg).bodySize();
            *textSize = XMessageBoxDlgTestPeer(dlg).textSize();
            RECT rc;
            ::GetClientRect(box, &rc);
            *clientW = rc.right;
            PostKey(box, VK_ESCAPE);
            return true;
        });
        dlg.DoModal(nullptr, kCaption, MB_OK);
    };
    SIZE body{}, one{}, lf{}, crlf{};
    int clientW = 0;
    measure(L"a", &body, &one, &clientW);
    EXPECT_EQ(body.cx, 300);  // the minimum body width
    measure(L"a\nb", &body, &lf, &clientW);
    measure(L"a\r\nb", &body, &crlf, &clientW);
    // A "\n" makes two lines each as tall as the single line. A "\r\n" must measure exactly like
    // "\n", so the CR adds neither width nor a line.
    EXPECT_EQ(lf.cy, 2 * one.cy);
    EXPECT_EQ(crlf.cx, lf.cx);
    EXPECT_EQ(crlf.cy, lf.cy);

    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // A single unbroken line of 3000 letters, which the test expects to exceed the work area so it
    // must be shortened.
    std::wstring longLine(3000, L'W');
    SIZE longText{};
    measure(longLine.c_str(), &body, &longText, &clientW);
    EXPECT_LT(longText.cx, work.right - work.left);  // shortened in its middle
    // The body is as wide as the work area less 30, so a 1920-pixel work area gives 1890. The
    // client area must be exactly that wide.
    EXPECT_EQ(body.cx, (work.right - work.left) - 30);
    EXPECT_EQ(clientW, body.cx);
}

namespace {
// Leftmost and rightmost columns of the body image that hold text pixels.
void InkColumns(const XMessageBoxDlg& dlg, int* left, int* right) {
    // The peer's body bits are 24-bit rows, each padded to a multiple of 4 bytes. The last row is
    // not scanned. left starts at the width and right at -1, so an image with no ink leaves right
    // at -1, which callers assert against.
    SIZE s = XMessageBoxDlgTestPeer(dlg).bodySize();
    // For a width of 301: 903 bytes plus 3 is 906, and masking off the low two bits gives a stride
    // of 904.
    int stride = (s.cx * 3 + 3) & ~3;
    COLORREF bg = ::GetSysColor(COLOR_WINDOW);
    *left = s.cx;
    *right = -1;
    for (int y = 0; y < s.cy - 1; ++y) {
        const uint8_t* row = XMessageBoxDlgTestPeer(dlg).bodyBits() + y * stride;
        for (int x = 0; x < s.cx; ++x) {
            // Each pixel's bytes are blue, green, red, so they are swapped into RGB order before
            // comparing with the window colour.
            if (RGB(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]) == bg) continue;
            *left = std::min(*left, x);
            *right = std::max(*right, x);
        }
    }
}
}  // namespace

// A line the box was sized for is drawn to its last character: glyphs may
// reach a pixel or two past the measured extent, and a text box cut to the
// extent clipped the web-view help question's final "?" to a speck.
TEST_F(MessageBoxTest, TheLastCharacterOfALongLineIsDrawnWhole) {
    // A sentence long enough to make a wide single line, with a question mark as its last glyph.
    const std::wstring text =
        L"The Microsoft Edge WebView2 runtime is not installed. It is needed to show web pages. Do you want to "
        L"open the page that explains how to install it?";
    const COLORREF back = ::GetSysColor(COLOR_WINDOW);
    // The ink of the line's last 10 measured pixels and what follows them,
    // drawn without any clipping: the reference.
    LOGFONTW lf{};
    // The reference uses the icon-title font. The final textSize check confirms the box measures
    // the line to the same extent with its own font.
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(lf), &lf, 0));
    HFONT font = ::CreateFontIndirectW(&lf);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
    // The bitmap is 40 pixels wider than the measured extent, and DT_NOCLIP lets glyph overhang
    // past the extent land in those columns.
    HBITMAP bitmap = ::CreateCompatibleBitmap(::GetDC(nullptr), extent.cx + 40, extent.cy);
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    RECT all{0, 0, extent.cx + 40, extent.cy};
    HBRUSH brush = ::CreateSolidBrush(back);
    ::FillRect(dc, &all, brush);
    ::DeleteObject(brush);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    ::SetBkMode(dc, TRANSPARENT);
    ::DrawTextW(dc, text.c_str(), int(text.size()), &all, DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE);
    int reference = 0;
    // Counts non-background pixels in the last 10 measured columns and the 40 beyond them. For an
    // extent of 900, that is x from 890 to 939.
    for (int y = 0; y < extent.cy; ++y)
        for (int x = extent.cx - 10; x < extent.cx + 40; ++x) reference += ::GetPixel(dc, x, y) != back;
    ::SelectObject(dc, oldBitmap);
    ::SelectObject(dc, oldFont);
    ::DeleteObject(bitmap);
    ::DeleteObject(font);
    ::DeleteDC(dc);
    // With no ink in that strip, the tail comparison below would pass trivially.
    ASSERT_GT(reference, 0);

    XMessageBoxDlg dlg(text.c_str());
    int tail = 0;
    BoxDriver driver([&](HWND box) {
        const SIZE s = XMessageBoxDlgTestPeer(dlg).bodySize();
        const int stride = (s.cx * 3 + 3) & ~3;
        const int end = s.cx - 25;  // the text box ends at the body's right margin
        // Counts ink from 10 columns before the text box's end out to the body's right edge. A
        // text box cut at the measured extent would lose the overhang and make tail smaller than
        // reference.
        for (int y = 0; y < s.cy - 1; ++y)
            for (int x = end - 10; x < s.cx; ++x) {
                const uint8_t* p = XMessageBoxDlgTestPeer(dlg).bodyBits() + y * stride + x * 3;
                tail += RGB(p[2], p[1], p[0]) != back;
            }
        PostKey(box, VK_ESCAPE);
        return true;
    });
    dlg.DoModal(nullptr, kCaption, MB_YESNO);
    // The box must have measured the line at the reference extent, so both counts cover the same
    // glyphs.
    EXPECT_EQ(XMessageBoxDlgTestPeer(dlg).textSize().cx, extent.cx);
    EXPECT_GE(tail, reference) << "the end of the line is cut";
}

TEST_F(MessageBoxTest, RightToLeftMirrorsTheBoxAndRightAlignsTheText) {
    for (int rtl : {0, 1}) {
        // Set on every pass because the config is only reset in TearDown.
        GetXMessageBoxConfig().rightToLeft = rtl;
        XMessageBoxDlg dlg(L"Short");
        LONG exStyle = 0;
        int left = 0, right = 0, width = 0;
        BoxDriver driver([&](HWND box) {
            exStyle = ::GetWindowLongW(box, GWL_EXSTYLE);
            InkColumns(dlg, &left, &right);
            width = XMessageBoxDlgTestPeer(dlg).bodySize().cx;
            PostKey(box, VK_ESCAPE);
            return true;
        });
        dlg.DoModal(nullptr, kCaption, MB_OK);
        ASSERT_GT(right, 0) << "text drawn";
        // Body columns are read in memory order, so a mirrored box shows its text on the right,
        // ending within 4 pixels of the 25-pixel margin. Without mirroring, the text starts within
        // 4 pixels of the left margin and stays in the left half.
        if (rtl) {
            EXPECT_TRUE(exStyle & WS_EX_LAYOUTRTL);
            EXPECT_GT(left, width / 2);
            EXPECT_LE(right, width - 25);
            EXPECT_GE(right, width - 25 - 4);
        } else {
            EXPECT_FALSE(exStyle & WS_EX_LAYOUTRTL);
            EXPECT_LT(right, width / 2);
            EXPECT_GE(left, 25);
            EXPECT_LE(left, 25 + 4);
        }
    }
}

TEST_F(MessageBoxTest, DpiChangeRebuildsTheBoxAtTheNewScale) {
    XMessageBoxDlg dlg(L"Scaled text");
    int phase = 0;
    RECT button96{}, button144{};
    LONG font96 = 0, font144 = 0;
    SIZE body96{}, body144{};
    auto fontHeight = [](HFONT f) {
        LOGFONTW lf{};
        ::GetObjectW(f, sizeof(lf), &lf);
        return lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    };
    BoxDriver driver([&](HWND box) {
        if (phase == 0) {
            ::GetWindowRect(XMessageBoxDlgTestPeer(dlg).button(0), &button96);
            font96 = fontHeight(XMessageBoxDlgTestPeer(dlg).font());
            body96 = XMessageBoxDlgTestPeer(dlg).bodySize();
            RECT suggested{100, 100, 700, 500};
            ::SendMessageW(box, WM_DPICHANGED, MAKEWPARAM(144, 144), (LPARAM)&suggested);
            phase = 1;
            return false;
        }
        const XMessageBoxDlgTestPeer box144(dlg);
        // The rebuild happens later, so the step keeps returning false until the peer reports 144
        // DPI and a changed body width. This keeps it from reading the old layout.
        if (box144.dpi() != 144 || box144.bodySize().cx == body96.cx) return false;  // rebuilt by timer 2
        ::GetWindowRect(box144.button(0), &button144);
        font144 = fontHeight(box144.font());
        body144 = box144.bodySize();
        PostKey(box, VK_RETURN);
        return true;
    });
    EXPECT_EQ(dlg.DoModal(nullptr, kCaption, MB_OKCANCEL), IDOK);
    // Every size scales by 144/96 = 1.5: button height 28 becomes 42, width 70 becomes 105, and
    // the 300 minimum body becomes 450.
    EXPECT_EQ(button96.bottom - button96.top, 28);
    EXPECT_EQ(button144.bottom - button144.top, 42);
    EXPECT_EQ(button144.right - button144.left, 105);  // 70 at 144 DPI
    EXPECT_EQ(body144.cx, 450);                        // the 300 minimum at 144 DPI
    EXPECT_GT(font144, font96);
}

TEST_F(MessageBoxTest, CheckBoxStateFollowsClicks) {
    XMessageBoxDlg dlg(L"With a check box");
    // The box opens with the check box shown. One click in the first phase must leave checkState()
    // at 1 after the box has closed.
    dlg.ShowCheckBox(true, 0);
    std::wstring text;
    int phase = 0;
    BoxDriver driver([&](HWND box) {
        if (phase++ == 0) {
            wchar_t buf[128];
            ::GetWindowTextW(XMessageBoxDlgTestPeer(dlg).checkBox(), buf, 128);
            text = buf;
            ::SendMessageW(XMessageBoxDlgTestPeer(dlg).checkBox(), BM_CLICK, 0, 0);
            return false;
        }
        PostKey(box, 'O');
        return true;
    });
    EXPECT_EQ(dlg.DoModal(nullptr, kCaption, MB_OK), IDOK);
    EXPECT_EQ(text, L"Do not show this message again");
    EXPECT_EQ(dlg.checkState(), 1);
}

TEST_F(MessageBoxTest, TheConfiguredIconSitsLeftOfTheTextAndAMissingOneLeavesNone) {
    struct Case {
        int iconId;
        bool expectIcon;
    } cases[] = {
        {0, false},
        {999, false},                // no such resource in the module
        {int(32512), true},          // IDI_APPLICATION from the system (module null)
    };
    for (auto& c : cases) {
        // Each case starts from a fresh config, so an icon loaded in one case is never carried
        // into the next.
        DestroyXMessageBoxConfig();
        GetXMessageBoxConfig().iconId = c.iconId;
        XMessageBoxDlg dlg(L"Text");
        int left = 0, right = 0;
        BoxDriver driver([&](HWND box) {
            InkColumns(dlg, &left, &right);
            PostKey(box, VK_ESCAPE);
            return true;
        });
        dlg.DoModal(nullptr, kCaption, MB_OK);
        // After the box has run, the config holds the loaded icon for 32512 and none for 0 or 999.
        EXPECT_EQ(GetXMessageBoxConfig().icon != nullptr, c.expectIcon) << c.iconId;
        if (c.expectIcon) {
            int size = ::GetSystemMetrics(SM_CYICON);
            EXPECT_EQ(GetXMessageBoxConfig().iconSize, size);
            // With an icon, the first ink column falls inside the icon, which starts at 20.
            // Without one, ink starts where the text does, within 4 pixels of 25.
            EXPECT_GE(left, 20);           // the icon's first column
            EXPECT_LT(left, 20 + size);
        } else {
            EXPECT_GE(left, 25);           // the text's first column
            EXPECT_LE(left, 25 + 4);
        }
    }
}

namespace {

TEST_F(MessageBoxTest, ALongPathIsShortenedInItsMiddleAndTheBoxFitsTheScreen) {
    // A path far longer than any screen. The shown text must stay under 1000 characters, keep the
    // message and drive start, hold an ellipsis (U+2026), and end with the file name's tail, while
    // the window stays inside its monitor's work area.
    const std::wstring path = L"C:\\" + std::wstring(40000, L'd') + L"\\Cap 2026-01-01 10-00-00-000.png";
    XMessageBoxDlg dlg((L"The file cannot be written:\n" + path).c_str());
    RECT box{}, work{};
    std::wstring shown;
    BoxDriver driver([&](HWND window) {
        ::GetWindowRect(window, &box);
        MONITORINFO info{sizeof(info)};
        ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
        work = info.rcWork;
        shown = XMessageBoxDlgTestPeer(dlg).shownText();
        PostKey(window, VK_RETURN);
        return true;
    });
    EXPECT_EQ(dlg.DoModal(nullptr, kCaption, MB_OK), IDOK);
    EXPECT_GE(box.left, work.left);
    EXPECT_LE(box.right, work.right);
    EXPECT_LT(shown.size(), 1000u);
    EXPECT_EQ(shown.rfind(L"The file cannot be written:\nC:\\ddd", 0), 0u);  // the start and
    EXPECT_NE(shown.find(L"\u2026"), std::wstring::npos);
    EXPECT_EQ(shown.substr(shown.size() - 8), L"-000.png");  // the file name stay
}

}  // namespace
