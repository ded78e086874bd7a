// The dispatch of the package scripts' built-in calls and the built-ins that
// steer the installer itself: flow, configuration, command line, language,
// window, message boxes, text helpers and the version check.
#include "setup/SetupBuiltins.h"

#include <richedit.h>

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <memory>

#include "foundation/XByteBuffer.h"
#include "foundation/XHttp.h"
#include "foundation/XIniFile.h"
#include "foundation/XLangTable.h"
#include "foundation/XMemoryWriteStream.h"
#include "foundation/XShellUtil.h"
#include "foundation/XTrace.h"
#include "script/XScriptValue.h"
#include "setup/CCommandLine.h"
#include "setup/CSetupData.h"
#include "setup/SetupCommandIds.h"
#include "setup/SetupEndpoints.h"
#include "setup/SetupPath.h"
#include "setup/SetupSeams.h"
#include "setup/SetupSysInfo.h"
#include "skin/core/AControlBase.h"
#include "skin/core/XSkinControlInterfaces.h"
#include "skin/core/XXSkin.h"
#include "skin/script/XSkinScriptHost.h"

namespace {

// Lowercases each character with the C library's towlower, under the current locale. It serves the
// case-blind comparisons of folder names, the command line's argument 0 and language titles.
std::wstring Lower(std::wstring text) {
    for (wchar_t& ch : text) ch = static_cast<wchar_t>(std::towlower(ch));
    return text;
}

// Exact, case-sensitive match of the dispatched key, including its argument suffix. Handlers that
// serve several keys use it to tell them apart. Call returns before dispatch when the key is null,
// so c.key is never null here.
bool Is(const SetupBuiltinCall& c, const wchar_t* key) { return std::wcscmp(c.key, key) == 0; }

// Null both when no skin is loaded and when the id is unknown, so every caller must check the
// pointer.
AControlBase* ControlById(ISetupBuiltinHost& host, int id) {
    XXSkin* skin = host.Skin();
    return skin ? skin->Ids().FindControl(static_cast<UINT>(id)) : nullptr;
}

// Version-check download buffers, kept by request id until the completion.
std::unordered_map<uint32_t, std::unique_ptr<XMemoryWriteStream>>& VersionDownloads() {
    // A function-local static, so every CSetupBuiltins object shares the map. Each entry owns its
    // stream until OnHttpComplete removes it.
    static std::unordered_map<uint32_t, std::unique_ptr<XMemoryWriteStream>> downloads;
    return downloads;
}

}  // namespace

// The host's window is passed as owner, and the button code that the seam's box returns is handed
// back unchanged.
int ISetupBuiltinHost::ShowMessageBox(const wchar_t* text, const wchar_t* caption, UINT style) {
    return SetupSeams().messageBox(Hwnd(), text, caption, style);
}

std::wstring ISetupBuiltinHost::BrowseFolder(const std::wstring& initialFolder, const std::wstring& title) {
    return SetupSeams().browseFolder(Hwnd(), initialFolder, title);
}

namespace {

// Read cursor over an in-memory RTF buffer. offset counts the bytes already handed to the rich
// edit control and never passes size.
struct RtfSource {
    const uint8_t* bytes;
    size_t size, offset;
};

// EDITSTREAM callback that the control calls repeatedly. It copies min(wanted, left) bytes: wanted
// 4096 with 1000 left gives 1000, and the next call gives 0, which ends the stream. Returning 0
// reports no error.
DWORD CALLBACK ReadRtfSource(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* got) {
    RtfSource& from = *reinterpret_cast<RtfSource*>(cookie);
    const size_t left = from.size - from.offset;
    // A negative request is treated as a request for nothing.
    const size_t count = wanted < 0 ? 0 : (static_cast<size_t>(wanted) < left ? static_cast<size_t>(wanted) : left);
    std::memcpy(buffer, from.bytes + from.offset, count);
    from.offset += count;
    *got = static_cast<LONG>(count);
    return 0;
}

}  // namespace

