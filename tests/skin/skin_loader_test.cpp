// The skin loader: every load error with its record, file names with
// sub-folders, the Head settings, child skins, unloading and reloading.
#include <gtest/gtest.h>

#include "SkinHostFixture.h"
#include "SkinTreeLimits.h"
#include "foundation/XDpiApi.h"
#include "foundation/XLangTable.h"
#include "skin/values/XSkinError.h"
#include "skin/core/XSkinMessages.h"

using namespace skintest;

namespace {

// One failing load and the error record it must leave. childXml, when not null, is written as
// Child.xml. detail and second are the two texts of the record. A line and column of 0 mean the
// error has no position in a file, as for a bad root or a file that cannot be opened.
struct ErrorCase {
    const char* name;
    const wchar_t* xml;          // Skin.xml
    const wchar_t* childXml;     // Child.xml (may be null)
    uint32_t code;
    const wchar_t* detail;
    const wchar_t* second;
    int line, column;
};

// Line and column are 1-based. In HeightOnly, "<XSkin><Head>" is 13 characters, so WindowSize
// starts at column 14. Elements report their first character, while text, CDATA and the processing
// instruction report their last. "<![CDATA[x]]>" is 13 characters starting at column 21, so it
// ends at 33.
const ErrorCase kErrorCases[] = {
    {"LowerCaseRoot", L"<xskin><Head/><Body/></xskin>", nullptr, kSkinErrRootTag, L"", L"", 0, 0},
    {"NoHeadNoBody", L"<XSkin/>", nullptr, kSkinErrNoHead, L"", L"", 0, 0},
    {"NoBody", L"<XSkin><Head/></XSkin>", nullptr, kSkinErrNoBody, L"", L"", 0, 0},
    {"WidthOnly", L"<XSkin><Head>\n <WindowSize Width=\"400\"/></Head><Body/></XSkin>", nullptr, kSkinErrNoHeight,
     L"WindowSize", L"", 2, 2},
    {"HeightOnly", L"<XSkin><Head><WindowSize Height=\"400\"/></Head><Body/></XSkin>", nullptr, kSkinErrNoWidth,
     L"WindowSize", L"", 1, 14},
    {"TooltipStyleCase", L"<XSkin><Head><Style TooltipStyle=\"Window\"/></Head><Body/></XSkin>", nullptr,
     kSkinErrTooltipStyle, L"TooltipStyle", L"Window", 1, 14},
    {"TooltipPosition", L"<XSkin><Head><Style TooltipPosition=\"middle\"/></Head><Body/></XSkin>", nullptr,
     kSkinErrTooltipPosition, L"TooltipPosition", L"middle", 1, 14},
    {"TextInBody", L"<XSkin><Head/><Body>\n<Static/>words<Static/></Body></XSkin>", nullptr, kSkinErrPlainText, L"",
     L"", 2, 14},
    {"CDataInBody", L"<XSkin><Head/><Body><![CDATA[x]]></Body></XSkin>", nullptr, kSkinErrPlainText, L"", L"", 1,
     33},
    {"PiInBody", L"<XSkin><Head/><Body><?script x=1;?></Body></XSkin>", nullptr, kSkinErrPlainText, L"", L"", 1,
     35},
    {"TextInControl", L"<XSkin><Head/><Body><Static>t</Static></Body></XSkin>", nullptr, kSkinErrPlainText, L"",
     L"", 1, 29},
    {"UnknownTag", L"<XSkin><Head/><Body><static/></Body></XSkin>", nullptr, kSkinErrInvalidTag, L"static", L"", 1,
     21},
    {"BadAlign", L"<XSkin><Head/><Body><Static Align=\"Left\"/></Body></XSkin>", nullptr, kSkinErrAlign,
     L"Skin.xml", L"Left", 1, 21},
    {"DuplicateId", L"<XSkin><Head/><Body><Static ID=\"A\"/>\n<Static ID=\"A\"/></Body></XSkin>", nullptr,
     kSkinErrDuplicateId, L"ID", L"A", 2, 1},
    {"ChildSkinWithoutFile", L"<XSkin><Head/><Body><ChildSkin/></Body></XSkin>", nullptr, kSkinErrChildSkinFile,
     L"", L"", 1, 21},
    {"ChildSkinIncludesItself", L"<XSkin><Head/><Body><ChildSkin File=\"skin.XML\"/></Body></XSkin>", nullptr,
     kSkinErrChildSkinFile, L"skin.XML", L"", 1, 21},
    {"ChildSkinCycle", L"<XSkin><Head/><Body><ChildSkin File=\"Child.xml\"/></Body></XSkin>",
     L"<XSkin><Head/><Body>\n<ChildSkin File=\"Skin.xml\"/></Body></XSkin>", kSkinErrChildSkinFile, L"Skin.xml",
     L"", 2, 1},
    {"ChildSkinMissingFile", L"<XSkin><Head/><Body><ChildSkin File=\"None.xml\"/></Body></XSkin>", nullptr,
     kSkinErrOpenFile, L"None.xml", L"", 0, 0},
    {"ChildErrorReachesParent", L"<XSkin><Head/><Body><ChildSkin File=\"Child.xml\"/></Body></XSkin>",
     L"<XSkin><Head/><Body>\n<Static Align=\"middle\"/></Body></XSkin>", kSkinErrAlign, L"Child.xml", L"middle", 2,
     1},
};

// Runs the same check once for each row of kErrorCases.
class LoadError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(LoadError, RecordsCodeTextsLineAndColumn) {
    const ErrorCase& c = GetParam();
    // A new host per case, so no file or state carries over from an earlier case.
    SkinHost h;
    if (c.childXml) h.Write(L"Child.xml", c.childXml);
    EXPECT_FALSE(h.LoadXml(c.xml));
    const XSkinErrorInfo& e = h.Error();
    EXPECT_EQ(e.error.code, c.code) << std::hex << e.error.code;
    EXPECT_EQ(e.error.sysError, 0u);
    EXPECT_EQ(e.detail, c.detail);
    EXPECT_EQ(e.second, c.second);
    EXPECT_EQ(e.line, c.line);
    EXPECT_EQ(e.column, c.column);
    // Every error code in the table must have a message text.
    EXPECT_FALSE(GetSkinErrorText(e).empty());
    // A load rejected by any of these errors leaves the skin not loaded.
    EXPECT_FALSE(h.skin->IsLoaded());
}

// The case's name field becomes the test name, so each name must be unique and usable as an
// identifier.
INSTANTIATE_TEST_SUITE_P(Table, LoadError, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SkinLoader, XmlErrorsKeepTheParsersPairAlsoFromAChildSkin) {
    SkinHost h;
    h.Write(L"Child.xml", L"<XSkin><Head/>\n<Body><Static></Body></XSkin>");
    EXPECT_FALSE(h.LoadXml(L"<XSkin><Head/><Body><ChildSkin File=\"Child.xml\"/></Body></XSkin>"));
    const XSkinErrorInfo& e = h.Error();
    EXPECT_EQ(e.error.code, kSkinErrXml);
    EXPECT_EQ(e.detail, L"Child.xml");
    EXPECT_EQ(e.xmlError.code, kXmlErrTagMismatch);
    EXPECT_EQ(e.xmlLine, 2);
    EXPECT_GT(e.xmlColumn, 0);
    EXPECT_FALSE(GetSkinErrorText(e).empty());
}

TEST(SkinLoader, FitToChildrenNestsAtMostSixteenDeep) {
    // Each opening tag ends with a newline, so level n starts on line n. The innermost Static has
    // a fixed width of 10.
    auto nested = [](int depth) {
        std::wstring xml;
        for (int i = 0; i < depth; ++i) xml += L"<Static Align=\"left\" Width=\"fit2child\">\n";
        xml += L"<Static Align=\"left\" Width=\"10\"/>";
        for (int i = 0; i < depth; ++i) xml += L"</Static>";
        return SkinXml(xml);
    };
    SkinHost h;
    ASSERT_TRUE(h.LoadXml(nested(16)));
    // A second load while the skin is loaded fails (see
    // SecondLoadWithoutUnloadFailsAndKeepsTheRecord), so the skin is unloaded first.
    h.skin->Unload(false);
    // Each level measures its subtree again: a deeper chain would take
    // exponential time.
    EXPECT_FALSE(h.LoadXml(nested(17)));
    EXPECT_EQ(h.Error().error.code, kSkinErrPropertyValue);
    EXPECT_EQ(h.Error().detail, L"Width");
    EXPECT_EQ(h.Error().second, L"fit2child");
    EXPECT_EQ(h.Error().line, 17);
}

TEST(SkinLoader, TreeDepthChildSkinsAndControlsHaveLimits) { skintest::ExpectTreeLimitsHold(); }

TEST(SkinLoader, TheWindowSizeIsClamped) { skintest::ExpectWindowSizeLimits(); }

// A folder that does not exist fails with some nonzero code, and the record names the full path.
TEST(SkinLoader, MissingSourceAndMissingFile) {
    SkinHost h;
    const std::wstring missing = h.dir.file(L"nothing");
    EXPECT_FALSE(h.skin->LoadFromFileMan(nullptr, h.host, missing.c_str(), L"Skin.xml", L"", h.params));
    EXPECT_NE(h.Error().error.code, 0u);
    EXPECT_EQ(h.Error().detail, missing);
    // A missing skin file gives the open-file code, with only the file name as detail.
    EXPECT_FALSE(h.Load(L"Skin.xml"));
    EXPECT_EQ(h.Error().error.code, kSkinErrOpenFile);
    EXPECT_EQ(h.Error().detail, L"Skin.xml");
}

// Skin.xml is valid, but ids.h is never written, so reading the control-ID file fails the load.
TEST(SkinLoader, AnUnreadableControlIdFileFailsTheLoad) {
    SkinHost h;
    h.Write(L"Skin.xml", SkinXml(L""));
    EXPECT_FALSE(h.Load(L"Skin.xml", L"ids.h"));
    EXPECT_EQ(h.Error().error.code, kSkinErrIdFile);
}

// Returning nonzero for HCBT_CREATEWND cancels the creation of the window. Only windows of class
// XSKIN_CLASS are refused; every other hook call is passed on.
LRESULT CALLBACK RefuseSkinWindows(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        wchar_t name[32] = L"";
        ::GetClassNameW(reinterpret_cast<HWND>(wParam), name, 32);
        if (wcscmp(name, L"XSKIN_CLASS") == 0) return 1;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(SkinLoader, AMessageWindowThatCannotBeMadeIsALoadError) {
    SkinHost h;
    h.Write(L"Skin.xml", SkinXml(L"<Static/>"));
    // The hook is bound to this thread, so only windows created here are refused.
    HHOOK hook = ::SetWindowsHookExW(WH_CBT, RefuseSkinWindows, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    const bool loaded = h.Load();
    ::UnhookWindowsHookEx(hook);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(h.Error().error.code, kSkinErrInternal);
    EXPECT_EQ(h.Error().detail, L"XSKIN_CLASS");
    EXPECT_FALSE(GetSkinErrorText(h.Error()).empty());
    // The failed load is followed by a successful one without an Unload between them.
    EXPECT_TRUE(h.Load());  // and loads once the window can be made
}

TEST(SkinLoader, SecondLoadWithoutUnloadFailsAndKeepsTheRecord) {
    SkinHost h;
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static/>")));
    // A marker record is written by hand. The refused second load must leave it as it is, which
    // shows that the refusal writes no record of its own.
    h.skin->ReportError(kSkinErrNoBody, L"mark", L"", 3, 4);
    EXPECT_FALSE(h.Load());
    EXPECT_EQ(h.Error().error.code, kSkinErrNoBody);
    EXPECT_EQ(h.Error().detail, L"mark");
}

// Only a backslash selects the sub folder, which loads the "sub" control. With '/' or '|', the
// load comes from the top folder's Skin.xml. In every case, GetSkinFileName reports just
// "Skin.xml".
TEST(SkinLoader, OnlyABackslashNamesASubFolder) {
    SkinHost h;
    h.MakeFolder(L"sub");
    h.Write(L"Skin.xml", SkinXml(L"<Static Name=\"top\"/>"));
    h.Write(L"sub\\Skin.xml", SkinXml(L"<Static Name=\"sub\"/>"));
    struct {
        const wchar_t* file;
        const wchar_t* control;
    } cases[] = {{L"sub\\Skin.xml", L"sub"}, {L"sub/Skin.xml", L"top"}, {L"x|Skin.xml", L"top"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.file, c.file + wcslen(c.file)));
        ASSERT_TRUE(h.Load(c.file));
        EXPECT_NE(h.Stub(c.control), nullptr);
        EXPECT_STREQ(h.skin->GetSkinFileName(), L"Skin.xml");
        h.skin->Unload(false);
    }
}

// Records each area handed to OnBeginLayout. OnScriptInit returns true so the load goes on, unlike
// RefusingCallback below.
class LayoutRecorder : public IXSkinCallback {
public:
    void OnCommand(UINT, const wchar_t*) override {}
    void OnPostMessage(UINT, WPARAM, LPARAM) override {}
    void OnBeginLayout(const RECT* area) override { areas.push_back(*area); }
    void OnEndLayout() override {}
    int OnCallFunc(const wchar_t*, XScriptValue**, int, XScriptValue*) override { return 0; }
    bool OnScriptInit() override { return true; }
    std::vector<RECT> areas;
};

// At 144 DPI the width is 400 * 144 / 96 = 600. For the fitted height, layout first runs in a 600
// x 3000 area. The window then takes the height of the top-aligned bar, 40 * 1.5 = 60.
TEST(SkinLoader, FitToChildWindowSizeAt144Dpi) {
    SkinHost h(200, 200);
    LayoutRecorder layouts;
    h.params.callback = &layouts;
    h.params.dpi = 144;
    h.Write(L"Skin.xml", SkinXml(L"<Static Name=\"bar\" Align=\"top\" Height=\"40\"/><Static Align=\"client\"/>",
                                 L"<WindowSize Width=\"400\" Height=\"fit2child\"/>"));
    RegisterStubTags(*h.skin);
    ASSERT_TRUE(h.skin->LoadFromFileMan(nullptr, h.host, h.dir.path().c_str(), L"Skin.xml", L"", h.params));
    EXPECT_EQ(h.skin->WindowWidth(), 600);
    EXPECT_EQ(h.skin->WindowHeight(), 100);
    EXPECT_TRUE(h.skin->HeightFitsChildren());
    // Laid out at 600 x 3000, then the window takes the first top child's height.
    ASSERT_FALSE(layouts.areas.empty());
    EXPECT_EQ(layouts.areas[0].right, 600);
    EXPECT_EQ(layouts.areas[0].bottom, 3000);
    RECT w{};
    ::GetWindowRect(h.host, &w);
    EXPECT_EQ(w.right - w.left, 600);
    EXPECT_EQ(w.bottom - w.top, 60);
    EXPECT_EQ(h.Stub(L"bar")->Rect().bottom, 60);
}

// An empty Head nested inside Head is accepted. The width is scaled by the host window's DPI, the
// "ms" suffix is dropped from the delay, and the font size keeps its fraction.
TEST(SkinLoader, HeadSettings) {
    SkinHost h;
    ASSERT_TRUE(h.LoadXml(L"<XSkin><Head><WindowSize Width=\"300\" Height=\"200\"/><Head/>"
                          L"<Style TooltipStyle=\"hide\" TooltipPosition=\"left\" TooltipColor=\"#102030\""
                          L" TooltipShowDelay=\"250ms\" AlphaTransition=\"true\" AlphaTransitionSpeed=\"40\""
                          L" Debug=\"1\" TooltipStyleD=\"window\"/>"
                          L"<DefaultFont FontFace=\"Serif Face\" FontSize=\"10.5\" FontWeight=\"bold\"/>"
                          L"</Head><Body/></XSkin>"));
    const int dpi = GetWindowDpi(h.host);
    EXPECT_EQ(h.skin->WindowWidth(), 300 * dpi / 96);
    EXPECT_EQ(h.skin->TooltipSettings().style, 2);  // Head values never take "D" variants
    EXPECT_EQ(h.skin->TooltipSettings().position, 2);
    EXPECT_EQ(h.skin->TooltipSettings().color, RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(h.skin->TooltipSettings().showDelay, 250);
    EXPECT_EQ(h.skin->Params().alphaTransition, 1u);
    EXPECT_EQ(h.skin->Params().alphaTransitionSpeed, 40u);
    EXPECT_TRUE(h.skin->DebugFrames());
    EXPECT_EQ(h.skin->GetDefaultFont()->face, L"Serif Face");
    EXPECT_FLOAT_EQ(h.skin->GetDefaultFont()->size, 10.5f);
    EXPECT_EQ(h.skin->GetDefaultFont()->bold, 1);
}

TEST(SkinLoader, SystemIconFontTakesTheGivenSize) {
    SkinHost h;
    // SystemIconFont is replaced by the icon-title font face for the window's DPI. The size given
    // in the skin (11) is kept rather than the system height.
    ASSERT_TRUE(h.LoadXml(SkinXml(L"", L"<DefaultFont FontFace=\"SystemIconFont\" FontSize=\"11\"/>")));
    std::wstring face;
    int height = 0;
    GetIconTitleFontForDpi(&face, &height, GetWindowDpi(h.host));
    EXPECT_EQ(h.skin->GetDefaultFont()->face, face);
    EXPECT_FLOAT_EQ(h.skin->GetDefaultFont()->size, 11.0f);
}

// The span covers the text without its terminating null and does not own it, so the text must
// outlive the span; string literals do.
std::span<const uint8_t> Bytes(const char* text) {
    return {reinterpret_cast<const uint8_t*>(text), strlen(text)};
}

TEST(SkinLoader, LanguageFontNameAndSecondSection) {
    // The language table is global. The font name in GENERAL replaces the skin's DefaultFont face,
    // and SECOND lives only in the OTHER section, which is reached through langSection2.
    XLangTable& lang = GetLangTable();
    ASSERT_TRUE(lang.LoadFromMemory(Bytes("[GENERAL]\nSKIN_FONT_NAME=Lang Face\n[SKIN]\nFIRST=one\n[OTHER]\n"
                                          "SECOND=two\n"),
                                    {}, {}));
    {
        // The inner block destroys the host before lang.Clear, so no other test sees the loaded
        // table.
        SkinHost h;
        h.params.langSection2 = L"OTHER";
        ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Name=\"s\" Tooltip=\"$SECOND\"/>",
                                      L"<DefaultFont FontFace=\"Skin Face\"/>")));
        EXPECT_EQ(h.skin->GetDefaultFont()->face, L"Lang Face");
        EXPECT_EQ(h.skin->Localize(L"$FIRST"), L"one");
        EXPECT_EQ(h.skin->Localize(L"SECOND"), L"two");
        EXPECT_EQ(h.Stub(L"s")->Common().tooltip, L"two");
        // ResolveText keeps a lone "$" when the key is unknown, and returns text without "$" as it
        // stands.
        EXPECT_EQ(h.Stub(L"s")->ResolveText(L"$", L"FIRST"), L"one");
        EXPECT_EQ(h.Stub(L"s")->ResolveText(L"$", L"NONE"), L"$");
        EXPECT_EQ(h.Stub(L"s")->ResolveText(L"plain", L"FIRST"), L"plain");
    }
    lang.Clear();
}

