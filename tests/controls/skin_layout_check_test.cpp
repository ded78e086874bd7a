// The skin checker of the skin tests (tests/support/skincheck) on a skin with
// one fault of each kind beside controls that are laid out well: it reports
// exactly the faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ControlsFixture.h"
#include "Controls2Fixture.h"
#include "tests/support/skincheck/SkinLayoutCheck.h"

using namespace ctltest;

namespace {

// 400 x 300, white; every control 10 px inside unless it is a fault.
const wchar_t kBody[] =
    L"<Static Name=\"page\" Align=\"client\" Color=\"#FFFFFF\" Padding=\"10,10,10,10\">"
    L"  <Static Name=\"fine\" Align=\"top\" Height=\"24\" Text=\"Readable label\" FontColor=\"#202020\"/>"
    L"  <Static Name=\"pale\" Align=\"top\" Height=\"24\" Text=\"Pale label\" FontColor=\"#C8C8C8\"/>"
    L"  <Static Name=\"cramped\" Align=\"top\" Width=\"40\" Height=\"24\" Text=\"Much too long for its box\""
    L"          FontColor=\"#202020\"/>"
    L"  <Static Name=\"wrapped\" Align=\"top\" Width=\"120\" Height=\"40\" FontColor=\"#202020\""
    L"          Text=\"Two short lines of words\" TextFormat=\"left,wordbreak\"/>"
    L"  <Static Name=\"row\" Align=\"top\" Height=\"20\">"
    L"    <Static Name=\"tall\" Align=\"top\" Height=\"40\" Color=\"#3C4C66\"/>"
    L"  </Static>"
    L"  <Static Name=\"a\" Align=\"fixed\" Left=\"200\" Top=\"200\" Width=\"60\" Height=\"30\" Color=\"#3C4C66\"/>"
    L"  <Static Name=\"b\" Align=\"fixed\" Left=\"240\" Top=\"210\" Width=\"60\" Height=\"30\" Color=\"#52627E\"/>"
    L"  <Static Name=\"c\" Align=\"fixed\" Left=\"300\" Top=\"200\" Width=\"60\" Height=\"30\" Color=\"#3C4C66\"/>"
    L"  <Static Name=\"d\" Align=\"fixed\" Left=\"320\" Top=\"210\" Width=\"60\" Height=\"30\" Color=\"#52627E\"/>"
    L"  <Static Name=\"inner\" Align=\"fixed\" Left=\"205\" Top=\"202\" Width=\"10\" Height=\"10\" Color=\"#000000\"/>"
    L"  <Static Name=\"hidden\" Align=\"fixed\" Left=\"200\" Top=\"200\" Width=\"60\" Height=\"30\" Color=\"#000000\""
    L"          Show=\"0\"/>"
    L"  <Static Name=\"path\" Align=\"fixed\" Left=\"100\" Top=\"240\" Width=\"60\" Height=\"20\" FontColor=\"#202020\""
    L"          Text=\"C:\\Program Files\\Nimbrafocus\\data\" TextFormat=\"left,vcenter,singleline,pathellipsis\"/>"
    L"  <Static Name=\"tiny\" Align=\"fixed\" Left=\"20\" Top=\"250\" Width=\"4\" Height=\"4\" Color=\"#000000\"/>"
    L"</Static>"
    L"<Static Name=\"edge\" Align=\"fixed\" Left=\"0\" Top=\"280\" Width=\"50\" Height=\"20\" Color=\"#3C4C66\"/>";

std::set<std::pair<std::wstring, std::wstring>> Kinds(const std::vector<skincheck::Problem>& problems) {
    std::set<std::pair<std::wstring, std::wstring>> kinds;
    for (const auto& p : problems) kinds.insert({p.control, p.what.substr(0, p.what.find(L' '))});
    return kinds;
}

TEST(SkinLayoutCheck, ReportsEachFaultAndNothingElse) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(kBody, L"<DefaultFont FontFace=\"Tahoma\" FontSize=\"9\"/>"));
    XBitmap picture;
    ASSERT_TRUE(skincheck::RenderSkinWindow(*host.skin, picture));
    EXPECT_EQ(picture.width, 400);
    EXPECT_EQ(picture.height, 300);
    EXPECT_EQ(picture.GetPixel(225, 225) & 0xFFFFFF, 0x664C3Cu);  // "a", 0x00BBGGRR

    skincheck::LayoutRules rules;
    rules.margin = 10;
    rules.minSize = SIZE{8, 8};
    rules.fullSize = {L"tall", L"a"};
    rules.mayOverlap = {{L"d", L"c"}};
    rules.minContrast = 4.5;
    const auto problems = skincheck::CheckSkin(*host.skin, rules, &picture);
    const std::set<std::pair<std::wstring, std::wstring>> expected = {
        {L"pale", L"text"},      // contrast about 1.7:1
        {L"cramped", L"text"},   // needs more than 40 px
        {L"path", L"text"},      // cut short unless allowed
        {L"tall", L"squeezed"},  // 20 of the 40 px it asks
        {L"a", L"overlaps"},     // a and b cross; c and d may; inner lies in a
        {L"tiny", L"size"},
        {L"edge", L"at"},        // at the window's left edge
    };
    EXPECT_EQ(Kinds(problems), expected) << skincheck::Describe(problems);
    const auto pale = std::find_if(problems.begin(), problems.end(), [](const auto& p) { return p.control == L"pale"; });
    ASSERT_NE(pale, problems.end());
    EXPECT_NE(pale->what.find(L"contrast"), std::wstring::npos);

    // The exceptions: the edge control may touch the window, the sizes and
    // the contrast are not asked for.
    rules.marginOf[L"edge"] = 0;
    rules.minSize = SIZE{1, 1};
    rules.fullSize.clear();
    rules.minContrast = 0;
    rules.mayOverlap.push_back({L"a", L"b"});
    rules.skip = {L"cramped"};
    rules.mayShorten = {L"path", L"cramped"};  // only a text whose format shortens it
    const auto rest = skincheck::CheckSkin(*host.skin, rules, &picture);
    EXPECT_TRUE(rest.empty()) << skincheck::Describe(rest);
}

