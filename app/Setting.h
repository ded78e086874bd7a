#pragma once
// The program's settings record: plain integers and strings whose member
// names are the names of the registry values under
// HKEY_CURRENT_USER\SOFTWARE\Nimbrafocus, with the services beside it: the
// autostart value in the Run key, the recent capture files, the time-stamped
// capture file name and the first choice of the interface language.
// One process-wide record (GetSetting), used on the UI thread.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nfreg {
inline constexpr const wchar_t* kSettingKey = L"SOFTWARE\\Nimbrafocus";
inline constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const wchar_t* kRunValue = L"Nimbrafocus";
}  // namespace nfreg

struct PrintInfo {
    int32_t nMarginLMM = 15;
    int32_t nMarginTMM = 15;
    int32_t nMarginRMM = 15;
    int32_t nMarginBMM = 15;
    int32_t bRotate = 0;
    int32_t bFitIn = 0;
    int32_t nRatioPercent = 100;
};

struct SizeInt {
    int32_t cx = 0;
    int32_t cy = 0;
};

class Setting {
public:
    Setting() = default;

    int32_t bIsMaximized = 0;
    int32_t bFullscreen = 0;
    int32_t l = 0, t = 0, r = 0, b = 0;
    int32_t format = 0;
    int32_t bPngQuant = 0;
    std::wstring sTargetPath;
    std::wstring sEditorPathName;
    int32_t bAlwaysOnTop = 0;
    int32_t bCheckUpdate = 0;
    int32_t bCaptureCursor = 0;
    int32_t bEscExit = 0;
    int32_t bMoveToTrayWhenExit = 0;
    int32_t nContCapTimeMS = 0;
    std::wstring sLastUrl;
    int32_t dayOfLastUpdateCheck = 0;
    PrintInfo printInfo;
    int32_t shortcutScreenShot = 0;
    int32_t shortcutClipboard = 0;
    int32_t shortcutEditor = 0;
    int32_t shortcutFind = 0;
    int32_t shortcutRectangle = 0;
    int32_t shortcutPrint = 0;
    int32_t shortcutShow = 0;
    int32_t bEnableShortcut = 0;
    int32_t bAlarmRegShortcutFail = 0;
    int32_t jpegQuality = 0;
    int32_t bCap2ClipboardAlways = 0;
    int32_t bCaptureWhenFind = 0;
    int32_t selCapAction = 0;
    int32_t dxgiCaptureWhenHDROn = 0;
    int32_t saveHDRImageWhenHDROn = 0;
    int32_t hdrCaptureFormat = 0;
    std::wstring language;
    int32_t bMiniMode = 0;
    SizeInt userInpuSize;
    int32_t nRecentFileCount = 0;  // not stored
    int32_t bAutoStart = 0;        // not stored: the Run value

    // Every member but `language` gets its default. reset 0 (start-up) takes
    // bAutoStart from the Run key and keeps sLastUrl; reset 1 (the settings
    // dialog's reset) removes the Run value and fills sLastUrl by language.
    void SetDefault(int reset);
    // Reads the stored values over the members (a missing key changes
    // nothing), creates the target folder, chooses and loads the language.
    void Load();
    // Writes every stored member, then applies bAutoStart to the Run key.
    void Save() const;
    // Chooses a language when the stored one cannot be loaded: the setup's
    // machine value, the user's language id, then "English".
    void InitLanguage();
    void InitLanguage(LANGID userLanguage);
    // sLastUrl by language: a Korean portal for "Korean", else a search engine.
    void FillLastUrlByLanguage();
    // Makes the target folder with every missing folder above it, as
    // start-up does and again before each save (the folder may have been
    // removed meanwhile). False for an empty setting or a folder that cannot
    // be made.
    bool MakeTargetFolder() const;

    // The primary work area's default window rectangle (at most 800 x 600,
    // centred).
    static RECT DefaultWindowRect(const RECT& workArea);
};

// The process-wide record.
Setting& GetSetting();

// Closes an open key and clears the handle.
void CloseRegKey(HKEY& key);
// Registry reads with the record's rules: an integer value of at most 4 bytes
// of any type (little-endian, missing high bytes 0); a string only of a string
// type and a non-zero size, terminated or not. False leaves `out` unchanged.
bool ReadRegInt(HKEY key, const wchar_t* name, int32_t& out);
bool ReadRegString(HKEY key, const wchar_t* name, std::wstring& out);
// REG_DWORD of 4 bytes; REG_SZ with its terminator.
bool WriteRegInt(HKEY key, const wchar_t* name, int32_t value);
bool WriteRegString(HKEY key, const wchar_t* name, const std::wstring& value);

void SetAutoStart();
void RemoveAutoStart();
bool IsAutoStart();
// The Run value for a program path: the quoted path and " --startup".
std::wstring AutoStartCommand(const std::wstring& programPath);

std::wstring RecentFileValueName(int index);
std::vector<std::wstring> LoadRecentFiles();
void AddRecentFile(const std::wstring& path);
void OpenRecentFolder();

// The local time for new capture files: moved on by whole milliseconds
// while a capture file of that time exists in sTargetPath in any format.
SYSTEMTIME NewCaptureFileTime();
// The full path of a new capture file in sTargetPath, named after `now`
// (NewCaptureFileTime() when not given): ".jpg" for 0 and 1, ".png" 2,
// ".jxr" 3, ".avif" 4, no extension otherwise.
std::wstring MakeCaptureFileName(int type, const SYSTEMTIME* now = nullptr);
// "Cap %d-%02d-%02d %02d-%02d-%02d-%03d" of the time.
std::wstring CaptureFileTitle(const SYSTEMTIME& time);
