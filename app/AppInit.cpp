// Process set-up and tear-down, and the texts made from the program's files.
#include "app/AppInit.h"

#include <objbase.h>

#include <clocale>
#include <cwchar>
#include <memory>

#include "app/AppEndpoints.h"
#include "app/AppSeams.h"
#include "app/Setting.h"
#include "app/resource.h"
#include "controls/XControlFactory.h"
#include "foundation/XDpiApi.h"
#include "foundation/XFileUtil.h"
#include "foundation/XIniFile.h"
#include "foundation/XLangTable.h"
#include "foundation/XMessageBoxConfig.h"
#include "foundation/XPathUtil.h"
#include "foundation/XSysApi.h"
#include "foundation/XSysUtil.h"
#include "image/XCodecConfig.h"
#include "image/XSaveSettings.h"
#include "skin/core/XSkinMessages.h"

namespace {

constexpr const wchar_t* kProductName = L"Nimbrafocus";
constexpr const wchar_t* kKoreanProductName = L"\uB2D8\uBE0C\uB77C\uD3EC\uCEE4\uC2A4";

// Only 'A'–'Z' are changed, so non-ASCII letters keep their case; for example "English" becomes
// "english" in the l= query.
std::wstring AsciiLower(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

// Reads the settings on every call, so a save made through the provider uses the current JPEG
// quality and PNG quantisation rather than the values at start-up.
XSaveSettings SaveSettingsFromSetting() {
    XSaveSettings s;
    s.jpegQuality = GetSetting().jpegQuality;
    s.pngQuant = GetSetting().bPngQuant;
    return s;
}

// Per-monitor awareness through the newest function the system has.
void SetDpiAwareness() {
    XDpiApi& dpi = GetDpiApi();
    dpi.Load();
    // If the V2 context function exists but fails, the older per-process function is tried next.
    if (dpi.pfnSetProcessDpiAwarenessContext &&
        dpi.pfnSetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
        return;
    if (dpi.pfnSetProcessDpiAwareness) {
        // 2 is per-monitor awareness; if that fails, 1 (system awareness) is tried.
        if (FAILED(dpi.pfnSetProcessDpiAwareness(2))) dpi.pfnSetProcessDpiAwareness(1);
        return;
    }
    ::SetProcessDPIAware();
}

int ScreenDpi() {
    HDC dc = ::GetDC(nullptr);
    // Without a screen DC, 96 (the 100% DPI) is assumed.
    if (!dc) return 96;
    const int dpi = ::GetDeviceCaps(dc, LOGPIXELSX);
    ::ReleaseDC(nullptr, dc);
    return dpi;
}

void ConfigureMessageBox() {
    XLangTable& lang = GetLangTable();
    XMessageBoxConfig& box = GetXMessageBoxConfig();
    box.module = ::GetModuleHandleW(nullptr);
    box.defaultCaption = GetProductName();
    // Message boxes follow the language table's reading direction.
    box.rightToLeft = lang.IsRightToLeft() ? 1 : 0;
    box.iconId = IDR_MAINFRAME;
    auto text = [&lang](const wchar_t* key) { return lang.GetText(key, L"TEXT"); };
    box.SetCaptions(text(L"TEXT_MESSAGEBOX_OK"), text(L"TEXT_MESSAGEBOX_CANCEL"), text(L"TEXT_MESSAGEBOX_ABORT"),
                    text(L"TEXT_MESSAGEBOX_RETRY"), text(L"TEXT_MESSAGEBOX_IGNORE"), text(L"TEXT_MESSAGEBOX_YES"),
                    text(L"TEXT_MESSAGEBOX_NO"), text(L"TEXT_MESSAGEBOX_CONTINUE"), nullptr);
}

// Points the AVIF encoder at its library in the data folder, installs the default allocator and
// registers the settings-based save provider. The whole config replaces the previous one.
void ConfigureCodecs() {
    XCodecConfig config;
    config.libraryNames[XCODEC_LIBRARY_AVIF] = AppFolder() + L"data\\libavif.enc.x64.dll";
    GetCodecConfig().config = config;
    XCodecInstallDefaultAllocator();
    SetSaveSettingsProvider(&SaveSettingsFromSetting);
}

}  // namespace

// A function-local static, so there is one AppConfig per process, built on first use.
AppConfig& GetAppConfig() {
    static AppConfig config;
    return config;
}

std::wstring AppFolder() {
    std::wstring folder = AppSeams().programFolder();
    // "C:\App" becomes "C:\App\", and "C:\App\" is unchanged. An empty folder stays empty, so the
    // file names built from it become relative paths.
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

std::wstring GetProductName() {
    // lstrcmpiW ignores case, so "Korean" and "KOREAN" also pick the Korean name.
    return ::lstrcmpiW(GetSetting().language.c_str(), L"korean") == 0 ? kKoreanProductName : kProductName;
}

void LoadConfigIni() {
    AppConfig& c = GetAppConfig();
    XIniFile ini;
    // Without config.ini every field keeps its default: empty id, and false for both flags.
    if (!ini.LoadFile((AppFolder() + L"config.ini").c_str())) return;
    c.configId = ini.GetString(L"setting", L"config_id");
    // Any nonzero value counts as true.
    c.isBeta = ini.GetInt(L"setting", L"is_beta") != 0;
    c.monitoringSkin = ini.GetInt(L"setting", L"monitoring_skin") != 0;
}

std::wstring ReadBuildNo() {
    XIniFile ini;
    if (!ini.LoadFile((AppFolder() + L"versionno.ini").c_str())) return L"";
    return ini.GetString(L"VERSION", L"BuildNo");
}

std::wstring FormatVersionText(DWORD fileVersionMS) {
    // The high word is the major number and the low word the minor. 0x00020005 gives "2.05",
    // 0x00030000 gives "3.0", and a minor of 123 gives "2.123".
    const unsigned major = HIWORD(fileVersionMS), minor = LOWORD(fileVersionMS);
    wchar_t text[32];
    if (minor == 0) std::swprintf(text, 32, L"%u.0", major);
    else std::swprintf(text, 32, L"%u.%02u", major, minor);
    return text;
}

std::wstring ReadFileVersionText(const std::wstring& path) {
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &handle);
    // A size of 0 means the file is missing or has no version resource.
    if (size == 0) return L"0.0";
    std::unique_ptr<uint8_t[]> data(new uint8_t[size]);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // The length check rejects a root block shorter than VS_FIXEDFILEINFO before its fields are
    // read.
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, data.get()) ||
        !::VerQueryValueW(data.get(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
        length < sizeof(VS_FIXEDFILEINFO))
        return L"0.0";
    return FormatVersionText(info->dwFileVersionMS);
}

void LoadVersionInfo() {
    AppConfig& c = GetAppConfig();
    c.buildNoText = ReadBuildNo();
    // wcstol gives 0 for an empty or non-numeric build text, so a missing versionno.ini leaves
    // buildNo at 0.
    c.buildNo = static_cast<int32_t>(std::wcstol(c.buildNoText.c_str(), nullptr, 10));
    c.versionText = ReadFileVersionText(GetModulePath());
}

// The requested file must exist, and English is passed as its fallback. The resource.h in the
// program folder is tried first. If it is absent or LoadFiles fails with it, the one in the
// sibling folder is tried, and false is returned when that is absent too.
bool LoadLanguageFile(const std::wstring& name) {
    const std::wstring folder = AppFolder();
    const std::wstring path = folder + L"langs\\" + name;
    if (!IsFileExist(path)) return false;
    const std::wstring fallback = folder + L"langs\\English.lang";
    XLangTable& lang = GetLangTable();
    const std::wstring resource = folder + L"resource.h";
    if (IsFileExist(resource) && lang.LoadFiles(path.c_str(), fallback.c_str(), resource.c_str())) return true;
    const std::wstring sibling = folder + L"..\\Nimbrafocus\\resource.h";
    if (!IsFileExist(sibling)) return false;
    return lang.LoadFiles(path.c_str(), fallback.c_str(), sibling.c_str());
}

std::wstring GetAppTitle() {
    // For example, the product name, then " 2.05", then " (Beta)" when config.ini marks a beta.
    std::wstring title = GetProductName() + L" " + GetAppConfig().versionText;
    if (GetAppConfig().isBeta) title += L" (Beta)";
    return title;
}

std::wstring GetAboutVersionText() {
    AppConfig& c = GetAppConfig();
    const wchar_t* buildLabel = GetLangTable().GetText(L"TEXT_BUILDNO", L"TEXT");
    wchar_t text[512];
    // The empty second string leaves a space before "(", so the result looks like "2.05 (<label>
    // 1234, <build date>, x64)". versionno.ini is read again on every call.
    std::swprintf(text, 512, L"%ls %ls(%ls %ls, %ls, %ls)", c.versionText.c_str(), L"", buildLabel ? buildLabel : L"",
                  ReadBuildNo().c_str(), GetBuildDateTime().c_str(), L"x64");
    // Forces a terminator even if the text filled the buffer.
    text[511] = 0;
    // Each call refreshes the cached copy in AppConfig and returns it.
    c.aboutVersionText = text;
    return c.aboutVersionText;
}

std::wstring GetUpdateInfoUrl() {
    const std::wstring base = AppServiceUrl(AppService::Notice, GetAppConfig().isBeta ? L"/nimbrafocus/updateinfo.beta/"
                                                                                      : L"/nimbrafocus/updateinfo/");
    // For example, a beta with language "English" and version "2.05" ends in
    // "updateinfo.beta/?l=english&v=2.05".
    return base + L"?l=" + AsciiLower(GetSetting().language) + L"&v=" + GetAppConfig().versionText;
}

// The RECT in data should start empty: uniting an empty rect with the first monitor gives that
// monitor's rect. Monitors whose information can't be read are skipped, and TRUE keeps the
// enumeration going.
BOOL CALLBACK MonitorUnionProc(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (::GetMonitorInfoW(monitor, &info)) {
        RECT* all = reinterpret_cast<RECT*>(data);
        RECT united;
        ::UnionRect(&united, all, &info.rcMonitor);
        *all = united;
    }
    return TRUE;
}

UINT TrayIconMessage() {
    // The static is set on the first call only. RegisterWindowMessageW returns the same id for the
    // same name in every process, which is what lets the shell's "TaskbarCreated" broadcast be
    // recognised.
    static const UINT message = ::RegisterWindowMessageW(L"WM_TRAYICON");
    return message;
}

UINT TaskbarCreatedMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

// The order matters. COM comes first. DPI awareness is set before the screen DPI is read.
// config.ini and the settings are loaded before the language file, whose name comes from the
// settings. The language file comes before the message-box captions, which are taken from it.
// Returns false when COM fails or the language file can't be loaded.
bool AppInitialize() {
    // S_FALSE (COM already initialised on this thread) is not FAILED, so it counts as success.
    if (FAILED(::CoInitialize(nullptr))) return false;
    SetDpiAwareness();
    GetDpiApi().currentDpi = ScreenDpi();
    ::SetErrorMode(SEM_FAILCRITICALERRORS);
    LoadConfigIni();
    Setting& setting = GetSetting();
    setting.SetDefault(0);
    setting.Load();
    LoadVersionInfo();
    GetSysApi().Load();
    if (!LoadLanguageFile(setting.language + L".lang")) {
        ::MessageBoxW(nullptr, L"Can't load the language file.", kProductName, MB_OK);
        return false;
    }
    GetLangTable().LoadDialogFont(L"GENERAL", L"DLG_FONT_NAME", L"DLG_FONT_SIZE");
    ConfigureMessageBox();
    // Switches the C runtime from the "C" locale to the user's default locale.
    _wsetlocale(LC_ALL, L"");
    ConfigureCodecs();
    RegisterXSkinMessages();
    InstallSkinControls();
    return true;
}

void AppUninitialize() {
    // Settings are saved before the language table is cleared.
    GetSetting().Save();
    ::CoUninitialize();
    XLangTable& lang = GetLangTable();
    lang.Clear();
    lang.ReleaseFonts();
}
