// The settings record and its registry store.
#include "app/Setting.h"

#include <cstring>
#include <cwchar>
#include <memory>

#include "app/AppInit.h"
#include "foundation/XFileUtil.h"
#include "foundation/XLanguageIdTable.h"
#include "foundation/XPathUtil.h"
#include "foundation/XShellUtil.h"

namespace {

// Opens a key for reading; null when it is missing.
HKEY OpenRead(HKEY root, const wchar_t* path) {
    HKEY key = nullptr;
    // The handle is reset to exactly null on failure. ReadRegInt and ReadRegString return false
    // for a null key, so a missing key reads as no values at all.
    if (::RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) key = nullptr;
    return key;
}

// Opens a key for reading and writing, creating it when opening fails.
HKEY OpenWrite(HKEY root, const wchar_t* path) {
    HKEY key = nullptr;
    // An existing key is opened as it is; creation is tried only when opening fails.
    if (::RegOpenKeyExW(root, path, 0, KEY_READ | KEY_WRITE, &key) == ERROR_SUCCESS) return key;
    key = nullptr;
    if (::RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        key = nullptr;
    return key;
}

// Closes the key on every way out.
class RegKey {
public:
    // Takes ownership of the handle; a null handle is allowed and is skipped when closing. Copying
    // is deleted so each handle is closed once.
    explicit RegKey(HKEY key) : key_(key) {}
    ~RegKey() { CloseRegKey(key_); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    HKEY get() const { return key_; }
    // Lets Save and the recent-file functions skip their work when the key could not be opened.
    explicit operator bool() const { return key_ != nullptr; }

private:
    HKEY key_;
};

// lstrcmpiW ignores case, so "korean" also selects the Korean portal.
bool EqualsNoCase(const std::wstring& a, const wchar_t* b) { return ::lstrcmpiW(a.c_str(), b) == 0; }

// Each byte becomes the wchar_t of the same value (0 to 255) with no code-page conversion; a null
// pointer gives an empty string.
std::wstring Widen(const char* text) {
    std::wstring out;
    for (; text && *text; ++text) out += static_cast<wchar_t>(static_cast<unsigned char>(*text));
    return out;
}

// The integer members in the order of the record, stored under their names.
struct IntValue {
    const wchar_t* name;
    // A pointer to member lets one table drive both the reads and the writes, so value names and
    // members cannot drift apart between Load and Save.
    int32_t Setting::*member;
};
// The same kind of table for the members of the nested printInfo.
struct PrintValue {
    const wchar_t* name;
    int32_t PrintInfo::*member;
};

// The tables follow the record's order. Load reads the two path strings between the head and
// middle tables, so the target folder is made as soon as sTargetPath is known.
constexpr IntValue kHeadInts[] = {
    {L"bIsMaximized", &Setting::bIsMaximized}, {L"bFullscreen", &Setting::bFullscreen},
    {L"l", &Setting::l}, {L"t", &Setting::t}, {L"r", &Setting::r}, {L"b", &Setting::b},
    {L"format", &Setting::format}, {L"bPngQuant", &Setting::bPngQuant},
};
constexpr IntValue kMiddleInts[] = {
    {L"bAlwaysOnTop", &Setting::bAlwaysOnTop}, {L"bCheckUpdate", &Setting::bCheckUpdate},
    {L"bCaptureCursor", &Setting::bCaptureCursor}, {L"bEscExit", &Setting::bEscExit},
    {L"bMoveToTrayWhenExit", &Setting::bMoveToTrayWhenExit}, {L"nContCapTimeMS", &Setting::nContCapTimeMS},
    {L"dayOfLastUpdateCheck", &Setting::dayOfLastUpdateCheck}, {L"bEnableShortcut", &Setting::bEnableShortcut},
    {L"bAlarmRegShortcutFail", &Setting::bAlarmRegShortcutFail},
};
constexpr PrintValue kPrintInts[] = {
    {L"printInfo.nMarginLMM", &PrintInfo::nMarginLMM}, {L"printInfo.nMarginTMM", &PrintInfo::nMarginTMM},
    {L"printInfo.nMarginRMM", &PrintInfo::nMarginRMM}, {L"printInfo.nMarginBMM", &PrintInfo::nMarginBMM},
    {L"printInfo.bRotate", &PrintInfo::bRotate}, {L"printInfo.bFitIn", &PrintInfo::bFitIn},
    {L"printInfo.nRatioPercent", &PrintInfo::nRatioPercent},
};
constexpr IntValue kShortcutInts[] = {
    {L"shortcutScreenShot", &Setting::shortcutScreenShot}, {L"shortcutClipboard", &Setting::shortcutClipboard},
    {L"shortcutEditor", &Setting::shortcutEditor}, {L"shortcutFind", &Setting::shortcutFind},
    {L"shortcutRectangle", &Setting::shortcutRectangle}, {L"shortcutPrint", &Setting::shortcutPrint},
    {L"shortcutShow", &Setting::shortcutShow}, {L"jpegQuality", &Setting::jpegQuality},
};
constexpr IntValue kCaptureInts[] = {
    {L"bCap2ClipboardAlways", &Setting::bCap2ClipboardAlways}, {L"bCaptureWhenFind", &Setting::bCaptureWhenFind},
    {L"selCapAction", &Setting::selCapAction}, {L"dxgiCaptureWhenHDROn", &Setting::dxgiCaptureWhenHDROn},
    {L"saveHDRImageWhenHDROn", &Setting::saveHDRImageWhenHDROn}, {L"hdrCaptureFormat", &Setting::hdrCaptureFormat},
};

template <size_t N>
void ReadInts(HKEY key, Setting& s, const IntValue (&values)[N]) {
    // A missing or unreadable value leaves its member unchanged, so whatever the record held
    // before Load stays as that value's default.
    for (const IntValue& v : values) ReadRegInt(key, v.name, s.*v.member);
}
template <size_t N>
void WriteInts(HKEY key, const Setting& s, const IntValue (&values)[N]) {
    for (const IntValue& v : values) WriteRegInt(key, v.name, s.*v.member);
}

constexpr const wchar_t* kKoreanPortal = L"https://www.daum.net/";
constexpr const wchar_t* kSearchEngine = L"https://www.google.com/";

}  // namespace

// A function-local static, built on the first call with the class's member initializers only;
// SetDefault is not run here.
Setting& GetSetting() {
    static Setting setting;
    return setting;
}

// Takes the handle by reference so the caller's copy is cleared, which makes a second call
// harmless.
void CloseRegKey(HKEY& key) {
    if (key) ::RegCloseKey(key);
    key = nullptr;
}

bool ReadRegInt(HKEY key, const wchar_t* name, int32_t& out) {
    if (!key) return false;
    // The zeroed 4-byte buffer means a shorter value of any type keeps high bytes of 0. The 2
    // bytes 0x34 0x12 read as 0x1234. A value longer than 4 bytes makes the query fail, and false
    // is returned.
    uint8_t data[4] = {};
    DWORD size = sizeof(data);
    if (::RegQueryValueExW(key, name, nullptr, nullptr, data, &size) != ERROR_SUCCESS) return false;
    // Built little-endian byte by byte. The top byte is shifted as unsigned so bit 31 can be set
    // without signed overflow; the bytes FF FF FF FF give -1.
    out = static_cast<int32_t>(data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24);
    return true;
}

bool ReadRegString(HKEY key, const wchar_t* name, std::wstring& out) {
    if (!key) return false;
    DWORD type = 0, size = 0;
    // The first query passes no buffer and only learns the type and the size in bytes.
    if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    if ((type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) || size == 0) return false;
    // One character more than the data, zero-filled: unterminated data reads whole.
    const size_t chars = size / sizeof(wchar_t) + 1;
    // With 10 bytes of unterminated data (5 characters), chars is 6, so 7 are allocated and 12
    // bytes are offered. Elements 5 and 6 stay zero.
    std::unique_ptr<wchar_t[]> buffer(new wchar_t[chars + 1]());
    DWORD got = static_cast<DWORD>(chars * sizeof(wchar_t));
    // If the value grew past the buffer between the two queries, this fails and `out` is left as
    // it was.
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.get()), &got) != ERROR_SUCCESS)
        return false;
    out.assign(buffer.get());  // up to the first terminator: a multi-string's first string
    return true;
}

