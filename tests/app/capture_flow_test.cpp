// The main window's capture flow on the real frame: GDI capture of windows
// painted here, files checked pixel by pixel, the automatic format's rule
// through replaced encoders, the clipboard block, size presets, the editor
// start, and the DXGI engine choice with the fakes of the capture tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CMainWndTestPeer.h"
#include "CaptureTestFixture.h"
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
#include "tests/capture/DxgiFakes.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace capturetest;

// The grid window is painted over r and the capture area is aimed at the same rectangle, so each
// case captures 160 x 100 pixels of known colour cells. The PNG case must match every pixel, and
// the JPEG case may differ by up to 24 in any channel.
TEST_F(CaptureTest, TheCaptureButtonSavesExactlyThePaintedPixels) {
    const RECT r{1200, 300, 1360, 400};
    XWindowOwner grid = GridWindow(r);
    AimCaptureArea(r);
    // Each case pairs a format value in the settings with the extension the saved path must end in
    // and the largest per-channel difference allowed against the painted colours.
    struct {
        int format;
        const wchar_t* extension;
        int tolerance;
    } cases[] = {{2, L".png", 0}, {1, L".jpg", 24}};
    for (const auto& c : cases) {
        GetSetting().format = c.format;
        // AreaCapture is reached through the test peer so that the saved path comes back and the
        // file can be opened directly.
        const std::wstring path = Peer(main_).AreaCapture(CMD_CAPTURE);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.substr(path.size() - 4), c.extension);
        // The bare name is the text after the last backslash. It must start with "Cap " and be
        // exactly as long as the template string plus four characters for an extension such as
        // ".png".
        const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
        EXPECT_EQ(name.rfind(L"Cap ", 0), 0u) << name;
        EXPECT_EQ(name.size(), std::wstring(L"Cap 2026-12-12 19-10-00-000").size() + 4);
        // The new file heads the recent list, and the status line names it without its folder.
        EXPECT_EQ(LoadRecentFiles().at(0), path);
        EXPECT_EQ(Status(), L"Saved: " + name);

        XBitmap image;
        ASSERT_TRUE(LoadImage32(path, image)) << c.format;
        ASSERT_EQ(image.width, 160);
        ASSERT_EQ(image.height, 100);
        int worst = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x) {
                // CellColour takes cell indices, so x / 20 and y / 20 map each pixel to its
                // 20-pixel cell: pixel (45, 30) is compared against cell (2, 1).
                const uint32_t got = Bgr(image, x, y), want = Bgr(CellColour(x / 20, y / 20));
                // k takes the values 0, 8 and 16 to cover the three colour bytes and skip the top
                // byte. worst keeps the largest single-channel difference seen anywhere in the
                // picture.
                for (int k = 0; k < 24; k += 8)
                    worst = std::max(worst, std::abs(int((got >> k) & 255) - int((want >> k) & 255)));
                // In the lossless case the first mismatch fails the test and returns, so one bad
                // region gives one message instead of thousands.
                if (c.tolerance == 0 && got != want) {
                    ADD_FAILURE() << "pixel " << x << "," << y;
                    return;
                }
            }
        // The JPEG case only has to keep its worst channel within the tolerance of 24.
        EXPECT_LE(worst, c.tolerance);
        // The saved 32-bpp picture is opaque although the capture's alpha is 0.
        EXPECT_EQ(image.Row(5)[3], 255);
    }
    // Neither save may raise a message. If one did, the first message is printed with the failure.
    EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : testing::PrintToString(messages_[0]));
}

