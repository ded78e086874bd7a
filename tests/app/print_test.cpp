// The print dialog: the page layout on numbers and pixels, the dialog with
// no printer in the prefix (the A4 defaults), and the guards for a printer
// that reports a zero page and a page bitmap that cannot be had.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "AppTestUtil.h"
#include "app/CPrintDlg.h"
#include "app/Setting.h"
#include "app/WebResource.h"
#include "tests/support/TestSupport.h"

// The page the print dialog lays out on, set by the tests.
class CPrintDlgTestPeer {
public:
    explicit CPrintDlgTestPeer(CPrintDlg& d) : d_(d) {}
    PrintPageMetrics& metrics() { return d_.metrics_; }

private:
    CPrintDlg& d_;
};

namespace {

constexpr uint32_t kRed = 0x000000FF;  // 0xAABBGGRR
constexpr uint32_t kBlue = 0x00FF0000;
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kGuide = 0x00E6E6E6;

uint32_t Rgb(const XBitmap& b, int x, int y) { return b.GetPixel(x, y) & 0xFFFFFF; }

// A 2:1 picture, red on the left half, blue on the right.
XBitmap WidePicture() {
    XBitmap b;
    b.Create(200, 100, 32);
    b.FillRect(RECT{0, 0, 100, 100}, kRed);
    b.FillRect(RECT{100, 0, 200, 100}, kBlue);
    return b;
}

XBitmap Page(int w, int h) {
    XBitmap page;
    page.Create(w, h, 32);
    page.Fill(kWhite);
    return page;
}

TEST(PrintLayout, BoxPictureAndGuidesOnAnA4Page) {
    const XBitmap picture = WidePicture();
    struct Case {
        int fitIn, ratio;
        int x0, y0, bw, bh, dx, dy, dw, dh;
    };
    // W = 2100 and HORZSIZE 210 give k = 10; 15 mm margins: aw = 1800, x0 = 150.
    const Case cases[] = {
        {0, 100, 150, 150, 1800, 2670, 150, 1035, 1800, 900},    // whole picture in the box, centred
        {1, 100, 150, 150, 1800, 2670, -1620, 150, 5340, 2670},  // covers the box height
        {0, 10, 960, 1351, 180, 267, 960, 1439, 180, 90},        // a stored 5 % lays out at 10 %
    };
    for (const Case& c : cases) {
        XBitmap page = Page(2100, 2970);
        PrintLayoutParams p;
        p.fitIn = c.fitIn;
        p.ratio = c.ratio;
        PrintPlacement pl;
        ASSERT_TRUE(LayoutPrintImage(page, picture, p, true, &pl));
        EXPECT_DOUBLE_EQ(pl.k, 10.0);
        EXPECT_EQ((std::vector<int>{pl.x0, pl.y0, pl.bw, pl.bh, pl.dx, pl.dy, pl.dw, pl.dh}),
                  (std::vector<int>{c.x0, c.y0, c.bw, c.bh, c.dx, c.dy, c.dw, c.dh}))
            << "fit " << c.fitIn << " ratio " << c.ratio;
        // Guides at 149/1950 and 149/2820, across the page.
        for (int y : {5, 1500, 2965}) {
            EXPECT_EQ(Rgb(page, 149, y), kGuide);
            EXPECT_EQ(Rgb(page, 1950, y), kGuide);
        }
        EXPECT_EQ(Rgb(page, 1000, 149), kGuide);
        EXPECT_EQ(Rgb(page, 1000, 2820), kGuide);
        EXPECT_EQ(Rgb(page, 1000, 148), kWhite);
    }
    // Fit-in on: cut at the margins (white bands), the picture inside them.
    XBitmap page = Page(2100, 2970);
    PrintLayoutParams p;
    p.fitIn = 1;
    LayoutPrintImage(page, picture, p, false);
    EXPECT_EQ(Rgb(page, 100, 1500), kWhite);
    EXPECT_EQ(Rgb(page, 2000, 1500), kWhite);
    EXPECT_EQ(Rgb(page, 1000, 100), kWhite);
    EXPECT_EQ(Rgb(page, 200, 1500), kRed);
    EXPECT_EQ(Rgb(page, 1900, 1500), kBlue);
    // Fit-in off: white above and below the picture inside the box.
    XBitmap off = Page(2100, 2970);
    p.fitIn = 0;
    LayoutPrintImage(off, picture, p, false);
    EXPECT_EQ(Rgb(off, 1000, 1000), kWhite);
    EXPECT_EQ(Rgb(off, 500, 1500), kRed);
    EXPECT_EQ(Rgb(off, 1500, 1500), kBlue);
}

TEST(PrintLayout, RotationAndRefusals) {
    const XBitmap picture = WidePicture();
    XBitmap page = Page(2100, 2970);
    PrintLayoutParams p;
    p.rotate = 1;  // 90 degrees clockwise: the left (red) half comes on top
    PrintPlacement pl;
    ASSERT_TRUE(LayoutPrintImage(page, picture, p, false, &pl));
    EXPECT_EQ(pl.dw, 1335);
    EXPECT_EQ(pl.dh, 2670);
    EXPECT_EQ(Rgb(page, 1050, 600), kRed);
    EXPECT_EQ(Rgb(page, 1050, 2400), kBlue);

    p = PrintLayoutParams{};
    p.horzSizeMM = 0;
    EXPECT_FALSE(LayoutPrintImage(page, picture, p, true));
    p.horzSizeMM = 210;
    p.marginT = p.marginB = 150;  // no room left on the page
    EXPECT_FALSE(LayoutPrintImage(page, picture, p, true));
}

TEST(PrintLayout, PrinterReportingAZeroPageGetsTheA4Defaults) {
    struct Case { PrintPageMetrics m; bool kept; };
    const Case cases[] = {
        {{210, 297, 4960, 7016, 100, 100}, true},
        {{210, 0, 4960, 7016, 0, 0}, false},  // VERTSIZE 0: the preview would divide by zero
        {{0, 297, 4960, 7016, 0, 0}, false},
        {{210, 297, 0, 7016, 0, 0}, false},
    };
    for (Case c : cases) {
        PrintPageMetrics m = c.m;
        EXPECT_EQ(ValidatePageMetrics(m), c.kept);
        if (!c.kept) {
            EXPECT_EQ(m.horzSizeMM, 210);
            EXPECT_EQ(m.vertSizeMM, 297);
            EXPECT_EQ(m.physicalWidth, 2100);
            EXPECT_EQ(m.physicalHeight, 2970);
        }
    }
}

class PrintDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(apptest::StartWithDefaults()); }
    void TearDown() override { apptest::EndWithDefaults(); }
};

