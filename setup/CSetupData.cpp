// Integrity check of the package and reading of the setup data.
#include "setup/CSetupData.h"
#include <span>
#include "foundation/XFileReadStream.h"
#include "foundation/XLangTable.h"
#include "foundation/XTrace.h"
#include "setup/SetupPath.h"
#include "setup/SetupSeams.h"

namespace {
// _snwprintf leaves the buffer unterminated when the text fills all 2048 characters, so the last
// character is set to zero afterwards; a longer path is cut off rather than overrunning the
// buffer.
std::wstring Format(const wchar_t* format, const wchar_t* arg) {
    wchar_t buf[2048];
    int n = _snwprintf(buf, 2048, format, arg);
    buf[2047] = 0;
    (void)n;
    return buf;
}
// Views the buffer's bytes without copying, using its Length rather than its capacity as the size.
std::span<const uint8_t> Span(const XByteBuffer& b) {
    return {b.Data(), static_cast<size_t>(b.Length())};
}
}  // namespace

// Debug prints go to the trace until SetDebugPrint replaces the target.
CSetupData::CSetupData()
    : debugPrint_([](const std::wstring& line) { XTrace(L"%ls", line.c_str()); }) {}

// Always returns false, so each failed check in CheckIntegrity can return its result directly.
bool CSetupData::IntegrityFailed(const wchar_t* path) {
    const std::wstring text = Format(
        L"Installer intergrity check has failed. Please try downloading the installation file again. \r\n\r\n%ls", path);
    SetupSeams().messageBox(nullptr, text.c_str(), kCaption, MB_SYSTEMMODAL | MB_ICONWARNING);
    return false;
}

// A file that cannot be opened gets its own message, distinct from the integrity message shown for
// every later failure.
bool CSetupData::CheckIntegrity(const wchar_t* path) {
    XFileReadStream file;
    if (!file.Open(path)) {
        const std::wstring text = Format(L"Can't open file: %ls", path);
        SetupSeams().messageBox(nullptr, text.c_str(), kCaption, MB_SYSTEMMODAL | MB_ICONWARNING);
        return false;
    }
    return CheckIntegrity(file, path);
}

// The checks run in order: the tail must be found with version 1, then the layout INI is read
// against its size and CRC into payload_, then the regions must fit, then the CRC over the whole
// file is checked, and only then is the data zip read.
bool CSetupData::CheckIntegrity(XReadStream& file, const wchar_t* path) {
    int64_t tailOffset = 0;
    SPayloadTail tail{};
    if (!FindInstallerTail(file, &tailOffset, &tail) || tail.version != 1) return IntegrityFailed(path);
    if (!ReadTailIni(file, tailOffset, tail.iniSize, tail.iniCrc, payload_)) return IntegrityFailed(path);
    // Sizes come from the file: every region must lie before the layout INI
    // before anything is read or allocated for it.
    if (!PayloadRegionsFit(payload_, tailOffset - tail.iniSize)) return IntegrityFailed(path);
    if (!CheckTotalCrc(file, payload_)) return IntegrityFailed(path);

    // The data zip follows the stub and the archive: with stub_size 1000 and archive_size 5000 it
    // starts at offset 6000.
    const int64_t zipAt = static_cast<int64_t>(payload_.stub_size) + payload_.archive_size;
    int64_t got = 0;
    // The buffer gets at least one byte, so a data_size of 0 still has storage; the read must then
    // return exactly data_size bytes.
    if (!dataZip_.Resize(payload_.data_size ? payload_.data_size : 1) || file.Seek(zipAt) != zipAt ||
        !file.Read(dataZip_.Data(), payload_.data_size, &got) || got != payload_.data_size)
        return IntegrityFailed(path);
    // The length is set to data_size, so the one-byte minimum above does not count as data.
    dataZip_.SetLength(payload_.data_size);
    // The zip is opened over dataZip_'s own bytes, the same buffer dataZip() hands to the skin.
    if (!zip_.OpenMemory(dataZip_.Data(), payload_.data_size)) return IntegrityFailed(path);
    return true;
}

// A missing entry and a failed extraction each produce a different debug print, and both return
// false.
bool CSetupData::ReadWholeFile(const std::wstring& name, XByteBuffer& buffer) {
    const int index = zip_.FindEntry(name.c_str());
    if (index < 0) {
        debugPrint_(L"ReadWholeFile()-\uC2E4\uD328:" + name);
        return false;
    }
    if (!zip_.ExtractToBuffer(index, buffer)) {
        debugPrint_(L"ReadWholeFile()-\uD480\uAE30\uC2E4\uD328:" + name);
        return false;
    }
    return true;
}

