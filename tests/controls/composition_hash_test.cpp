// Composed bitmaps of whole skins, held to hashes recorded from the
// straightforward composition (every layer blended, alpha made opaque over
// the whole bitmap after each text): a copy of the program's frame skins,
// the engine's sample skin, a hundred real controls, and see-through layers
// with text in plain and in layered composition. A full repaint and a hover repaint of
// one control each give the recorded bytes, and every hover changes pixels;
// a whole repaint gives the bytes of the first composition.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#undef NF_TEST_DATA_DIR
#define NF_TEST_DATA_DIR NF_SKIN_TEST_DATA_DIR
#include "../skin/SampleSkin.h"
#include "ControlsFixture.h"
#include "tests/support/TestSupport.h"

namespace {

uint64_t Fnv(uint64_t h, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

// The root's composition and those of the top-level layers.
uint64_t CompositionHash(XXSkin& skin) {
    const std::vector<uint8_t> bytes = skintest::CompositionBytes(skin);
    return Fnv(0xCBF29CE484222325ull, bytes.data(), bytes.size());
}

void Drain() {
    for (int round = 0; round < 3; ++round) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    }
}

struct Hashes {
    uint64_t full, hover;
};

// The cursor away from every test window, so a window shown next starts
// without a hovered control.
void ParkCursor() { ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1); }

bool Fading(AControlBase* control) {
    if (auto* button = dynamic_cast<XButton*>(control); button && button->Transition().running) return true;
    for (AControlBase* child : control->Children())
        if (Fading(child)) return true;
    return false;
}

