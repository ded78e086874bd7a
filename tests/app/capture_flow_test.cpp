// The main window's capture flow on the real frame: GDI capture of windows
// painted here, files checked pixel by pixel, the automatic format's rule
// through replaced encoders, the clipboard block, the DXGI engine choice with
// the fakes of the capture tests, and the capture modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AppTestUtil.h"
#include "app/AppEndpoints.h"
#include "app/AppInit.h"
#include "app/CMainWnd.h"
#include "app/CTrayWnd.h"
#include "app/Setting.h"
#include "app/resource.h"
#include "capture/DxgiCapture.h"
#include "capture/GdiCapture.h"
#include "controls/XStatic.h"
#include "foundation/XFileUtil.h"
#include "foundation/XLangTable.h"
#include "foundation/XOwners.h"
#include "foundation/XWriteStream.h"
#include "image/XBitmapCodec.h"
#include "image/XSaveCodecs.h"
#include "tests/capture/DxgiFakes.h"
#include "tests/support/TestSupport.h"

namespace {

// A cell's colour in the painted grid: unique per cell.
COLORREF CellColour(int cx, int cy) { return RGB(40 + cx * 50, 30 + cy * 60, (cx * 7 + cy * 13) * 9 % 256); }

LRESULT CALLBACK GridProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        RECT client{};
        ::GetClientRect(hwnd, &client);
        for (int y = 0; y * 20 < client.bottom; ++y)
            for (int x = 0; x * 20 < client.right; ++x) {
                HBRUSH b = ::CreateSolidBrush(CellColour(x, y));
                RECT cell{x * 20, y * 20, x * 20 + 20, y * 20 + 20};
                ::FillRect(dc, &cell, b);
                ::DeleteObject(b);
            }
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A top-most popup painted with a grid of 20-pixel cells.
XWindowOwner GridWindow(const RECT& r) {
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = GridProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"NfAppCaptureGrid";
        return ::RegisterClassW(&wc);
    }();
    (void)atom;
    XWindowOwner w(::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"NfAppCaptureGrid", L"", WS_POPUP, r.left,
                                     r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                     ::GetModuleHandleW(nullptr), nullptr));
    ::ShowWindow(w.get(), SW_SHOWNOACTIVATE);
    ::UpdateWindow(w.get());
    ::GdiFlush();
    nftest::PumpMessages(300);
    return w;
}

uint32_t Bgr(const XBitmap& b, int x, int y) {
    const uint8_t* p = b.Row(y) + x * b.bytesPerPixel;
    return p[0] | p[1] << 8 | p[2] << 16;
}
uint32_t Bgr(COLORREF c) { return GetBValue(c) | GetGValue(c) << 8 | GetRValue(c) << 16; }

bool LoadImage32(const std::wstring& path, XBitmap& out) {
    XBitmapLoadOptions options;
    options.requestedBpp = 32;
    return out.LoadFromFile(path.c_str(), options);
}

// What one capture was asked for.
struct CaptureCall {
    RECT rect;
    int drawCursor, toClipboard, quiet;
};

// The frame with its real skin; its capture area can be pointed elsewhere,
// and every capture it takes is recorded with its arguments.
class TestMain : public CMainWnd {
public:
    RECT area{};
    std::vector<CaptureCall> calls;
    bool GetCaptureAreaScreenRect(RECT* rect) const override {
        if (::IsRectEmpty(&area)) return CMainWnd::GetCaptureAreaScreenRect(rect);
        *rect = area;
        return true;
    }
    CaptureResult Capture(const RECT& rect, int drawCursor, int toClipboard, int quiet) override {
        calls.push_back({rect, drawCursor, toClipboard, quiet});
        return CMainWnd::Capture(rect, drawCursor, toClipboard, quiet);
    }
};

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(apptest::StartWithDefaults());
        apptest::UseCaptureTestSettings(dir_.path());
        ASSERT_TRUE(apptest::OpenCaptureFrame(tray_, main_, messages_));
    }
    void TearDown() override {
        SetSaveEncoderFactory(nullptr);
        main_.DestroyWnd();
        apptest::EndWithDefaults();
    }
    std::wstring Status() const { return main_.message ? main_.message->GetText() : L"<none>"; }
    std::vector<std::wstring> Files() const { return apptest::CaptureFiles(dir_.path()); }

    nftest::TempDir dir_;
    CTrayWnd tray_;
    TestMain main_;
    std::vector<std::wstring> messages_;
};

TEST_F(CaptureTest, TheCaptureButtonSavesExactlyThePaintedPixels) {
    const RECT r{1200, 300, 1360, 400};
    XWindowOwner grid = GridWindow(r);
    main_.area = r;
    struct {
        int format;
        const wchar_t* extension;
        int tolerance;
    } cases[] = {{2, L".png", 0}, {1, L".jpg", 24}};
    for (const auto& c : cases) {
        GetSetting().format = c.format;
        const std::wstring path = main_.AreaCapture(CMD_CAPTURE);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.substr(path.size() - 4), c.extension);
        const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
        EXPECT_EQ(name.rfind(L"Cap ", 0), 0u) << name;
        EXPECT_EQ(name.size(), std::wstring(L"Cap 2026-12-12 19-10-00-000").size() + 4);
        EXPECT_EQ(LoadRecentFiles().at(0), path);
        EXPECT_EQ(Status(), L"Saved: " + name);

        XBitmap image;
        ASSERT_TRUE(LoadImage32(path, image)) << c.format;
        ASSERT_EQ(image.width, 160);
        ASSERT_EQ(image.height, 100);
        int worst = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x) {
                const uint32_t got = Bgr(image, x, y), want = Bgr(CellColour(x / 20, y / 20));
                for (int k = 0; k < 24; k += 8)
                    worst = std::max(worst, std::abs(int((got >> k) & 255) - int((want >> k) & 255)));
                if (c.tolerance == 0 && got != want) {
                    ADD_FAILURE() << "pixel " << x << "," << y;
                    return;
                }
            }
        EXPECT_LE(worst, c.tolerance);
        // The saved 32-bpp picture is opaque although the capture's alpha is 0.
        EXPECT_EQ(image.Row(5)[3], 255);
    }
    EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : testing::PrintToString(messages_[0]));
}