bool WriteRegInt(HKEY key, const wchar_t* name, int32_t value) {
    if (!key) return false;
    // A negative value is stored as its two's-complement DWORD, and ReadRegInt turns it back: -1
    // is stored as 0xFFFFFFFF.
    DWORD v = static_cast<DWORD>(value);
    return ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v)) == ERROR_SUCCESS;
}

bool WriteRegString(HKEY key, const wchar_t* name, const std::wstring& value) {
    if (!key) return false;
    // The size counts the terminator: "abc" is written as 8 bytes.
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) == ERROR_SUCCESS;
}

RECT Setting::DefaultWindowRect(const RECT& work) {
    const int W = work.right - work.left, H = work.bottom - work.top;
    // Division comes before multiplication, so two thirds round down to an even number.
    int w = (W / 3) * 2, h = (H / 3) * 2;
    if (w > 800) w = 800;
    if (h > 600) h = 600;
    // For a 1920 x 1040 work area at 0,0: w is 1280, capped to 800; h is 692, capped to 600; dx is
    // 560 and dy is 220. The result is {560, 220, 1360, 820}. When W - w is odd, the rectangle
    // comes out one pixel wider than w.
    const int dx = (W - w) / 2, dy = (H - h) / 2;
    return RECT{work.left + dx, work.top + dy, work.right - dx, work.bottom - dy};
}

