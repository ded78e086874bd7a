// The settings record against the real registry of the test prefix.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AppTestUtil.h"
#include "app/AppInit.h"
#include "app/Setting.h"
#include "foundation/XFileUtil.h"
#include "foundation/XPathUtil.h"
#include "tests/support/TestSupport.h"

namespace {

// Creates the key when it is missing, so a test can write under a path the program has not made
// yet. The call's result is not checked; callers test the returned handle.
HKEY OpenKey(HKEY root, const wchar_t* path) {
    HKEY key = nullptr;
    ::RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
}

// The size is passed in bytes exactly as given, so tests can store truncated, odd-length or empty
// data. A failed ASSERT here returns only from this helper, and the calling test goes on.
void PutValue(HKEY root, const wchar_t* path, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = OpenKey(root, path);
    ASSERT_TRUE(key);
    ASSERT_EQ(::RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    CloseRegKey(key);
}

void PutString(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& text) {
    // The byte count includes the terminator, at two bytes per UTF-16 unit. For example, L"A" is
    // stored as 4 bytes.
    PutValue(root, path, name, REG_SZ, text.c_str(), DWORD((text.size() + 1) * 2));
}

// Type and raw bytes of a stored value; type 0 when missing.
struct Raw {
    DWORD type = 0;
    std::vector<uint8_t> bytes;
};
// Queries twice: first with no buffer to learn the size, then into a buffer of that size. A
// missing key or value gives type 0 and no bytes, which callers read as "absent".
Raw GetRaw(HKEY root, const wchar_t* path, const wchar_t* name) {
    Raw raw;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return raw;
    DWORD size = 0;
    if (::RegQueryValueExW(key, name, nullptr, &raw.type, nullptr, &size) == ERROR_SUCCESS) {
        raw.bytes.resize(size);
        ::RegQueryValueExW(key, name, nullptr, &raw.type, raw.bytes.data(), &size);
    } else {
        // Reset because the failed query was handed &raw.type.
        raw.type = 0;
    }
    CloseRegKey(key);
    return raw;
}

// A program folder of its own with the English file, resource.h and one
// more language.
class SettingTest : public ::testing::Test {
protected:
    // Each test starts with no stored values. The folder gets a copy of the shipped English file,
    // a Croatian file holding only a section header, and a one-line resource.h. The folder
    // override is installed before the record is reset and defaulted.
    void SetUp() override {
        apptest::ClearProgramRegistry();
        ASSERT_TRUE(CreateDirectoryTree(dir_.file(L"langs")));
        const std::vector<uint8_t> english = nftest::ReadFileBytes(apptest::ProgramFolder() + L"langs\\English.lang");
        ASSERT_FALSE(english.empty());
        ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(L"langs\\English.lang"), english.data(), english.size()));
        ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(L"langs\\Croatian.lang"), std::string("[GENERAL]\r\n")));
        ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(L"resource.h"), std::string("#define CMD_QUIT 32952\r\n")));
        apptest::UseProgramFolder(seams_, dir_.path());
        s_ = Setting();
        s_.SetDefault(0);
    }
    void TearDown() override {
        apptest::ClearProgramRegistry();
    }
    AppSeamsOverride seams_;
    nftest::TempDir dir_;
    Setting s_;
};

}  // namespace