// Encoders that write a chosen number of bytes (or fail) in place of the
// real JPEG and PNG encoders.
struct SizedEncoder : XBitmapEncoder {
    int64_t bytes;
    explicit SizedEncoder(int64_t n) : bytes(n) {}
    bool Encode(XBitmap&, XWriteStream& stream, XBitmapEncodeOptions&) override {
        if (bytes < 0) return false;
        std::vector<uint8_t> block(static_cast<size_t>(bytes), 0x5A);
        return bytes == 0 || stream.Write(block.data(), bytes);
    }
    XErrorPair LastError() const override { return {XIMG_E_NODECODER, 0}; }
};
int64_t g_jpegBytes = 0, g_pngBytes = 0;
std::unique_ptr<XBitmapEncoder> SizedEncoders(int32_t format) {
    if (format == XIMG_JPEG) return std::make_unique<SizedEncoder>(g_jpegBytes);
    if (format == XIMG_PNG) return std::make_unique<SizedEncoder>(g_pngBytes);
    return nullptr;
}

TEST_F(CaptureTest, TheAutomaticFormatKeepsOneFileByTheRule) {
    XBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(8, 8, 32));
    SetSaveEncoderFactory(SizedEncoders);
    const struct {
        int64_t jpeg, png;
        const wchar_t* kept;  // nullptr: no file, no recent entry
        size_t messages;
    } cases[] = {
        {1000, 1300, L".jpg", 0},   // equal products keep the JPEG
        {1000, 1299, L".png", 0},
        {1000, 0, L".jpg", 0},      // an empty PNG counts as missing
        {0, 900, L".png", 0},
        {1000, -1, L".jpg", 1},     // the PNG encoder fails: its message, the JPEG kept
        {-1, 900, L".png", 1},
        {-1, -1, nullptr, 2},       // both fail: two messages, nothing kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.jpeg << " / " << c.png);
        for (const std::wstring& f : Files()) ::DeleteFileW((dir_.path() + L"\\" + f).c_str());
        messages_.clear();
        main_.statusPriority = 0;
        g_jpegBytes = c.jpeg;
        g_pngBytes = c.png;
        const size_t recentBefore = LoadRecentFiles().size();
        const std::wstring path = main_.SaveImage(bitmap, 0);
        EXPECT_EQ(messages_.size(), c.messages);
        const std::vector<std::wstring> files = Files();
        if (!c.kept) {
            EXPECT_TRUE(path.empty());
            EXPECT_TRUE(files.empty());
            EXPECT_EQ(LoadRecentFiles().size(), recentBefore);
            EXPECT_EQ(main_.statusPriority, 2);
            EXPECT_EQ(Status(), L"");
            continue;
        }
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(path.substr(path.size() - 4), c.kept);
        EXPECT_EQ(dir_.path() + L"\\" + files[0], path);
        EXPECT_EQ(LoadRecentFiles().at(0), path);
        EXPECT_EQ(Status(), L"Saved: " + files[0]);
    }
}

TEST_F(CaptureTest, QuickSavesNeverReplaceEachOther) {
    // Saves well under a millisecond apart (an HDR copy and its picture, or
    // quick captures) each keep a file of their own.
    XBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(8, 8, 32));
    SetSaveEncoderFactory(SizedEncoders);
    g_jpegBytes = 100;
    g_pngBytes = 100;
    std::vector<std::wstring> paths;
    for (int i = 0; i < 40; ++i) paths.push_back(main_.SaveImage(bitmap, i % 2 ? 2 : 0));
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(std::unique(paths.begin(), paths.end()), paths.end());
    EXPECT_EQ(Files().size(), 40u);
}

TEST_F(CaptureTest, AFixedFormatThatFailsReportsAndKeepsNoFileButTheRecentEntry) {
    XBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(8, 8, 32));
    GetSetting().sTargetPath = dir_.path() + L"\\missing\\folder\\";
    const std::wstring path = main_.SaveImage(bitmap, 1);
    EXPECT_FALSE(path.empty());
    EXPECT_FALSE(IsFileExist(path));
    ASSERT_EQ(messages_.size(), 1u);  // the encoder's own text
    EXPECT_EQ(main_.statusPriority, 2);
    EXPECT_EQ(Status(), L"");
    EXPECT_EQ(LoadRecentFiles().at(0), path);  // listed greyed in the recent menu
    EXPECT_TRUE(main_.SaveImage(bitmap, 7).empty());
}

