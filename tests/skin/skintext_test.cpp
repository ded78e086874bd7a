// The text object of skinned controls: attributes, fonts and renderers,
// effects and their cache, truncation, and what lands in the bitmap.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>
#include "SkinTestContext.h"
#include "TextTestUtil.h"
#include "foundation/XXmlNode.h"
#include "image/XBitmap.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/values/XSkinError.h"
#include "skin/text/XSkinFontNames.h"
#include "skin/text/XSkinText.h"

namespace {

using Attributes = std::vector<std::pair<const wchar_t*, const wchar_t*>>;

// Builds a Static element holding the attributes in the given order, the input every
// LoadAttributes call here reads.
std::unique_ptr<XXmlNode> Element(const Attributes& attributes) {
    auto node = std::make_unique<XXmlNode>();
    node->name = L"Static";
    for (const auto& a : attributes) node->AddAttribute(a.first, a.second);
    return node;
}

// Zero padding passed to every Draw.
const RECT kNoPadding{0, 0, 0, 0};

}  // namespace

TEST(SkinText, ReadsItsAttributes) {
    struct Case {
        const char* name;
        Attributes attributes;
        std::function<void(SkinTestContext&)> setup;  // null: no control
        std::function<void(const XSkinText&)> check;
    } cases[] = {
        {"defaults", {}, nullptr,
         [](const XSkinText& t) {
             EXPECT_EQ(t.GetStyle().format, 0x24u);
             EXPECT_FLOAT_EQ(t.GetFontDesc().size, 9.0f);
             EXPECT_EQ(t.GetStyle().disabledColor, 0x808080);
             EXPECT_EQ(t.GetStyle().hoverColor, -1);
             EXPECT_EQ(t.GetStyle().drawCount, 1);
         }},
        {"right to left", {}, [](SkinTestContext& c) { c.param.rtl = 1; },
         [](const XSkinText& t) { EXPECT_EQ(t.GetStyle().format, 0x26u); }},
        {"weight exactly bold", {{L"FontWeight", L"bold"}, {L"FontStyle", L"italic"}}, nullptr,
         [](const XSkinText& t) {
             // Only the exact lower-case values "bold" and "italic" set the flags, as the next
             // case shows with capitals.
             EXPECT_EQ(t.GetFontDesc().bold, 1);
             EXPECT_EQ(t.GetFontDesc().italic, 1);
         }},
        {"weight Bold is not bold", {{L"FontWeight", L"Bold"}, {L"FontStyle", L"Italic"}}, nullptr,
         [](const XSkinText& t) {
             EXPECT_EQ(t.GetFontDesc().bold, 0);
             EXPECT_EQ(t.GetFontDesc().italic, 0);
         }},
        {"dark menu text", {{L"MenuText", L"true"}}, [](SkinTestContext& c) { c.param.darkMode = 1; },
         [](const XSkinText& t) {
             EXPECT_EQ(t.GetStyle().menuText, 1);
             // In dark mode, menu text defaults to white and its disabled colour to 0x707070
             // instead of 0x808080.
             EXPECT_EQ(t.GetFontDesc().color, 0xFFFFFF);
             EXPECT_EQ(t.GetStyle().disabledColor, 0x707070);
         }},
        {"colours", {{L"FontColor", L"COLOR_WINDOWTEXT"}, {L"FontColorHover", L"#00ff00"},
                     {L"FontColorDisabled", L"gray"}}, nullptr,
         [](const XSkinText& t) {
             // A system colour name is stored as its index negated, which keeps it apart from any
             // RGB value.
             EXPECT_EQ(t.GetFontDesc().color, -COLOR_WINDOWTEXT);
             EXPECT_EQ(t.GetStyle().hoverColor, 0x00FF00);
             // "gray" gives 0x808080, the same value as the default.
             EXPECT_EQ(t.GetStyle().disabledColor, 0x808080);
         }},
        {"format and shadow", {{L"TextFormat", L"singleline,right"}, {L"TextShadow", L"1 1 2 black"},
                               {L"TextDrawCount", L"3"}}, nullptr,
         [](const XSkinText& t) {
             EXPECT_EQ(t.GetStyle().format, UINT(DT_SINGLELINE | DT_RIGHT));
             EXPECT_EQ(t.GetStyle().effects, L"1 1 2 black");
             EXPECT_EQ(t.GetStyle().drawCount, 3);
             // A shadow list builds the effect object already at load time.
             ASSERT_NE(t.GetEffects(), nullptr);
         }},
        {"square-bracket markup", {{L"HtmlText", L"true"}, {L"Text", L"[b]x[/b] [[b]]"}}, nullptr,
         [](const XSkinText& t) {
             // With HtmlText, [x] becomes <x> and a doubled [[x]] becomes the literal [x]; markup
             // yields rich text and leaves no plain font.
             EXPECT_EQ(t.GetStyle().text, L"<b>x</b> [b]");
             EXPECT_NE(t.GetRichText(), nullptr);
             EXPECT_EQ(t.GetFont(), nullptr);
         }},
        {"brackets stay in plain text", {{L"Text", L"[b]"}}, nullptr,
         [](const XSkinText& t) { EXPECT_EQ(t.GetStyle().text, L"[b]"); }},
        {"system faces and a fractional size",
         {{L"FontFace", L"DefaultGUIFont"}, {L"FontSize", L"10.5"}}, nullptr,
         [](const XSkinText& t) {
             // DefaultGUIFont and SystemIconFont are replaced by the system's face names, and a
             // fractional size is kept as is.
             EXPECT_EQ(t.GetFontDesc().face, GetDefaultGuiFontName());
             EXPECT_FLOAT_EQ(t.GetFontDesc().size, 10.5f);
         }},
        {"icon-title face", {{L"FontFace", L"SystemIconFont"}}, nullptr,
         [](const XSkinText& t) { EXPECT_EQ(t.GetFontDesc().face, GetIconTitleFontName()); }},
        {"underline means underline on hover", {{L"FontUnderline", L"true"}}, nullptr,
         [](const XSkinText& t) {
             // FontUnderline leaves the plain font alone; it turns on underline on hover and
             // builds a separate hover font.
             EXPECT_EQ(t.GetStyle().underlineOnHover, 1);
             EXPECT_NE(t.GetHoverFont(), nullptr);
         }},
        {"$ texts with a control",
         {{L"Text", L"$"}, {L"ID", L"OK_BUTTON"}, {L"FontFace", L"$FACE"}},
         [](SkinTestContext& c) {
             c.texts[L"OK_BUTTON"] = L"Okay";
             c.texts[L"$FACE"] = L"Courier New";
         },
         [](const XSkinText& t) {
             // "$" takes the text keyed by the control's ID, and a value starting with $ is itself
             // a key; both need a control, as the next case shows.
             EXPECT_EQ(t.GetStyle().text, L"Okay");
             EXPECT_EQ(t.GetFontDesc().face, L"Courier New");
         }},
        {"$ texts stay without a control", {{L"Text", L"$"}, {L"ID", L"OK_BUTTON"}}, nullptr,
         [](const XSkinText& t) { EXPECT_EQ(t.GetStyle().text, L"$"); }},
    };
    // Each case gets a fresh context, passed only when the case has a setup, so a null setup loads
    // with no control.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkinTestContext context;
        if (c.setup) c.setup(context);
        XSkinText text(&context.param);
        auto element = Element(c.attributes);
        ASSERT_TRUE(text.LoadAttributes(c.setup ? &context : nullptr, element.get(), 0));
        c.check(text);
        // No case may report an error.
        EXPECT_TRUE(context.errors.empty());
    }
}

