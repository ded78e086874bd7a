// The texts start-up makes from the program's files, and the language file
// with its id table.
#include <gtest/gtest.h>

#include "AppTestUtil.h"
#include "app/AppInit.h"
#include "app/Setting.h"
#include "foundation/XFileUtil.h"
#include "foundation/XLangTable.h"
#include "foundation/XSysUtil.h"
#include "tests/support/TestSupport.h"

namespace {

// Each test changes the global app configuration and the setting's language, so the fixture copies
// both before the test and writes them back after it; this keeps one test's values out of the
// next.
class AppInitTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = GetAppConfig();
        language_ = GetSetting().language;
    }
    void TearDown() override {
        GetAppConfig() = saved_;
        GetSetting().language = language_;
    }
    // A program folder with the shipped English file and the given files.
    void MakeFolder(const std::wstring& folder, bool withResource) {
        // CreateDirectoryTree also makes any missing parent folders. The English file is always
        // copied from the real program folder, but resource.h only when withResource is set, so a
        // test can build folders with or without the id table.
        ASSERT_TRUE(CreateDirectoryTree(folder + L"\\langs"));
        const auto english = nftest::ReadFileBytes(apptest::ProgramFolder() + L"langs\\English.lang");
        ASSERT_TRUE(nftest::WriteFileBytes(folder + L"\\langs\\English.lang", english.data(), english.size()));
        if (withResource) {
            const auto header = nftest::ReadFileBytes(apptest::ProgramFolder() + L"resource.h");
            ASSERT_TRUE(nftest::WriteFileBytes(folder + L"\\resource.h", header.data(), header.size()));
        }
    }
    AppSeamsOverride seams_;
    AppConfig saved_;
    std::wstring language_;
    nftest::TempDir dir_;
};

}  // namespace

TEST_F(AppInitTest, VersionTextOfTheFileVersion) {
    // The low word is the minor part and is written with two digits unless it is zero: MAKELONG(5,
    // 3) gives 3.05, MAKELONG(12, 3) gives 3.12, and MAKELONG(0, 3) gives 3.0.
    EXPECT_EQ(FormatVersionText(MAKELONG(0, 3)), L"3.0");
    EXPECT_EQ(FormatVersionText(MAKELONG(5, 3)), L"3.05");
    EXPECT_EQ(FormatVersionText(MAKELONG(12, 3)), L"3.12");
    // A file with no version resource (the ini file) and a file that does not exist both give the
    // fallback text 0.0.
    EXPECT_EQ(ReadFileVersionText(apptest::ProgramFolder() + L"config.ini"), L"0.0");
    EXPECT_EQ(ReadFileVersionText(dir_.file(L"missing.exe")), L"0.0");
    EXPECT_EQ(ReadFileVersionText(apptest::ProgramFolder() + L"Nimbrafocus.exe"), L"1.0");
}

TEST_F(AppInitTest, TitleUpdateAddressAndAboutLine) {
    AppConfig& c = GetAppConfig();
    c.versionText = L"3.05";
    c.isBeta = false;
    GetSetting().language = L"English";
    EXPECT_EQ(GetAppTitle(), L"Nimbrafocus 3.05");
    EXPECT_EQ(GetUpdateInfoUrl(), L"https://www.nimbrafocus.invalid/nimbrafocus/updateinfo/?l=english&v=3.05");
    // The beta flag changes both the title suffix and the update path, and the update query
    // carries the language name in lower case.
    c.isBeta = true;
    EXPECT_EQ(GetAppTitle(), L"Nimbrafocus 3.05 (Beta)");
    GetSetting().language = L"Korean";
    EXPECT_EQ(GetUpdateInfoUrl(), L"https://www.nimbrafocus.invalid/nimbrafocus/updateinfo.beta/?l=korean&v=3.05");
    EXPECT_EQ(GetAppTitle(), L"\uB2D8\uBE0C\uB77C\uD3EC\uCEE4\uC2A4 3.05 (Beta)");

    apptest::UseProgramFolder(seams_, apptest::ProgramFolder());
    ASSERT_TRUE(LoadLanguageFile(L"English.lang"));
    c.versionText = L"1.05";
    // Building the about line also stores it in the config, which the next check compares against.
    EXPECT_EQ(GetAboutVersionText(), L"1.05 (Build# 1, " + GetBuildDateTime() + L", x64)");
    EXPECT_EQ(c.aboutVersionText, GetAboutVersionText());
}

TEST_F(AppInitTest, ConfigAndVersionFiles) {
    ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(L"config.ini"),
                                       std::string("[Setting]\r\nCONFIG_ID=test\r\nis_beta=1\r\nmonitoring_skin=0\r\n")));
    ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(L"versionno.ini"), std::string("[version]\r\nbuildno=2340\r\n")));
    apptest::UseProgramFolder(seams_, dir_.path());
    // The config is reset to its defaults so that every value checked below comes only from the
    // two files just written.
    GetAppConfig() = AppConfig();
    LoadConfigIni();
    LoadVersionInfo();
    EXPECT_EQ(GetAppConfig().configId, L"test");
    EXPECT_TRUE(GetAppConfig().isBeta);
    EXPECT_FALSE(GetAppConfig().monitoringSkin);
    EXPECT_EQ(GetAppConfig().buildNoText, L"2340");
    EXPECT_EQ(GetAppConfig().buildNo, 2340);

    // The folder does not exist, so both loaders leave the defaults: beta off, empty build text
    // and build number 0.
    apptest::UseProgramFolder(seams_, dir_.file(L"empty"));
    GetAppConfig() = AppConfig();
    LoadConfigIni();
    LoadVersionInfo();
    EXPECT_FALSE(GetAppConfig().isBeta);
    EXPECT_TRUE(GetAppConfig().buildNoText.empty());
    EXPECT_EQ(GetAppConfig().buildNo, 0);
}

TEST_F(AppInitTest, LanguageFileNeedsTheIdTableBesideTheProgramOrInTheSiblingFolder) {
    const std::wstring app = dir_.file(L"App");
    MakeFolder(app, false);
    apptest::UseProgramFolder(seams_, app);
    // Missing.lang fails because the file is absent. English.lang exists but still fails, because
    // no resource.h id table is found.
    EXPECT_FALSE(LoadLanguageFile(L"Missing.lang"));
    EXPECT_FALSE(LoadLanguageFile(L"English.lang"));  // no resource.h anywhere

    // An id table in a sibling folder of the program folder is enough for the load to succeed.
    MakeFolder(dir_.file(L"Nimbrafocus"), true);  // ..\Nimbrafocus\resource.h
    EXPECT_TRUE(LoadLanguageFile(L"English.lang"));
    EXPECT_STREQ(GetLangTable().GetText(L"CMD_QUIT", L"MENU"), L"Exit");
    // The id table maps a numeric id back to every name defined with it, joined by commas.
    EXPECT_EQ(GetLangTable().IdNames(L"141"), L"IDD_USER_SIZE,IDR_MENU_TRAY");

    MakeFolder(app, true);
    EXPECT_TRUE(LoadLanguageFile(L"English.lang"));
}