TEST_F(CaptureTest, TheClipboardHoldsABottomUpDibAndARefusalOutlivesTheSaveText) {
    XBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(3, 2, 32));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) reinterpret_cast<uint32_t*>(bitmap.Row(y))[x] = 0x00010203u * (y * 3 + x + 1);
    ASSERT_TRUE(CopyBitmapToClipboard(main_.hwnd(), bitmap));
    ASSERT_TRUE(::OpenClipboard(nullptr));
    HANDLE data = ::GetClipboardData(CF_DIB);
    ASSERT_NE(data, nullptr);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(::GlobalLock(data));
    EXPECT_EQ(::GlobalSize(data), size_t(12 * 2 + 44));
    EXPECT_EQ(header->biSize, 40u);
    EXPECT_EQ(header->biWidth, 3);
    EXPECT_EQ(header->biHeight, 2);  // positive: bottom-up
    EXPECT_EQ(header->biBitCount, 32);
    EXPECT_EQ(header->biCompression, DWORD(BI_RGB));
    EXPECT_EQ(header->biSizeImage, 24u);
    const auto* rows = reinterpret_cast<const uint8_t*>(header + 1);
    EXPECT_EQ(std::memcmp(rows, bitmap.Row(1), 12), 0);  // the last row first
    EXPECT_EQ(std::memcmp(rows + 12, bitmap.Row(0), 12), 0);
    ::GlobalUnlock(data);
    ::CloseClipboard();

    // Another program holds the clipboard open: the failure text stays
    // although the capture is saved.
    const RECT r{1200, 300, 1260, 340};
    XWindowOwner grid = GridWindow(r);
    main_.area = r;
    GetSetting().bCap2ClipboardAlways = 1;
    GetSetting().format = 2;
    HANDLE opened = ::CreateEventW(nullptr, TRUE, FALSE, nullptr), release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        for (int i = 0; i < 200 && !::OpenClipboard(nullptr); ++i) ::Sleep(10);
        ::SetEvent(opened);
        ::WaitForSingleObject(release, 10000);
        ::CloseClipboard();
    });
    ::WaitForSingleObject(opened, 10000);
    const std::wstring path = main_.AreaCapture(CMD_CAPTURE);
    ::SetEvent(release);
    holder.join();
    ::CloseHandle(opened);
    ::CloseHandle(release);
    EXPECT_TRUE(IsFileExist(path));
    EXPECT_EQ(Status(), L"The clipboard could not take the picture.");
    EXPECT_EQ(main_.statusPriority, 2);
    EXPECT_TRUE(::KillTimer(main_.hwnd(), CMainWnd::kTimerStatus));  // cleared after 2 s
}

// The commands the frame posted to itself (a hotkey's, Ctrl+C's, a start),
// handled now.
void DispatchPosted(HWND window) {
    MSG m;
    while (::PeekMessageW(&m, window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) ::DispatchMessageW(&m);
}

// Ctrl+key reaching the window as the program's message loop passes it on:
// the accelerator table first, else the key message itself.
void CtrlKey(HWND window, UINT key) {
    static const HACCEL accel = ::LoadAcceleratorsW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_ACCEL));
    BYTE saved[256] = {}, held[256] = {};
    ::GetKeyboardState(saved);
    std::memcpy(held, saved, sizeof(held));
    held[VK_CONTROL] = held[VK_LCONTROL] = 0x80;
    ::SetKeyboardState(held);
    MSG msg{window, WM_KEYDOWN, key, 1};
    if (!::TranslateAcceleratorW(window, accel, &msg)) ::DispatchMessageW(&msg);
    ::SetKeyboardState(saved);
    DispatchPosted(window);
}

RECT VirtualScreen() {
    const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN), y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{x, y, x + ::GetSystemMetrics(SM_CXVIRTUALSCREEN), y + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

RECT MonitorRect(HMONITOR monitor) {
    MONITORINFO info{sizeof(info)};
    ::GetMonitorInfoW(monitor, &info);
    return info.rcMonitor;
}

// In the popup menu open on this thread: the keyboard moves down to the
// first monitor's item (id 1) and takes it with Enter.
void CALLBACK ChooseFirstMonitor(HWND, UINT, UINT_PTR, DWORD) {
    HWND popup = ::FindWindowW(L"#32768", nullptr);
    while (popup && !(::IsWindowVisible(popup) && ::GetWindowThreadProcessId(popup, nullptr) == ::GetCurrentThreadId()))
        popup = ::FindWindowExW(nullptr, popup, L"#32768", nullptr);
    if (!popup) return;
    HMENU menu = reinterpret_cast<HMENU>(::SendMessageW(popup, MN_GETHMENU, 0, 0));
    const bool onIt = (::GetMenuState(menu, 1, MF_BYCOMMAND) & MF_HILITE) != 0;
    ::PostMessageW(popup, WM_KEYDOWN, onIt ? VK_RETURN : VK_DOWN, 0);
}

// The selection dialog, driven from a timer of this thread once it is up.
struct {
    bool driven;
    RECT dialog;
    void (*act)(HWND dialog);
} g_selection;
void CALLBACK DriveSelection(HWND, UINT, UINT_PTR, DWORD) {
    if (g_selection.driven) return;
    HWND dialog = apptest::VisibleThreadDialog();
    if (!dialog) return;
    g_selection.driven = true;
    ::GetWindowRect(dialog, &g_selection.dialog);
    g_selection.act(dialog);
}
// A drag from (10, 10) to (50, 40) in the dialog's coordinates.
void DragInDialog(HWND dialog) {
    ::SendMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    ::SendMessageW(dialog, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 40));
    ::SendMessageW(dialog, WM_LBUTTONUP, 0, MAKELPARAM(50, 40));
}
// Timer 11 of the frame with the dialog driven by `act`.
void RunSelection(CMainWnd& main, void (*act)(HWND)) {
    g_selection = {};
    g_selection.act = act;
    const UINT_PTR driver = ::SetTimer(nullptr, 0, 30, DriveSelection);
    main.OnTimer(CMainWnd::kTimerSelection);
    ::KillTimer(nullptr, driver);
}