TEST(SkinText, StartsFromTheSkinDefaultFontWithAControl) {
    struct Context : SkinTestContext {
        XSkinFontDesc font;
        // Overriding GetDefaultFont supplies the skin's default font; an element with no font
        // attributes keeps all of it.
        const XSkinFontDesc* GetDefaultFont() const override { return &font; }
    } context;
    context.font.face = L"Arial";
    context.font.size = 11;
    context.font.bold = 1;
    XSkinText text(&context.param);
    auto element = Element({{L"Text", L"x"}});
    ASSERT_TRUE(text.LoadAttributes(&context, element.get(), 0));
    EXPECT_EQ(text.GetFontDesc().face, L"Arial");
    EXPECT_FLOAT_EQ(text.GetFontDesc().size, 11);
    EXPECT_EQ(text.GetFontDesc().bold, 1);
}

TEST(SkinText, DrawCountsEffectListsAndFontSizesHaveLimits) { ExpectTextAttributeLimits(); }

TEST(SkinText, AFontThatCannotBeMadeIsReportedWithTheFace) {
    for (bool markup : {false, true}) {
        SkinTestContext context;
        XSkinText text(&context.param);
        auto element = Element({{L"FontFace", L"Arial"}, {L"HtmlText", markup ? L"1" : L"0"}});
        EXPECT_FALSE(text.LoadAttributes(&context, element.get(), 2));
        // Exactly one error is recorded: the font error, or the markup font error when HtmlText is
        // on, with the face as its detail.
        ASSERT_EQ(context.errors.size(), 1u);
        EXPECT_EQ(context.Last().code, markup ? kSkinErrHtmlFont : kSkinErrFont);
        EXPECT_EQ(context.Last().detail, L"Arial");
    }
}