TEST(SkinLayoutCheck, ContrastRatioFollowsTheWcagFormula) {
    EXPECT_NEAR(skincheck::ContrastRatio(RGB(0, 0, 0), RGB(255, 255, 255)), 21.0, 1e-9);
    EXPECT_NEAR(skincheck::ContrastRatio(RGB(255, 255, 255), RGB(255, 255, 255)), 1.0, 1e-9);
    // #767676 on white is the usual threshold example: just above 4.5.
    EXPECT_NEAR(skincheck::ContrastRatio(RGB(0x76, 0x76, 0x76), RGB(255, 255, 255)), 4.54, 0.01);
}

TEST(SkinLayoutCheck, TheHostedEditBoxIsPrintedIntoThePicture) {
    ControlsHost host;
    host.skin->RegisterCustomTag(L"Window", c2test::MakeControl<XWindow>, nullptr);
    ASSERT_TRUE(host.LoadBody(
        L"<Static Name=\"page\" Align=\"client\" Color=\"#3C4C66\" Padding=\"20,20,20,20\">"
        L"<Window Name=\"edit\" Align=\"top\" Height=\"24\" WindowClass=\"Edit\" WindowStyle=\"WS_CHILD,WS_VISIBLE\"/>"
        L"</Static>"));
    ::ShowWindow(host.host, SW_SHOWNA);
    XBitmap picture;
    ASSERT_TRUE(skincheck::RenderSkinWindow(*host.skin, picture));
    // The edit box's white face where the skin's page is slate blue.
    EXPECT_EQ(picture.GetPixel(100, 10) & 0xFFFFFF, 0x664C3Cu);
    EXPECT_EQ(picture.GetPixel(100, 32) & 0xFFFFFF, 0xFFFFFFu);
    skincheck::LayoutRules rules;
    rules.margin = 20;
    const auto problems = skincheck::CheckSkin(*host.skin, rules);
    EXPECT_TRUE(problems.empty()) << skincheck::Describe(problems);
}

}  // namespace