TEST_F(CaptureTest, EachModeCapturesWithItsArgumentsAndWhatFollows) {
    const RECT r{1200, 300, 1280, 360};
    XWindowOwner grid = GridWindow(r);
    main_.area = r;
    Setting& s = GetSetting();
    s.format = 1;
    s.selCapAction = 0;
    const std::wstring editor = dir_.file(L"editor stub.exe");
    ASSERT_TRUE(::CopyFileW(L"" NF_EDITOR_STUB, editor.c_str(), FALSE));
    s.sEditorPathName = editor;
    std::vector<std::wstring> printed;
    main_.printDialogForTest = [&](const XBitmap& image, const std::wstring& path) {
        printed.push_back(path);
        EXPECT_EQ(image.width, 80);
        EXPECT_EQ(image.height, 60);
        return INT_PTR(IDCANCEL);
    };
    HMONITOR first = nullptr;
    ::EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR m, HDC, LPRECT, LPARAM p) -> BOOL {
            *reinterpret_cast<HMONITOR*>(p) = m;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&first));
    ASSERT_TRUE(first);

    const HWND w = main_.hwnd();
    auto command = [w](UINT id) { return [w, id] { ::SendMessageW(w, WM_COMMAND, id, 0); }; };
    auto hotkey = [w](UINT id) {
        return [w, id] {
            ::SendMessageW(w, WM_HOTKEY, id, MAKELPARAM(MOD_CONTROL | MOD_ALT, 'S'));
            DispatchPosted(w);
        };
    };
    auto ctrl = [w](UINT key) { return [w, key] { CtrlKey(w, key); }; };
    auto countdownEnd = [&] {
        ::SendMessageW(w, WM_COMMAND, CMD_COUNTDOWN, 0);  // 3
        main_.OnTimer(CMainWnd::kTimerCountdown);         // 2
        main_.OnTimer(CMainWnd::kTimerCountdown);         // 1
        EXPECT_TRUE(main_.calls.empty());
        main_.OnTimer(CMainWnd::kTimerCountdown);  // 0: the capture
        EXPECT_FALSE(::KillTimer(w, CMainWnd::kTimerCountdown));
    };
    auto continuousTick = [&] {
        ::SendMessageW(w, WM_COMMAND, CMD_CONT_CAP, 0);
        EXPECT_TRUE(main_.calls.empty());
        DispatchPosted(w);  // the start: timer 10 and its first tick at once
        EXPECT_TRUE(::KillTimer(w, CMainWnd::kTimerContinuous));
        ::SendMessageW(w, WM_COMMAND, CMD_STOP_CONT_CAP, 0);
    };
    auto monitorItem = [w] {
        const UINT_PTR chooser = ::SetTimer(nullptr, 0, 20, ChooseFirstMonitor);
        ::SendMessageW(w, WM_COMMAND, CMD_ETC, 0);
        ::KillTimer(nullptr, chooser);
    };
    auto selection = [&] {
        ::SendMessageW(w, WM_COMMAND, CMD_SEL_CAP, 0);
        EXPECT_FALSE(::IsWindowVisible(w));
        EXPECT_TRUE(main_.calls.empty());
        RunSelection(main_, DragInDialog);
        EXPECT_TRUE(g_selection.driven);
        EXPECT_FALSE(::KillTimer(w, CMainWnd::kTimerSelection));
    };

    enum Where { kArea, kWindowMonitor, kFirstMonitor, kAllMonitors };
    enum : int { kNothing = 0, kSaved = 1, kEditor = 2, kPrint = 4, kSelection = 8 };
    constexpr int kSetting = -1;  // bCaptureCursor, bCap2ClipboardAlways
    const struct {
        const char* mode;
        std::function<void()> run;
        Where where;
        int cursor, clipboard, quiet, after;
    } rows[] = {
        {"capture button", command(CMD_CAPTURE), kArea, 0, kSetting, 0, kSaved},
        {"clipboard button", command(CMD_CLIPBOARD), kArea, 0, 1, 0, kNothing},
        {"editor button", command(CMD_EDITOR), kArea, 0, kSetting, 0, kSaved | kEditor},
        {"capture hotkey", hotkey(CMD_KEY_CAPTURE), kArea, kSetting, kSetting, 0, kSaved},
        {"clipboard hotkey", hotkey(CMD_KEY_CLIPBOARD), kArea, kSetting, 1, 0, kNothing},
        {"Ctrl+C", ctrl('C'), kArea, kSetting, 1, 0, kNothing},
        {"editor hotkey", hotkey(CMD_KEY_EDITOR), kArea, kSetting, kSetting, 0, kSaved | kEditor},
        {"Ctrl+E", ctrl('E'), kArea, kSetting, kSetting, 0, kSaved | kEditor},
        {"countdown end", countdownEnd, kArea, kSetting, kSetting, 0, kSaved},
        {"continuous tick", continuousTick, kArea, kSetting, kSetting, 1, kSaved},
        {"print", command(CMD_PRINT), kArea, kSetting, kSetting, 0, kSaved | kPrint},
        {"full screen", command(CMD_CAP_FULLSCREEN), kWindowMonitor, kSetting, kSetting, 0, kSaved},
        {"one monitor", monitorItem, kFirstMonitor, kSetting, kSetting, 0, kSaved},
        {"selection", selection, kAllMonitors, kSetting, 0, 0, kSelection},
    };

    struct EditorRun {
        std::wstring out, picture;  // no picture: the editor must not start
    };
    std::vector<EditorRun> editorRuns;
    for (const int setting : {1, 0}) {
        s.bCaptureCursor = setting;
        s.bCap2ClipboardAlways = setting;
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message() << row.mode << ", settings " << setting);
            main_.calls.clear();
            printed.clear();
            g_selection = {};
            main_.statusPriority = 0;
            ASSERT_TRUE(::OpenClipboard(w));
            ::EmptyClipboard();
            ::CloseClipboard();
            const std::vector<std::wstring> before = Files();
            const std::wstring out = dir_.file(L"editor " + std::to_wstring(editorRuns.size()) + L".txt");
            ::SetEnvironmentVariableW(L"NF_EDITOR_STUB_OUT", out.c_str());
            const RECT where[] = {r, MonitorRect(::MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST)),
                                  MonitorRect(first), VirtualScreen()};

            row.run();

            ASSERT_EQ(main_.calls.size(), 1u);
            const CaptureCall& call = main_.calls[0];
            EXPECT_TRUE(::EqualRect(&call.rect, &where[row.where]))
                << call.rect.left << "," << call.rect.top << "," << call.rect.right << "," << call.rect.bottom;
            EXPECT_EQ(call.drawCursor, row.cursor == kSetting ? setting : row.cursor);
            EXPECT_EQ(call.toClipboard, row.clipboard == kSetting ? setting : row.clipboard);
            EXPECT_EQ(call.quiet, row.quiet);
            EXPECT_TRUE(::IsWindowVisible(w));

            std::vector<std::wstring> added;
            for (const std::wstring& f : Files())
                if (std::find(before.begin(), before.end(), f) == before.end()) added.push_back(f);
            const bool saves = (row.after & (kSaved | kSelection)) != 0;
            ASSERT_EQ(added.size(), saves ? 1u : 0u);
            const std::wstring path = saves ? dir_.file(added[0]) : L"";
            if (saves) {
                EXPECT_EQ(LoadRecentFiles().at(0), path);
                EXPECT_EQ(Status(), L"Saved: " + added[0]);
            } else {
                EXPECT_EQ(Status(), L"Copied to the clipboard.");
            }
            EXPECT_EQ(::IsClipboardFormatAvailable(CF_DIB) != FALSE, call.toClipboard == 1);
            EXPECT_EQ(printed, (row.after & kPrint) ? std::vector<std::wstring>{path} : std::vector<std::wstring>{});
            EXPECT_EQ(g_selection.driven, (row.after & kSelection) != 0);
            if (row.after & kSelection) {
                EXPECT_TRUE(::EqualRect(&g_selection.dialog, &where[kAllMonitors]));
                XBitmap saved;
                ASSERT_TRUE(LoadImage32(path, saved));
                EXPECT_EQ(saved.width, 40);
                EXPECT_EQ(saved.height, 30);
            }
            editorRuns.push_back({out, (row.after & kEditor) ? path : L""});
        }
    }
    // A notification code other than a menu's or an accelerator's is ignored.
    main_.calls.clear();
    ::SendMessageW(w, WM_COMMAND, MAKEWPARAM(CMD_CAPTURE, EN_CHANGE), 0);
    EXPECT_TRUE(main_.calls.empty());

    // The editor started for exactly the editor rows, with the saved file.
    EXPECT_TRUE(nftest::PumpMessagesUntil(15000, [&] {
        for (const EditorRun& run : editorRuns)
            if (!run.picture.empty() && !IsFileExist(run.out)) return false;
        return true;
    }));
    nftest::PumpMessages(300);
    for (const EditorRun& run : editorRuns) {
        if (run.picture.empty()) {
            EXPECT_FALSE(IsFileExist(run.out)) << testing::PrintToString(run.out);
            continue;
        }
        const std::vector<uint8_t> bytes = nftest::ReadFileBytes(run.out);
        const std::wstring line(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
        EXPECT_EQ(line, L"\"" + editor + L"\" \"" + run.picture + L"\"");
    }
    ::SetEnvironmentVariableW(L"NF_EDITOR_STUB_OUT", nullptr);
    main_.printDialogForTest = nullptr;
}