TEST_F(SettingTest, DefaultsForAFirstRun) {
    // An 800x600 window centred in the work area. For 1920x1080 that gives left (1920-800)/2 = 560
    // and top (1080-600)/2 = 240. The 900x600 area is smaller, so the window shrinks to 600x400,
    // which is two thirds of it. It is then centred: left 100+(900-600)/2 = 250, top
    // 50+(600-400)/2 = 150.
    const RECT rc = Setting::DefaultWindowRect(RECT{0, 0, 1920, 1080});
    EXPECT_EQ(rc.left, 560);
    EXPECT_EQ(rc.top, 240);
    EXPECT_EQ(rc.right, 1360);
    EXPECT_EQ(rc.bottom, 840);
    const RECT small = Setting::DefaultWindowRect(RECT{100, 50, 1000, 650});  // 2/3 of 900 x 600
    EXPECT_EQ(small.left, 250);
    EXPECT_EQ(small.right, 850);
    EXPECT_EQ(small.top, 150);
    EXPECT_EQ(small.bottom, 550);

    // A default-constructed record is not the defaulted one: quality 0 and no target path until
    // SetDefault runs.
    Setting fresh;
    EXPECT_EQ(fresh.printInfo.nMarginLMM, 15);
    EXPECT_EQ(fresh.printInfo.nRatioPercent, 100);
    EXPECT_EQ(fresh.jpegQuality, 0);
    EXPECT_TRUE(fresh.sTargetPath.empty());

    // SetDefault in SetUp placed the window from the real work area, so the expectation is derived
    // the same way.
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const RECT expected = Setting::DefaultWindowRect(work);
    EXPECT_EQ(s_.l, expected.left);
    EXPECT_EQ(s_.b, expected.bottom);
    EXPECT_EQ(s_.sEditorPathName, L"mspaint.exe");
    EXPECT_EQ(s_.shortcutScreenShot, 0x653);
    EXPECT_EQ(s_.shortcutShow, 0x654);
    EXPECT_EQ(s_.jpegQuality, 90);
    EXPECT_EQ(s_.selCapAction, 2);
    EXPECT_EQ(s_.hdrCaptureFormat, 4);
    EXPECT_EQ(s_.nRecentFileCount, 5);
    EXPECT_EQ(s_.userInpuSize.cx, 100);
    EXPECT_EQ(s_.bAutoStart, 0);
    // The size check keeps substr from running before the start of the string.
    ASSERT_GE(s_.sTargetPath.size(), 13u);
    EXPECT_EQ(s_.sTargetPath.substr(s_.sTargetPath.size() - 13), L"\\Nimbrafocus\\");

    // No stored values: the defaults stay, a language is chosen and the
    // target folder is made.
    s_.sTargetPath = dir_.file(L"first\\run\\");
    // With nothing stored, Load keeps every default and picks a language. It also creates the
    // target folder, including missing parents.
    s_.Load();
    EXPECT_EQ(s_.jpegQuality, 90);
    EXPECT_EQ(s_.language, L"English");
    // rfind at position 0 is a starts-with test.
    EXPECT_EQ(s_.sLastUrl.rfind(L"https://", 0), 0u);
    EXPECT_TRUE(IsDirectory(dir_.file(L"first\\run")));
}

// Each row stores raw data of one type and checks how Load converts it. The traces: a DWORD 0 for
// quality becomes 1, and 250 later becomes 100, so quality is held to 1..100. "1" as REG_SZ gives
// 49: its bytes 31 00 00 00 read as a little-endian integer. Binary {5,1} gives 0x105. Five bytes
// are not taken, and the member ends up 5000. {0x2C,1} gives 0x12C = 300. All-FF bytes read as a
// signed -1.
TEST_F(SettingTest, LoadTakesValuesByTheRecordsRules) {
    const wchar_t* key = nfreg::kSettingKey;
    const std::wstring target = dir_.file(L"made\\by\\load");
    struct Case {
        const wchar_t* name;
        DWORD type;
        std::vector<uint8_t> bytes;
        std::function<void(const Setting&)> check;
    };
    // Copies the UTF-16 units as bytes, optionally with the terminator: size*2 bytes, plus 2 when
    // the terminator is included.
    auto bytesOf = [](const std::wstring& text, bool terminator) {
        std::vector<uint8_t> b(reinterpret_cast<const uint8_t*>(text.c_str()),
                               reinterpret_cast<const uint8_t*>(text.c_str() + text.size() + (terminator ? 1 : 0)));
        return b;
    };
    const Case cases[] = {
        {L"jpegQuality", REG_DWORD, {0, 0, 0, 0}, [](const Setting& s) { EXPECT_EQ(s.jpegQuality, 1); }},
        {L"format", REG_SZ, bytesOf(L"1", true), [](const Setting& s) { EXPECT_EQ(s.format, 49); }},
        {L"bEscExit", REG_BINARY, {5, 1}, [](const Setting& s) { EXPECT_EQ(s.bEscExit, 0x105); }},
        {L"nContCapTimeMS", REG_BINARY, {1, 2, 3, 4, 5}, [](const Setting& s) { EXPECT_EQ(s.nContCapTimeMS, 5000); }},
        {L"printInfo.nRatioPercent", REG_DWORD, {0x2C, 1, 0, 0},
         [](const Setting& s) { EXPECT_EQ(s.printInfo.nRatioPercent, 300); }},
        {L"userInpuSize.cy", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, [](const Setting& s) { EXPECT_EQ(s.userInpuSize.cy, -1); }},
        {L"sEditorPathName", REG_DWORD, {1, 0, 0, 0},
         [](const Setting& s) { EXPECT_EQ(s.sEditorPathName, L"mspaint.exe"); }},
        {L"sTargetPath", REG_SZ, bytesOf(target, false), [target](const Setting& s) {
             // The string had no terminator and is still read whole. Load creates the named
             // folder.
             EXPECT_EQ(s.sTargetPath, target);
             EXPECT_TRUE(IsDirectory(target));
         }},
        {L"sLastUrl", REG_MULTI_SZ, bytesOf(std::wstring(L"first\0second\0", 13), true),
         [](const Setting& s) { EXPECT_EQ(s.sLastUrl, L"first"); }},
        {L"language", REG_EXPAND_SZ, bytesOf(L"Croatian", true),
         [](const Setting& s) { EXPECT_EQ(s.language, L"Croatian"); }},
    };
    for (const Case& c : cases)
        PutValue(HKEY_CURRENT_USER, key, c.name, c.type, c.bytes.data(), DWORD(c.bytes.size()));
    // A string type with zero bytes becomes integer 0, replacing the 7 set below.
    PutValue(HKEY_CURRENT_USER, key, L"bMiniMode", REG_SZ, "", 0);  // empty data of a string type: an integer 0
    s_.bMiniMode = 7;
    s_.Load();
    for (const Case& c : cases) {
        // Value names are ASCII, so each wide character is narrowed by a plain cast for the trace
        // label.
        SCOPED_TRACE(testing::Message() << "value " << std::string(c.name, c.name + wcslen(c.name)));
        c.check(s_);
    }
    EXPECT_EQ(s_.bMiniMode, 0);

    DWORD high = 250;
    PutValue(HKEY_CURRENT_USER, key, L"jpegQuality", REG_DWORD, &high, 4);
    // The URL is cleared in memory too, so a non-empty result can only come from the
    // language-based fill.
    PutValue(HKEY_CURRENT_USER, key, L"sLastUrl", REG_SZ, L"", 0);  // empty: filled by language
    s_.sLastUrl.clear();
    s_.Load();
    EXPECT_EQ(s_.jpegQuality, 100);
    EXPECT_FALSE(s_.sLastUrl.empty());
}