// The replaced encoders write the sizes set in g_jpegBytes and g_pngBytes, and the table's own
// comments read -1 as a failing encoder and 0 as an empty file. The boundary cases show where the
// rule switches: a PNG of 1300 bytes against a 1000-byte JPEG keeps the JPEG, while 1299 bytes
// keeps the PNG.
TEST_F(CaptureTest, TheAutomaticFormatKeepsOneFileByTheRule) {
    XBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(8, 8, 32));
    imageSeams_->createEncoder = SizedEncoders;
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
        // SCOPED_TRACE labels any failure with the two sizes of the current case.
        SCOPED_TRACE(testing::Message() << c.jpeg << " / " << c.png);
        // Each case starts from an empty target folder, no messages and status priority 0. This
        // keeps the file count, message count and status text to this case alone.
        for (const std::wstring& f : Files()) ::DeleteFileW((dir_.path() + L"\\" + f).c_str());
        messages_.clear();
        // Resetting the priority lets the status be written again after an earlier case left
        // failure text at priority 2.
        Peer(main_).statusPriority() = 0;
        g_jpegBytes = c.jpeg;
        g_pngBytes = c.png;
        const size_t recentBefore = LoadRecentFiles().size();
        // SaveImage with 0 runs the automatic format. It returns the kept file's path, or an empty
        // string when nothing was kept.
        const std::wstring path = main_.SaveImage(bitmap, 0);
        EXPECT_EQ(messages_.size(), c.messages);
        const std::vector<std::wstring> files = Files();
        // When both encoders fail, nothing is kept: the recent list does not grow, and the status
        // stays empty at priority 2 behind the two messages.
        if (!c.kept) {
            EXPECT_TRUE(path.empty());
            EXPECT_TRUE(files.empty());
            EXPECT_EQ(LoadRecentFiles().size(), recentBefore);
            EXPECT_EQ(Peer(main_).statusPriority(), 2);
            EXPECT_EQ(Status(), L"");
            continue;
        }
        // Exactly one file remains, so the encoding that loses the comparison leaves no file
        // behind.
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
    imageSeams_->createEncoder = SizedEncoders;
    // Both encoders succeed here, so every one of the 40 saves has to end in a file of its own.
    g_jpegBytes = 100;
    g_pngBytes = 100;
    std::vector<std::wstring> paths;
    // Odd i save with format 2 and even i with the automatic format 0. After sorting, unique must
    // find no duplicate path, and the folder must hold all 40 files.
    for (int i = 0; i < 40; ++i) paths.push_back(main_.SaveImage(bitmap, i % 2 ? 2 : 0));
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(std::unique(paths.begin(), paths.end()), paths.end());
    EXPECT_EQ(Files().size(), 40u);
}

// A folder that cannot be made makes the fixed-format encoder fail. SaveImage still returns the
// intended path and lists it as recent, while the file does not exist and only the encoder's one
// message is shown.
TEST_F(CaptureTest, AFixedFormatThatFailsReportsAndKeepsNoFileButTheRecentEntry) {
    XBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(8, 8, 32));
    GetSetting().sTargetPath = UnmakeableFolder();
    const std::wstring path = main_.SaveImage(bitmap, 1);
    EXPECT_FALSE(path.empty());
    EXPECT_FALSE(IsFileExist(path));
    ASSERT_EQ(messages_.size(), 1u);  // the encoder's own text
    EXPECT_EQ(Peer(main_).statusPriority(), 2);
    EXPECT_EQ(Status(), L"");
    EXPECT_EQ(LoadRecentFiles().at(0), path);  // listed greyed in the recent menu
    // A format value of 7 yields no path at all.
    EXPECT_TRUE(main_.SaveImage(bitmap, 7).empty());
}