TEST_F(CaptureTest, ASelectionCommandWhileOneIsPendingOrOpenIsIgnored) {
    const HWND w = main_.hwnd();
    ASSERT_TRUE(::IsWindowVisible(w));
    ::SendMessageW(w, WM_COMMAND, CMD_SEL_CAP, 0);
    ::SendMessageW(w, WM_COMMAND, CMD_SEL_CAP, 0);  // pressed twice: still one selection
    // Another press while the dialog is open starts no second one; the
    // right button then cancels.
    static HWND frame;
    frame = w;
    RunSelection(main_, [](HWND dialog) {
        ::SendMessageW(frame, WM_COMMAND, CMD_SEL_CAP, 0);
        EXPECT_FALSE(::KillTimer(frame, CMainWnd::kTimerSelection));
        ::SendMessageW(dialog, WM_RBUTTONUP, 0, 0);
    });
    EXPECT_TRUE(g_selection.driven);
    EXPECT_EQ(main_.calls.size(), 1u);
    EXPECT_TRUE(::IsWindowVisible(w));  // back, as it was before
    EXPECT_TRUE(Files().empty());

    // Over: the next command starts a selection again.
    ::SendMessageW(w, WM_COMMAND, CMD_SEL_CAP, 0);
    EXPECT_FALSE(::IsWindowVisible(w));
    RunSelection(main_, [](HWND dialog) { ::SendMessageW(dialog, WM_RBUTTONUP, 0, 0); });
    EXPECT_EQ(main_.calls.size(), 2u);
    EXPECT_TRUE(::IsWindowVisible(w));
}