void Setting::FillLastUrlByLanguage() { sLastUrl = EqualsNoCase(language, L"Korean") ? kKoreanPortal : kSearchEngine; }

void Setting::SetDefault(int reset) {
    bIsMaximized = 0;
    bFullscreen = 0;
    RECT work{};
    // When the work area cannot be read, the whole primary screen is used.
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
        work = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    const RECT rc = DefaultWindowRect(work);
    l = rc.left;
    t = rc.top;
    r = rc.right;
    b = rc.bottom;
    format = 0;
    bPngQuant = 0;
    sTargetPath = GetDefaultOutputFolder();
    sEditorPathName = L"mspaint.exe";
    bAlwaysOnTop = 1;
    bCheckUpdate = 1;
    bCaptureCursor = 0;
    bEscExit = 1;
    bMoveToTrayWhenExit = 0;
    nContCapTimeMS = 5000;
    dayOfLastUpdateCheck = 0;
    printInfo = PrintInfo{};
    // These words use the hotkey layout of GetHotkeyText, so 0x653 is shown as "Ctrl+Alt+S".
    shortcutScreenShot = 0x653;
    shortcutClipboard = 0x643;
    shortcutEditor = 0x645;
    shortcutFind = 0x646;
    shortcutRectangle = 0x652;
    shortcutPrint = 0x650;
    shortcutShow = 0x654;
    bEnableShortcut = 1;
    bAlarmRegShortcutFail = 1;
    jpegQuality = 90;
    bCap2ClipboardAlways = 0;
    bCaptureWhenFind = 0;
    selCapAction = 2;
    dxgiCaptureWhenHDROn = 1;
    saveHDRImageWhenHDROn = 1;
    hdrCaptureFormat = 4;
    bMiniMode = 0;
    userInpuSize = SizeInt{100, 100};
    // This is not stored, so after SetDefault it fixes the number of recent-file slots read and
    // shifted.
    nRecentFileCount = 5;
    if (reset) {
        RemoveAutoStart();
        bAutoStart = 0;
        FillLastUrlByLanguage();
    } else {
        // Start-up mirrors the Run value, so a later Save writes back the same autostart state
        // instead of removing an entry made elsewhere.
        bAutoStart = IsAutoStart() ? 1 : 0;
    }
}

void Setting::Load() {
    // Without the key (a first run) no value is read, but the target folder
    // is still made and a language is still chosen.
    RegKey key(OpenRead(HKEY_CURRENT_USER, nfreg::kSettingKey));
    // Members with no stored value keep what they held before Load.
    ReadInts(key.get(), *this, kHeadInts);
    ReadRegString(key.get(), L"sTargetPath", sTargetPath);
    ReadRegString(key.get(), L"sEditorPathName", sEditorPathName);
    // Its result is not used: a folder that cannot be made does not stop loading.
    MakeTargetFolder();
    ReadInts(key.get(), *this, kMiddleInts);
    for (const PrintValue& v : kPrintInts) ReadRegInt(key.get(), v.name, printInfo.*v.member);
    ReadInts(key.get(), *this, kShortcutInts);
    // Only the stored quality is clamped: 0 becomes 1 and 250 becomes 100.
    if (jpegQuality < 1) jpegQuality = 1;
    if (jpegQuality > 100) jpegQuality = 100;
    ReadInts(key.get(), *this, kCaptureInts);
    ReadRegString(key.get(), L"language", language);
    // When the stored language's file does not load, InitLanguage picks one. A missing value
    // leaves `language` as it was before the read.
    if (!LoadLanguageFile(language + L".lang")) InitLanguage();
    ReadRegString(key.get(), L"sLastUrl", sLastUrl);
    // Read after the language is settled, because the fallback URL depends on it.
    if (sLastUrl.empty()) FillLastUrlByLanguage();
    ReadRegInt(key.get(), L"bMiniMode", bMiniMode);
    ReadRegInt(key.get(), L"userInpuSize.cx", userInpuSize.cx);
    ReadRegInt(key.get(), L"userInpuSize.cy", userInpuSize.cy);
    bAutoStart = IsAutoStart() ? 1 : 0;
}

