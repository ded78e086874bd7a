// The setup program's control-ID file: decoded by the skin's text rules, an
// undecodable file is refused with its error kept.
#include <gtest/gtest.h>

#include "SkinTestContext.h"
#include "skin/values/XSkinError.h"
#include "skin/image/XSkinFileMan.h"
#include "skin/source/XSkinIdFile.h"
#include "tests/support/TestSupport.h"

namespace {

// Loads a control-ID header into an XSkinIdMap through an XSkinFileMan opened on a temporary
// folder, both by full path and by a name relative to that folder. A UTF-8 file with a byte-order
// mark defines its name. A file whose bytes are not valid text is refused as a whole, so even its
// valid first line defines nothing. The error code is kept in both the skin context and the map,
// with ERROR_INVALID_DATA as the system error. IdOf returns 0xDEAD for any name the map lacks.
UINT IdOf(const XSkinIdMap& map, const wchar_t* name) {
    UINT id = 0xDEAD;
    return map.LookupName(name, &id) ? id : 0xDEAD;
}

TEST(SetupSkinIdFile, DiskAndSourceFilesAndUndecodableText) {
    nftest::TempDir dir;
    ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"ids.h"), std::string("\xEF\xBB\xBF#define SETUP_NEXT 310\n")));
    ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"bad.h"), std::string("#define BAD 1\n\xC0\xAF\xFF")));
    SkinTestContext skin;
    XSkinFileMan files(&skin.param);
    ASSERT_TRUE(files.Open(&skin, dir.path().c_str(), L""));
    XSkinIdMap ids;
    ids.AddDefaultIds();

    EXPECT_TRUE(LoadIdFile(skin, ids, &files, dir.file(L"ids.h").c_str()));
    EXPECT_EQ(IdOf(ids, L"SETUP_NEXT"), 310u);
    ids.AddDefaultIds();
    // The bare name resolves against the folder that the file manager opened.
    EXPECT_TRUE(LoadIdFile(skin, ids, &files, L"ids.h"));
    EXPECT_EQ(IdOf(ids, L"SETUP_NEXT"), 310u);
    EXPECT_TRUE(skin.errors.empty());

    EXPECT_FALSE(LoadIdFile(skin, ids, &files, dir.file(L"bad.h").c_str()));
    EXPECT_EQ(skin.Last().code, 0x003u);
    EXPECT_EQ(skin.Last().line, 0);
    EXPECT_EQ(IdOf(ids, L"BAD"), 0xDEADu);
    EXPECT_EQ(ids.IdFileError().code, 0x003u);
    EXPECT_EQ(ids.IdFileError().sysError, uint32_t(ERROR_INVALID_DATA));
}

}  // namespace
