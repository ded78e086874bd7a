// The control-ID registry: preset and generated ids, lookups, and the reader
// of "#define" control-ID files.
#include <gtest/gtest.h>

#include <string>

#include "skin/values/XSkinIdMap.h"

namespace {

UINT IdOf(const XSkinIdMap& map, const wchar_t* name) {
    UINT id = 0xDEAD;
    return map.LookupName(name, &id) ? id : 0xDEAD;
}

TEST(SkinIdMap, PresetNamesAndSetId) {
    XSkinIdMap map;
    // AddDefaultIds registers the preset dialog-button names, each found both by name and by id.
    map.AddDefaultIds();
    const struct { const wchar_t* name; UINT id; } presets[] = {
        {L"IDOK", 1}, {L"IDCANCEL", 2}, {L"IDYES", 6}, {L"IDNO", 7}, {L"IDCLOSE", 8}, {L"IDRETRY", 4}};
    for (const auto& p : presets) {
        EXPECT_EQ(IdOf(map, p.name), p.id) << p.name;
        EXPECT_STREQ(map.GetNameById(p.id), p.name);
    }
    // A known name and a named id stay as they are.
    EXPECT_EQ(map.SetId(L"IDOK", 5), 0);
    // SetId returns 0 for a name that already has an id, and IDOK keeps 1.
    EXPECT_EQ(IdOf(map, L"IDOK"), 1u);
    // Id 1 already belongs to IDOK, so a new name asking for it is refused and stays unknown; the
    // next call returns 1 because both its name and id are free.
    EXPECT_EQ(map.SetId(L"MyOk", 1), 0);
    EXPECT_EQ(IdOf(map, L"MyOk"), 0xDEADu);
    EXPECT_EQ(map.SetId(L"STATIC_DLG_AREA", 32967), 1);
    EXPECT_EQ(IdOf(map, L"STATIC_DLG_AREA"), 32967u);
    // Names are case-sensitive.
    EXPECT_EQ(IdOf(map, L"idok"), 0xDEADu);
}

TEST(SkinIdMap, GeneratedIdsStartAbove63000AndSkipTakenOnes) {
    XSkinIdMap map;
    map.AddDefaultIds();
    // The first generated id is 63001, stored under the name Anom63000.
    EXPECT_EQ(map.NewAnonymousId(), 63001u);
    EXPECT_EQ(IdOf(map, L"Anom63000"), 63001u);

    UINT id = 0;
    // GetIdByName gives an unknown name the next generated id, here 63002.
    EXPECT_TRUE(map.GetIdByName(L"BTN_CLOSE", &id));
    EXPECT_EQ(id, 63002u);
    // A name used again (a Command of one control, the ID of another) keeps its id.
    EXPECT_TRUE(map.GetIdByName(L"BTN_CLOSE", &id));
    EXPECT_EQ(id, 63002u);
    // An empty name is not found and registers nothing.
    EXPECT_FALSE(map.GetIdByName(L"", &id));
    EXPECT_FALSE(map.GetIdByName(nullptr, &id));
    EXPECT_FALSE(map.LookupName(L"", &id));
    // LastId is still 63002: the empty and null names registered nothing.
    EXPECT_EQ(map.LastId(), 63002u);

    // Ids a host fixed belong to their names: generated ids skip them.
    XSkinIdMap fresh;
    fresh.AddDefaultIds();
    // Host names take 63001 and 63002, so the first generated id must move on to 63003 instead of
    // reusing them.
    EXPECT_EQ(fresh.SetId(L"HOST_CMD", 63001), 1);
    EXPECT_EQ(fresh.SetId(L"HOST_CMD2", 63002), 1);
    EXPECT_TRUE(fresh.GetIdByName(L"SKIN_BTN", &id));
    EXPECT_EQ(id, 63003u);
    EXPECT_EQ(IdOf(fresh, L"HOST_CMD"), 63001u);
    EXPECT_STREQ(fresh.GetNameById(63001), L"HOST_CMD");
    EXPECT_STREQ(fresh.GetNameById(63003), L"SKIN_BTN");

    // The plain lookup never creates.
    EXPECT_FALSE(fresh.LookupName(L"UNKNOWN", &id));
    EXPECT_EQ(fresh.LastId(), 63003u);

    // Calling AddDefaultIds again resets the map: the counter returns to 63000 and the host names
    // are gone.
    fresh.AddDefaultIds();
    EXPECT_EQ(fresh.LastId(), 63000u);
    EXPECT_EQ(IdOf(fresh, L"HOST_CMD"), 0xDEADu);
}

TEST(SkinIdMap, ControlsWindowsAndHandles) {
    XSkinIdMap map;
    auto* control = reinterpret_cast<AControlBase*>(0x1000);
    auto* other = reinterpret_cast<AControlBase*>(0x2000);
    UINT id = 0;
    // The name gets an id first; the name alone finds no control until one is registered under
    // that id.
    map.GetIdByName(L"PLAY", &id);
    EXPECT_EQ(map.FindControlByName(L"PLAY"), nullptr);
    EXPECT_TRUE(map.RegisterControl(id, control));
    // Each id holds one control: a second registration is refused and the first stays.
    EXPECT_FALSE(map.RegisterControl(id, other));
    EXPECT_EQ(map.FindControlByName(L"PLAY"), control);
    EXPECT_EQ(map.FindControl(id), control);
    EXPECT_EQ(map.FindControlByName(L"STOP"), nullptr);
    EXPECT_FALSE(map.LookupName(L"STOP", &id));

    auto* window = reinterpret_cast<AControlBase*>(0x3000);
    const HWND hwnd = reinterpret_cast<HWND>(0x42);
    // Registering a window returns 1; a second call for the same window with nullptr returns 0 and
    // the first control stays.
    EXPECT_EQ(map.RegisterWindow(hwnd, window), 1);
    EXPECT_EQ(map.RegisterWindow(hwnd, nullptr), 0);
    EXPECT_EQ(map.FindWindowControl(hwnd), window);

    HWND found = nullptr;
    EXPECT_FALSE(map.LookupHandle(L"PREVIEW", &found));
    EXPECT_TRUE(map.RegisterHandle(L"PREVIEW", hwnd));
    EXPECT_TRUE(map.LookupHandle(L"PREVIEW", &found));
    EXPECT_EQ(found, hwnd);
    EXPECT_FALSE(map.RegisterHandle(L"", hwnd));

    // Reset drops the controls, windows and handles registered above.
    map.Reset();
    EXPECT_EQ(map.FindControl(id), nullptr);
    EXPECT_EQ(map.FindWindowControl(hwnd), nullptr);
    EXPECT_FALSE(map.LookupHandle(L"PREVIEW", &found));
}

TEST(SkinIdMap, LoadDefineFileTable) {
    // Names of up to 1024 characters are read; a 1025-character name makes its whole line define
    // nothing.
    const std::wstring longName(1025, L'N');
    const std::wstring maxName(1024, L'M');
    const struct {
        std::wstring text;
        const wchar_t* name;
        UINT id;  // 0xDEAD: not defined
    } cases[] = {
        {L"#define IDC_PLAY 1001", L"IDC_PLAY", 1001},
        {L"#define A 1\n#define LAST 2002", L"LAST", 2002},  // no final line break
        {L"#define CR 3003\r\n", L"CR", 3003},
        {L"  \t#define\tTABS\t\t4004  \r\n", L"TABS", 4004},
        {L"#define HEX 0x10", L"HEX", 0},
        {L"#define IDC_STATIC -1", L"IDC_STATIC", 0xDEAD},
        {L"#define NOVALUE", L"NOVALUE", 0xDEAD},
        {L"// #define COMMENTED 5", L"COMMENTED", 0xDEAD},
        {L"#DEFINE UPPER 5", L"UPPER", 0xDEAD},
        {L"#define " + longName + L" 5", longName.c_str(), 0xDEAD},
        {L"#define " + maxName + L" 6", maxName.c_str(), 6},
        {L"#define REPLACED 7\n#define REPLACED 8", L"REPLACED", 8},
        {L"#define JUNK 12abc", L"JUNK", 12},
    };
    for (const auto& c : cases) {
        XSkinIdMap map;
        // Each case uses a fresh map and LoadDefineFile returns 1 even when nothing is defined;
        // values are decimal digits up to the first other character, so 0x10 gives 0 and 12abc
        // gives 12, while a minus sign, a missing value, a comment or #DEFINE define nothing.
        EXPECT_EQ(map.LoadDefineFile(c.text.c_str()), 1);
        // Only the first 40 characters go into the message, keeping the long-name cases readable.
        EXPECT_EQ(IdOf(map, c.name), c.id) << c.text.substr(0, 40).c_str();
    }
    // A name longer than a word is not cut into a shorter name.
    XSkinIdMap map;
    map.LoadDefineFile((L"#define " + longName + L" 5").c_str());
    // Neither the first 1024 characters, nor the first letter alone, nor the value 5 gets
    // registered.
    EXPECT_EQ(IdOf(map, longName.substr(0, 1024).c_str()), 0xDEADu);
    EXPECT_EQ(IdOf(map, L"N"), 0xDEADu);
    EXPECT_EQ(map.GetNameById(5), nullptr);
}

TEST(SkinIdMap, DefineFileSharesValuesAndKeepsTheFirstName) {
    XSkinIdMap map;
    map.AddDefaultIds();
    // Both names map to 500 but the id keeps only IDC_FIRST; MY_OK may share id 1 with IDOK here,
    // which SetId refused above, and IDOK keeps id 1.
    map.LoadDefineFile(L"#define IDC_FIRST 500\n#define IDC_SECOND 500\n#define MY_OK 1\n");
    EXPECT_EQ(IdOf(map, L"IDC_FIRST"), 500u);
    EXPECT_EQ(IdOf(map, L"IDC_SECOND"), 500u);
    EXPECT_STREQ(map.GetNameById(500), L"IDC_FIRST");
    EXPECT_EQ(IdOf(map, L"MY_OK"), 1u);
    EXPECT_STREQ(map.GetNameById(1), L"IDOK");
    EXPECT_EQ(map.LoadDefineFile(L""), 1);
    EXPECT_EQ(map.LoadDefineFile(nullptr), 1);
    // An id the file gave is skipped by generated ids.
    map.LoadDefineFile(L"#define FROM_FILE 63001");
    // 63001 came from the file, so the generated id skips to 63002.
    EXPECT_EQ(map.NewAnonymousId(), 63002u);
}

}  // namespace
