// Integrity check of the package and reading of the setup data.
#include "setup/CSetupData.h"
#include <span>
#include "foundation/XFileReadStream.h"
#include "foundation/XLangTable.h"
#include "foundation/XTrace.h"
#include "setup/SetupPath.h"
#include "setup/SetupSeams.h"

namespace {
std::wstring Format(const wchar_t* format, const wchar_t* arg) {
    wchar_t buf[2048];
    int n = _snwprintf(buf, 2048, format, arg);
    buf[2047] = 0;
    (void)n;
    return buf;
}
std::span<const uint8_t> Span(const XByteBuffer& b) {
    return {b.Data(), static_cast<size_t>(b.Length())};
}
}  // namespace

CSetupData::CSetupData()
    : debugPrint([](const std::wstring& line) { XTrace(L"%ls", line.c_str()); }) {}

bool CSetupData::IntegrityFailed(const wchar_t* path) {
    const std::wstring text = Format(
        L"Installer intergrity check has failed. Please try downloading the installation file again. \r\n\r\n%ls", path);
    SetupSeams().messageBox(nullptr, text.c_str(), kCaption, MB_SYSTEMMODAL | MB_ICONWARNING);
    return false;
}

bool CSetupData::CheckIntegrity(const wchar_t* path) {
    XFileReadStream file;
    if (!file.Open(path)) {
        const std::wstring text = Format(L"Can't open file: %ls", path);
        SetupSeams().messageBox(nullptr, text.c_str(), kCaption, MB_SYSTEMMODAL | MB_ICONWARNING);
        return false;
    }
    return CheckIntegrity(file, path);
}

bool CSetupData::CheckIntegrity(XReadStream& file, const wchar_t* path) {
    int64_t tailOffset = 0;
    SPayloadTail tail{};
    if (!FindInstallerTail(file, &tailOffset, &tail) || tail.version != 1) return IntegrityFailed(path);
    if (!ReadTailIni(file, tailOffset, tail.iniSize, tail.iniCrc, payload)) return IntegrityFailed(path);
    // Sizes come from the file: every region must lie before the layout INI
    // before anything is read or allocated for it.
    if (!PayloadRegionsFit(payload, tailOffset - tail.iniSize)) return IntegrityFailed(path);
    if (!CheckTotalCrc(file, payload)) return IntegrityFailed(path);

    const int64_t zipAt = static_cast<int64_t>(payload.stub_size) + payload.archive_size;
    int64_t got = 0;
    if (!dataZip.Resize(payload.data_size ? payload.data_size : 1) || file.Seek(zipAt) != zipAt ||
        !file.Read(dataZip.Data(), payload.data_size, &got) || got != payload.data_size)
        return IntegrityFailed(path);
    dataZip.SetLength(payload.data_size);
    if (!zip.OpenMemory(dataZip.Data(), payload.data_size)) return IntegrityFailed(path);
    return true;
}

bool CSetupData::ReadWholeFile(const std::wstring& name, XByteBuffer& buffer) {
    const int index = zip.FindEntry(name.c_str());
    if (index < 0) {
        debugPrint(L"ReadWholeFile()-\uC2E4\uD328:" + name);
        return false;
    }
    if (!zip.ExtractToBuffer(index, buffer)) {
        debugPrint(L"ReadWholeFile()-\uD480\uAE30\uC2E4\uD328:" + name);
        return false;
    }
    return true;
}

bool CSetupData::ReadData(const std::wstring& configName) {
    if (!ReadConfig(configName)) return false;
    return LoadLanguage(langs.GetSelectedFile(), langs.englishFile);
}

bool CSetupData::ReadConfig(const std::wstring& configName) {
    XByteBuffer text;
    if (!ReadWholeFile(configName, text)) return false;
    configIni.Clear();
    if (!configIni.LoadMemory(text.Data(), static_cast<size_t>(text.Length()))) return false;

    const wchar_t* s = L"config";
    SSetupConfig c;
    c.name_eng = configIni.GetString(s, L"name_eng");
    c.name_local = configIni.GetString(s, L"name_local");
    c.title = configIni.GetString(s, L"title");
    c.skin_file_name = configIni.GetString(s, L"skin_file_name");
    c.config_script = configIni.GetString(s, L"config_script");
    c.app_version = configIni.GetString(s, L"app_version");
    c.beta_version = configIni.GetUInt(s, L"beta_version");
    c.lang_folder = configIni.GetString(s, L"lang_folder");
    c.default_lang = configIni.GetString(s, L"default_lang");
    c.inst_path = configIni.GetString(s, L"inst_path");
    c.launch_in_temp = configIni.GetUInt(s, L"launch_in_temp");
    c.target_machine = configIni.GetString(s, L"target_machine");
    c.uninst_disp_name = configIni.GetString(s, L"uninst_disp_name");
    if (c.name_local.empty()) c.name_local = c.name_eng;
    if (c.uninst_disp_name.empty()) c.uninst_disp_name = c.name_eng;
    config = std::move(c);

    langs.AddFromZip(zip, config.lang_folder);
    if (langs.files.empty()) {
        SetupSeams().messageBox(nullptr, L"Critial Error - no language file found.", kCaption, MB_ICONWARNING);
        return false;
    }
    ReadLanguageNames();
    if (!config.default_lang.empty()) langs.SelectByName(config.default_lang);
    if (!installFolderOverride.empty()) config.inst_path = installFolderOverride;
    ExpandPathVariables(config.inst_path);
    return true;
}

void CSetupData::ReadLanguageNames() {
    for (SLangFile& f : langs.files) {
        XByteBuffer text;
        if (!ReadWholeFile(PathJoin(config.lang_folder, f.fileName), text)) continue;
        XIniFile ini(CP_UTF8);
        if (!ini.LoadMemory(text.Data(), static_cast<size_t>(text.Length()))) continue;
        f.displayName = ini.GetString(L"INSTALLER", L"LANG_NAME", f.displayName.c_str());
    }
}

bool CSetupData::LoadLanguage(const std::wstring& file, const std::wstring& fallbackFile) {
    XByteBuffer lang, fallback;
    if (!ReadWholeFile(PathJoin(config.lang_folder, file), lang)) return false;
    if (!fallbackFile.empty() && !ReadWholeFile(PathJoin(config.lang_folder, fallbackFile), fallback)) return false;
    XLangSettings settings;
    settings.lineBreakTag = 1;
    settings.fontName = L"MS Shell Dlg";
    settings.fontSize = 8;
    XLangTable& table = langTable ? *langTable : GetLangTable();
    return table.LoadFromMemory(Span(lang), Span(fallback), settings);
}