// The source can live on this stack frame because SendMessageW returns only after the control has
// pulled every byte through the callback.
bool StreamRtfToWindow(HWND window, const uint8_t* bytes, size_t size) {
    RtfSource source{bytes, size, 0};
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
    stream.pfnCallback = &ReadRtfSource;
    ::SendMessageW(window, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    // The message's own return value is ignored; only the error code stored in dwError decides the
    // result.
    return stream.dwError == 0;
}

// False only when the package file cannot be read. A missing skin, an unknown id or a control that
// is not a hosted window counts as success with nothing loaded.
bool ISetupBuiltinHost::LoadRtf(UINT controlId, const std::wstring& fileName) {
    XByteBuffer bytes;
    if (!ReadPackageFile(fileName, bytes)) return false;
    XXSkin* skin = Skin();
    AControlBase* control = skin ? skin->Ids().FindControl(controlId) : nullptr;
    IXSkinWindow* hosted = control ? control->AsWindow() : nullptr;
    if (!hosted) return true;  // nothing to stream into
    return StreamRtfToWindow(hosted->GetWindowHandle(), bytes.Data(), static_cast<size_t>(bytes.Length()));
}

// The name reaches the package lookup unchanged, so callers turn '/' into '\\' first.
bool ISetupBuiltinHost::ReadPackageFile(const std::wstring& name, XByteBuffer& bytes) {
    return Data().ReadWholeFile(name, bytes);
}

// An index out of range, a missing array or slot, a value that does not dereference, or a null
// text all give an empty string. A script that passes fewer arguments than its key promises
// therefore reads blanks.
std::wstring SetupBuiltinCall::Text(int index) const {
    if (index < 0 || index >= count || !args || !args[index]) return std::wstring();
    const XScriptValue* value = args[index]->Deref();
    const wchar_t* text = value ? value->Text() : nullptr;
    return text ? std::wstring(text) : std::wstring();
}

// Same guards as Text, with 0 as the fallback.
int SetupBuiltinCall::Int(int index) const {
    if (index < 0 || index >= count || !args || !args[index]) return 0;
    const XScriptValue* value = args[index]->Deref();
    return value ? value->Int() : 0;
}

CSetupBuiltins::CSetupBuiltins(ISetupBuiltinHost& owner) : host(owner) {}

int CSetupBuiltins::Call(const wchar_t* key, XScriptValue** args, int count, XScriptValue* result) {
    // Registration is lazy and runs once per object, on the first call whatever its key, even a
    // null one.
    if (!registered_) {
        Register();
        RegisterSystem();
        registered_ = true;
    }
    // A null or unknown key returns 0, so the caller can treat the call as unhandled.
    if (!key) return 0;
    const auto found = table_.find(key);
    if (found == table_.end()) return 0;
    // When the caller gives no result slot, handlers write into this local value instead, so no
    // handler needs a null check on c.result.
    XScriptValue scratch;
    const SetupBuiltinCall call{key, args, count, result ? result : &scratch};
    // Calls the member-function pointer on this object, and its return value becomes Call's. Among
    // the handlers in these files, only StartInstall returns 0, in its two cases of a missing
    // setting.
    return (this->*found->second)(call);
}

// A key is 'Name@' plus one letter per argument: 's' for text, 'i' for an integer, 'v' for none.
// Overloads such as DoExit@v and DoExit@i are separate entries that may share a handler, which
// then tests c.key again. Add overwrites, so a duplicate key keeps the last handler.
void CSetupBuiltins::Register() {
    Add(L"StartInstall@v", &CSetupBuiltins::StartInstall);
    Add(L"DoExit@v", &CSetupBuiltins::DoExit);
    Add(L"DoExit@i", &CSetupBuiltins::DoExit);
    Add(L"DoSelectFolder@ss", &CSetupBuiltins::DoSelectFolder);
    Add(L"SetInstallPath@s", &CSetupBuiltins::SetInstallPath);
    Add(L"GetInstallPath@v", &CSetupBuiltins::GetInstallPath);
    Add(L"SetName@s", &CSetupBuiltins::SetName);
    for (const wchar_t* key : {L"GetAppVersion@v", L"GetBetaVersion@v", L"GetTargetMachine@v", L"GetUninstDispName@v"})
        Add(key, &CSetupBuiltins::ConfigValue);
    Add(L"GetPackingDate@s", &CSetupBuiltins::GetPackingDate);
    Add(L"GetCommandLine@v", &CSetupBuiltins::GetCommandLine);
    Add(L"GetCommandLine@i", &CSetupBuiltins::GetCommandLine);
    Add(L"GetParam@i", &CSetupBuiltins::GetCommandLine);
    Add(L"IsCommandLineAuto@v", &CSetupBuiltins::CommandLineFlag);
    Add(L"IsCommandLineSilent@v", &CSetupBuiltins::CommandLineFlag);
    Add(L"SetupFileNameHasString@s", &CSetupBuiltins::SetupFileNameHasString);
    for (const wchar_t* key : {L"SetLanguage@s", L"GetLanguage@v", L"GetLanguageAsLocal@v", L"LANG@s"})
        Add(key, &CSetupBuiltins::Language);
    for (const wchar_t* key : {L"SetTitle@s", L"HideWindow@v", L"ShowMainWindow@i", L"IsShiftPressing@v"})
        Add(key, &CSetupBuiltins::Window);
    for (const wchar_t* key : {L"SetFocusByID@i", L"GetControlText@i", L"SetControlEnable@ii", L"LoadRTF@is"})
        Add(key, &CSetupBuiltins::Control);
    for (const wchar_t* key : {L"MessageBox@s", L"MessageBox@i", L"MessageBox@si"})
        Add(key, &CSetupBuiltins::MessageBox);
    for (const wchar_t* key : {L"GetYYYYMMDD@v", L"GetTime@v", L"Int2HexStr@i", L"RemoveEndBS@s", L"HasString@ss",
                               L"IsValidEmail@s"})
        Add(key, &CSetupBuiltins::TextHelper);
    Add(L"CheckVersionAsync@ssssss", &CSetupBuiltins::CheckVersionAsync);
}

// ---- Installation flow ----

int CSetupBuiltins::StartInstall(const SetupBuiltinCall& c) {
    const SSetupConfig& config = host.Data().config();
    // Until SetName and SetInstallPath have both given values, a box tells the script author what
    // is missing. The call then returns 0 and leaves the result untouched.
    if (config.name_eng.empty()) {
        host.ShowMessageBox(L"call SetName() first", L"", MB_OK);
        return 0;
    }
    if (config.inst_path.empty()) {
        host.ShowMessageBox(L"call SetInstallPath() first", L"", MB_OK);
        return 0;
    }
    const bool valid = IsValidInstallPath(config.inst_path);
    c.result->SetInt(valid ? 1 : 0);
    // The command is posted, not sent, so the install starts from the window's WM_COMMAND handler
    // after the script call has returned. An invalid path gives result 0 and starts nothing.
    if (valid) ::PostMessageW(host.Hwnd(), WM_COMMAND, ID_SETUP_START_INSTALL, 0);
    return 1;
}

int CSetupBuiltins::DoExit(const SetupBuiltinCall& c) {
    // Only the @i overload passes a code. DoExit@v passes withCode false and 0.
    const bool withCode = Is(c, L"DoExit@i");
    host.RequestExit(withCode, withCode ? c.Int(0) : 0);
    return 1;
}

std::wstring CSetupBuiltins::CompleteSelectedFolder(const std::wstring& chosen, const std::wstring& productName) {
    // An empty choice stays empty.
    if (chosen.empty()) return chosen;
    // A drive root gets the product name appended: 'D:\\' with product 'App' gives 'D:\\App'.
    if (IsDriveRoot(chosen)) {
        std::wstring root = chosen;
        AddEndBS(root);
        return root + productName;
    }
    const std::wstring last = Lower(FileNameOfPath(chosen));
    // The product name is appended unless the last part of the path already contains it, compared
    // case-blind. 'C:\\Tools' gives 'C:\\Tools\\App', while 'C:\\My App Files' stays as it is. An
    // empty last part is also joined.
    if (last.empty() || last.find(Lower(productName)) == std::wstring::npos)
        return PathJoin(chosen, productName, L"\\");
    return chosen;
}

int CSetupBuiltins::DoSelectFolder(const SetupBuiltinCall& c) {
    std::wstring initial = c.Text(0);
    // When the initial folder is not an existing directory, the dialog starts from its parent if
    // that exists. Otherwise the initial text is kept as given.
    if (!initial.empty() && !(::GetFileAttributesW(initial.c_str()) != INVALID_FILE_ATTRIBUTES &&
                              (::GetFileAttributesW(initial.c_str()) & FILE_ATTRIBUTE_DIRECTORY))) {
        // Trace: the absent 'C:\\Program Files\\App\\' loses its trailing backslash, is cut after
        // the last remaining one, and becomes 'C:\\Program Files\\'.
        std::wstring parent = initial;
        RemoveEndBS(parent);
        const size_t slash = parent.find_last_of(L'\\');
        if (slash != std::wstring::npos) {
            parent.resize(slash + 1);
            const DWORD attributes = ::GetFileAttributesW(parent.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) initial = parent;
        }
    }
    // Argument 1 is the dialog title. The result is the chosen folder after
    // CompleteSelectedFolder.
    const std::wstring chosen = host.BrowseFolder(initial, c.Text(1));
    c.result->SetString(CompleteSelectedFolder(chosen, host.Data().config().name_eng));
    return 1;
}

int CSetupBuiltins::SetInstallPath(const SetupBuiltinCall& c) {
    std::wstring& folder = host.Data().config().inst_path;
    // The text is stored even when it is invalid. The result only reports validity, and
    // StartInstall checks the path again.
    folder = c.Text(0);
    c.result->SetInt(IsValidInstallPath(folder) ? 1 : 0);
    return 1;
}

int CSetupBuiltins::GetInstallPath(const SetupBuiltinCall& c) {
    std::wstring folder = host.Data().config().inst_path;
    // A trailing backslash is added so that scripts can append file names. An empty path stays
    // empty.
    if (!folder.empty()) AddEndBS(folder);
    c.result->SetString(folder);
    return 1;
}

int CSetupBuiltins::SetName(const SetupBuiltinCall& c) {
    // StartInstall requires this name, and DoSelectFolder appends it to the chosen folder.
    host.Data().config().name_eng = c.Text(0);
    return 1;
}

// ---- Configuration, package and command line ----

int CSetupBuiltins::ConfigValue(const SetupBuiltinCall& c) {
    const SSetupConfig& config = host.Data().config();
    // Four keys share this handler, and the last branch serves GetUninstDispName@v. Only the beta
    // version is returned as an integer.
    if (Is(c, L"GetAppVersion@v")) c.result->SetString(config.app_version);
    else if (Is(c, L"GetBetaVersion@v")) c.result->SetInt(static_cast<int32_t>(config.beta_version));
    else if (Is(c, L"GetTargetMachine@v")) c.result->SetString(config.target_machine);
    else c.result->SetString(config.uninst_disp_name);
    return 1;
}

std::wstring CSetupBuiltins::FormatLocalTime(int64_t time, const std::wstring& format) {
    if (format.empty()) return std::wstring();
    // Only conversions the run-time knows reach it: an unknown one would call
    // the invalid-parameter handler on Windows (the crash report's).
    static const wchar_t kKnown[] = L"aAbBcdHIjmMpSUwWxXyYzZ%";
    // Each '%' must be followed by a known conversion letter, optionally after the '#' flag.
    // Otherwise the whole format is rejected: '%Y-%m-%d' passes, while '%Q' or a trailing '%'
    // gives empty. Moving i onto the conversion letter makes '%%' count once.
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != L'%') continue;
        size_t next = i + 1;
        if (next < format.size() && format[next] == L'#') ++next;
        if (next >= format.size() || !std::wcschr(kKnown, format[next])) return std::wstring();
        i = next;
    }
    __time64_t value = time;
    struct tm local{};
    // A time that _localtime64_s cannot convert gives an error code and an empty result.
    if (_localtime64_s(&local, &value) != 0) return std::wstring();
    wchar_t buffer[1024];
    const size_t written = std::wcsftime(buffer, 1024, format.c_str(), &local);
    // wcsftime returns 0 both when the text does not fit in 1024 characters and when the output is
    // empty. Both cases give an empty string.
    if (written == 0) return std::wstring();
    return std::wstring(buffer, written);
}