TEST(SkinText, FontsTakeTheTextDpiAndTheHoverFontTheUnderline) {
    // FakeFontScope records every font made and every draw on it.
    FakeFontScope fonts;
    SkinTestContext context;
    context.param.dpi = 96;
    context.param.fontZoom = 150;
    XSkinText text(&context.param);
    auto element = Element({{L"Text", L"x"}, {L"FontUnderline", L"true"}});
    ASSERT_TRUE(text.LoadAttributes(&context, element.get(), 0));
    // The text dpi is the dpi scaled by fontZoom in percent: 96 * 150 / 100 = 144.
    EXPECT_EQ(text.GetTextDpi(), 144);
    auto& made = FakeFontScope::made();
    // Two fonts are made, the plain one first, then the underlined hover font.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->dpi, 144);
    EXPECT_FALSE(made[0]->underline);
    EXPECT_TRUE(made[1]->underline);

    XBitmap bmp;
    ASSERT_TRUE(bmp.Create(50, 20, 32));
    // The sixth argument selects the hover state: false draws with the plain font, true with the
    // hover font, one draw each.
    text.Draw(bmp, RECT{0, 0, 50, 20}, nullptr, kNoPadding, true, false, 255, false);
    text.Draw(bmp, RECT{0, 0, 50, 20}, nullptr, kNoPadding, true, true, 255, false);
    EXPECT_EQ(made[0]->draws.size(), 1u);
    EXPECT_EQ(made[1]->draws.size(), 1u);
}

TEST(SkinText, MarkupShowsBoldTextAndSystemColoursAsRgb) {
    FakeFontScope fonts;
    SkinTestContext context;
    XSkinText text(&context.param);
    auto element =
        Element({{L"HtmlText", L"true"}, {L"Text", L"[b]x[/b]"}, {L"FontColor", L"COLOR_WINDOWTEXT"}});
    ASSERT_TRUE(text.LoadAttributes(&context, element.get(), 0));
    const auto& runs = text.GetRichText()->GetRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, L"x");
    EXPECT_TRUE(static_cast<FakeFont&>(*runs[0].font).bold);
    // In rich text the system colour is resolved to its RGB value rather than kept as a negated
    // index.
    EXPECT_EQ(runs[0].colour, GetSysColor(COLOR_WINDOWTEXT));
}