// Strings are written as REG_SZ with their terminator and integers as 4-byte DWORDs. Turning
// auto-start on writes the Run value: the module path in quotes followed by --startup.
TEST_F(SettingTest, SaveWritesEveryMemberAndLoadReadsItBack) {
    s_.l = -100;
    s_.format = 2;
    s_.sTargetPath = dir_.file(L"out\\");
    s_.sLastUrl = L"https://example.org/";
    s_.printInfo.bFitIn = 1;
    s_.shortcutFind = 0x770;
    s_.language = L"Croatian";
    s_.userInpuSize = SizeInt{640, 480};
    s_.bAutoStart = 1;
    s_.Save();

    const Raw url = GetRaw(HKEY_CURRENT_USER, nfreg::kSettingKey, L"sLastUrl");
    EXPECT_EQ(url.type, DWORD(REG_SZ));
    EXPECT_EQ(url.bytes.size(), (s_.sLastUrl.size() + 1) * 2);
    const Raw fit = GetRaw(HKEY_CURRENT_USER, nfreg::kSettingKey, L"printInfo.bFitIn");
    EXPECT_EQ(fit.type, DWORD(REG_DWORD));
    EXPECT_EQ(fit.bytes.size(), 4u);
    const Raw run = GetRaw(HKEY_CURRENT_USER, nfreg::kRunKey, nfreg::kRunValue);
    EXPECT_EQ(run.type, DWORD(REG_SZ));
    const std::wstring command = L"\"" + GetModulePath() + L"\" --startup";
    EXPECT_EQ(run.bytes.size(), (command.size() + 1) * 2);
    // Reading the bytes as a C string relies on the stored terminator.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(run.bytes.data())), command);

    Setting back;
    back.SetDefault(0);
    back.Load();
    EXPECT_EQ(back.l, -100);
    EXPECT_EQ(back.format, 2);
    EXPECT_EQ(back.sTargetPath, s_.sTargetPath);
    EXPECT_EQ(back.sLastUrl, s_.sLastUrl);
    EXPECT_EQ(back.printInfo.bFitIn, 1);
    EXPECT_EQ(back.shortcutFind, 0x770);
    EXPECT_EQ(back.language, L"Croatian");
    EXPECT_EQ(back.userInpuSize.cx, 640);
    EXPECT_EQ(back.userInpuSize.cy, 480);
    EXPECT_EQ(back.bAutoStart, 1);

    back.bAutoStart = 0;
    back.Save();
    // Saving with auto-start off deletes the Run value, which GetRaw reports as type 0.
    EXPECT_EQ(GetRaw(HKEY_CURRENT_USER, nfreg::kRunKey, nfreg::kRunValue).type, 0u);
}