int CSetupBuiltins::GetPackingDate(const SetupBuiltinCall& c) {
    int64_t when = host.Data().payload().pack_time;
    // A stored pack time of 0 falls back to the current time.
    if (when == 0) when = _time64(nullptr);
    c.result->SetString(FormatLocalTime(when, c.Text(0)));
    return 1;
}

int CSetupBuiltins::GetCommandLine(const SetupBuiltinCall& c) {
    const CCommandLine& line = host.CommandLine();
    // @v gives the whole argument text, @i one argument by index (GetArg), and GetParam@i one
    // parameter by index (GetParam).
    if (Is(c, L"GetCommandLine@v")) {
        XTrace(L"GetCommandLine() =='%ls'", line.ArgumentText().c_str());
        c.result->SetString(line.ArgumentText());
    } else if (Is(c, L"GetCommandLine@i")) {
        c.result->SetString(line.GetArg(c.Int(0)));
    } else {
        c.result->SetString(line.GetParam(c.Int(0)));
    }
    return 1;
}

int CSetupBuiltins::CommandLineFlag(const SetupBuiltinCall& c) {
    const CCommandLine& line = host.CommandLine();
    // Either flag is stored as an integer result.
    c.result->SetInt(Is(c, L"IsCommandLineAuto@v") ? line.Automatic() : line.Silent());
    return 1;
}