// Short-circuits: an empty path returns false without touching the file system.
bool Setting::MakeTargetFolder() const { return !sTargetPath.empty() && CreateDirectoryTree(sTargetPath); }

void Setting::Save() const {
    {
        // The inner scope closes the settings key before the Run key is opened below.
        RegKey key(OpenWrite(HKEY_CURRENT_USER, nfreg::kSettingKey));
        // When the key cannot be opened or created, nothing is written, but autostart is still
        // applied.
        if (key) {
            WriteInts(key.get(), *this, kHeadInts);
            WriteRegString(key.get(), L"sTargetPath", sTargetPath);
            WriteRegString(key.get(), L"sEditorPathName", sEditorPathName);
            WriteInts(key.get(), *this, kMiddleInts);
            // The write order differs from Load, which is harmless because each value is addressed
            // by its name.
            WriteRegString(key.get(), L"sLastUrl", sLastUrl);
            for (const PrintValue& v : kPrintInts) WriteRegInt(key.get(), v.name, printInfo.*v.member);
            WriteInts(key.get(), *this, kShortcutInts);
            WriteInts(key.get(), *this, kCaptureInts);
            WriteRegString(key.get(), L"language", language);
            WriteRegInt(key.get(), L"bMiniMode", bMiniMode);
            WriteRegInt(key.get(), L"userInpuSize.cx", userInpuSize.cx);
            WriteRegInt(key.get(), L"userInpuSize.cy", userInpuSize.cy);
        }
    }
    // Each save rewrites the Run value with the current module path, so it follows the program if
    // it is moved.
    if (bAutoStart) SetAutoStart();
    else RemoveAutoStart();
}

void Setting::InitLanguage() { InitLanguage(::GetUserDefaultLangID()); }

void Setting::InitLanguage(LANGID userLanguage) {
    {
        RegKey machine(OpenRead(HKEY_LOCAL_MACHINE, nfreg::kSettingKey));
        // The machine value is only read. When it is missing, `language` keeps its text and that
        // file is simply tried again.
        ReadRegString(machine.get(), L"language", language);
    }
    if (LoadLanguageFile(language + L".lang")) return;
    const XLanguageIdRow* row = FindLanguageId(userLanguage);
    // An id with no row gives an empty name, whose ".lang" is tried before falling back to
    // English.
    language = row ? Widen(row->name) : std::wstring();
    if (LoadLanguageFile(language + L".lang")) return;
    // English is set whether or not its file loads.
    language = L"English";
    LoadLanguageFile(L"English.lang");
}

// The quotes keep a path with spaces as one argument: C:\My Apps\a.exe gives "C:\My Apps\a.exe"
// --startup.
std::wstring AutoStartCommand(const std::wstring& programPath) { return L"\"" + programPath + L"\" --startup"; }

void SetAutoStart() {
    RegKey key(OpenWrite(HKEY_CURRENT_USER, nfreg::kRunKey));
    // When the key cannot be opened, WriteRegString receives null and returns false, and nothing
    // is written.
    WriteRegString(key.get(), nfreg::kRunValue, AutoStartCommand(GetModulePath()));
}

void RemoveAutoStart() {
    RegKey key(OpenWrite(HKEY_CURRENT_USER, nfreg::kRunKey));
    if (key) ::RegDeleteValueW(key.get(), nfreg::kRunValue);
}

bool IsAutoStart() {
    RegKey key(OpenRead(HKEY_CURRENT_USER, nfreg::kRunKey));
    std::wstring value;
    // A Run value that is present but empty counts as not set.
    return ReadRegString(key.get(), nfreg::kRunValue, value) && !value.empty();
}