TEST(SkinText, MenuTextSplitsIntoLeftAndRightParts) {
    FakeFontScope fonts;
    // A literal backslash-t, a tab character and [tab] all split a menu label.
    for (const wchar_t* label : {L"Open\\tCtrl+O", L"Open\tCtrl+O", L"Open[tab]Ctrl+O"}) {
        FakeFontScope::made().clear();
        XSkinText text(nullptr);
        auto element = Element({{L"Text", label}, {L"MenuText", L"true"}, {L"TextFormat", L"wordbreak"}});
        ASSERT_TRUE(text.LoadAttributes(nullptr, element.get(), 0));
        XBitmap bmp;
        ASSERT_TRUE(bmp.Create(100, 20, 32));
        text.Draw(bmp, RECT{0, 0, 100, 20}, nullptr, kNoPadding, true, false, 255, false);
        const auto& draws = FakeFontScope::made().at(0)->draws;
        // The left and right parts are drawn separately, the right one with format 0x26 rather
        // than 0x24.
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0].text, L"Open");
        EXPECT_EQ(draws[0].format, 0x24u);
        EXPECT_EQ(draws[1].text, L"Ctrl+O");
        EXPECT_EQ(draws[1].format, 0x26u);
        // Drawing splits the text only for the draw; afterwards the stored text is the original
        // label.
        EXPECT_EQ(text.GetStyle().text, label);  // restored
    }
}

TEST(TextEffect, ParsesItemsScaledByDpi) {
    struct Case {
        const wchar_t* list;
        int dpi;
        std::vector<XTextEffectItem> items;
    } cases[] = {
        {L"1 1 2 #000000", 192, {{2, 2, 4, 0x000000, false}}},
        {L"1 1 2", 192, {}},
        {L" -1  2 3 red , 4 4 0 #00ff00 @ extra", 96, {{-1, 2, 3, 0x0000FF, false}, {4, 4, 0, 0x00FF00, true}}},
        {L"3 3 3 blue x", 144, {{4, 4, 4, 0xFF0000, false}}},
    };
    // Offsets and blur scale by dpi / 96: at 192, 1 becomes 2, and at 144, 3 gives 4, not 5. An
    // item without a colour is dropped, colour names give values with red in the low byte, "@"
    // sets combine, and words after the colour are ignored.
    for (const Case& c : cases) {
        XTextEffect effect(c.dpi);
        ASSERT_TRUE(effect.Parse(c.list));
        ASSERT_EQ(effect.Items().size(), c.items.size()) << testing::PrintToString(std::wstring(c.list));
        for (size_t i = 0; i < c.items.size(); ++i) {
            const XTextEffectItem& a = effect.Items()[i];
            const XTextEffectItem& b = c.items[i];
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            EXPECT_EQ(a.blur, b.blur);
            EXPECT_EQ(a.colour, b.colour);
            EXPECT_EQ(a.combine, b.combine);
        }
    }
    XTextEffect twice(96);
    ASSERT_TRUE(twice.Parse(L"1 1 1 red"));
    // A second Parse on the same object is refused.
    EXPECT_FALSE(twice.Parse(L"1 1 1 red"));
}

TEST(TextEffect, InkBoxAndCombinedLayers) {
    XTextEffect effect(96);
    ASSERT_TRUE(effect.Parse(L"1 0 0 #ff0000, 0 1 0 #0000ff @"));
    // Before the mask exists the ink box is empty.
    effect.ComputeInkBox();
    EXPECT_TRUE(IsRectEmpty(&effect.InkBox()));
    ASSERT_TRUE(effect.mask.Create(20, 10, 32));
    effect.ComputeInkBox();
    EXPECT_EQ(effect.InkBox(), (RECT{0, 0, 0, 0}));  // an empty mask
    effect.mask.SetPixel(3, 2, 0x00FFFFFF);
    effect.mask.SetPixel(7, 5, 0x00FFFFFF);
    effect.ComputeInkBox();
    // Lit pixels at (3, 2) and (7, 5) give left 3, top 2, width 7 - 3 + 1 = 5 and height 5 - 2 + 1
    // = 4.
    EXPECT_EQ(effect.InkBox(), (RECT{3, 2, 5, 4}));  // left, top, width, height

    effect.RenderLayers();
    ASSERT_EQ(effect.Layers().size(), 1u);  // "@" blends into the previous layer
    const XBitmap& layer = *effect.Layers()[0];
    EXPECT_EQ(layer.GetPixel(4, 2), 0xFF0000FFu);  // the first effect, moved right
    EXPECT_EQ(layer.GetPixel(3, 3), 0xFFFF0000u);  // the second, moved down
    // Neither effect has a zero offset, so the source pixel itself stays transparent.
    EXPECT_EQ(layer.GetPixel(3, 2) >> 24, 0u);
}