TEST_F(CaptureTest, ATargetTreeRemovedWhileRunningIsMadeAgainByTheNextCapture) {
    const RECT r{1200, 300, 1240, 340};
    XWindowOwner grid = GridWindow(r);
    AimCaptureArea(r);
    GetSetting().format = 2;
    // The target lies two levels below the temporary folder, so RemoveTree(top) deletes both the
    // target folder and its parent.
    const std::wstring top = dir_.file(L"shots"), target = top + L"\\by day\\";
    GetSetting().sTargetPath = target;
    ASSERT_TRUE(GetSetting().MakeTargetFolder());  // as at start-up
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_CAPTURE, 0);
    // After the first button press, the target holds one capture file.
    ASSERT_EQ(apptest::CaptureFiles(target).size(), 1u);

    // The user deletes the whole tree while the program runs; the next
    // capture (button, and a hotkey into the automatic format) saves anyway.
    for (UINT command : {CMD_CAPTURE, CMD_KEY_CAPTURE}) {
        // The whole tree, including the earlier file, is removed before each command, so each
        // capture must make both folder levels again itself.
        nftest::RemoveTree(top);
        ASSERT_FALSE(IsDirectory(top));
        // The button saves with the fixed format 2 and the hotkey with the automatic format 0, so
        // both saving paths have to recreate the folder.
        GetSetting().format = command == CMD_CAPTURE ? 2 : 0;
        ::SendMessageW(main_.hwnd(), WM_COMMAND, command, 0);
        const std::vector<std::wstring> files = apptest::CaptureFiles(target);
        ASSERT_EQ(files.size(), 1u) << command;
        EXPECT_EQ(Status(), L"Saved: " + files[0]);
        // The recent entry is the target path joined directly with the bare file name, as the
        // target already ends in a backslash.
        EXPECT_EQ(LoadRecentFiles().at(0), target + files[0]);
    }
    EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : testing::PrintToString(messages_[0]));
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
    // The block is 68 bytes in all: 12 bytes per row (3 pixels of 4 bytes) for 2 rows, plus 44.
    // biSizeImage counts only the 24 pixel bytes.
    EXPECT_EQ(::GlobalSize(data), size_t(12 * 2 + 44));
    EXPECT_EQ(header->biSize, 40u);
    EXPECT_EQ(header->biWidth, 3);
    EXPECT_EQ(header->biHeight, 2);  // positive: bottom-up
    EXPECT_EQ(header->biBitCount, 32);
    EXPECT_EQ(header->biCompression, DWORD(BI_RGB));
    EXPECT_EQ(header->biSizeImage, 24u);
    // The pixel rows start right after the 40-byte header, with no colour table between them.
    const auto* rows = reinterpret_cast<const uint8_t*>(header + 1);
    EXPECT_EQ(std::memcmp(rows, bitmap.Row(1), 12), 0);  // the last row first
    EXPECT_EQ(std::memcmp(rows + 12, bitmap.Row(0), 12), 0);
    ::GlobalUnlock(data);
    ::CloseClipboard();

    // Another program holds the clipboard open: the failure text stays
    // although the capture is saved.
    const RECT r{1200, 300, 1260, 340};
    XWindowOwner grid = GridWindow(r);
    AimCaptureArea(r);
    // With bCap2ClipboardAlways set, the area capture also copies to the clipboard, which the
    // holder thread keeps open.
    GetSetting().bCap2ClipboardAlways = 1;
    GetSetting().format = 2;
    // These are manual-reset events: opened tells the test that the holder has tried for the
    // clipboard, and release lets the holder close it.
    HANDLE opened = ::CreateEventW(nullptr, TRUE, FALSE, nullptr), release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        // The holder retries for up to 200 x 10 ms, about 2 s. It signals opened either way, so
        // the test cannot hang here.
        for (int i = 0; i < 200 && !::OpenClipboard(nullptr); ++i) ::Sleep(10);
        ::SetEvent(opened);
        ::WaitForSingleObject(release, 10000);
        ::CloseClipboard();
    });
    ::WaitForSingleObject(opened, 10000);
    // The capture runs while another thread holds the clipboard, so the copy fails but the file is
    // still written.
    const std::wstring path = Peer(main_).AreaCapture(CMD_CAPTURE);
    ::SetEvent(release);
    holder.join();
    ::CloseHandle(opened);
    ::CloseHandle(release);
    EXPECT_TRUE(IsFileExist(path));
    // The clipboard failure text stays on the status line rather than being replaced by the
    // "Saved:" text.
    EXPECT_EQ(Status(), L"The clipboard could not take the picture.");
    EXPECT_EQ(Peer(main_).statusPriority(), 2);
    // KillTimer returns true only while the status timer is set, which shows the failure text is
    // scheduled to clear.
    EXPECT_TRUE(::KillTimer(main_.hwnd(), CMainWnd::kTimerStatus));  // cleared after 2 s
}