int CSetupBuiltins::SetupFileNameHasString(const SetupBuiltinCall& c) {
    // Case-blind search of the command line's argument 0 for the text. An empty text always
    // matches, because find of an empty string returns 0.
    const std::wstring path = Lower(host.CommandLine().GetArg(0));
    c.result->SetInt(path.find(Lower(c.Text(0))) != std::wstring::npos ? 1 : 0);
    return 1;
}

// ---- Language and window ----

int CSetupBuiltins::Language(const SetupBuiltinCall& c) {
    CLangFileList& langs = host.Data().langs();
    if (Is(c, L"SetLanguage@s")) {
        // The selection changes here, but the posted command applies the language only after the
        // script call returns.
        langs.SelectByName(c.Text(0));
        ::PostMessageW(host.Hwnd(), WM_COMMAND, ID_SETUP_APPLY_LANGUAGE, 0);
    } else if (Is(c, L"GetLanguage@v")) {
        c.result->SetString(Lower(langs.GetSelectedTitle()));
    } else if (Is(c, L"GetLanguageAsLocal@v")) {
        const int selected = langs.selected();
        // A selected index outside the list, such as a negative one, gives an empty name.
        const bool valid = selected >= 0 && selected < static_cast<int>(langs.files().size());
        c.result->SetString(valid ? langs.files()[static_cast<size_t>(selected)].displayName : std::wstring());
    } else {
        // LANG@s looks up the key in the INSTALLER section of the package's table, or of the
        // global table when the package has none. A missing key gives empty.
        XLangTable* table = host.Data().langTable() ? host.Data().langTable() : &GetLangTable();
        const std::wstring key = c.Text(0);
        const wchar_t* text = table->GetText(key.c_str(), L"INSTALLER");
        c.result->SetString(text ? text : L"");
    }
    return 1;
}

