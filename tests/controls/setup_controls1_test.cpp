// The setup program's build of the factory, buttons, statics and progress
// bars: ten tags, transparent clears, the rounded progress fill and the size
// checks the controls make themselves in that build.
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "controls/XCheckBox.h"
#include "controls/XProgress.h"
#include "controls/XStatic.h"
#include "setup/XPngSimple.h"

using namespace ctltest;

namespace {

// Built once at static start-up, before any test runs, so the setup program's image decoders are
// registered before a test loads a skin that names PNG files.
struct Decoders {
    Decoders() { RegisterSetupImageDecoders(); }
} g_decoders;

// The factory builds seven tags and returns null for five others. Lower-case "static" among them
// shows that tags match case by case. A body that uses an unknown tag fails the whole load with
// code 0x203, and the error detail names the tag.
TEST(SetupControlFactory, KnowsItsOwnTagsOnly) {
    ControlsHost host;
    for (const wchar_t* tag : {L"Static", L"Button", L"CheckBox", L"Progress", L"GroupBox", L"Window", L"Slider"}) {
        // The control is returned to the caller, which deletes it at the end of the loop.
        AControlBase* control = CreateStandardControl(tag, host.skin.get());
        EXPECT_NE(control, nullptr) << skintest::Utf8(tag);
        delete control;
    }
    for (const wchar_t* tag : {L"Region", L"Splitter", L"SelectionSlider", L"Scroll", L"static"})
        EXPECT_EQ(CreateStandardControl(tag, host.skin.get()), nullptr) << skintest::Utf8(tag);
    EXPECT_FALSE(host.LoadBody(L"<Region Image=\"border.png\"/>"));
    EXPECT_EQ(host.Error().error.code, 0x203u);
    EXPECT_EQ(host.Error().detail, L"Region");
}

// Worked example for the first case: 3 px times 1 of a range of 2 is 1.5, which rounds to 2. The
// fourth case, 5 of 1000 over 100 px, is 0.5 and gives 1, so a half rounds up. A position outside
// Min..Max is clamped, and an empty range (Min equal to Max) gives no fill.
TEST(SetupProgress, FillIsRoundedToTheNearestPixel) {
    struct Case {
        int w;
        int64_t min, max, pos;
        int fill;
    } cases[] = {
        {3, 0, 2, 1, 2},       // 1.5 rounds up (truncation would give 1)
        {100, 0, 3, 1, 33},
        {100, 0, 3, 2, 67},
        {100, 0, 1000, 5, 1},  // 0.5
        {100, 0, 100, -1, 0},  // before Min: empty
        {100, 0, 100, 250, 100},
        {100, 7, 7, 7, 0},
    };
    // The message prints the width and position so that a failing row can be found.
    for (const Case& c : cases) EXPECT_EQ(XProgress::FillWidth(c.w, c.min, c.max, c.pos), c.fill) << c.w << " " << c.pos;
}

// Both controls ask for a red ClearColor, yet what they clear to has zero alpha instead of red.
TEST(SetupButton, ClearsToTransparentWhateverClearColorSays) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(L"<Button Name=\"b\" Align=\"fixed\" Left=\"0\" Top=\"0\" Image=\"half.png\" ClearColor=\"#FF0000\"/>"
                              L"<Static Name=\"s\" Align=\"fixed\" Left=\"0\" Top=\"20\" Width=\"10\" Height=\"10\" ClearColor=\"#FF0000\" BorderWidth=\"0\"/>"));
    // The top byte is the alpha, so at (2, 5) the button is cleared to transparent.
    EXPECT_EQ(Pixel(host.Find(L"b"), 2, 5) >> 24, 0u);
    // Where the button's image covers it, the pixel is the fixture's StateColour(0, 0).
    EXPECT_EQ(Pixel(host.Find(L"b"), 15, 5), StateColour(0, 0));
    // The static has no image and no border, so the whole pixel is zero, with no trace of the red.
    EXPECT_EQ(Pixel(host.Find(L"s"), 5, 5), 0u);
}

// A code of 0 means the load must succeed. Each case checks both that the load's result agrees
// with the code and that the error code is exactly the expected one, so a successful load must
// also leave code 0.
TEST(SetupControls, SizeChecksAreTheControls) {
    const std::pair<std::wstring, uint32_t> cases[] = {
        {L"<Button Image=\"strip30.png\"/>", 0x305},
        {L"<CheckBox ImageOn=\"strip30.png\"/>", 0x305},
        {L"<Static Image=\"red.png\" ImageType=\"frame\"/>", 0x304},  // 20 x 10 is no nine-grid
        {L"<Static Image=\"frame.png\" ImageType=\"hframe\" Width=\"50\"/>", 0},
        {L"<Button Image=\"missing.png\"/>", 0x302},
        {L"<Static Image=\"red.png\" ImageType=\"follow\"/>", 0x303},
    };
    for (const auto& [element, code] : cases) {
        // A fresh host for each case keeps one case's error from being seen by the next.
        ControlsHost host;
        EXPECT_EQ(host.LoadBody(element), code == 0) << skintest::Utf8(element);
        EXPECT_EQ(host.Error().error.code, code) << skintest::Utf8(element);
    }
}

}  // namespace
