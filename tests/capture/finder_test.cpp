// The window finder, its pointer window and the preview frame, driven with
// the real cursor under the test display.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>

#include "OwnerWindow.h"
#include "capture/CFindWnd.h"
#include "capture/CFrameWnd.h"
#include "capture/FindWindowMessage.h"
#include "capture/FrameRing.h"
#include "foundation/XOwners.h"
#include "foundation/XPathUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using nftest::OwnerWindow;
using nftest::PumpMessages;
using nftest::PumpMessagesUntil;

// Reads the window's screen rectangle, including caption and borders; the rectangle starts zeroed
// so a failed call gives an empty rectangle.
RECT WindowRect(HWND w) {
    RECT r{};
    ::GetWindowRect(w, &r);
    return r;
}

// The client rectangle comes in client coordinates with its origin at (0, 0). MapWindowPoints
// treats the RECT as two POINTs (hence the cast and the count of 2) and moves both to screen
// coordinates, so the result compares directly with what GetWindowRect returns.
RECT ClientScreenRect(HWND w) {
    RECT r{};
    ::GetClientRect(w, &r);
    ::MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// EqualRect returns a BOOL; turning it into a bool lets EXPECT_PRED2 and PumpMessagesUntil use it
// as a predicate.
bool SameRect(const RECT& a, const RECT& b) { return ::EqualRect(&a, &b) != FALSE; }

// Formats a rectangle as "left,top,right,bottom" for failure messages, so {700, 300, 1100, 600}
// prints as "700,300,1100,600".
std::string Show(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Sends the press and the release in one SendInput batch, so no other input is queued between
// them. Without MOUSEEVENTF_MOVE and with zero dx and dy, the click lands wherever the cursor
// already is.
void Click(DWORD down, DWORD up) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = down;
    in[1].mi.dwFlags = up;
    ::SendInput(2, in, sizeof(INPUT));
}

// A captioned window with a child control, somewhere the other windows of
// the test are not.
class TargetWindows {
public:
    // Each fixture instance builds this object. RegisterClassW fails once the class exists, and
    // CreateWindowExW then uses the class already registered.
    TargetWindows() {
        // Not a static control: those are transparent to hit testing.
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        // The white background makes the target paint opaque, so it hides whatever lies below it
        // on screen.
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = L"NfTestTarget";
        ::RegisterClassW(&wc);
        // The window is placed at 700,300 and is 400 x 300. WS_CAPTION gives it a title bar, so
        // its window rectangle and client rectangle differ; the title-bar test case depends on
        // that.
        top = ::CreateWindowExW(0, L"NfTestTarget", L"target", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 700, 300, 400, 300,
                                nullptr, nullptr, nullptr, nullptr);
        // SS_NOTIFY makes the static child answer hit tests. Without it, the point passes through
        // to the parent, and the child case would outline the parent's client area.
        child = ::CreateWindowExW(0, L"STATIC", L"child", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 200, 150, 120, 80, top,
                                  nullptr, nullptr, nullptr);
        // Pumps messages so both windows are shown and painted before any test probes them.
        PumpMessages(50);
    }
    // Destroying the top-level window also destroys its child, so only top is destroyed here.
    ~TargetWindows() {
        if (top) ::DestroyWindow(top);
    }
    HWND top = nullptr;
    HWND child = nullptr;
};

// ---- a stand-in for the automation object ----

class FakeElement : public uia::IUIAutomationElement {
public:
    // The control type this element reports; tests change it to the window control type to take
    // that branch of the finder.
    int controlType = 50000;
    // A zero handle makes the element report no native window handle.
    LONG_PTR nativeHandle = 0;
    // The bounds are left, top, width and height, in that order. For example, {p.x - 10, p.y - 10,
    // 20, 20} covers p.x - 10 to p.x + 10.
    double bounds[4] = {};
    // Refuses every interface, so the finder can only use the element through the pointer it was
    // handed.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // AddRef and Release only count. The object lives on the test's stack and is never deleted,
    // and the tests compare refs afterwards to check that every AddRef was matched by a Release.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE SetFocus() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindFirst(int, IUnknown*, IUIAutomationElement**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindAll(int, IUnknown*, IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindFirstBuildCache(int, IUnknown*, IUnknown*, IUIAutomationElement**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindAllBuildCache(int, IUnknown*, IUnknown*, IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BuildUpdatedCache(IUnknown*, IUIAutomationElement**) override { return E_NOTIMPL; }
    // Only three properties are answered; any other id gets E_INVALIDARG. The native handle is
    // narrowed to a 32-bit VT_I4 value.
    HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(uia::PROPERTYID id, VARIANT* value) override {
        ::VariantInit(value);
        if (id == uia::kControlTypePropertyId) {
            value->vt = VT_I4;
            value->lVal = controlType;
        } else if (id == uia::kNativeWindowHandlePropertyId) {
            value->vt = VT_I4;
            value->lVal = static_cast<LONG>(nativeHandle);
        } else if (id == uia::kBoundingRectanglePropertyId) {
            // A zero-based vector of four doubles in the order of bounds. The caller owns the
            // array through the VARIANT and frees it when it clears the VARIANT.
            SAFEARRAY* array = ::SafeArrayCreateVector(VT_R8, 0, 4);
            for (LONG i = 0; i < 4; ++i) ::SafeArrayPutElement(array, &i, &bounds[i]);
            value->vt = VT_ARRAY | VT_R8;
            value->parray = array;
        } else {
            return E_INVALIDARG;
        }
        return S_OK;
    }
    // Starts at 1, which stands for the test's own reference.
    ULONG refs = 1;
};

class FakeAutomation : public uia::IUIAutomation {
public:
    FakeElement element;
    // When set, ElementFromPoint fails, as it would over a point with no element.
    bool fail = false;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE CompareElements(uia::IUIAutomationElement*, uia::IUIAutomationElement*, BOOL*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CompareRuntimeIds(SAFEARRAY*, SAFEARRAY*, BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRootElement(uia::IUIAutomationElement**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ElementFromHandle(HWND, uia::IUIAutomationElement**) override { return E_NOTIMPL; }
    // The output is cleared first, so a failure leaves null. On success the element is AddRef'd
    // before it is handed out, and the caller must Release it; the tests check that it does.
    HRESULT STDMETHODCALLTYPE ElementFromPoint(POINT, uia::IUIAutomationElement** out) override {
        *out = nullptr;
        if (fail) return E_FAIL;
        element.AddRef();
        *out = &element;
        return S_OK;
    }
    ULONG refs = 1;
};

// The member order matters for destruction: finder_ goes first, then the target windows, then the
// owner, and COM is shut down last.
class Finder : public ::testing::Test {
protected:
    void SetUp() override {
        com_ = std::make_unique<XComInit>();
        ASSERT_TRUE(owner_.Create(RECT{100, 100, 300, 250}));
    }
    // Resets the finder explicitly, so its windows are gone before the target and owner windows
    // are destroyed.
    void TearDown() override { finder_.reset(); }

    // The finder with its frame, its pointer window and mouse following, as
    // an owner starts it; with the system's automation object unless one is given.
    void Start(uia::IUIAutomation* automation = nullptr) {
        // When no automation object is given, the fixture tries to create the system's automation
        // object. If that fails, the finder is built with null and runs without automation.
        if (!automation &&
            FAILED(::CoCreateInstance(uia::CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, uia::IID_IUIAutomation,
                                      reinterpret_cast<void**>(&automation))))
            automation = nullptr;
        // The finder takes over one reference to the automation object. The fake-based tests
        // AddRef once for it beforehand.
        finder_ = std::make_unique<CFindWnd>(owner_.hwnd(), automation);
        // The frame is created first, then mouse following starts, then the pointer window is
        // created with the frame's handle as its parent or owner.
        ASSERT_TRUE(finder_->Create());
        finder_->FollowMouse();
        ASSERT_TRUE(finder_->sub().Create(finder_->hwnd()));
    }

    // Moves the real cursor and calls OnTimer directly, so the frame is updated before PointAt
    // returns, without waiting for a timer or raw input.
    void PointAt(int x, int y) {
        ::SetCursorPos(x, y);
        finder_->OnTimer();
    }

    std::unique_ptr<XComInit> com_;
    OwnerWindow owner_;
    TargetWindows target_;
    std::unique_ptr<CFindWnd> finder_;
};

// ---- tests ----

TEST(FrameWnd, IsATopMostRedRingOfFivePixels) {
    OwnerWindow owner;
    ASSERT_TRUE(owner.Create(RECT{100, 100, 300, 250}));
    CFrameWnd frame;
    ASSERT_TRUE(frame.Create(owner.hwnd()));
    EXPECT_TRUE(::IsWindowVisible(frame.hwnd()));
    EXPECT_EQ(::GetWindow(frame.hwnd(), GW_OWNER), owner.hwnd());
    // The frame must be top-most and a tool window; a tool window keeps it off the taskbar.
    const LONG_PTR ex = ::GetWindowLongPtrW(frame.hwnd(), GWL_EXSTYLE);
    EXPECT_TRUE(ex & WS_EX_TOPMOST);
    EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
    wchar_t caption[64] = {};
    ::GetWindowTextW(frame.hwnd(), caption, 64);
    EXPECT_STREQ(caption, L"Nimbrafocus");
    // The frame is created with no size and only grows once it is moved.
    RECT empty = WindowRect(frame.hwnd());
    EXPECT_TRUE(::IsRectEmpty(&empty));

    ::MoveWindow(frame.hwnd(), 500, 400, 200, 150, TRUE);
    // GetWindowRgn copies the frame's window region into rgn; ERROR means the window has no
    // region.
    XRegionHandle rgn(::CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(::GetWindowRgn(frame.hwnd(), rgn), ERROR);
    // For a 200 x 150 window with a 5-pixel ring, x = 0..4 and 195..199 lie on the ring, and so do
    // y = 0..4 and 145..149. That puts (4, 75) on the ring, (5, 75) in the hole, (194, 144) on the
    // hole's last pixel and (100, 145) on the bottom band.
    struct { int x, y; bool inRing; } cases[] = {
        {0, 0, true}, {4, 75, true}, {5, 75, false}, {100, 75, false}, {194, 144, false},
        {195, 75, true}, {199, 149, true}, {100, 145, true}, {100, 4, true},
    };
    // Region coordinates are relative to the window's top-left corner, not the screen.
    for (const auto& c : cases) EXPECT_EQ(::PtInRegion(rgn, c.x, c.y) != FALSE, c.inRing) << c.x << "," << c.y;

    // The ring is painted red.
    ::UpdateWindow(frame.hwnd());
    // Lets the frame handle WM_PAINT before its pixels are read.
    PumpMessages(50);
    {
        XWindowDC dc(frame.hwnd());
        // Pixel (2, 2) lies inside the 5-pixel band, so it must be red.
        EXPECT_EQ(::GetPixel(dc, 2, 2), RGB(255, 0, 0));
    }

    // Too small for a hole: the whole window stays.
    ::MoveWindow(frame.hwnd(), 500, 400, 8, 8, TRUE);
    // 8 - 2 * 5 is negative, so no hole fits. The centre pixel (4, 4), which a hole would remove,
    // is still in the region.
    ASSERT_NE(::GetWindowRgn(frame.hwnd(), rgn), ERROR);
    EXPECT_TRUE(::PtInRegion(rgn, 4, 4));
}

// A 32 x 32 monochrome cursor file with its hotspot at (16, 16).
std::string CursorFileBytes() {
    // Builds a cursor file. It has a 6-byte header (type 2 is a cursor, one image) and a 16-byte
    // entry whose planes and bit-count fields hold the hotspot. A bitmap header follows whose
    // height of 64 stacks the XOR and AND masks, then a two-colour palette and the two masks.
    std::string b;
    auto put16 = [&](uint16_t v) { b.push_back(char(v & 0xFF)); b.push_back(char(v >> 8)); };
    auto put32 = [&](uint32_t v) { put16(uint16_t(v & 0xFFFF)); put16(uint16_t(v >> 16)); };
    put16(0); put16(2); put16(1);                     // cursor directory, one image
    b.push_back(32); b.push_back(32); b.push_back(0); b.push_back(0);
    put16(16); put16(16);                             // hotspot
    // The image is 304 bytes: 40 of header, 8 of palette and 128 for each mask. It starts at
    // offset 22, right after the 6-byte header and the 16-byte entry.
    put32(40 + 8 + 128 + 128); put32(22);
    put32(40); put32(32); put32(64); put16(1); put16(1);  // 1 bpp, XOR and AND halves
    for (int i = 0; i < 6; ++i) put32(0);
    put32(0x00000000); put32(0x00FFFFFF);             // black, white
    // Each 32-pixel row at 1 bpp takes 4 bytes, so bytes 0..3 of every 8 form a full row. The
    // result is alternate rows of set and clear pixels.
    for (int i = 0; i < 128; ++i) b.push_back(char(i % 8 < 4 ? 0xFF : 0x00));  // XOR
    // An all-zero AND mask makes every pixel of the cursor opaque.
    for (int i = 0; i < 128; ++i) b.push_back(char(0x00));                       // AND
    return b;
}

// Returns the cursor registered for the class in this module, or null when the class is not
// registered.
HCURSOR ClassCursor(const wchar_t* className) {
    WNDCLASSEXW wc = {sizeof(wc)};
    return ::GetClassInfoExW(::GetModuleHandleW(nullptr), className, &wc) ? wc.hCursor : nullptr;
}

TEST(FindWndSub, TakesItsCursorFromTheDataFolderWhenTheFileIsThere) {
    const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    const std::wstring folder = GetModuleFolder() + L"data";
    // Records whether the test created the folder, so cleanup removes only a folder it made.
    const bool madeFolder = ::CreateDirectoryW(folder.c_str(), nullptr) != FALSE;
    const std::wstring file = folder + L"\\find_cursor.cur";
    {
        CFindWndSub sub;
        ASSERT_TRUE(sub.Create(nullptr));
        // No cursor file exists yet, so the class keeps the system arrow.
        EXPECT_EQ(ClassCursor(L"FindWndSub"), arrow);  // no file: the arrow stays
    }
    ASSERT_TRUE(nftest::WriteFileBytes(file, CursorFileBytes()));
    {
        CFindWndSub sub;
        ASSERT_TRUE(sub.Create(nullptr));
        const HCURSOR loaded = ClassCursor(L"FindWndSub");
        EXPECT_NE(loaded, arrow);
        ICONINFO info{};
        // GetIconInfo hands back copies of the cursor's bitmaps, which the caller must delete, as
        // the next lines do.
        ASSERT_TRUE(::GetIconInfo(loaded, &info));
        EXPECT_EQ(info.xHotspot, 16u);
        EXPECT_EQ(info.yHotspot, 16u);
        if (info.hbmMask) ::DeleteObject(info.hbmMask);
        if (info.hbmColor) ::DeleteObject(info.hbmColor);
    }
    // After the pointer window is gone, the class cursor is back to the arrow.
    EXPECT_EQ(ClassCursor(L"FindWndSub"), arrow);  // the loaded cursor is gone with the window
    ::DeleteFileW(file.c_str());
    if (madeFolder) ::RemoveDirectoryW(folder.c_str());
}

TEST_F(Finder, WithoutAutomationOutlinesTheWindowOrClientAreaUnderTheProbe) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // The automation class is not registered here: the finder works without it.
    EXPECT_EQ(finder_->automation(), nullptr);
    HWND frame = finder_->hwnd();
    EXPECT_TRUE(::IsWindowVisible(frame));
    EXPECT_TRUE(::GetWindowLongPtrW(frame, GWL_EXSTYLE) & WS_EX_TOPMOST);

    const RECT client = ClientScreenRect(target_.top);
    const RECT whole = WindowRect(target_.top);
    const RECT child = ClientScreenRect(target_.child);
    // Without a title bar, the title-bar case would point into the client area and test nothing
    // new.
    ASSERT_GT(client.top, whole.top) << "the target needs a title bar";

    // The finder looks at the point 5 pixels left of the cursor. In the last case the cursor is at
    // child.left + 4, so the probe falls on child.left - 1, outside the child; the frame then
    // outlines the parent's client area.
    struct Case {
        const char* what;
        int x, y;  // cursor; the probe lies 5 pixels to the left
        RECT expected;
    } cases[] = {
        {"client area", client.left + 30, client.top + 30, client},
        {"title bar", (whole.left + whole.right) / 2, (whole.top + client.top) / 2, whole},
        {"child control", child.left + 40, child.top + 20, child},
        {"probe just left of the child", child.left + 4, child.top + 20, client},
    };
    for (const Case& c : cases) {
        PointAt(c.x, c.y);
        EXPECT_PRED2(SameRect, WindowRect(frame), c.expected) << c.what << ": " << Show(WindowRect(frame));
    }
}

// Each case first puts the frame on the target's client area and then points at the spot that must
// leave it there.
TEST_F(Finder, LeavesTheFrameWhereItWasOverDesktopOwnerAndHugeWindows) {
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND frame = finder_->hwnd();
    const RECT client = ClientScreenRect(target_.top);

    // A popup 12000 pixels wide at y 800..900, which the third case points into at y = 850.
    HWND huge = ::CreateWindowExW(0, L"NfTestTarget", L"", WS_POPUP | WS_VISIBLE, -5000, 800, 12000, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_TRUE(huge);
    // Checks the size the system actually gave the window, since a clamped window would not test
    // the limit.
    ASSERT_GT(WindowRect(huge).right - WindowRect(huge).left, CFindWnd::kMaxTargetSide);
    PumpMessages(30);

    struct Case {
        const char* what;
        int x, y;
    } cases[] = {
        {"desktop background", 1600, 100},
        {"the owner", 200, 170},
        {"a window wider than 10000 pixels", 400, 850},
    };
    for (const Case& c : cases) {
        PointAt(client.left + 30, client.top + 30);
        ASSERT_PRED2(SameRect, WindowRect(frame), client);
        PointAt(c.x, c.y);
        EXPECT_PRED2(SameRect, WindowRect(frame), client) << c.what;
    }
    ::DestroyWindow(huge);
}

TEST_F(Finder, FollowsTheMouseByRawInput) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Raw input is what moves the frame here; OnTimer is not called.
    EXPECT_TRUE(finder_->usesRawInput());
    const RECT client = ClientScreenRect(target_.top);
    const int x = client.left + 50, y = client.top + 60;
    const int vw = ::GetSystemMetrics(SM_CXSCREEN), vh = ::GetSystemMetrics(SM_CYSCREEN);
    INPUT move = {};
    move.type = INPUT_MOUSE;
    // Absolute coordinates are scaled to 0..65535 across the primary screen, with rounding. On a
    // 1920-pixel screen, x = 960 gives (960 * 65536 + 960) / 1920 = 32768.
    move.mi.dx = static_cast<LONG>((x * 65536LL + vw / 2) / vw);
    move.mi.dy = static_cast<LONG>((y * 65536LL + vh / 2) / vh);
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    ::SendInput(1, &move, sizeof(move));
    HWND frame = finder_->hwnd();
    // Only the raw-input path can move the frame onto the client area, so the test waits up to two
    // seconds for it.
    EXPECT_TRUE(PumpMessagesUntil(2000, [&] { return SameRect(WindowRect(frame), client); }))
        << Show(WindowRect(frame));

    // The pointer window sits under the cursor, 6 x 6 pixels.
    POINT pt{};
    ::GetCursorPos(&pt);
    HWND sub = finder_->sub().hwnd();
    // A 6 x 6 square centred on the cursor, 3 pixels to each side.
    const RECT expected{pt.x - 3, pt.y - 3, pt.x + 3, pt.y + 3};
    EXPECT_TRUE(PumpMessagesUntil(1000, [&] { return SameRect(WindowRect(sub), expected); }))
        << Show(WindowRect(sub));
}

// A real click on the pointer window tells the owner "picked"; the owner
// reads the rectangle from the frame, which still outlines the target.
TEST_F(Finder, LeftClickPicksTheOutlinedRectangle) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const RECT client = ClientScreenRect(target_.top);
    PointAt(client.left + 80, client.top + 40);
    HWND frame = finder_->hwnd();
    HWND sub = finder_->sub().hwnd();
    ASSERT_PRED2(SameRect, WindowRect(frame), client);
    POINT pt{};
    ::GetCursorPos(&pt);
    // Waits until the pointer window lies under the cursor, so the real click lands on it and not
    // on the target.
    ASSERT_TRUE(PumpMessagesUntil(1000, [&] {
        const RECT r = WindowRect(sub);
        return ::PtInRect(&r, pt) != FALSE;
    }));

    Click(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(PumpMessagesUntil(2000, [&] { return !owner_.findResults.empty(); }));
    // The extra pumping catches any second notification, so the check below proves exactly one
    // PICKED arrives.
    PumpMessages(50);
    EXPECT_EQ(owner_.findResults, std::vector<WPARAM>{FINDWINDOW_PICKED});
    EXPECT_PRED2(SameRect, WindowRect(frame), client);

    // Ending the finder takes its windows along.
    finder_.reset();
    // The frame and the pointer window must both be destroyed along with the finder object.
    EXPECT_FALSE(::IsWindow(frame));
    EXPECT_FALSE(::IsWindow(sub));
}

// Messages are posted straight to the pointer window instead of sending real input. Only button-up
// and an Esc key-up end the search; a button-down or another key sends nothing.
TEST_F(Finder, PointerWindowReportsPickAndCancelThroughTheFinder) {
    struct Case {
        const char* what;
        UINT msg;
        WPARAM wParam;
        std::vector<WPARAM> expected;
    } cases[] = {
        {"left button up", WM_LBUTTONUP, 0, {FINDWINDOW_PICKED}},
        {"right button up", WM_RBUTTONUP, 0, {FINDWINDOW_CANCELLED}},
        {"Esc released", WM_KEYUP, VK_ESCAPE, {FINDWINDOW_CANCELLED}},
        {"another key released", WM_KEYUP, 'A', {}},
        {"left button down", WM_LBUTTONDOWN, MK_LBUTTON, {}},
    };
    for (const Case& c : cases) {
        owner_.findResults.clear();
        // Each case starts a fresh finder, since picking or cancelling ends the previous one.
        ASSERT_NO_FATAL_FAILURE(Start());
        const RECT client = ClientScreenRect(target_.top);
        PointAt(client.left + 30, client.top + 30);
        ::PostMessageW(finder_->sub().hwnd(), c.msg, c.wParam, 0);
        // In the cases that expect nothing, this wait runs its full 300 ms, and the empty result
        // is the pass.
        PumpMessagesUntil(300, [&] { return !owner_.findResults.empty(); });
        EXPECT_EQ(owner_.findResults, c.expected) << c.what;
        // The frame keeps the outline for the owner to read.
        EXPECT_PRED2(SameRect, WindowRect(finder_->hwnd()), client) << c.what;
        finder_.reset();
    }
}

// GetElementRect is called on a finder that was never created, so only the automation path is
// tested.
TEST_F(Finder, ElementRectangleFromAutomation) {
    const RECT client = ClientScreenRect(target_.top);
    const POINT p{client.left + 30, client.top + 30};
    // In the "truncated" case each double is truncated and right = left + width. With p.x = 740,
    // left 729.5 becomes 729 and width 40.7 becomes 40, so right is 769, that is p.x + 29. The
    // "far corner" case shows that a point on the right and bottom edges still counts as inside
    // the element.
    struct Case {
        const char* what;
        bool fail;
        int type;
        bool handle;
        double bounds[4];
        std::optional<RECT> expected;
    } cases[] = {
        {"no element", true, 50000, false, {}, std::nullopt},
        {"window element with a handle: its frame", false, uia::kWindowControlTypeId, true, {0, 0, 5, 5},
         WindowRect(target_.top)},
        {"window element without a handle: its bounds", false, uia::kWindowControlTypeId, false,
         {p.x - 10.0, p.y - 10.0, 20, 20}, RECT{p.x - 10, p.y - 10, p.x + 10, p.y + 10}},
        {"element bounds truncated", false, 50000, false, {p.x - 10.5, p.y - 5.5, 40.7, 30.2},
         RECT{p.x - 11, p.y - 6, p.x + 29, p.y + 24}},
        {"point on the bounds' far corner", false, 50000, false, {p.x - 20.0, p.y - 20.0, 20, 20},
         RECT{p.x - 20, p.y - 20, p.x, p.y}},
        {"point outside the bounds", false, 50000, false, {p.x + 1.0, p.y + 1.0, 20, 20}, std::nullopt},
    };
    for (const Case& c : cases) {
        FakeAutomation automation;
        automation.fail = c.fail;
        automation.element.controlType = c.type;
        // With the window control type and a handle, the frame comes from that window's rectangle,
        // and the {0, 0, 5, 5} bounds are ignored.
        automation.element.nativeHandle = c.handle ? reinterpret_cast<LONG_PTR>(target_.top) : 0;
        for (int i = 0; i < 4; ++i) automation.element.bounds[i] = c.bounds[i];
        // The finder takes over this reference, so refs must be back to 1 once the finder is
        // destroyed.
        automation.AddRef();  // the finder's reference
        {
            CFindWnd finder(owner_.hwnd(), &automation);
            const std::optional<RECT> got = finder.GetElementRect(p);
            ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
            if (got) {
                EXPECT_PRED2(SameRect, *got, *c.expected) << c.what << ": " << Show(*got);
            }
        }
        // Back to 1 means the finder released both the automation object and every element it
        // obtained.
        EXPECT_EQ(automation.refs, 1u) << c.what;
        EXPECT_EQ(automation.element.refs, 1u) << c.what;
    }
}

// The element spans client.left - 50 to client.left + 100 and client.top - 40 to client.top + 60.
// Cut to the client area, it becomes {client.left, client.top, client.left + 100, client.top +
// 60}.
TEST_F(Finder, ElementInTheClientAreaIsCutToIt) {
    FakeAutomation automation;
    const RECT client = ClientScreenRect(target_.top);
    // An element reaching out of the client area to the left and the top.
    automation.element.bounds[0] = client.left - 50.0;
    automation.element.bounds[1] = client.top - 40.0;
    automation.element.bounds[2] = 150;
    automation.element.bounds[3] = 100;
    automation.AddRef();
    ASSERT_NO_FATAL_FAILURE(Start(&automation));
    PointAt(client.left + 30, client.top + 30);
    const RECT expected{client.left, client.top, client.left + 100, client.top + 60};
    EXPECT_PRED2(SameRect, WindowRect(finder_->hwnd()), expected) << Show(WindowRect(finder_->hwnd()));
    finder_.reset();
    // Destroying the finder released the reference it was handed, leaving only the test's own.
    EXPECT_EQ(automation.refs, 1u);
}

}  // namespace
