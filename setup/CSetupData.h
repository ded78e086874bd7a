#pragma once
// What the setup window reads from its own file before it shows: the
// integrity check of the package, the data zip kept in memory, the setup
// configuration, the language files and the loaded language.
#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>
#include "foundation/XByteBuffer.h"
#include "foundation/XIniFile.h"
#include "setup/CLangFileList.h"
#include "setup/SetupPayload.h"
#include "setup/XZipReader.h"

class XLangTable;
class XReadStream;

// Section [config] of the setup configuration file.
struct SSetupConfig {
    std::wstring name_eng;
    std::wstring name_local;
    std::wstring title;
    std::wstring skin_file_name;
    std::wstring config_script;
    std::wstring app_version;
    uint32_t beta_version = 0;
    std::wstring lang_folder;
    std::wstring default_lang;
    std::wstring inst_path;
    uint32_t launch_in_temp = 0;
    std::wstring target_machine;
    std::wstring uninst_disp_name;
};

class CSetupData {
public:
    static constexpr const wchar_t* kCaption = L"Quorvanta Setup";

    CSetupData();

    // Checks the package in the file and opens its data zip; on failure the
    // user has been told ("Can't open file" or the integrity message).
    bool CheckIntegrity(const wchar_t* path);
    // The same on an open stream; `path` only names the file in the message.
    bool CheckIntegrity(XReadStream& file, const wchar_t* path);
    // A member of the data zip by name ('\' between folders), followed by two
    // zero bytes.
    bool ReadWholeFile(const std::wstring& name, XByteBuffer& buffer);
    // ReadConfig, then the selected language with English as fallback.
    bool ReadData(const std::wstring& configName);
    bool ReadConfig(const std::wstring& configName);
    bool LoadLanguage(const std::wstring& file, const std::wstring& fallbackFile);

    SPayloadInfo payload;
    XByteBuffer dataZip;
    XZipReader zip;
    XIniFile configIni;
    SSetupConfig config;
    CLangFileList langs;
    // The folder of the command line's "/D:", replacing inst_path when set.
    std::wstring installFolderOverride;

    // The debug print of the skin and the language table the texts go to.
    std::function<void(const std::wstring&)> debugPrint;
    XLangTable* langTable = nullptr;

private:
    bool IntegrityFailed(const wchar_t* path);
    void ReadLanguageNames();
};