TEST(SkinText, EffectLayersAreRebuiltOnlyForANewShape) {
    XSkinText text(nullptr);
    auto element = Element({{L"Text", L"Shadow"}, {L"TextShadow", L"2 2 3 #000000"},
                                {L"TextFormat", L"singleline"}, {L"FontFace", L"Arial"}});
    ASSERT_TRUE(text.LoadAttributes(nullptr, element.get(), 0));
    XBitmap bmp;
    ASSERT_TRUE(bmp.Create(300, 40, 32));
    // Returns the effect object after drawing, so pointer equality shows whether the cached layers
    // were kept.
    auto draw = [&](int width, BYTE alpha) {
        text.Draw(bmp, RECT{0, 0, width, 40}, nullptr, kNoPadding, true, false, alpha, false);
        return text.GetEffects();
    };
    const XTextEffect* first = draw(200, 255);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->Layers().size(), 1u);
    const XBitmap* layer = first->Layers()[0].get();
    EXPECT_EQ(draw(200, 255), first);
    // A wider box with the text in the same place keeps the layers.
    EXPECT_EQ(draw(260, 255), first);
    EXPECT_EQ(first->Layers()[0].get(), layer);
    // A different alpha needs new layers, so a new effect object appears.
    const XTextEffect* faded = draw(260, 128);
    EXPECT_NE(faded, first);
    text.SetText(L"Other");
    // New text changes the shape and rebuilds once more.
    EXPECT_NE(draw(260, 128), faded);
}

TEST(SkinText, ShadowLiesOffsetAndBlurredUnderOpaqueText) {
    XSkinText text(nullptr);
    auto element = Element({{L"Text", L"HHHH"}, {L"TextShadow", L"6 5 2 #0000ff"}, {L"FontColor", L"red"},
                                {L"FontFace", L"Arial"}, {L"FontSize", L"18"}, {L"FontWeight", L"bold"},
                                {L"TextFormat", L"singleline"}});
    ASSERT_TRUE(text.LoadAttributes(nullptr, element.get(), 0));
    XBitmap bmp;
    ASSERT_TRUE(bmp.Create(300, 40, 32));
    bmp.Fill(0xFFFFFFFF);
    text.Draw(bmp, RECT{0, 0, 300, 40}, nullptr, kNoPadding, true, false, 255, false);

    // Both boxes start inverted so the first grow sets them.
    RECT red{300, 40, 0, 0}, blue{300, 40, 0, 0};
    auto grow = [](RECT& r, int x, int y) {
        r.left = std::min<LONG>(r.left, x);
        r.top = std::min<LONG>(r.top, y);
        r.right = std::max<LONG>(r.right, x + 1);
        r.bottom = std::max<LONG>(r.bottom, y + 1);
    };
    bool opaqueText = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x) {
            const uint32_t p = bmp.GetPixel(x, y);  // 0xAABBGGRR
            const int r = p & 0xFF, b = (p >> 16) & 0xFF;
            if (p == 0xFF0000FFu) opaqueText = true;
            // Red text has high red and low blue, the shadow the reverse; pale blends on the white
            // fill match neither.
            if (r > 200 && b < 80) grow(red, x, y);
            if (b > 200 && r < 200) grow(blue, x, y);
        }
    EXPECT_TRUE(opaqueText);
    ASSERT_GT(red.right, red.left);
    ASSERT_GT(blue.right, blue.left);
    // The shadow's far edges lie beyond the text's by the offset (give or
    // take the blur), and the text covers the shadow where they overlap.
    EXPECT_GE(blue.right - red.right, 4);
    EXPECT_GE(blue.bottom - red.bottom, 3);
    EXPECT_GE(blue.left - red.left, 2);

    const XBitmap& layer = *text.GetEffects()->Layers().at(0);
    std::set<int> alphas;
    for (int y = 0; y < layer.height; ++y)
        for (int x = 0; x < layer.width; ++x) alphas.insert(layer.GetPixel(x, y) >> 24);
    EXPECT_GT(alphas.size(), 10u);  // a soft edge, not a hard stencil
}