// The two Data elements inside "list" go to it, and the Static inside it is attached to it. The
// top-level Data does not reach "list", and the skin lists only one top-level child.
TEST(SkinLoader, DataGoesToItsParentAndChildrenAreAttached) {
    SkinHost h;
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Name=\"list\"><Data/><Data/><Static Name=\"item\"/></Static><Data/>")));
    StubControl* list = h.Stub(L"list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->data.size(), 2u);
    ASSERT_EQ(list->attached.size(), 1u);
    EXPECT_EQ(list->attached[0], h.Stub(L"item"));
    EXPECT_EQ(h.skin->Children().size(), 1u);
}

// Refuses script initialisation; all other callbacks do nothing.
class RefusingCallback : public IXSkinCallback {
public:
    void OnCommand(UINT, const wchar_t*) override {}
    void OnPostMessage(UINT, WPARAM, LPARAM) override {}
    void OnBeginLayout(const RECT*) override {}
    void OnEndLayout() override {}
    int OnCallFunc(const wchar_t*, XScriptValue**, int, XScriptValue*) override { return 0; }
    bool OnScriptInit() override { return false; }
};

// The refusal fails the load only after the controls are built, so the skin still reports loaded
// and holds them.
TEST(SkinLoader, ScriptInitRefusalFailsAfterTheControlsExist) {
    SkinHost h;
    RefusingCallback callback;
    h.params.callback = &callback;
    EXPECT_FALSE(h.LoadXml(SkinXml(L"<Static Name=\"s\"/>")));
    EXPECT_EQ(h.Error().error.code, kSkinErrScriptCaller);
    EXPECT_TRUE(h.skin->IsLoaded());
    EXPECT_NE(h.Stub(L"s"), nullptr);
}