// With 5 slots the names run from "recentFile0" to "recentFile4"; slot 0 is the newest.
std::wstring RecentFileValueName(int index) { return L"recentFile" + std::to_wstring(index); }

std::vector<std::wstring> LoadRecentFiles() {
    std::vector<std::wstring> list;
    RegKey key(OpenRead(HKEY_CURRENT_USER, nfreg::kSettingKey));
    if (!key) return list;
    // Missing or empty slots are skipped rather than ending the list, so the result keeps
    // newest-first order.
    for (int i = 0; i < GetSetting().nRecentFileCount; ++i) {
        std::wstring path;
        if (ReadRegString(key.get(), RecentFileValueName(i).c_str(), path) && !path.empty()) list.push_back(path);
    }
    return list;
}

void AddRecentFile(const std::wstring& path) {
    if (path.empty()) return;
    RegKey key(OpenWrite(HKEY_CURRENT_USER, nfreg::kSettingKey));
    if (!key) return;
    // Slots are shifted from the end toward the start, so each value is copied before it is
    // overwritten. With 5 slots the copies are 3→4, 2→3, 1→2 and 0→1; the old slot 4 is dropped.
    // Duplicates are not removed.
    for (int n = GetSetting().nRecentFileCount - 2; n >= 0; --n) {
        std::wstring value;
        if (ReadRegString(key.get(), RecentFileValueName(n).c_str(), value) && !value.empty())
            WriteRegString(key.get(), RecentFileValueName(n + 1).c_str(), value);
    }
    WriteRegString(key.get(), RecentFileValueName(0).c_str(), path);
}

void OpenRecentFolder() {
    for (const std::wstring& path : LoadRecentFiles()) {
        // The newest recent file that still exists is selected; otherwise the target folder is
        // opened.
        if (IsFileExist(path)) {
            OpenFolderAndSelect(path);
            return;
        }
    }
    OpenFolderAndSelect(GetSetting().sTargetPath);
}

std::wstring CaptureFileTitle(const SYSTEMTIME& t) {
    wchar_t name[80];
    // The year is unpadded, the other fields take two digits and the milliseconds three; swprintf
    // never writes past the 80 characters.
    std::swprintf(name, 80, L"Cap %d-%02d-%02d %02d-%02d-%02d-%03d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond, t.wMilliseconds);
    return name;
}

SYSTEMTIME NewCaptureFileTime() {
    SYSTEMTIME time;
    ::GetLocalTime(&time);
    // Two pictures of one millisecond (an HDR copy and its 8-bit picture,
    // or quick captures) must not share a name: the second would replace
    // the first. Later milliseconds are tried while a file of the time is
    // there in any format.
    for (int step = 0; step < 1000; ++step) {
        bool taken = false;
        // Type 0 shares type 1's ".jpg", so types 1 to 4 cover every extension. Passing &time
        // keeps MakeCaptureFileName from calling back into this function.
        for (int type = 1; type <= 4 && !taken; ++type) taken = IsFileExist(MakeCaptureFileName(type, &time));
        if (!taken) break;
        FILETIME ft;
        // Going through FILETIME (100-ns units) carries a step past 59.999 seconds into the next
        // minute, hour or day. If either conversion fails, the loop stops and the current time is
        // returned. The 1000 steps bound the search to one second of names.
        if (!::SystemTimeToFileTime(&time, &ft)) break;
        ULARGE_INTEGER t{};
        t.LowPart = ft.dwLowDateTime;
        t.HighPart = ft.dwHighDateTime;
        t.QuadPart += 10000;  // one millisecond
        ft.dwLowDateTime = t.LowPart;
        ft.dwHighDateTime = t.HighPart;
        if (!::FileTimeToSystemTime(&ft, &time)) break;
    }
    return time;
}

std::wstring MakeCaptureFileName(int type, const SYSTEMTIME* now) {
    // A given time is used as it is, with no check for an existing file; only a missing time goes
    // through the search for a free name.
    const SYSTEMTIME time = now ? *now : NewCaptureFileTime();
    std::wstring name = CaptureFileTitle(time);
    switch (type) {
    case 0:
    case 1: name += L".jpg"; break;
    case 2: name += L".png"; break;
    case 3: name += L".jxr"; break;
    case 4: name += L".avif"; break;
    default: break;
    }
    // The title and extension are joined to the target folder, so the path follows the current
    // sTargetPath setting.
    return CombinePath(GetSetting().sTargetPath, name);
}