// Any non-empty Run value counts as auto-start, whatever program it names, and an empty string
// does not. SetDefault(0) copies that state into bAutoStart.
TEST_F(SettingTest, AutoStartIsTheRunValueWhateverPathItHolds) {
    EXPECT_FALSE(IsAutoStart());
    PutString(HKEY_CURRENT_USER, nfreg::kRunKey, nfreg::kRunValue, L"\"C:\\Other\\Nimbrafocus.exe\" --startup");
    EXPECT_TRUE(IsAutoStart());
    s_.SetDefault(0);
    EXPECT_EQ(s_.bAutoStart, 1);
    s_.Save();  // rewritten with the running program's path
    const Raw run = GetRaw(HKEY_CURRENT_USER, nfreg::kRunKey, nfreg::kRunValue);
    // Save replaces the foreign path with the command for this process's own module.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(run.bytes.data())), AutoStartCommand(GetModulePath()));
    PutString(HKEY_CURRENT_USER, nfreg::kRunKey, nfreg::kRunValue, L"");
    EXPECT_FALSE(IsAutoStart());

    // The reset of the settings dialog removes it at once.
    SetAutoStart();
    s_.language = L"Korean";
    // SetDefault(1) removes the Run value immediately and keeps the chosen language. The start URL
    // follows that language even though the folder has no Korean file.
    s_.SetDefault(1);
    EXPECT_FALSE(IsAutoStart());
    EXPECT_EQ(s_.bAutoStart, 0);
    EXPECT_EQ(s_.language, L"Korean");
    EXPECT_EQ(s_.sLastUrl, L"https://www.daum.net/");
}

// AddRecentFile and LoadRecentFiles work on the global record, so its count is set here. Six adds
// keep the newest five. An empty path changes nothing. Re-adding a path puts a second copy in
// front rather than moving the first.
TEST_F(SettingTest, RecentFilesKeepFiveNewestFirstWithDuplicatesAndGaps) {
    GetSetting().nRecentFileCount = 5;
    for (int i = 1; i <= 6; ++i) AddRecentFile(L"C:\\cap" + std::to_wstring(i) + L".png");
    AddRecentFile(L"");
    EXPECT_EQ(LoadRecentFiles(), (std::vector<std::wstring>{L"C:\\cap6.png", L"C:\\cap5.png", L"C:\\cap4.png",
                                                            L"C:\\cap3.png", L"C:\\cap2.png"}));
    AddRecentFile(L"C:\\cap6.png");
    EXPECT_EQ(LoadRecentFiles()[0], L"C:\\cap6.png");
    EXPECT_EQ(LoadRecentFiles()[1], L"C:\\cap6.png");

    // An empty slot is not shifted: the slot after it keeps its old value,
    // so C now stands in slots 2 and 3.
    apptest::ClearProgramRegistry();
    PutString(HKEY_CURRENT_USER, nfreg::kSettingKey, L"recentFile0", L"A");
    PutString(HKEY_CURRENT_USER, nfreg::kSettingKey, L"recentFile2", L"C");
    // Before: A, empty, C. Slot 0 moves to 1 and C moves to 3. The empty slot 1 writes nothing
    // into slot 2, so slot 2 still holds C and the result is N, A, C, C.
    AddRecentFile(L"N");
    EXPECT_EQ(LoadRecentFiles(), (std::vector<std::wstring>{L"N", L"A", L"C", L"C"}));
    EXPECT_EQ(RecentFileValueName(4), L"recentFile4");
}

