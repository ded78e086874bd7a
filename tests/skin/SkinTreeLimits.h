#pragma once
// The limits of one load's control tree, the same in both builds: the depth
// counted through child skins, the number of child skins (k per level would
// otherwise load k^32 of them), the number of controls, and the 32-level
// child-skin chain.
#include <gtest/gtest.h>
#include <string>

#include "SkinHostFixture.h"
#include "skin/XSkinError.h"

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

}  // namespace skintest
