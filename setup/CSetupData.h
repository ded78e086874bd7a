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

    // The package's layout (CheckIntegrity).
    const SPayloadInfo& payload() const { return payload_; }
    // The data zip's bytes, which the skin is loaded from.
    const XByteBuffer& dataZip() const { return dataZip_; }
    // Section [config]; the script built-ins change its names, title and
    // install folder.
    SSetupConfig& config() { return config_; }
    const SSetupConfig& config() const { return config_; }
    // The language files; the window's language menu selects among them.
    CLangFileList& langs() { return langs_; }
    const CLangFileList& langs() const { return langs_; }
    // The folder of the command line's "/D:", replacing inst_path when set.
    void SetInstallFolderOverride(const std::wstring& folder) { installFolderOverride_ = folder; }
    // Where the debug prints go (the trace until set).
    void SetDebugPrint(std::function<void(const std::wstring&)> print) { debugPrint_ = std::move(print); }
    // The language table the texts go to; null for the program's one.
    void SetLangTable(XLangTable* table) { langTable_ = table; }
    XLangTable* langTable() const { return langTable_; }

private:
    friend class CSetupDataTestPeer;

    bool IntegrityFailed(const wchar_t* path);
    void ReadLanguageNames();

    SPayloadInfo payload_;
    XByteBuffer dataZip_;
    XZipReader zip_;
    XIniFile configIni_;
    SSetupConfig config_;
    CLangFileList langs_;
    std::wstring installFolderOverride_;
    std::function<void(const std::wstring&)> debugPrint_;
    XLangTable* langTable_ = nullptr;
};