// The mouse over a point of the host, the real cursor too, and the repaint
// it causes (a fade it starts runs to its end).
void HoverAt(XXSkin& skin, HWND host, POINT at) {
    POINT screen = at;
    ::ClientToScreen(host, &screen);
    ::SetCursorPos(screen.x, screen.y);
    ::SendMessageW(host, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    Drain();
    EXPECT_TRUE(nftest::PumpMessagesUntil(3000, [&] { return !Fading(&skin); }));
}

// Full repaint, then the mouse over the point and its repaint (a fade it
// starts runs to its end).
Hashes Compose(XXSkin& skin, HWND host, POINT hover) {
    skin.RedrawAll();
    Drain();
    const uint64_t full = CompositionHash(skin);
    // Hover follows the real cursor: put it there too.
    HoverAt(skin, host, hover);
    const Hashes out{full, CompositionHash(skin)};
    // A hover that left the pixels as they were would prove nothing.
    EXPECT_NE(out.hover, out.full);
    return out;
}

std::wstring Folder(const char* path) { return std::wstring(path, path + strlen(path)); }

void Write(const std::wstring& folder, const wchar_t* name, const std::string& bytes) {
    ASSERT_TRUE(nftest::WriteFileBytes(folder + L"\\" + name, bytes));
}

std::string SkinXml(const std::wstring& body) {
    return skintest::Utf8(L"<XSkin><Head><Style TooltipStyle=\"hide\" AlphaTransition=\"0\"/>"
                          L"<DefaultFont FontFace=\"Tahoma\" FontSize=\"9\" FontColor=\"#E8ECF4\"/></Head><Body>" +
                          body + L"</Body></XSkin>");
}

// Rows of buttons, labels and check boxes over tiles, and a progress bar.
std::wstring HundredControls() {
    std::wstring body = L"<Static Align=\"client\" Color=\"#203040\">";
    for (int r = 0; r < 9; ++r) {
        body += L"<Static Align=\"top\" Height=\"60\" Image=\"tile.png\" ImageType=\"tile\">";
        for (int c = 0; c < 10; ++c) {
            if (c % 3 == 0)
                body += L"<Button Align=\"left\" Width=\"80\" Image=\"strip.png\" ImageType=\"fillframe\" Text=\"Item\"/>";
            else if (c % 3 == 1)
                body += L"<Static Align=\"left\" Width=\"80\" Color=\"#405060\" Text=\"Label\"/>";
            else
                body += L"<CheckBox Align=\"left\" Width=\"80\" Text=\"Option\"/>";
        }
        body += L"</Static>";
    }
    body += L"<Progress Align=\"top\" Height=\"20\" BackImage=\"tile.png\" FrontImage=\"strip.png\" "
            L"ImageType=\"stretch\" Max=\"100\" Pos=\"40\"/></Static>";
    return body;
}

// See-through layers carrying text over an image with soft alpha edges.
std::wstring SeeThrough() {
    return L"<Static Align=\"client\" Image=\"soft.png\" ImageType=\"stretch\">"
           L"<Static Align=\"top\" Height=\"80\" Color=\"#336699\" Alpha=\"128\" Text=\"Half seen\"/>"
           L"<Static Align=\"top\" Height=\"80\" Color=\"#993366\" Alpha=\"200\" AlphaText=\"1\" Text=\"Text too\"/>"
           L"<Static Align=\"top\" Height=\"60\" Image=\"soft.png\" ImageType=\"stretch\" Text=\"Over soft edges\"/>"
           L"<Button Align=\"left\" Width=\"120\" Image=\"strip.png\" ImageType=\"fillframe\" Text=\"Press\"/>"
           L"<Static Align=\"client\" TopLevelItem=\"1\" Color=\"#80FFCC00\" Text=\"Top layer\">"
           L"<Button Align=\"bottom\" Height=\"40\" Image=\"strip.png\" ImageType=\"fillframe\" Text=\"Inner\"/>"
           L"</Static></Static>";
}

// A soft-edged image: alpha falling off towards its border.
std::string SoftPng() {
    XBitmap b;
    b.Create(64, 64, 32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int edge = std::min(std::min(x, 63 - x), std::min(y, 63 - y));
            const uint32_t a = static_cast<uint32_t>(std::min(255, edge * 16));
            // Premultiplied, as the skin keeps its images.
            b.SetPixel(x, y, a << 24 | (a * 0x40 / 255) << 16 | (a * 0x90 / 255) << 8 | (a * 0xD0 / 255));
        }
    return skintest::EncodePng(b);
}

HWND ParkedHost(int w, int h) {
    ParkCursor();
    return skintest::CreateHostWindow(w, h);
}

// A skin loaded from a folder into a fresh, shown host of w x h, laid out
// and composed once.
struct HostedSkin {
    HostedSkin(const std::wstring& folder, const wchar_t* file, int w, int h, bool layered)
        : host(ParkedHost(w, h)) {
        XSkinCreateParam params;
        params.dpi = 96;
        params.layeredComposition = layered ? 1 : 0;
        loaded = skin.LoadFromFileMan(::GetModuleHandleW(nullptr), host, folder.c_str(), file, L"", params);
        EXPECT_TRUE(loaded) << std::hex << skin.ErrorInfo().error.code;
        ::ShowWindow(host, SW_SHOWNOACTIVATE);
        skin.Resize(w, h, true);
        Drain();
    }
    ~HostedSkin() {
        skin.Unload(false);
        ::DestroyWindow(host);
    }
    HWND host;
    XXSkin skin;
    bool loaded = false;
};

class CompositionHash : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterXSkinMessages();
        InstallSkinControls();
    }
    // Loads file from folder into a fresh host of w x h and composes it.
    Hashes Run(const std::wstring& folder, const wchar_t* file, int w, int h, POINT hover, bool layered = false) {
        Hashes out{};
        {
            HostedSkin hosted(folder, file, w, h, layered);
            out = Compose(hosted.skin, hosted.host, hover);
        }
        std::printf("  %ls: full %016llx hover %016llx\n", file, static_cast<unsigned long long>(out.full),
                    static_cast<unsigned long long>(out.hover));
        return out;
    }
    nftest::TempDir dir_;
};

TEST_F(CompositionHash, ProgramFrameSkins) {
    const std::wstring folder = Folder(NF_FRAME_SKIN_DIR);
    const Hashes normal = Run(folder, L"Skin.xml", 800, 600, POINT{100, 584});
    EXPECT_EQ(normal.full, 0xba95868eb9580a6aull);
    EXPECT_EQ(normal.hover, 0xaa1013a27ea6ff65ull);
    const Hashes mini = Run(folder, L"SkinMini.xml", 400, 300, POINT{20, 10});
    EXPECT_EQ(mini.full, 0x0935a59d73a50796ull);
    EXPECT_EQ(mini.hover, 0x9de586ea95fdf0c4ull);
}

