// The setup program's build of the INI reader, the XML parser and the
// language table.
#include <gtest/gtest.h>

#include <string>

#include "foundation/XIniFile.h"
#include "foundation/XLangTable.h"
#include "foundation/XXmlDoc.h"

namespace {

// Views the string's bytes without copying, as the byte spans that LoadFromMemory and Load take;
// the view is good only while the string lives.
std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Main language text: GENERAL turns right-to-left off, INSTALLER holds texts with ${APPNAME},
// ${APPVERSION}, ${str1} and [br] placeholders, and SKIN holds a text with no dollar sign.
const std::string kInstallerKorean =
    "[GENERAL]\n"
    "IS_RIGHT_TO_LEFT_TEXT=0\n"
    "[INSTALLER]\n"
    "TEXT_WELCOME=${APPNAME} ${APPVERSION}[br]setup\n"
    "TEXT_FOLDER=Install to ${str1}\n"
    "[SKIN]\n"
    "PLAIN=no dollar\n";
// Second table: TEXT_ONLY_ENGLISH exists only here, so finding it shows that lookups fall back to
// this text.
const std::string kInstallerEnglish =
    "[INSTALLER]\n"
    "TEXT_ONLY_ENGLISH=english\n";

TEST(SetupLangTable, SettingsShapeTheTextsAndMessagesLiveInInstaller) {
    XLangTable t;
    // Before anything is loaded, the dialog font is "MS Shell Dlg".
    EXPECT_EQ(t.DialogFontName(), L"MS Shell Dlg");
    XLangSettings s;
    s.lineBreakTag = 1;
    s.appName = L"Nimbrafocus";
    s.appVersion = L"5.04";
    s.rightToLeft = 1;  // the file decides
    // The settings supply the substitutions: with lineBreakTag 1, [br] becomes "\n", and
    // ${APPNAME} and ${APPVERSION} take appName and appVersion.
    ASSERT_TRUE(t.LoadFromMemory(Bytes(kInstallerKorean), Bytes(kInstallerEnglish), s));
    // The file's IS_RIGHT_TO_LEFT_TEXT=0 wins over the 1 given in the settings.
    EXPECT_FALSE(t.IsRightToLeft());
    EXPECT_STREQ(t.GetText(L"TEXT_WELCOME", L"INSTALLER"), L"Nimbrafocus 5.04\nsetup");
    EXPECT_STREQ(t.GetText(L"TEXT_ONLY_ENGLISH", L"INSTALLER"), L"english");
    // The argument replaces ${str1}; no section is named, yet the key is found in INSTALLER.
    EXPECT_EQ(t.GetTextWithArg(L"TEXT_FOLDER", L"C:\\Apps"), L"Install to C:\\Apps");
    EXPECT_EQ(t.GetText(L"CMD_NONE", L"MENU"), nullptr);
    ASSERT_NE(t.GetText(L"CMD_NONE", L"CMD"), nullptr);  // only "MENU" gives null here
    // Outside MENU a missing key gives an empty string, not null.
    EXPECT_STREQ(t.GetText(L"CMD_NONE", L"CMD"), L"");
    EXPECT_STREQ(t.GetText(L"$PLAIN", L"SKIN"), L"");  // no "$" retry
}

TEST(SetupLangTable, ResourceHIsReadWithoutTheStopLine) {
    XLangTable t;
    // The marker comment sits between the two defines, so IDC_B is found only if reading goes on
    // past it.
    std::string res = "#define IDC_A 10\n// Next default values for new objects\n#define IDC_B 11\n";
    // Arguments: the language text, an empty second table and the resource header text.
    ASSERT_TRUE(t.Load(Bytes(kInstallerEnglish), {}, Bytes(res)));
    // IdNames maps the number written in a #define to its name.
    EXPECT_EQ(t.IdNames(L"10"), L"IDC_A");
    EXPECT_EQ(t.IdNames(L"11"), L"IDC_B");
}

TEST(SetupIniFile, UnsignedValues) {
    XIniFile ini;
    std::string text = "[config]\nbeta_version=3000000000\nlaunch_in_temp=1\n";
    ASSERT_TRUE(ini.LoadMemory(text.data(), text.size()));
    // 3000000000 is above the signed 32-bit maximum but fits in an unsigned one.
    EXPECT_EQ(ini.GetUInt(L"config", L"beta_version"), 3000000000u);
    // Section names match whatever their case.
    EXPECT_EQ(ini.GetUInt(L"CONFIG", L"launch_in_temp"), 1u);
    // A missing key gives 0.
    EXPECT_EQ(ini.GetUInt(L"config", L"missing"), 0u);
}

TEST(SetupXmlDoc, ErrorsAreSmallNumbers) {
    XXmlDoc dup;
    EXPECT_FALSE(dup.ParseText(L"<a b='1' b='2'/>"));
    // The duplicate attribute gives 258 + 0x0C = 270.
    EXPECT_EQ(dup.LastError().code, 258u + 0x0C);
    std::wstring deep;
    // Ten thousand opening tags, none of them closed.
    for (int i = 0; i < 10000; ++i) deep += L"<n>";
    XXmlDoc nested;
    EXPECT_FALSE(nested.ParseText(deep.c_str()));
    // This input fails with 258 itself, an offset of zero.
    EXPECT_EQ(nested.LastError().code, 258u);
}

}  // namespace