TEST_F(SettingTest, CaptureFileNamesByTypeAndTime) {
    GetSetting().sTargetPath = L"C:\\Shots\\";
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 3;
    t.wDay = 7;
    t.wHour = 9;
    t.wMinute = 5;
    t.wSecond = 4;
    t.wMilliseconds = 12;
    const struct {
        int type;
        const wchar_t* name;
    } cases[] = {
        {0, L"C:\\Shots\\Cap 2026-03-07 09-05-04-012.jpg"}, {1, L"C:\\Shots\\Cap 2026-03-07 09-05-04-012.jpg"},
        {2, L"C:\\Shots\\Cap 2026-03-07 09-05-04-012.png"}, {3, L"C:\\Shots\\Cap 2026-03-07 09-05-04-012.jxr"},
        {4, L"C:\\Shots\\Cap 2026-03-07 09-05-04-012.avif"}, {7, L"C:\\Shots\\Cap 2026-03-07 09-05-04-012"},
    };
    // Types 0 and 1 both give .jpg, and type 7 gives no extension. Every time field is
    // zero-padded, with three digits of milliseconds.
    for (const auto& c : cases) EXPECT_EQ(MakeCaptureFileName(c.type, &t), c.name) << c.type;
    // A target path without a trailing backslash gets one added.
    GetSetting().sTargetPath = L"C:\\Shots";
    EXPECT_EQ(MakeCaptureFileName(2, &t), L"C:\\Shots\\Cap 2026-03-07 09-05-04-012.png");
}

uint64_t Ms(const SYSTEMTIME& t) {
    FILETIME f{};
    ::SystemTimeToFileTime(&t, &f);
    // FILETIME counts 100-nanosecond ticks, so dividing by 10000 gives milliseconds. FromMs
    // reverses this, splitting the ticks into low and high DWORDs. Neither converts time zones, so
    // a round trip keeps local time.
    return ((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000;
}
SYSTEMTIME FromMs(uint64_t ms) {
    const uint64_t ticks = ms * 10000;
    FILETIME f{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME t{};
    ::FileTimeToSystemTime(&f, &t);
    return t;
}

// NewCaptureFileTime must return a time for which no file exists in any of the four formats. Each
// reserved millisecond holds a file of type 1 + ms % 4, which is enough to make it taken. The
// exact-value check applies only while the clock has not already passed the reserved block.
TEST_F(SettingTest, ANewCaptureFileTimeSkipsMillisecondsThatHaveAFile) {
    GetSetting().sTargetPath = dir_.path() + L"\\";
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    // 200 milliseconds a second from now are taken, each by one format in
    // turn; the clock is then let into them.
    const uint64_t first = Ms(now) + 1000, free = first + 200;
    for (uint64_t ms = first; ms < free; ++ms) {
        const SYSTEMTIME t = FromMs(ms);
        ASSERT_TRUE(nftest::WriteFileBytes(MakeCaptureFileName(1 + int(ms % 4), &t), std::string("x")));
    }
    SYSTEMTIME before;
    do {
        ::Sleep(1);
        ::GetLocalTime(&before);
    } while (Ms(before) < first);
    const SYSTEMTIME got = NewCaptureFileTime();
    for (int type = 1; type <= 4; ++type) EXPECT_FALSE(IsFileExist(MakeCaptureFileName(type, &got))) << type;
    if (Ms(before) < free) EXPECT_EQ(Ms(got), free);  // the first free millisecond
}

// The user language is passed in, so the result does not depend on the machine running the test. A
// fresh record is used for each row.
TEST_F(SettingTest, FirstLanguageComesFromTheMachineThenTheUserLanguageThenEnglish) {
    const struct {
        const wchar_t* machine;  // HKLM value, null for none
        LANGID user;
        const wchar_t* expected;
    } cases[] = {
        {nullptr, 1050, L"Croatian"},     // first row of 1050
        {nullptr, 13321, L"English"},     // English before Tagalog
        {nullptr, 9999, L"English"},      // Kurdish: no file
        {nullptr, 0x0001, L"English"},    // no row
        {L"Korean", 1050, L"Croatian"},   // machine value without a file
        {L"Croatian", 1033, L"Croatian"},
    };
    for (const auto& c : cases) {
        apptest::ClearProgramRegistry();
        if (c.machine) PutString(HKEY_LOCAL_MACHINE, nfreg::kSettingKey, L"language", c.machine);
        Setting s;
        s.InitLanguage(c.user);
        EXPECT_EQ(s.language, c.expected) << c.user;
    }
    // A stored language whose file is missing goes through the same choice.
    apptest::ClearProgramRegistry();
    // A stored language with no file is replaced by a non-empty choice instead of being kept.
    PutString(HKEY_CURRENT_USER, nfreg::kSettingKey, L"language", L"Klingon");
    s_.Load();
    EXPECT_NE(s_.language, L"Klingon");
    EXPECT_FALSE(s_.language.empty());
}
