// The user-size dialog: translated on opening, previews posted to the
// owner on every change, and only sizes of 8 to 5000 taken.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

#include "OwnerWindow.h"
#include "capture/CUserSizeDlg.h"
#include "capture/CaptureResource.h"
#include "foundation/XLangTable.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TimerScript.h"

namespace {

using nftest::OwnerWindow;
using nftest::TimerScript;

// Views the string's own bytes without copying, so the span is valid only while the string lives;
// the namespace-scope constants below outlive every test.
std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A language table in sections: [DIALOG] holds a text shared by dialogs, [IDD_USER_SIZE] the texts
// of this dialog. Non-ASCII letters are written as UTF-8 bytes, and the literal is split after the
// last escape so the following e is not read as another hex digit.
const std::string kLang =
    "[DIALOG]\n"
    "IDCANCEL=Abbrechen\n"
    "[IDD_USER_SIZE]\n"
    "IDD_USER_SIZE=Eigene Gr\xC3\xB6\xC3\x9F" "e\n"
    "IDC_USER_SIZE_GROUP=Breite x H\xC3\xB6he\n";
// Gives the names used in the table their control ids, in the #define form of a resource header.
const std::string kResource =
    "#define IDCANCEL 2\n"
    "#define IDD_USER_SIZE 141\n"
    "#define IDC_USER_SIZE_GROUP 1034\n"
    "#define IDC_USER_SIZE_WIDTH 1035\n";

// Reads at most 127 characters; the zeroed buffer gives an empty string when nothing is read.
std::wstring Text(HWND w) {
    wchar_t buf[128] = {};
    ::GetWindowTextW(w, buf, 128);
    return buf;
}
std::wstring ItemText(HWND d, int id) { return Text(::GetDlgItem(d, id)); }
// Posted, not sent, so the click is handled by the dialog's own loop after the current step
// returns.
void Press(HWND d, int id) { ::PostMessageW(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

class UserSize : public ::testing::Test {
protected:
    void SetUp() override {
        // The language table is global: it is loaded before each test and cleared in TearDown, so
        // no translation reaches other tests.
        ASSERT_TRUE(GetLangTable().Load(Bytes(kLang), Bytes(kLang), Bytes(kResource)));
        ASSERT_TRUE(owner_.Create(RECT{300, 200, 700, 500}));
    }
    void TearDown() override { GetLangTable().Clear(); }

    // Runs the dialog, opened on 400 x 300, with the steps from when it is
    // on screen (each gets the dialog); `dialog` keeps the width and height
    // it took.
    INT_PTR Run(CUserSizeDlg& dialog, std::vector<std::function<void(HWND)>> steps) {
        std::vector<std::function<void()>> wrapped;
        for (auto& s : steps) wrapped.push_back([&dialog, s] { s(dialog.hwnd()); });
        // If the steps leave the dialog open, Cancel ends it, so DoModal returns instead of the
        // test hanging.
        wrapped.push_back([&dialog] { Press(dialog.hwnd(), IDCANCEL); });  // a safety net
        // The predicate holds back the steps until the dialog exists and is visible.
        TimerScript script(std::move(wrapped), 40,
                           [&dialog] { return dialog.hwnd() && ::IsWindowVisible(dialog.hwnd()); });
        // The opening size travels packed into the single DoModal argument.
        return dialog.DoModal(CUserSizeDlg::PackSize(400, 300));
    }
    // {-1, -1} when nothing was previewed, so a missing preview fails the comparisons rather than
    // reading an empty vector.
    SIZE LastPreview() const { return owner_.sizeFrames.empty() ? SIZE{-1, -1} : owner_.sizeFrames.back(); }

    OwnerWindow owner_;
};

TEST_F(UserSize, OpensWithTheCurrentSizeTranslatedAndCentredOnTheOwner) {
    CUserSizeDlg dialog(owner_.hwnd());
    const INT_PTR result = Run(dialog, {
        [&](HWND d) {
            EXPECT_EQ(::GetWindow(d, GW_OWNER), owner_.hwnd());
            EXPECT_EQ(ItemText(d, IDC_USER_SIZE_WIDTH), L"400");
            EXPECT_EQ(ItemText(d, IDC_USER_SIZE_HEIGHT), L"300");
            for (int spin : {IDC_USER_SIZE_WIDTH_SPIN, IDC_USER_SIZE_HEIGHT_SPIN}) {
                int low = 0, high = 0;
                ::SendDlgItemMessageW(d, spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                                      reinterpret_cast<LPARAM>(&high));
                EXPECT_EQ(low, 8);
                EXPECT_EQ(high, 5000);
            }
            EXPECT_EQ(Text(d), L"Eigene Gr\u00F6\u00DFe");
            EXPECT_EQ(ItemText(d, IDC_USER_SIZE_GROUP), L"Breite x H\u00F6he");
            EXPECT_EQ(ItemText(d, IDCANCEL), L"Abbrechen");
            EXPECT_EQ(ItemText(d, IDOK), L"OK");
            EXPECT_TRUE(::GetWindowLongPtrW(::GetDlgItem(d, IDC_USER_SIZE_WIDTH), GWL_STYLE) & ES_NUMBER);
            RECT r{};
            ::GetWindowRect(d, &r);
            // The owner spans 300..700 by 200..500, so its centre is (500, 350); the tolerance
            // allows for halving an odd width or height.
            EXPECT_NEAR((r.left + r.right) / 2, 500, 1);
            EXPECT_NEAR((r.top + r.bottom) / 2, 350, 1);
            // A DPI change translates the dialog again.
            ::SetWindowTextW(d, L"changed");
            RECT suggested = r;
            ::SendMessageW(d, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
            EXPECT_EQ(Text(d), L"Eigene Gr\u00F6\u00DFe");
            Press(d, IDCANCEL);
        },
    });
    EXPECT_EQ(result, IDCANCEL);
    // Opening previews no other size than the one it opened with.
    for (const SIZE& size : owner_.sizeFrames) EXPECT_TRUE(size.cx == 400 && size.cy == 300) << size.cx << "x" << size.cy;
}

TEST_F(UserSize, EveryChangeIsPreviewedAndOkTakesTheSize) {
    CUserSizeDlg dialog(owner_.hwnd());
    const INT_PTR result = Run(dialog, {
        [&](HWND d) { ::SetDlgItemTextW(d, IDC_USER_SIZE_WIDTH, L"640"); },
        [&](HWND d) {
            EXPECT_EQ(LastPreview().cx, 640);
            EXPECT_EQ(LastPreview().cy, 300);
            ::SetDlgItemTextW(d, IDC_USER_SIZE_HEIGHT, L"");
        },
        [&](HWND d) {
            EXPECT_EQ(LastPreview().cy, 0);  // a cleared edit previews 0
            ::SetDlgItemTextW(d, IDC_USER_SIZE_HEIGHT, L"480");
            ::PostMessageW(::GetDlgItem(d, IDC_USER_SIZE_WIDTH), WM_KEYDOWN, VK_UP, 0);
        },
        [&](HWND d) {
            // 640 from the earlier step plus one step of the spin gives 641.
            EXPECT_EQ(LastPreview().cx, 641);  // spun by the arrow key
            EXPECT_EQ(LastPreview().cy, 480);
            EXPECT_EQ(ItemText(d, IDC_USER_SIZE_WIDTH), L"641");
            ::SetDlgItemTextW(d, IDC_USER_SIZE_WIDTH, L"5000");
            ::PostMessageW(::GetDlgItem(d, IDC_USER_SIZE_WIDTH), WM_KEYDOWN, VK_UP, 0);
        },
        [&](HWND d) {
            // 5000 is the top of the 8..5000 range, so the arrow leaves the width there.
            EXPECT_EQ(LastPreview().cx, 5000);  // the spin stops at the end of the range
            ::SetDlgItemTextW(d, IDC_USER_SIZE_WIDTH, L"800");
            Press(d, IDOK);
        },
    });
    EXPECT_EQ(result, IDOK);
    // 800 comes from the last width edit; 480 is the height set two steps earlier.
    EXPECT_EQ(dialog.width, 800);
    EXPECT_EQ(dialog.height, 480);
    EXPECT_EQ(LastPreview().cx, 800);
    EXPECT_EQ(LastPreview().cy, 480);
}

// Each case presses OK with a bad value; the second step finds the dialog still open with the
// value moved to the nearest end of the range, and its own OK then closes it with that value.
TEST_F(UserSize, OkWithASizeOutsideEightTo5000KeepsTheDialogOpenWithTheNearestSize) {
    struct Case {
        const char* what;
        const wchar_t* width;
        const wchar_t* height;
        const wchar_t* correctedWidth;
        const wchar_t* correctedHeight;
    } cases[] = {
        {"width too small", L"7", L"300", L"8", L"300"},
        {"height too large", L"400", L"6000", L"400", L"5000"},
        {"empty width", L"", L"300", L"8", L"300"},
    };
    for (const Case& c : cases) {
        bool open = false;
        std::wstring w, h;
        CUserSizeDlg dialog(owner_.hwnd());
        const INT_PTR result = Run(dialog, {
            [&](HWND d) {
                ::SetDlgItemTextW(d, IDC_USER_SIZE_WIDTH, c.width);
                ::SetDlgItemTextW(d, IDC_USER_SIZE_HEIGHT, c.height);
                Press(d, IDOK);
            },
            [&](HWND d) {
                // Read in the second step, after the first OK has been handled.
                open = ::IsWindowVisible(d) != FALSE;
                w = ItemText(d, IDC_USER_SIZE_WIDTH);
                h = ItemText(d, IDC_USER_SIZE_HEIGHT);
                Press(d, IDOK);
            },
        });
        EXPECT_TRUE(open) << c.what;
        EXPECT_EQ(w, c.correctedWidth) << c.what;
        EXPECT_EQ(h, c.correctedHeight) << c.what;
        EXPECT_EQ(result, IDOK) << c.what;
        // The stored number must match the corrected text; for example, L"5000" gives 5000.
        EXPECT_EQ(dialog.width, _wtoi(c.correctedWidth)) << c.what;
        EXPECT_EQ(dialog.height, _wtoi(c.correctedHeight)) << c.what;
    }
}

}  // namespace