int CSetupBuiltins::Window(const SetupBuiltinCall& c) {
    if (Is(c, L"SetTitle@s")) {
        // The title is stored even when there is no window yet, and MessageBox and CloseApp use it
        // as the caption.
        host.Data().config().title = c.Text(0);
        if (host.Hwnd()) ::SetWindowTextW(host.Hwnd(), host.Data().config().title.c_str());
    } else if (Is(c, L"HideWindow@v")) {
        if (host.Hwnd()) ::ShowWindow(host.Hwnd(), SW_HIDE);
    } else if (Is(c, L"ShowMainWindow@i")) {
        const bool show = c.Int(0) != 0;
        // Unlike HideWindow, this goes through the host's SetVisible.
        host.SetVisible(show);
    } else {
        // The high bit of GetKeyState is set while the key is down. Either shift key counts.
        const bool down = (::GetKeyState(VK_LSHIFT) & 0x8000) || (::GetKeyState(VK_RSHIFT) & 0x8000);
        c.result->SetInt(down ? 1 : 0);
    }
    return 1;
}

int CSetupBuiltins::Control(const SetupBuiltinCall& c) {
    if (Is(c, L"LoadRTF@is")) {
        // LoadRTF turns '/' into '\\' for the package lookup. It returns 1 even on failure, which
        // leaves only a trace.
        std::wstring name = c.Text(1);
        for (wchar_t& ch : name)
            if (ch == L'/') ch = L'\\';
        if (!host.LoadRtf(static_cast<UINT>(c.Int(0)), name)) XTrace(L"LoadRTF(%ls);==FALSE", name.c_str());
        return 1;
    }
    // For the other three keys, argument 0 is the control id. An unknown id or a missing skin does
    // nothing, and GetControlText then gives empty.
    AControlBase* control = ControlById(host, c.Int(0));
    if (Is(c, L"SetFocusByID@i")) {
        if (control) host.Skin()->SetFocusControl(control);
    } else if (Is(c, L"GetControlText@i")) {
        c.result->SetString(control ? control->GetText() : std::wstring());
    } else if (control) {
        // The last branch serves SetControlEnable@ii and passes argument 1 as the enable flag.
        control->Enable(c.Int(1));
    }
    return 1;
}

