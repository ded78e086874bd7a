// Key names and hotkey texts.
#include <gtest/gtest.h>

#include "AppTestUtil.h"
#include "app/AppInit.h"
#include "app/HotkeyText.h"
#include "app/CTrayWnd.h"

TEST(HotkeyText, KeyNamesByCode) {
    const struct {
        int code;
        const wchar_t* name;
    } cases[] = {
        {1, L"LButton"}, {8, L"Back"}, {13, L"Return"}, {27, L"Escape"}, {32, L"Space"}, {44, L"Snapshot"},
        {46, L"Delete"}, {'A', L"A"}, {'7', L"7"}, {96, L"Num 0"}, {111, L"Divide"}, {112, L"F1"},
        {123, L"F12"}, {135, L"F24"}, {144, L"Num Lock"}, {145, L"Scroll Lock"}, {186, L"OEM_1"},
        {222, L"OEM_7"}, {254, L"Oem_clear"}, {7, L"\x07"}, {136, L"\x88"},
    };
    // Codes without a name, 7 and 136 here, come back as the single character with that code.
    for (const auto& c : cases) EXPECT_EQ(GetKeyName(c.code), c.name) << c.code;
}

TEST(HotkeyText, HotkeyWordsAndTheirModifiers) {
    // The low byte is the key and the byte above it holds the modifiers. 0x653 is 'S' (0x53) with
    // 0x06, Ctrl+Alt. 0x770 is F1 with all three, and 0x01 alone gives Shift in 0x12C.
    EXPECT_EQ(GetHotkeyText(0x653), L"Ctrl+Alt+S");
    EXPECT_EQ(GetHotkeyText(0x770), L"Ctrl+Shift+Alt+F1");
    EXPECT_EQ(GetHotkeyText(0x12C), L"Shift+Snapshot");
    EXPECT_EQ(GetHotkeyText(0x41), L"A");
    EXPECT_EQ(HotkeyModifiers(0x653), UINT(MOD_CONTROL | MOD_ALT));
    EXPECT_EQ(HotkeyModifiers(0x770), UINT(MOD_CONTROL | MOD_ALT | MOD_SHIFT));
    EXPECT_EQ(HotkeyModifiers(0x841), 0u);  // no other flag reaches RegisterHotKey

    {
        AppSeamsOverride seams;
        apptest::UseProgramFolder(seams, apptest::ProgramFolder());
        // The language stays loaded after the seams override ends at the closing brace, and the
        // English text checked next relies on that.
        ASSERT_TRUE(LoadLanguageFile(L"English.lang"));
    }
    EXPECT_EQ(FormatLangText(L"TEXT_MSG_REGHOTKEYFAILED", 0x653),
              L"This hotkey is already being used by another program.");
}