// What the timer saw of the open dialog, and what it does to it.
struct Seen {
    int zoomSel = -2;
    std::wstring zoomText;
    int marginLSel = -2;
    bool previewMade = false;
    UINT press = IDC_BTN_CLOSE;
    bool pickMargin = false;
};
Seen g_seen;
CPrintDlg* g_dlg = nullptr;

void CALLBACK DrivePrint(HWND, UINT, UINT_PTR, DWORD) {
    HWND box = ::FindWindowW(L"#32770", L"Print");
    if (!box) return;
    HWND zoom = ::GetDlgItem(box, IDC_COMBO_ZOOM);
    g_seen.zoomSel = static_cast<int>(::SendMessageW(zoom, CB_GETCURSEL, 0, 0));
    wchar_t text[32] = {};
    ::GetWindowTextW(zoom, text, 32);
    g_seen.zoomText = text;
    HWND left = ::GetDlgItem(box, IDC_COMBO_MARGIN_L);
    g_seen.marginLSel = static_cast<int>(::SendMessageW(left, CB_GETCURSEL, 0, 0));
    if (g_seen.pickMargin) {  // 20mm in the top list
        HWND top = ::GetDlgItem(box, IDC_COMBO_MARGIN_T);
        ::SendMessageW(top, CB_SETCURSEL, 4, 0);
        ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDC_COMBO_MARGIN_T, CBN_SELCHANGE), reinterpret_cast<LPARAM>(top));
    }
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(g_seen.press, BN_CLICKED), 0);
}

INT_PTR RunWith(Seen seen) {
    g_seen = seen;
    XBitmap capture = WidePicture();
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, DrivePrint);
    const INT_PTR result = RunPrintDialog(nullptr, capture, L"C:\\caps\\Cap 2026-01-01 10-00-00-000.png");
    ::KillTimer(nullptr, timer);
    return result;
}

TEST_F(PrintDialogTest, WithoutAPrinterTheDialogStoresThePageSetup) {
    PrintInfo& info = GetSetting().printInfo;
    info.nRatioPercent = 5;   // shows 100 %, lays out at 10 %
    info.nMarginLMM = 12;     // no entry: the list stays unselected, 12 kept
    Seen close;
    close.pickMargin = true;
    EXPECT_EQ(RunWith(close), IDOK);
    EXPECT_EQ(g_seen.zoomSel, 0);
    EXPECT_EQ(g_seen.zoomText, L"100%");
    EXPECT_EQ(g_seen.marginLSel, -1);
    EXPECT_EQ(info.nRatioPercent, 10);
    EXPECT_EQ(info.nMarginLMM, 12);
    EXPECT_EQ(info.nMarginTMM, 20);

    // Esc leaves the stored setup as it was.
    Seen esc;
    esc.press = IDCANCEL;
    esc.pickMargin = true;
    info.nMarginTMM = 15;
    EXPECT_EQ(RunWith(esc), IDCANCEL);
    EXPECT_EQ(info.nMarginTMM, 15);
    EXPECT_EQ(info.nRatioPercent, 10);

    // Print without a printer: nothing printed, the dialog ends with OK.
    Seen print;
    print.press = IDC_BTN_PRINT;
    EXPECT_EQ(RunWith(print), IDOK);
    // No saved file: no dialog at all.
    XBitmap capture = WidePicture();
    EXPECT_EQ(RunPrintDialog(nullptr, capture, L""), 0);
}