// The configuration is read first, because the language folder, the selected language and the
// English file all come from it.
bool CSetupData::ReadData(const std::wstring& configName) {
    if (!ReadConfig(configName)) return false;
    return LoadLanguage(langs_.GetSelectedFile(), langs_.englishFile());
}

bool CSetupData::ReadConfig(const std::wstring& configName) {
    XByteBuffer text;
    if (!ReadWholeFile(configName, text)) return false;
    configIni_.Clear();
    if (!configIni_.LoadMemory(text.Data(), static_cast<size_t>(text.Length()))) return false;

    const wchar_t* s = L"config";
    SSetupConfig c;
    c.name_eng = configIni_.GetString(s, L"name_eng");
    c.name_local = configIni_.GetString(s, L"name_local");
    c.title = configIni_.GetString(s, L"title");
    c.skin_file_name = configIni_.GetString(s, L"skin_file_name");
    c.config_script = configIni_.GetString(s, L"config_script");
    c.app_version = configIni_.GetString(s, L"app_version");
    c.beta_version = configIni_.GetUInt(s, L"beta_version");
    c.lang_folder = configIni_.GetString(s, L"lang_folder");
    c.default_lang = configIni_.GetString(s, L"default_lang");
    c.inst_path = configIni_.GetString(s, L"inst_path");
    c.launch_in_temp = configIni_.GetUInt(s, L"launch_in_temp");
    c.target_machine = configIni_.GetString(s, L"target_machine");
    c.uninst_disp_name = configIni_.GetString(s, L"uninst_disp_name");
    // An empty local name or uninstall display name falls back to the English name.
    if (c.name_local.empty()) c.name_local = c.name_eng;
    if (c.uninst_disp_name.empty()) c.uninst_disp_name = c.name_eng;
    config_ = std::move(c);

    // The language list is filled from the configured folder of the zip; with no files found, the
    // user is told and reading fails.
    langs_.AddFromZip(zip_, config_.lang_folder);
    if (langs_.files().empty()) {
        SetupSeams().messageBox(nullptr, L"Critial Error - no language file found.", kCaption, MB_ICONWARNING);
        return false;
    }
    // Display names are read before default_lang is applied, and default_lang selects a file only
    // when it is set.
    ReadLanguageNames();
    if (!config_.default_lang.empty()) langs_.SelectByName(config_.default_lang);
    // The "/D:" folder wins over the configured inst_path, and path variables are expanded in
    // whichever one remains.
    if (!installFolderOverride_.empty()) config_.inst_path = installFolderOverride_;
    ExpandPathVariables(config_.inst_path);
    return true;
}

// A language file that is missing or does not parse keeps its current display name; otherwise
// LANG_NAME from section INSTALLER replaces it, with the current name as the default.
void CSetupData::ReadLanguageNames() {
    for (size_t i = 0; i < langs_.files().size(); ++i) {
        const SLangFile& f = langs_.files()[i];
        XByteBuffer text;
        if (!ReadWholeFile(PathJoin(config_.lang_folder, f.fileName), text)) continue;
        XIniFile ini(CP_UTF8);
        if (!ini.LoadMemory(text.Data(), static_cast<size_t>(text.Length()))) continue;
        langs_.SetDisplayName(i, ini.GetString(L"INSTALLER", L"LANG_NAME", f.displayName.c_str()));
    }
}

// Both files are read before the table is touched, so a failure leaves the loaded language
// unchanged. A missing fallback fails the load only when a fallback name is given; an empty name
// passes an empty span.
bool CSetupData::LoadLanguage(const std::wstring& file, const std::wstring& fallbackFile) {
    XByteBuffer lang, fallback;
    if (!ReadWholeFile(PathJoin(config_.lang_folder, file), lang)) return false;
    if (!fallbackFile.empty() && !ReadWholeFile(PathJoin(config_.lang_folder, fallbackFile), fallback)) return false;
    XLangSettings settings;
    settings.lineBreakTag = 1;
    settings.fontName = L"MS Shell Dlg";
    settings.fontSize = 8;
    // With no table set, the program's own table from GetLangTable is used.
    XLangTable& table = langTable_ ? *langTable_ : GetLangTable();
    return table.LoadFromMemory(Span(lang), Span(fallback), settings);
}
