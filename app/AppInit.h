#pragma once
// Process-wide set-up and tear-down of the program and the small texts made
// from its files: config.ini, versionno.ini, the file version, the language
// file with its command-id table, the window title, the about line and the
// update-information address.
#include <windows.h>

#include <cstdint>
#include <string>

// The values read at start-up (read-only afterwards).
struct AppConfig {
    std::wstring configId;        // config.ini [setting] config_id
    bool isBeta = false;          // config.ini [setting] is_beta
    bool monitoringSkin = false;  // config.ini [setting] monitoring_skin
    std::wstring buildNoText;     // versionno.ini [VERSION] BuildNo
    int32_t buildNo = 0;
    std::wstring versionText;     // "%u.%02u" of the file version
    std::wstring aboutVersionText;
};
AppConfig& GetAppConfig();

// The folder of the program's files, with a trailing backslash: the
// program's own folder (AppSeams' programFolder).
std::wstring AppFolder();

// The product name in the interface language ("Nimbrafocus"; the Korean name
// when `language` is "korean" in any case).
std::wstring GetProductName();

bool AppInitialize();
void AppUninitialize();
void LoadConfigIni();
void LoadVersionInfo();
std::wstring ReadBuildNo();
// "%u.%02u" of dwFileVersionMS, "%u.0" for minor 0.
std::wstring FormatVersionText(DWORD fileVersionMS);
// The version text of a program file; "0.0" without version information.
std::wstring ReadFileVersionText(const std::wstring& path);

// Loads "langs\<name>" beside the program with the English fallback and the
// "resource.h" beside the program (or "..\Nimbrafocus\resource.h").
bool LoadLanguageFile(const std::wstring& name);

std::wstring GetAppTitle();
std::wstring GetAboutVersionText();
std::wstring GetUpdateInfoUrl();
// EnumDisplayMonitors callback uniting the monitors' rectangles into the RECT
// in `data`.
BOOL CALLBACK MonitorUnionProc(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM data);

// The registered messages of the tray window (once per process).
UINT TrayIconMessage();
UINT TaskbarCreatedMessage();