TEST_F(CompositionHash, EngineSampleSkin) {
    skintest::SampleSkinFiles files;
    ASSERT_TRUE(files.LoadLanguage());
    ParkCursor();
    skintest::SampleSkinHost host(files);
    ASSERT_TRUE(host.Load(false));
    // Over the side panel's check box, which fades to its hover picture
    // (the title bar's buttons draw nothing).
    AControlBase* check = skintest::FindByName(host.skin.get(), L"check");
    ASSERT_NE(check, nullptr);
    const RECT& r = check->Rect();
    const Hashes h = Compose(*host.skin, host.host, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    std::printf("  sample: full %016llx hover %016llx\n", static_cast<unsigned long long>(h.full),
                static_cast<unsigned long long>(h.hover));
    EXPECT_EQ(h.full, 0x5cfb5870f31cb912ull);
    EXPECT_EQ(h.hover, 0xb36e91d6d35dd2b6ull);
}

TEST_F(CompositionHash, HundredControlsAndSeeThroughLayers) {
    const std::wstring folder = dir_.path();
    Write(folder, L"strip.png", ctltest::StripPng(30, 24));
    Write(folder, L"tile.png", ctltest::FlatPng(16, 16, 0xFF304050u));
    Write(folder, L"soft.png", SoftPng());
    Write(folder, L"Hundred.xml", SkinXml(HundredControls()));
    Write(folder, L"SeeThrough.xml", SkinXml(SeeThrough()));
    const Hashes hundred = Run(folder, L"Hundred.xml", 800, 600, POINT{40, 30});
    EXPECT_EQ(hundred.full, 0x4d5681d89f65a91cull);
    EXPECT_EQ(hundred.hover, 0xfcb17cbc5891f56cull);
    // The bytes of the skin's first composition: the whole repaint here is
    // its second, and the soft layers are blended over the background only.
    const Hashes plain = Run(folder, L"SeeThrough.xml", 400, 300, POINT{60, 250});
    EXPECT_EQ(plain.full, 0x5bbb629e71cac670ull);
    EXPECT_EQ(plain.hover, 0xbd94e79c98cbd200ull);
    // Layered, only the layers show: the hover is the top layer's button.
    const Hashes layered = Run(folder, L"SeeThrough.xml", 400, 300, POINT{200, 280}, true);
    EXPECT_EQ(layered.full, 0xe25e47c0d6e873c4ull);
    EXPECT_EQ(layered.hover, 0x7346e61c1ce44a84ull);
}

// A whole repaint composes every pixel from the skin alone, never over the
// frame before: repainting again, in any of the ways the host does, gives the
// same bytes, and so does a hover repaint of one control and its way back.
TEST_F(CompositionHash, SeeThroughLayersRepaintToTheSameBytes) {
    const std::wstring folder = dir_.path();
    Write(folder, L"strip.png", ctltest::StripPng(30, 24));
    Write(folder, L"soft.png", SoftPng());
    Write(folder, L"SeeThrough.xml", SkinXml(SeeThrough()));
    struct {
        bool layered;
        POINT hover;
    } cases[] = {{false, POINT{60, 250}}, {true, POINT{200, 280}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layered ? "layered" : "plain");
        HostedSkin hosted(folder, L"SeeThrough.xml", 400, 300, c.layered);
        ASSERT_TRUE(hosted.loaded);
        XXSkin& skin = hosted.skin;
        const std::vector<uint8_t> first = skintest::CompositionBytes(skin);
        for (int round = 2; round <= 3; ++round) {
            skin.RedrawAll();
            Drain();
            EXPECT_TRUE(skintest::CompositionBytes(skin) == first) << "RedrawAll, repaint " << round;
            skin.Resize(400, 300, true);
            Drain();
            EXPECT_TRUE(skintest::CompositionBytes(skin) == first) << "Resize, repaint " << round;
            skin.Invalidate(skin.Rect());
            skin.InvalidateControl();
            EXPECT_TRUE(skintest::CompositionBytes(skin) == first) << "Invalidate, repaint " << round;
        }
        // The hover repaint gives what a whole repaint gives with the hover.
        HoverAt(skin, hosted.host, c.hover);
        const std::vector<uint8_t> hovered = skintest::CompositionBytes(skin);
        EXPECT_FALSE(hovered == first);
        skin.RedrawAll();
        Drain();
        EXPECT_TRUE(skintest::CompositionBytes(skin) == hovered);
        // Away from the control, the skin is as it was.
        HoverAt(skin, hosted.host, POINT{399, 0});
        EXPECT_TRUE(skintest::CompositionBytes(skin) == first);
    }
}

}  // namespace