// A name set before the load keeps its value (1000). Unload(false) drops both that name and the
// one from the skin, and keeps only the standard dialog IDs; Unload(true) drops those as well.
TEST(SkinLoader, UnloadKeepsOnlyThePresetIds) {
    SkinHost h;
    ASSERT_EQ(h.skin->Ids().SetId(L"IDC_MINE", 1000), 1);
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static ID=\"IDC_MINE\"/><Static ID=\"OTHER\"/>")));
    UINT id = 0;
    EXPECT_TRUE(h.skin->Ids().LookupName(L"IDC_MINE", &id));
    EXPECT_EQ(id, 1000u);
    h.skin->Unload(false);
    for (const wchar_t* preset : {L"IDOK", L"IDCANCEL", L"IDYES", L"IDNO", L"IDCLOSE", L"IDRETRY"})
        EXPECT_TRUE(h.skin->Ids().LookupName(preset, &id)) << preset;
    EXPECT_FALSE(h.skin->Ids().LookupName(L"IDC_MINE", &id));
    EXPECT_FALSE(h.skin->Ids().LookupName(L"OTHER", &id));
    EXPECT_EQ(h.skin->Ids().FindControl(1000), nullptr);
    h.skin->Unload(true);
    EXPECT_FALSE(h.skin->Ids().LookupName(L"IDOK", &id));
}