TEST_F(CaptureTest, DxgiSwitchedOffMakesNoDxgiAndTakesGdiSilently) {
    int made = 0;
    // The factory counts its calls and returns no object. The test requires that it is not called
    // at all.
    AppSeams().makeDxgi = [&] {
        ++made;
        return std::unique_ptr<IDxgi>();
    };
    // InitCapture reports CAPTURE_E_UNAVAILABLE, yet Capture still succeeds with status 1 on a
    // GdiCapture engine, without any message.
    EXPECT_EQ(Peer(main_).InitCapture(), CAPTURE_E_UNAVAILABLE);
    EXPECT_EQ(main_.Capture(RECT{0, 0, 32, 32}, 0, 0, 0).status, 1);
    EXPECT_TRUE(dynamic_cast<GdiCapture*>(Peer(main_).engine()));
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(CaptureTest, SizePresetsAndSquares) {
    const struct {
        UINT id;
        int w, h;
    } cases[] = {{CMD_SIZE_300X200, 300, 200}, {CMD_SIZE_640X480, 640, 480}, {CMD_SIZE_1280X720, 1280, 720},
                 {CMD_SIZE_100, 100, 100},     {CMD_SIZE_500, 500, 500}};
    // areaSize reads the capture area's screen rectangle through the peer and returns its width
    // and height.
    auto areaSize = [&] {
        RECT a{};
        Peer(main_).GetCaptureAreaScreenRect(&a);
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
    // A high word of 1 sends CMD_SIZE_1000 the way an accelerator does. The area becomes 1000 wide
    // while the window stays between 0 and 1080 vertically.
    EXPECT_EQ(areaSize().cx, 1000);
    EXPECT_LE(window.bottom, 1080);
    EXPECT_GE(window.top, 0);
}

// CMD_PIN with lParam 1 only applies the current setting and leaves bAlwaysOnTop at 0, while
// lParam 0 toggles it to 1. The end resets the setting and applies it, so the frame is not left
// topmost for later tests.
TEST_F(CaptureTest, PinWithLParamOneAppliesWithoutToggling) {
    GetSetting().bAlwaysOnTop = 0;
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_PIN, 1);
    EXPECT_EQ(GetSetting().bAlwaysOnTop, 0);
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_PIN, 0);
    EXPECT_EQ(GetSetting().bAlwaysOnTop, 1);
    GetSetting().bAlwaysOnTop = 0;
    Peer(main_).ApplyAlwaysOnTop();
}