// GDI writes no alpha: the text's box within the clip becomes opaque, and
// nothing outside it is touched.
TEST(SkinText, GdiTextMakesItsBoxWithinTheClipOpaque) {
    XSkinText text(nullptr);
    auto element = Element({{L"Text", L"Opaque"}, {L"FontColor", L"white"}});
    ASSERT_TRUE(text.LoadAttributes(nullptr, element.get(), 0));
    struct Case {
        RECT box;
        const RECT* clip;
        RECT opaque;
    };
    const RECT clip{0, 0, 60, 20};
    // The third box overhangs the 120 by 30 bitmap on every side, so the whole bitmap must turn
    // opaque.
    const Case cases[] = {{RECT{10, 5, 110, 25}, nullptr, RECT{10, 5, 110, 25}},
                          {RECT{10, 5, 110, 25}, &clip, RECT{10, 5, 60, 20}},
                          {RECT{-20, -5, 200, 40}, nullptr, RECT{0, 0, 120, 30}}};
    for (const Case& c : cases) {
        XBitmap bmp;
        ASSERT_TRUE(bmp.Create(120, 30, 32));
        text.Draw(bmp, c.box, c.clip, kNoPadding, true, false, 255, false);
        for (int y = 0; y < bmp.height; ++y)
            for (int x = 0; x < bmp.width; ++x) {
                const POINT p{x, y};
                // Alpha must be exactly 255 inside the expected box and 0 everywhere else.
                ASSERT_EQ(bmp.GetPixel(x, y) >> 24, ::PtInRect(&c.opaque, p) ? 255u : 0u) << x << "," << y;
            }
        // Some ink must also have been drawn.
        EXPECT_GT(InkBounds(bmp, 0).right, 0);
    }
}

TEST(SkinText, TruncationComparesTheRectanglesWithAndWithoutEllipsis) {
    XSkinText text(nullptr);
    auto element = Element({{L"Text", L"x"}, {L"FontFace", L"Arial"}});
    ASSERT_TRUE(text.LoadAttributes(nullptr, element.get(), 0));
    const RECT narrow{0, 0, 40, 20};
    const wchar_t* longText = L"A text far too long for forty pixels";
    // With DT_END_ELLIPSIS the long text needs an ellipsis in 40 pixels, so it counts as
    // truncated; without the flag, or with text that fits, it does not.
    EXPECT_TRUE(text.IsTruncated(longText, narrow, DT_SINGLELINE | DT_END_ELLIPSIS));
    EXPECT_FALSE(text.IsTruncated(longText, narrow, DT_SINGLELINE));
    EXPECT_FALSE(text.IsTruncated(L"ok", narrow, DT_SINGLELINE | DT_END_ELLIPSIS));
}

TEST(SkinText, GdiFontIsMadeOnceAtTheTextDpi) {
    XSkinCreateParam params;
    params.dpi = 144;
    XSkinText text(&params);
    auto element = Element({{L"Text", L"x"}, {L"FontFace", L"Arial"}, {L"FontSize", L"9"}});
    ASSERT_TRUE(text.LoadAttributes(nullptr, element.get(), 0));
    HFONT font = text.GetGdiFont();
    ASSERT_NE(font, nullptr);
    // The handle is made once and returned again on the next call.
    EXPECT_EQ(text.GetGdiFont(), font);
    LOGFONTW lf{};
    ASSERT_GT(GetObjectW(font, sizeof(lf), &lf), 0);
    // A 9-point font at 144 dpi is 9 * 144 / 72 = 18 pixels; the negative height asks for that
    // character height.
    EXPECT_EQ(lf.lfHeight, -18);
}