// Each round unloads, presets ID A and loads again. After 50 rounds there is still only one
// message window more than at the start, and the final Unload removes it.
TEST(SkinLoader, ReloadingFiftyTimesLeavesOneMessageWindow) {
    SkinHost h;
    h.Write(L"Skin.xml", SkinXml(L"<Static ID=\"A\"><Static/></Static>"));
    const int before = CountSkinMessageWindows();
    for (int i = 0; i < 50; ++i) {
        h.skin->Unload(false);
        h.skin->Ids().SetId(L"A", 500);
        ASSERT_TRUE(h.Load()) << i;
    }
    EXPECT_EQ(CountSkinMessageWindows(), before + 1);
    // The preset value 500 resolves to the first top-level control, the one carrying ID A.
    EXPECT_EQ(h.skin->Ids().FindControl(500), h.skin->Children().at(0));
    h.skin->Unload(false);
    EXPECT_EQ(CountSkinMessageWindows(), before);
}

TEST(SkinLoader, ALoadAfterAFailedOneReleasesTheLeftovers) {
    SkinHost h;
    const int before = CountSkinMessageWindows();
    // The lowercase "static" is an unknown tag, so the load fails after the first Static is
    // already built.
    h.Write(L"Skin.xml", SkinXml(L"<Static ID=\"A\"/><static/>"));
    EXPECT_FALSE(h.Load());
    EXPECT_EQ(h.skin->Children().size(), 1u);  // partly built
    h.Write(L"Skin.xml", SkinXml(L"<Static ID=\"A\"/>"));
    // The leftover control and message window are released by the new load itself: afterwards
    // there is one child, one extra message window, and ID A resolves to the new control.
    ASSERT_TRUE(h.Load());  // no Unload: the leftovers go first
    EXPECT_EQ(h.skin->Children().size(), 1u);
    EXPECT_EQ(CountSkinMessageWindows(), before + 1);
    UINT id = 0;
    ASSERT_TRUE(h.skin->Ids().LookupName(L"A", &id));
    EXPECT_EQ(h.skin->Ids().FindControl(id), h.skin->Children()[0]);
}