TEST_F(CaptureTest, AnEditorPathWithSpacesIsStartedQuoted) {
    const std::wstring folder = dir_.file(L"Program Files");
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring editor = folder + L"\\editor stub.exe";
    // The empty wide literal joined to NF_EDITOR_STUB makes the stub path a wide string. The stub
    // is copied to a folder and file name that both contain spaces.
    ASSERT_TRUE(::CopyFileW(L"" NF_EDITOR_STUB, editor.c_str(), FALSE));
    const std::wstring out = dir_.file(L"cmdline.txt");
    ::SetEnvironmentVariableW(L"NF_EDITOR_STUB_OUT", out.c_str());
    const std::wstring picture = dir_.file(L"Cap 1.png");
    GetSetting().sEditorPathName = editor;
    Peer(main_).OpenInEditor(picture);
    // The editor starts asynchronously, so messages are pumped for up to 10 s until the output
    // file has bytes, then for 100 ms more so the write can finish.
    ASSERT_TRUE(nftest::PumpMessagesUntil(10000, [&] { return GetFileSizeByPath(out) > 0; }));
    nftest::PumpMessages(100);
    const std::vector<uint8_t> bytes = nftest::ReadFileBytes(out);
    // The output holds UTF-16 text with no terminator, so its size halved gives the character
    // count.
    const std::wstring line(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
    // Both the editor path and the picture path must be quoted and separated by one space.
    EXPECT_EQ(line, L"\"" + editor + L"\" \"" + picture + L"\"");
    EXPECT_NE(Status(), L"The image editor cannot be started.");

    // A missing editor, and a "!" at position 0 (a plain path, no application id).
    for (const wchar_t* missing : {L"C:\\no such folder\\paint.exe", L"!NotAnApp"}) {
        // The priority is reset for each attempt so that each missing editor can write its failure
        // text.
        Peer(main_).statusPriority() = 0;
        GetSetting().sEditorPathName = missing;
        Peer(main_).OpenInEditor(picture);
        EXPECT_EQ(Status(), L"The image editor cannot be started.") << missing;
    }
    ::SetEnvironmentVariableW(L"NF_EDITOR_STUB_OUT", nullptr);
}

// ---- The engine choice with the DXGI fakes ----

class CaptureEngineTest : public CaptureTest {
protected:
    // SetUp skips the test on systems without a D3D11 device. It turns on DXGI capture and HDR
    // saving for HDR, and builds each Dxgi from the fake system's hooks, so outputs and failures
    // come from system_.
    void SetUp() override {
        CaptureTest::SetUp();
        if (HasFatalFailure()) return;
        if (!fakes::TestDevice::Get()) GTEST_SKIP() << "no D3D11 device on this system";
        GetSetting().dxgiCaptureWhenHDROn = 1;
        GetSetting().saveHDRImageWhenHDROn = 1;
        AppSeams().makeDxgi = [this]() -> std::unique_ptr<IDxgi> {
            return std::make_unique<Dxgi>(system_.Hooks());
        };
    }
    // AddOutput puts every output on the first fake adapter, creating that adapter on first use,
    // with no rotation.
    fakes::FakeOutput& AddOutput(const RECT& desktop, int colorSpace) {
        fakes::FakeAdapter& adapter =
            system_.factory->adapters.empty() ? system_.AddAdapter() : *system_.factory->adapters[0].get();
        return system_.AddOutput(adapter, desktop, DXGI_MODE_ROTATION_IDENTITY, colorSpace);
    }
    // The engine check is a dynamic_cast on whichever engine the frame used for its last capture.
    bool EngineIsDxgi() { return dynamic_cast<DxgiCapture*>(Peer(main_).engine()) != nullptr; }
    fakes::FakeSystem system_;
};

// Output 0 is HDR10 at x 0 to 64 and output 1 is SDR at x 64 to 128. A rectangle goes to DXGI when
// it touches the HDR output, and then its flags read 3 instead of the 1 that GDI gives.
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
        // Status 1 is a successful capture.
        const CaptureResult r = main_.Capture(c.rect, 0, 0, 0);
        ASSERT_EQ(r.status, 1);
        EXPECT_EQ(EngineIsDxgi(), c.dxgi);
        EXPECT_EQ(r.flags, c.flags);
    }
}

TEST_F(CaptureEngineTest, AnHdrCaptureSavesTwoFilesAndAStaleHdrCopyIsNeverSaved) {
    fakes::FakeOutput& output = AddOutput({0, 0, 64, 48}, kColorSpaceHdr10);
    GetSetting().format = 2;
    // Both the 8-bit picture and the HDR copy use format 2.
    GetSetting().hdrCaptureFormat = 2;
    CaptureResult r = main_.Capture({0, 0, 64, 48}, 0, 0, 0);
    ASSERT_EQ(r.flags, 3);
    // OnCaptured saves both files and returns the 8-bit picture's path. The HDR copy is listed
    // before it, so it is second in the recent list.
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
    // The script gives the duplication one S_OK and then DXGI_ERROR_DEVICE_REMOVED. GDI retakes
    // the capture with flags 1, and the result carries either no HDR bitmap or an empty one, never
    // the first capture's.
    r = main_.Capture({0, 0, 64, 48}, 0, 0, 0);
    ASSERT_EQ(r.status, 1);
    EXPECT_EQ(r.flags, 1);
    EXPECT_TRUE(!r.image->hdr || r.image->hdr->IsEmpty());
}