TEST_F(PrintDialogTest, APageThatCannotBeAllocatedEndsThePrintWithAMessage) {
    CPrintDlg dlg;
    dlg.printImage() = WidePicture();
    HDC screen = ::GetDC(nullptr);
    {
        // 1200 dpi on a page far beyond A4: no bitmap, a message, no crash.
        CPrintDlgTestPeer(dlg).metrics().physicalWidth = 900000;
        CPrintDlgTestPeer(dlg).metrics().physicalHeight = 900000;
        apptest::BoxCatcher boxes(L"Nimbrafocus", true);
        EXPECT_FALSE(dlg.PrintToDC(screen, 1));
        nftest::PumpMessagesUntil(2000, [&] { return !boxes.texts().empty(); });
        ASSERT_EQ(boxes.texts().size(), 1u);
    }
    // A device that refuses the document: nothing printed, no message.
    CPrintDlgTestPeer(dlg).metrics() = PrintPageMetrics{};
    EXPECT_FALSE(dlg.PrintToDC(screen, 1));
    ::ReleaseDC(nullptr, screen);
}

// The driver's property sheet through a fake spooler: two printers whose
// drivers want DEVMODE blocks of different sizes, OK or Cancel pressed.
struct FakeSpooler {
    static inline std::vector<std::wstring> log;
    static inline bool pressOk = true;
    static LONG SizeOf(const wchar_t* name) { return name[0] == L'B' ? 4096 : 1024; }
    static PrinterCalls Calls() {
        return {
            [](const wchar_t* name, HANDLE* printer) {
                *printer = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x100 + name[0]));
                return name[0] != L'X';
            },
            [](HWND, HANDLE, const wchar_t* name, DEVMODEW* out, DEVMODEW* in, DWORD mode) -> LONG {
                if (mode == 0) return SizeOf(name);
                wchar_t line[96];
                swprintf(line, 96, L"%ls out=%d in=%ls mode=%lx", name, out ? 1 : 0,
                         in ? reinterpret_cast<const wchar_t*>(in->dmDeviceName) : L"-", mode);
                log.push_back(line);
                if (!out && (mode & DM_OUT_BUFFER)) return -1;  // the fault: a driver writes through null
                if (!pressOk) return IDCANCEL;
                std::memset(out, 0xEE, SizeOf(name));  // a whole block of this driver's size
                std::memset(out->dmDeviceName, 0, sizeof out->dmDeviceName);
                wcsncpy(reinterpret_cast<wchar_t*>(out->dmDeviceName), name, CCHDEVICENAME - 1);
                return IDOK;
            },
            [](HANDLE) { log.push_back(L"close"); },
        };
    }
};

TEST(PrintSettings, ThePropertySheetAlwaysWritesIntoABlockOfItsDriversSize) {
    AppSeamsOverride seams;
    seams->printer = FakeSpooler::Calls();
    CPrintDlg::FreeSharedDevMode();
    FakeSpooler::log.clear();
    // No settings loaded yet: the output is a new block, there is no input.
    EXPECT_TRUE(CPrintDlg::EditPrinterSettings(nullptr, L"A small"));
    ASSERT_NE(CPrintDlg::SharedDevMode(), nullptr);
    // Another printer's larger driver: the small block is only the input.
    EXPECT_TRUE(CPrintDlg::EditPrinterSettings(nullptr, L"Big"));
    // Cancel keeps the settings; a printer that cannot be opened asks nothing.
    FakeSpooler::pressOk = false;
    EXPECT_FALSE(CPrintDlg::EditPrinterSettings(nullptr, L"A small"));
    EXPECT_FALSE(CPrintDlg::EditPrinterSettings(nullptr, L"X gone"));
    EXPECT_FALSE(CPrintDlg::EditPrinterSettings(nullptr, L""));
    FakeSpooler::pressOk = true;
    const std::vector<std::wstring> expected = {
        L"A small out=1 in=- mode=6", L"close", L"Big out=1 in=A small mode=e", L"close",
        L"A small out=1 in=Big mode=e", L"close"};
    EXPECT_EQ(FakeSpooler::log, expected);
    EXPECT_STREQ(reinterpret_cast<const wchar_t*>(CPrintDlg::SharedDevMode()->dmDeviceName), L"Big");
    CPrintDlg::FreeSharedDevMode();
}

}  // namespace