TEST(SkinMessages, ThirteenNamesInOrder) {
    // The names table is read after registration. Indices 0 to 12 cover the thirteen names.
    RegisterXSkinMessages();
    const wchar_t* const* names = XSkinMessageNames();
    EXPECT_STREQ(names[0], L"WM_XSKINNOTIFY_COMBOBOX_CHANGED");
    EXPECT_STREQ(names[6], L"WM_XSKINNOTIFY_MOUSEOVER");
    EXPECT_STREQ(names[8], L"WM_XSKIN_INVALIDATE");
    EXPECT_STREQ(names[9], L"WM_XSKIN_PROCESSPOSTCOMMAND");
    EXPECT_STREQ(names[12], L"WM_XSKIN_KEYUP_NOTIFY");
    // Registering a name again returns the same message number, so each constant must equal a
    // fresh registration of its name.
    EXPECT_EQ(WM_XSKIN_INVALIDATE, ::RegisterWindowMessageW(L"WM_XSKIN_INVALIDATE"));
    EXPECT_EQ(WM_XSKIN_PROCESSPOSTCOMMAND, ::RegisterWindowMessageW(L"WM_XSKIN_PROCESSPOSTCOMMAND"));
    EXPECT_EQ(WM_XSKIN_KEYUP_NOTIFY, ::RegisterWindowMessageW(L"WM_XSKIN_KEYUP_NOTIFY"));
}

}  // namespace
