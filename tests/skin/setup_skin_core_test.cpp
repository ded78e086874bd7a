// The setup program's skin root: the tenth message name, skins from a zip
// held in memory (through the archive interface, faked here), 12-bit error
// codes and the common attributes that build lacks.
#include <gtest/gtest.h>

#include <map>

#include "SkinStubControls.h"
#include "skin/source/XSkinArchive.h"
#include "skin/core/XSkinMessages.h"
#include "skin/core/XXSkin.h"

using namespace skintest;

namespace {

// A zip of named members; any block opens it.
std::map<std::string, std::string> g_zip;

// Loads a skin from a memory block through a fake archive installed with SetSkinArchiveMaker, and
// checks the registered message names. MapArchive lists the members of g_zip each time it opens
// memory, and it extracts a member with two zero bytes past its set length. The fixture's Load
// fills g_zip with one Skin.xml, registers stub tags and calls LoadSkinFromMemory with a 3-byte
// block. TearDown removes the maker so that later tests see no archive reader.
class MapArchive : public IXSkinArchive {
public:
    bool OpenFile(const wchar_t*) override { return false; }
    // Success depends only on the pointer, so a null block is the way to make opening fail here;
    // the size is ignored.
    bool OpenMemory(const void* data, size_t) override {
        names_.clear();
        for (const auto& m : g_zip) names_.push_back(m.first);
        return data != nullptr;
    }
    int GetEntryCount() override { return static_cast<int>(names_.size()); }
    const char* GetEntryName(int i) override { return i >= 0 && i < GetEntryCount() ? names_[i].c_str() : nullptr; }
    bool ExtractToBuffer(int i, XByteBuffer& buffer) override {
        const std::string& data = g_zip.at(names_.at(static_cast<size_t>(i)));
        // The buffer gets two extra zero bytes, so the data is followed by both an 8-bit and a
        // 16-bit terminator while its length stays the data size.
        if (!buffer.Resize(static_cast<int64_t>(data.size()) + 2)) return false;
        memcpy(buffer.Data(), data.data(), data.size());
        buffer.Data()[data.size()] = buffer.Data()[data.size() + 1] = 0;
        buffer.SetLength(static_cast<int64_t>(data.size()));
        return true;
    }
    uint32_t GetLastErrorCode() override { return 0; }

private:
    std::vector<std::string> names_;
};

class SetupSkin : public ::testing::Test {
protected:
    void SetUp() override {
        SetSkinArchiveMaker([]() -> std::unique_ptr<IXSkinArchive> { return std::make_unique<MapArchive>(); });
    }
    void TearDown() override { SetSkinArchiveMaker(nullptr); }
    bool Load(const char* xml, const void* block = "zip") {
        g_zip = {{"skin\\Skin.xml", xml}};
        RegisterStubTags(skin);
        return skin.LoadSkinFromMemory(nullptr, nullptr, block, 3, L"skin\\Skin.xml", L"", params);
    }
    XSkinCreateParam params;
    XXSkin skin;
};

TEST(SetupSkinMessages, TheTenthIsTheCommandMessage) {
    RegisterXSkinMessages();
    // Index 9 is the tenth name. The post-command message constant equals the message id
    // registered under that name.
    EXPECT_STREQ(XSkinMessageNames()[9], L"WM_XSKIN_PROCESSCOMMAND");
    EXPECT_EQ(WM_XSKIN_PROCESSPOSTCOMMAND, ::RegisterWindowMessageW(L"WM_XSKIN_PROCESSCOMMAND"));
    EXPECT_STREQ(XSkinMessageNames()[12], L"WM_XSKIN_KEYUP_NOTIFY");
}

TEST_F(SetupSkin, LoadsFromMemoryWithoutTheMainBuildsAttributes) {
    ASSERT_TRUE(Load("<XSkin><Head/><Body><Static Name=\"s\" TopLevelItem=\"1\" AlphaComposition=\"add\""
                     " ClearColor=\"#ff0000\" Alpha=\"100\"/></Body></XSkin>"));
    StubControl* s = Stub(skin, L"s");
    ASSERT_NE(s, nullptr);
    // Alpha is applied, while TopLevelItem, AlphaComposition and ClearColor leave their fields at
    // 0.
    EXPECT_EQ(s->Common().alpha, 100);
    EXPECT_EQ(s->Common().topLevelItem, 0);
    EXPECT_EQ(s->Common().alphaComposition, 0);
    EXPECT_EQ(s->Common().hasClearColor, 0);
}

TEST_F(SetupSkin, ErrorsCarryTwelveBitCodes) {
    EXPECT_FALSE(Load("<XSkin><Head/></XSkin>"));
    // A skin without a Body fails with code 0x102. Unload(false) runs before the second load,
    // where a null block fails at opening with kSkinErrOpenFile and the detail MemoryBuffer.
    EXPECT_EQ(skin.ErrorInfo().error.code, 0x102u);
    skin.Unload(false);
    EXPECT_FALSE(Load("<XSkin><Head/><Body/></XSkin>", nullptr));
    EXPECT_EQ(skin.ErrorInfo().error.code, kSkinErrOpenFile);
    EXPECT_EQ(skin.ErrorInfo().detail, L"MemoryBuffer");
}

}  // namespace