TEST_F(CaptureTest, PrintingAfterAFailedSaveStillOpensTheDialogWithItsPath) {
    const RECT r{1200, 300, 1240, 340};
    XWindowOwner grid = GridWindow(r);
    main_.area = r;
    GetSetting().format = 1;
    GetSetting().sTargetPath = dir_.path() + L"\\missing\\folder\\";
    std::vector<std::wstring> printed;
    main_.printDialogForTest = [&](const XBitmap& image, const std::wstring& path) {
        printed.push_back(path);
        EXPECT_EQ(image.width, 40);
        return INT_PTR(IDCANCEL);
    };
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_PRINT, 0);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_FALSE(IsFileExist(printed[0]));
    EXPECT_EQ(messages_.size(), 1u);  // the encoder's text

    // The automatic format with no file written: no path, no dialog.
    GetSetting().format = 0;
    GetSetting().sTargetPath = dir_.path() + L"\\";
    g_jpegBytes = g_pngBytes = -1;
    SetSaveEncoderFactory(SizedEncoders);
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_PRINT, 0);
    EXPECT_EQ(printed.size(), 1u);
    main_.printDialogForTest = nullptr;
}

TEST_F(CaptureTest, ButtonsLeaveTheCursorOutAndHotkeysDrawItFromItsHotspot) {
    const RECT r{1200, 300, 1280, 360};
    XWindowOwner grid = GridWindow(r);
    main_.area = r;
    GetSetting().format = 2;
    GetSetting().bCaptureCursor = 1;
    ::SetCursorPos(1220, 320);
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    CURSORINFO info{sizeof(info)};
    ASSERT_TRUE(::GetCursorInfo(&info));
    ASSERT_TRUE(info.hCursor) << "flags " << info.flags;
    std::vector<uint8_t> button, hotkey;
    auto pixels = [&] {
        const XBitmap& b = *main_.capturedImage->sdr;
        return std::vector<uint8_t>(b.pixels, b.pixels + size_t(b.stride) * b.height);
    };
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_CAPTURE, 0);
    button = pixels();
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_KEY_CAPTURE, 0);
    hotkey = pixels();
    int differ = 0;
    for (size_t i = 0; i < button.size(); ++i) differ += button[i] != hotkey[i];
    EXPECT_GT(differ, 20);
    const XBitmap& b = *main_.capturedImage->sdr;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (std::memcmp(b.Row(y) + x * 4, button.data() + y * b.stride + x * 4, 3) != 0) {
                EXPECT_GE(x, 20 - 1);  // at or after the hotspot
                EXPECT_GE(y, 20 - 1);
            }
    GetSetting().bCaptureCursor = 0;
}

TEST_F(CaptureTest, ACountdownShowsThreeTwoOneZeroAndRestartsAtFour) {
    const RECT r{1200, 300, 1240, 340};
    XWindowOwner grid = GridWindow(r);
    main_.area = r;
    GetSetting().format = 2;
    std::vector<std::wstring> shown;
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_COUNTDOWN, 0);
    shown.push_back(Status());
    main_.OnCountdownTick();
    shown.push_back(Status());
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_COUNTDOWN, 0);  // starts over
    EXPECT_EQ(main_.countdown, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Files().empty());
        main_.statusPriority = 0;
        main_.OnCountdownTick();
        shown.push_back(Status());
    }
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"Capture in 3", L"Capture in 2", L"Capture in 2", L"Capture in 1",
                                                 L"Saved: " + (Files().empty() ? L"" : Files()[0])}));
    EXPECT_EQ(Files().size(), 1u);
    EXPECT_FALSE(::KillTimer(main_.hwnd(), CMainWnd::kTimerCountdown));
}

TEST_F(CaptureTest, ContinuousIntervalStepsAndPanels) {
    Setting& s = GetSetting();
    s.nContCapTimeMS = 1500;
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_CONT_CAP_INC, 0);  // off: nothing
    EXPECT_EQ(s.nContCapTimeMS, 1500);

    GetAppConfig().monitoringSkin = true;  // panels only, no picture
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_CONT_CAP, 0);
    EXPECT_EQ(main_.continuous, 1);
    GetAppConfig().monitoringSkin = false;
    nftest::PumpMessages(50);
    EXPECT_TRUE(Files().empty());
    main_.UpdateContCapTimeText();
    ASSERT_TRUE(main_.contCapTime);
    const std::wstring one = main_.contCapTime->GetText();
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_CONT_CAP_DEC, 0);
    EXPECT_EQ(s.nContCapTimeMS, 500);
    const std::wstring half = main_.contCapTime->GetText();
    EXPECT_NE(one.find(L"1"), std::wstring::npos);
    EXPECT_NE(half.find(L"0.5"), std::wstring::npos);

    s.nContCapTimeMS = 5000;
    std::vector<int> steps;
    for (int i = 0; i < 13; ++i) {
        ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_CONT_CAP_DEC, 0);
        steps.push_back(s.nContCapTimeMS);
    }
    for (int i = 0; i < 11; ++i) {
        ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_CONT_CAP_INC, 0);
        steps.push_back(s.nContCapTimeMS);
    }
    EXPECT_EQ(steps, (std::vector<int>{4000, 3000, 2000, 1000, 900, 800, 700, 600, 500, 400, 300, 200, 100, 200, 300,
                                       400, 500, 600, 700, 800, 900, 1000, 2000, 3000}));
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_STOP_CONT_CAP, 0);
    EXPECT_EQ(main_.continuous, 0);
    EXPECT_FALSE(::KillTimer(main_.hwnd(), CMainWnd::kTimerContinuous));
}

