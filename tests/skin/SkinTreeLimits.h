#pragma once
// The limits of one load, the same in both builds: the control tree's depth
// counted through child skins, the number of child skins (k per level would
// otherwise load k^32 of them), the number of controls, the 32-level
// child-skin chain, and the window size a skin may ask for.
#include <gtest/gtest.h>
#include <string>

#include "SkinHostFixture.h"
#include "skin/values/XSkinError.h"

namespace skintest {

// depth nested statics around `inner`.
inline std::wstring NestedStatics(int depth, const std::wstring& inner = L"") {
    std::wstring xml;
    for (int i = 0; i < depth; ++i) xml += L"<Static>";
    xml += inner;
    for (int i = 0; i < depth; ++i) xml += L"</Static>";
    return xml;
}

inline void ExpectTreeLimitsHold() {
    auto fails = [](SkinHost& h, const wchar_t* what, const wchar_t* limit) {
        EXPECT_EQ(kSkinErrNoMemory, h.Error().error.code) << h.Error().detail.size();
        EXPECT_EQ(what, h.Error().detail);
        EXPECT_EQ(limit, h.Error().second);
    };
    {
        SkinHost h;
        ASSERT_TRUE(h.LoadXml(SkinXml(NestedStatics(128))));
        h.skin->Unload(false);
        EXPECT_FALSE(h.LoadXml(SkinXml(NestedStatics(129))));
        fails(h, L"control depth", L"128");
    }
    {
        // Ten levels in each of twenty chained child skins: 200 levels in all.
        SkinHost h;
        for (int i = 1; i <= 20; ++i)
            h.Write(L"c" + std::to_wstring(i) + L".xml",
                    SkinXml(NestedStatics(10, i < 20 ? L"<ChildSkin File=\"c" + std::to_wstring(i + 1) + L".xml\"/>"
                                                     : L"")));
        EXPECT_FALSE(h.LoadXml(SkinXml(L"<ChildSkin File=\"c1.xml\"/>")));
        fails(h, L"control depth", L"128");
    }
    {
        // Three child skins per level, seven levels: 1,093 skins asked for.
        SkinHost h;
        for (int i = 1; i <= 7; ++i) {
            std::wstring body;
            if (i < 7)
                for (int k = 0; k < 3; ++k) body += L"<ChildSkin File=\"f" + std::to_wstring(i + 1) + L".xml\"/>";
            h.Write(L"f" + std::to_wstring(i) + L".xml", SkinXml(body + L"<Static/>"));
        }
        EXPECT_FALSE(h.LoadXml(SkinXml(L"<ChildSkin File=\"f1.xml\"/>")));
        fails(h, L"child skins", L"64");
    }
    {
        SkinHost h;
        std::wstring many;
        for (int i = 0; i < 10001; ++i) many += L"<Static/>";
        EXPECT_FALSE(h.LoadXml(SkinXml(many)));
        fails(h, L"controls", L"10000");
    }
    {
        // A chain of child skins: 32 load, the 33rd is refused.
        auto chain = [](SkinHost& h, int length) {
            for (int i = 1; i <= length; ++i)
                h.Write(L"k" + std::to_wstring(i) + L".xml",
                        SkinXml(i < length ? L"<ChildSkin File=\"k" + std::to_wstring(i + 1) + L".xml\"/>"
                                           : L"<Static/>"));
            return h.LoadXml(SkinXml(L"<ChildSkin File=\"k1.xml\"/>"));
        };
        SkinHost ok;
        EXPECT_TRUE(chain(ok, 32));
        SkinHost deep;
        EXPECT_FALSE(chain(deep, 33));
        EXPECT_EQ(kSkinErrChildSkinFile, deep.Error().error.code);
        EXPECT_EQ(L"k33.xml", deep.Error().detail);
    }
}

// WindowSize is clamped to 8192 pixels a side and 16 million pixels in all
// (numbers past the int range included).
inline void ExpectWindowSizeLimits() {
    const struct {
        const wchar_t* width;
        const wchar_t* height;
        int w, h;
    } cases[] = {
        {L"300", L"200", 300, 200},
        {L"99999999999", L"150", 8192, 150},
        {L"20000", L"20000", 8192, 2048},
        {L"-5", L"3000000000", 0, 8192},
    };
    for (const auto& c : cases) {
        SkinHost h;
        h.params.dpi = 96;
        ASSERT_TRUE(h.LoadXml(L"<XSkin><Head><WindowSize Width=\"" + std::wstring(c.width) + L"\" Height=\"" +
                              c.height + L"\"/></Head><Body><Static/></Body></XSkin>"));
        EXPECT_EQ(c.w, h.skin->WindowWidth()) << Utf8(c.width);
        EXPECT_EQ(c.h, h.skin->WindowHeight()) << Utf8(c.height);
    }
}

}  // namespace skintest