TEST_F(CaptureEngineTest, ALostDuplicationIsRetriedAndNoOutputGivesTheNoticeUnlessQuiet) {
    fakes::FakeOutput& output = AddOutput({0, 0, 64, 48}, kColorSpaceHdr10);
    // ACCESS_LOST after one S_OK makes the engine build again, so the fake factory is called twice
    // and the capture still succeeds on DXGI without any message.
    output.duplication->script = {{S_OK}, {DXGI_ERROR_ACCESS_LOST}};
    CaptureResult r = main_.Capture({0, 0, 64, 48}, 0, 0, 0);
    ASSERT_EQ(r.status, 1);
    EXPECT_TRUE(EngineIsDxgi());
    EXPECT_EQ(system_.factoryCalls, 2);
    EXPECT_TRUE(messages_.empty());

    system_.factoryResult = DXGI_ERROR_UNSUPPORTED;  // the factory fails: silent GDI
    // When the factory fails, the capture falls back to GDI and still succeeds, with no message
    // shown.
    r = main_.Capture({0, 0, 64, 48}, 0, 0, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(EngineIsDxgi());
    EXPECT_TRUE(messages_.empty());
}

TEST(CaptureFlowOnWine, NoDuplicationGivesTheBoxAndGdi) {
    // The test runs only under Wine, which it detects through the wine_get_version export of
    // ntdll.
    if (!::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) GTEST_SKIP();
    // The frame and tray live in an inner scope, so they are destroyed before EndWithDefaults
    // runs.
    ASSERT_TRUE(apptest::StartWithDefaults());
    {
        nftest::TempDir dir;
        GetSetting().sTargetPath = dir.path() + L"\\";
        GetSetting().dxgiCaptureWhenHDROn = 1;
        CTrayWnd tray;
        ASSERT_TRUE(tray.CreateTrayWindow());
        CMainWnd main;
        ASSERT_EQ(main.Create(tray.hwnd(), 1), 1);
        std::vector<std::wstring> boxes;
        // The message box is replaced so that it records "title: text" and returns IDOK.
        AppSeams().messageBox = [&](HWND, const wchar_t* text, const wchar_t* title, UINT) {
            boxes.push_back(std::wstring(title ? title : L"") + L": " + text);
            return IDOK;
        };
        const CaptureError init = Peer(main).InitCapture();
        // The test goes on only when InitCapture reports no output; any other result skips it.
        if (init != CAPTURE_E_NO_OUTPUT) GTEST_SKIP() << "duplication reports " << std::hex << init;
        // A last argument of 1 makes the capture quiet: it falls back to GDI without a box. With
        // 0, exactly one box appears with the DXGI start-up error.
        EXPECT_EQ(main.Capture({0, 0, 32, 32}, 0, 0, 1).status, 1);  // quiet
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(main.Capture({0, 0, 32, 32}, 0, 0, 0).status, 1);
        ASSERT_EQ(boxes.size(), 1u);
        // The box title is the program name, and its text comes from the language table.
        EXPECT_EQ(boxes[0], L"Nimbrafocus: " + std::wstring(GetLangTable().GetText(L"ERR_CANT_INIT_DXGI", L"TEXT")));
        EXPECT_TRUE(dynamic_cast<GdiCapture*>(Peer(main).engine()));
        main.DestroyWnd();
    }
    apptest::EndWithDefaults();
}

}  // namespace