TEST_F(CaptureTest, ContinuousTicksAreQuietAndSkippedUnderAMessageBox) {
    const RECT r{1200, 300, 1240, 340};
    XWindowOwner grid = GridWindow(r);
    main_.area = r;
    GetSetting().format = 2;
    GetSetting().dxgiCaptureWhenHDROn = 1;  // no duplication here: a box unless quiet
    main_.inCaptureMessage = 1;
    main_.OnContinuousCaptureTick();
    EXPECT_TRUE(Files().empty());
    main_.inCaptureMessage = 0;
    main_.OnContinuousCaptureTick();
    EXPECT_EQ(Files().size(), 1u);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(CaptureTest, DxgiSwitchedOffMakesNoDxgiAndTakesGdiSilently) {
    int made = 0;
    main_.makeDxgi = [&] {
        ++made;
        return std::unique_ptr<IDxgi>();
    };
    EXPECT_EQ(main_.InitCapture(), CAPTURE_E_UNAVAILABLE);
    EXPECT_EQ(main_.Capture(RECT{0, 0, 32, 32}, 0, 0, 0).status, 1);
    EXPECT_TRUE(dynamic_cast<GdiCapture*>(main_.engine()));
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(CaptureTest, AFailedMonitorCaptureShowsTheWindowAgain) {
    ASSERT_TRUE(::IsWindowVisible(main_.hwnd()));
    main_.CaptureMonitor(RECT{0, 0, 0, 0});
    EXPECT_TRUE(::IsWindowVisible(main_.hwnd()));
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(main_.Capture(RECT{0, 0, 0, 0}, 0, 0, 0).status, 0);
}

TEST_F(CaptureTest, SizePresetsAndSquares) {
    const struct {
        UINT id;
        int w, h;
    } cases[] = {{CMD_SIZE_300X200, 300, 200}, {CMD_SIZE_640X480, 640, 480}, {CMD_SIZE_1280X720, 1280, 720},
                 {CMD_SIZE_100, 100, 100},     {CMD_SIZE_500, 500, 500}};
    auto areaSize = [&] {
        RECT a{};
        main_.GetCaptureAreaScreenRect(&a);
        return SIZE{a.right - a.left, a.bottom - a.top};
    };
    for (const auto& c : cases) {
        ::SendMessageW(main_.hwnd(), WM_COMMAND, c.id, 0);
        const SIZE got = areaSize();
        EXPECT_EQ(got.cx, c.w) << c.id;
        EXPECT_EQ(got.cy, c.h) << c.id;
    }
    // Key "0": 1000 x 1000, fitted into the 1080-pixel-high work area.
    ::SendMessageW(main_.hwnd(), WM_COMMAND, MAKEWPARAM(CMD_SIZE_1000, 1), 0);
    RECT window{};
    ::GetWindowRect(main_.hwnd(), &window);
    EXPECT_EQ(areaSize().cx, 1000);
    EXPECT_LE(window.bottom, 1080);
    EXPECT_GE(window.top, 0);
}

TEST_F(CaptureTest, PinWithLParamOneAppliesWithoutToggling) {
    GetSetting().bAlwaysOnTop = 0;
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_PIN, 1);
    EXPECT_EQ(GetSetting().bAlwaysOnTop, 0);
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_PIN, 0);
    EXPECT_EQ(GetSetting().bAlwaysOnTop, 1);
    GetSetting().bAlwaysOnTop = 0;
    main_.ApplyAlwaysOnTop();
}

TEST_F(CaptureTest, AnEditorPathWithSpacesIsStartedQuoted) {
    const std::wstring folder = dir_.file(L"Program Files");
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring editor = folder + L"\\editor stub.exe";
    ASSERT_TRUE(::CopyFileW(L"" NF_EDITOR_STUB, editor.c_str(), FALSE));
    const std::wstring out = dir_.file(L"cmdline.txt");
    ::SetEnvironmentVariableW(L"NF_EDITOR_STUB_OUT", out.c_str());
    const std::wstring picture = dir_.file(L"Cap 1.png");
    GetSetting().sEditorPathName = editor;
    main_.OpenInEditor(picture);
    ASSERT_TRUE(nftest::PumpMessagesUntil(10000, [&] { return GetFileSizeByPath(out) > 0; }));
    nftest::PumpMessages(100);
    const std::vector<uint8_t> bytes = nftest::ReadFileBytes(out);
    const std::wstring line(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
    EXPECT_EQ(line, L"\"" + editor + L"\" \"" + picture + L"\"");
    EXPECT_NE(Status(), L"The image editor cannot be started.");

    // A missing editor, and a "!" at position 0 (a plain path, no application id).
    for (const wchar_t* missing : {L"C:\\no such folder\\paint.exe", L"!NotAnApp"}) {
        main_.statusPriority = 0;
        GetSetting().sEditorPathName = missing;
        main_.OpenInEditor(picture);
        EXPECT_EQ(Status(), L"The image editor cannot be started.") << missing;
    }
    ::SetEnvironmentVariableW(L"NF_EDITOR_STUB_OUT", nullptr);
}

// ---- The engine choice with the DXGI fakes ----

class CaptureEngineTest : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        if (HasFatalFailure()) return;
        if (!fakes::TestDevice::Get()) GTEST_SKIP() << "no D3D11 device on this system";
        GetSetting().dxgiCaptureWhenHDROn = 1;
        GetSetting().saveHDRImageWhenHDROn = 1;
        main_.makeDxgi = [this] { return std::make_unique<Dxgi>(system_.Hooks()); };
    }
    fakes::FakeOutput& AddOutput(const RECT& desktop, int colorSpace) {
        fakes::FakeAdapter& adapter =
            system_.factory->adapters.empty() ? system_.AddAdapter() : *system_.factory->adapters[0].get();
        return system_.AddOutput(adapter, desktop, DXGI_MODE_ROTATION_IDENTITY, colorSpace);
    }
    bool EngineIsDxgi() const { return dynamic_cast<DxgiCapture*>(main_.engine()) != nullptr; }
    fakes::FakeSystem system_;
};