int CSetupBuiltins::MessageBox(const SetupBuiltinCall& c) {
    const bool withStyle = Is(c, L"MessageBox@si");
    // While the window is hidden, no box is shown. @si reports 1, which is IDOK, and the other two
    // overloads leave the result unset.
    if (!host.IsVisible()) {
        if (withStyle) c.result->SetInt(1);
        return 1;
    }
    std::wstring text = c.Text(0);
    // MessageBox@i shows the integer in decimal.
    if (Is(c, L"MessageBox@i")) text = std::to_wstring(c.Int(0));
    // The MB_ style from argument 1 goes straight to the box, and the button pressed becomes the
    // result.
    const UINT style = withStyle ? static_cast<UINT>(c.Int(1)) : MB_OK;
    const int pressed = host.ShowMessageBox(text.c_str(), host.Data().config().title.c_str(), style);
    if (withStyle) c.result->SetInt(pressed);
    return 1;
}

int CSetupBuiltins::TextHelper(const SetupBuiltinCall& c) {
    if (Is(c, L"GetYYYYMMDD@v")) {
        const SYSTEMTIME now = SetupSeams().localTime();
        // The value is year*10000 + month*100 + day, so month 3, day 7 adds 307 to the year part.
        c.result->SetInt(now.wYear * 10000 + now.wMonth * 100 + now.wDay);
    } else if (Is(c, L"GetTime@v")) {
        // Only the low 32 bits of the 64-bit time are kept, read as a signed int.
        c.result->SetInt(static_cast<int32_t>(static_cast<uint32_t>(_time64(nullptr))));
    } else if (Is(c, L"Int2HexStr@i")) {
        wchar_t text[16];
        // Always eight lowercase hex digits after '0x': -1 gives 0xffffffff and 255 gives
        // 0x000000ff. The 16-character buffer holds those ten characters and the terminator.
        std::swprintf(text, 16, L"0x%08x", static_cast<unsigned>(c.Int(0)));
        c.result->SetString(text);
    } else if (Is(c, L"RemoveEndBS@s")) {
        std::wstring path = c.Text(0);
        RemoveEndBS(path);
        c.result->SetString(path);
    } else if (Is(c, L"HasString@ss")) {
        // Case-sensitive. An empty second text always matches.
        c.result->SetInt(c.Text(0).find(c.Text(1)) != std::wstring::npos ? 1 : 0);
    } else {
        c.result->SetInt(IsValidEmail(c.Text(0)) ? 1 : 0);
    }
    return 1;
}