TEST_F(CaptureEngineTest, DxgiTakesRectanglesTouchingAnHdrOutput) {
    AddOutput({0, 0, 64, 48}, kColorSpaceHdr10);
    AddOutput({64, 0, 128, 48}, 0);
    const struct {
        RECT rect;
        bool dxgi;
        int flags;
    } cases[] = {
        {{70, 0, 120, 40}, false, 1},  // SDR only: GDI
        {{10, 0, 50, 40}, true, 3},    // HDR only
        {{40, 0, 100, 40}, true, 3},   // across HDR and SDR: DXGI
    };
    for (const auto& c : cases) {
        const CaptureResult r = main_.Capture(c.rect, 0, 0, 0);
        ASSERT_EQ(r.status, 1);
        EXPECT_EQ(EngineIsDxgi(), c.dxgi);
        EXPECT_EQ(r.flags, c.flags);
    }
}

TEST_F(CaptureEngineTest, AnHdrCaptureSavesTwoFilesAndAStaleHdrCopyIsNeverSaved) {
    fakes::FakeOutput& output = AddOutput({0, 0, 64, 48}, kColorSpaceHdr10);
    GetSetting().format = 2;
    GetSetting().hdrCaptureFormat = 2;
    CaptureResult r = main_.Capture({0, 0, 64, 48}, 0, 0, 0);
    ASSERT_EQ(r.flags, 3);
    const std::wstring path = main_.OnCaptured(r);
    const auto recent = LoadRecentFiles();
    ASSERT_GE(recent.size(), 2u);
    EXPECT_EQ(recent[0], path);  // the 8-bit file newest, the HDR copy before it
    EXPECT_NE(recent[1], path);
    EXPECT_TRUE(IsFileExist(recent[1]));
    EXPECT_EQ(Status(), L"Saved: " + path.substr(path.find_last_of(L'\\') + 1));

    // The next DXGI capture fails for good: GDI retakes it, and the HDR
    // bitmap of the first capture is not saved as this one's copy.
    output.duplication->script = {{S_OK}, {DXGI_ERROR_DEVICE_REMOVED}};
    r = main_.Capture({0, 0, 64, 48}, 0, 0, 0);
    ASSERT_EQ(r.status, 1);
    EXPECT_EQ(r.flags, 1);
    EXPECT_TRUE(!r.image->hdr || r.image->hdr->IsEmpty());
}

TEST_F(CaptureEngineTest, ALostDuplicationIsRetriedAndNoOutputGivesTheNoticeUnlessQuiet) {
    fakes::FakeOutput& output = AddOutput({0, 0, 64, 48}, kColorSpaceHdr10);
    output.duplication->script = {{S_OK}, {DXGI_ERROR_ACCESS_LOST}};
    CaptureResult r = main_.Capture({0, 0, 64, 48}, 0, 0, 0);
    ASSERT_EQ(r.status, 1);
    EXPECT_TRUE(EngineIsDxgi());
    EXPECT_EQ(system_.factoryCalls, 2);
    EXPECT_TRUE(messages_.empty());

    system_.factoryResult = DXGI_ERROR_UNSUPPORTED;  // the factory fails: silent GDI
    r = main_.Capture({0, 0, 64, 48}, 0, 0, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(EngineIsDxgi());
    EXPECT_TRUE(messages_.empty());
}

TEST(CaptureFlowOnWine, NoDuplicationGivesTheBoxAndGdi) {
    if (!::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) GTEST_SKIP();
    ASSERT_TRUE(apptest::StartWithDefaults());
    {
        nftest::TempDir dir;
        GetSetting().sTargetPath = dir.path() + L"\\";
        GetSetting().dxgiCaptureWhenHDROn = 1;
        CTrayWnd tray;
        ASSERT_TRUE(tray.CreateTrayWindow());
        TestMain main;
        ASSERT_EQ(main.Create(tray.hwnd(), 1), 1);
        std::vector<std::wstring> boxes;
        main.showMessage = [&](const std::wstring& text, const std::wstring& title) {
            boxes.push_back(title + L": " + text);
            return IDOK;
        };
        const CaptureError init = main.InitCapture();
        if (init != CAPTURE_E_NO_OUTPUT) GTEST_SKIP() << "duplication reports " << std::hex << init;
        EXPECT_EQ(main.Capture({0, 0, 32, 32}, 0, 0, 1).status, 1);  // quiet
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(main.Capture({0, 0, 32, 32}, 0, 0, 0).status, 1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], L"Nimbrafocus: " + std::wstring(GetLangTable().GetText(L"ERR_CANT_INIT_DXGI", L"TEXT")));
        EXPECT_TRUE(dynamic_cast<GdiCapture*>(main.engine()));
        main.DestroyWnd();
    }
    apptest::EndWithDefaults();
}

}  // namespace