// ---- Version check ----

int CSetupBuiltins::CheckVersionAsync(const SetupBuiltinCall& c) {
    // Arguments: 0 is the package ini, 1 and 2 are its section and key, 3 is the URL, and 4 and 5
    // are the server ini's section and key. The comparison happens later, in OnHttpComplete.
    XTrace(L"CheckVersionAsync(%ls);", c.Text(3).c_str());
    versionUrl_ = RedirectServiceUrl(c.Text(3));
    versionSection_ = c.Text(4);
    versionKey_ = c.Text(5);
    // Clearing the id first means an earlier request still in flight is ignored when it completes.
    // Any early return therefore leaves no check pending.
    versionRequest_ = 0;
    XByteBuffer bytes;
    XIniFile local;
    if (!host.ReadPackageFile(SlashesToBackslashes(c.Text(0)), bytes) || !local.LoadMemory(bytes.Data(), static_cast<size_t>(bytes.Length())))
        return 1;
    versionLocal_ = local.GetInt(c.Text(1).c_str(), c.Text(2).c_str());
    // A missing or zero local version skips the request.
    if (versionLocal_ == 0) return 1;
    const SSetupConfig& config = host.Data().config();
    // The user agent joins the product name, the app version and '(Setup)' without spaces.
    const std::wstring agent = config.name_eng + config.app_version + L"(Setup)";
    auto sink = std::make_unique<XMemoryWriteStream>();
    uint32_t id = 0;
    // The buffer is kept in the shared map under the request id only when the start succeeded.
    // Otherwise it is freed on return. The window receives the completion message because its
    // handle is passed.
    if (XHttp::Start(versionUrl_, sink.get(), host.Hwnd(), agent.c_str(), &id)) {
        versionRequest_ = id;
        VersionDownloads()[id] = std::move(sink);
    }
    return 1;
}

bool CSetupBuiltins::OnHttpComplete(WPARAM requestId, LPARAM success) {
    auto& downloads = VersionDownloads();
    const auto found = downloads.find(static_cast<uint32_t>(requestId));
    // False only for ids that no built-in stored, so the window can pass the message on.
    if (found == downloads.end()) return false;
    std::unique_ptr<XMemoryWriteStream> body = std::move(found->second);
    // A known id's buffer is removed whatever the outcome, so a superseded or failed request still
    // frees it.
    downloads.erase(found);
    // Only the newest request counts. An older id or a failed download ends here.
    if (static_cast<uint32_t>(requestId) != versionRequest_ || success == 0) return true;
    versionRequest_ = 0;
    XIniFile server;
    if (!body->Data() || !server.LoadMemory(body->Data(), static_cast<size_t>(body->GetSize()))) return true;
    const int serverValue = server.GetInt(versionSection_.c_str(), versionKey_.c_str());
    // A zero or missing server value runs no script.
    if (serverValue == 0) return true;
    wchar_t script[64];
    // Server 120 and local 115 run 'OnCheckVersion(120, 115);' in the skin, and the script decides
    // what the comparison means.
    std::swprintf(script, 64, L"OnCheckVersion(%d, %d);", serverValue, versionLocal_);
    host.RunScript(script);
    XSkinDebugPrintf(L"%ls", script);
    return true;
}
