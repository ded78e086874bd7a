/*
 * Runs the setup program's main window. It reads the embedded configuration and data, creates a
 * skinned window whose scripts drive the setup pages, and carries the extraction of the package
 * files. Control flows from `RunMainWindow` through `Init` (integrity check, data, optional
 * relaunch from a temp copy, window, command ids, skin) into the message loop. Scripts call back
 * through `OnScriptInit` and `OnCallFunc`, and commands arrive in `OnCommand`. A thread started by
 * `DoInstall` reports back through registered messages, whose pointers `HandleMessage` checks
 * against `handover_`. `installState_`, `extractionRunning_`, `closeHeld_` and `exitRequested_`
 * together decide whether a close request is honoured or deferred.
 */
#include "setup/CMainWnd.h"

#include <shlobj.h>
#include <cstdlib>
#include <cwchar>

#include "controls/XListBox.h"
#include "controls/XProgress.h"
#include "foundation/XHttpMessages.h"
#include "foundation/XLangTable.h"
#include "foundation/XSysUtil.h"
#include "foundation/XTrace.h"
#include "script/XScriptValue.h"
#include "setup/CrashReport.h"
#include "setup/SetupCommandIds.h"
#include "setup/SetupMessageLoop.h"
#include "setup/SetupPath.h"
#include "setup/SetupProcess.h"
#include "setup/SetupSeams.h"
#include "setup/SetupStartup.h"
#include "setup/XExtract.h"
#include "setup/XPngSimple.h"
#include "setup/XZipReader.h"
#include "controls/XControlFactory.h"
#include <clocale>
#include "skin/source/XSkinCreateParam.h"
#include "skin/values/XSkinError.h"
#include "skin/image/XSkinFileMan.h"
#include "skin/core/XSkinMessages.h"
#include "skin/core/XXSkin.h"
#include "skin/script/XSkinScriptHost.h"

namespace skerl {

namespace {

void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // rescanned. Replacing "'" with "\"" in "a'b'" gives "a\"b\"".
    for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Keeps size and z-order. With a work area from 0 to 1920 and an 800-wide window, the left edge
// becomes 560.
void CenterOnWorkArea(HWND window) {
    RECT r{}, area = GetWorkAreaOf(window);
    if (!::GetWindowRect(window, &r)) return;
    const int w = r.right - r.left, h = r.bottom - r.top;
    ::SetWindowPos(window, nullptr, area.left + (area.right - area.left - w) / 2,
                   area.top + (area.bottom - area.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

CMainWnd::CMainWnd(const std::wstring& argumentText) : skin_(std::make_unique<XXSkin>()) {
    // The command line is parsed first so that a "/D:" folder reaches `data_` before `Init` reads
    // anything.
    commandLine_.Init(argumentText);
    data_.SetInstallFolderOverride(commandLine_.InstallFolder());
    data_.SetDebugPrint([](const std::wstring& line) { XSkinDebugPrintf(L"%ls", line.c_str()); });
    LoadRichEditLibrary();
}

CMainWnd::~CMainWnd() {
    // Controls, hosted windows and timers go while the window still exists.
    if (skin_) skin_->Unload(true);
    DestroyWnd();
    // The skin object itself is released only after the window is gone.
    skin_.reset();
}

bool CMainWnd::Init() {
    modulePath_ = ModulePath();
    ::SetCurrentDirectoryW(ModuleFolder().c_str());
    if (!CheckIntegrity(modulePath_)) return false;
    if (!ReadData(data_.payload().config)) {
        SetupSeams().messageBox(nullptr, L"Error at ReadData", CSetupData::kCaption, MB_ICONWARNING);
        return false;
    }
    // If the relaunch succeeds, `Init` returns true without creating a window, and `RunMainWindow`
    // then skips the message loop. A failed relaunch carries on in place.
    if (data_.config().launch_in_temp != 0 && !IsTempCopy()) {
        if (RelaunchFromTemp()) return true;
    }
    if (!RegisterWndClass(kWindowClass, nullptr, ::LoadCursorW(nullptr, IDC_ARROW), 0)) return false;
    const RECT empty{};
    if (!CreateWnd(0, kWindowClass, kWindowTitle, kWindowStyle, empty, nullptr)) return false;
    HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_SETUP_ICON));
    if (icon) ::SetClassLongPtrW(hwnd(), GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
    if (!data_.config().title.empty()) ::SetWindowTextW(hwnd(), data_.config().title.c_str());
    DefineCommandIds();
    if (!LoadSkin()) {
        ::SendMessageW(hwnd(), WM_CLOSE, 0, 0);
        return false;
    }
    if (visible_) CenterOnWorkArea(hwnd());
    return true;
}

bool CMainWnd::RelaunchFromTemp() {
    return ::RelaunchFromTemp(modulePath_, data_.config().name_eng, commandLine_.ArgumentText(), IsElevated2());
}

bool CMainWnd::DefineCommandIds() {
    // Unloads the skin, then maps the command names its scripts use to the ids `OnCommand`
    // handles. `ApplyLanguage` calls it again so the ids and the layout direction follow the newly
    // loaded language.
    skin_->Unload(false);
    static const struct {
        const wchar_t* name;
        UINT id;
    } kNames[] = {{L"CMD_EXIT", CMD_EXIT},     {L"CMD_ERROR_EXIT", CMD_ERROR_EXIT}, {L"CMD_CANCEL", CMD_CANCEL},
                  {L"CMD_NEXT", CMD_NEXT},     {L"CMD_PREV", CMD_PREV},             {L"CMD_MINIMIZE", CMD_MINIMIZE},
                  {L"CMD_SELECT_LANG", CMD_SELECT_LANG}};
    for (const auto& row : kNames) skin_->Ids().SetId(row.name, row.id);
    if (hwnd()) {
        LONG_PTR ex = ::GetWindowLongPtrW(hwnd(), GWL_EXSTYLE);
        // The right-to-left layout bit is set or cleared to match the current language table.
        ex = GetLangTable().IsRightToLeft() ? (ex | WS_EX_LAYOUTRTL) : (ex & ~static_cast<LONG_PTR>(WS_EX_LAYOUTRTL));
        ::SetWindowLongPtrW(hwnd(), GWL_EXSTYLE, ex);
    }
    return true;
}

// ---- Skin and language ----

bool CMainWnd::LoadSkin() {
    // Settings go into the language table before `CreateSkin` so that skin texts see the app name,
    // version and text direction.
    XLangTable& table = GetLangTable();
    XLangSettings settings;
    settings.lineBreakTag = 1;
    settings.rightToLeft = table.IsRightToLeft() ? 1 : 0;
    settings.appName = data_.config().name_local;
    settings.appVersion = data_.config().app_version;
    table.SetSettings(settings);
    return CreateSkin(data_.config().skin_file_name);
}

bool CMainWnd::CreateSkin(const std::wstring& skinFileName) {
    XSkinCreateParam params;
    params.callback = this;
    params.langSection = L"INSTALLER";
    params.customFrame = 1;
    params.styleBits = WS_MINIMIZEBOX;
    params.resizableFrame = 1;
    params.dropShadow = 1;
    params.clearRegionOnUnload = 0;
    // The skin is read from the data zip held in memory.
    const bool loaded = skin_->LoadSkinFromMemory(::GetModuleHandleW(nullptr), hwnd(), data_.dataZip().Data(),
                                                  static_cast<size_t>(data_.dataZip().Length()),
                                                  skinFileName.c_str(), L"", params);
    if (loaded) {
        // `exitRequested_` can be set by a script during loading; the window is then not shown.
        if (!exitRequested_) {
            ::SetFocus(hwnd());
            FitWindowToWorkArea(hwnd());
            skin_->OnHostSize();
            if (visible_) {
                CenterOnWorkArea(hwnd());
                ::ShowWindow(hwnd(), SW_SHOW);
                ::SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
                ::SetTimer(hwnd(), kTopmostTimer, 500, nullptr);
            }
        }
        return true;
    }
    const XSkinErrorInfo& error = skin_->ErrorInfo();
    if (error.error.code == kSkinErrScriptCaller) return true;  // a language change is pending
    std::wstring line = GetSkinErrorText(error);
    // Only the first line of the error text is shown and reported.
    line = line.substr(0, line.find(L'\n'));
    XXSkin::ShowMessageBox(hwnd(), (L"A Critical error has occurred and this program must be terminated.\n\n" + line).c_str(),
                           L"", MB_OK);
    const size_t cut = modulePath_.find_last_of(L"\\/|");
    const std::wstring fileName = cut == std::wstring::npos ? modulePath_ : modulePath_.substr(cut + 1);
    SendErrorReport(L"skerl", L"20201027", fileName + L"; " + line);
    return false;
}

// The value becomes a single-quoted script literal, e.g. string COMMON_PROGRAMS = '<folder>'; so
// single quotes in the path are turned into double quotes. When the folder cannot be found, no
// constant is defined.
void CMainWnd::DefineFolderConstant(const wchar_t* name, int csidl) {
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder))) return;
    std::wstring value = folder;
    ReplaceAll(value, L"'", L"\"");  // a quote would end the literal
    skin_->DoScript((std::wstring(L"string ") + name + L" = '" + value + L"'; ").c_str());
}

void CMainWnd::DefineIntConstant(const wchar_t* name, int value) {
    skin_->DoScript((std::wstring(L"int ") + name + L" = " + std::to_wstring(value) + L"; ").c_str());
}

// Defines the constants first so the config script can use them, then runs that script from the
// data.
bool CMainWnd::OnScriptInit() {
    DefineFolderConstant(L"COMMON_PROGRAMS", CSIDL_COMMON_PROGRAMS);
    DefineFolderConstant(L"COMMON_DESKTOPDIRECTORY", CSIDL_COMMON_DESKTOPDIRECTORY);
    DefineIntConstant(L"MB_YESNO", MB_YESNO);
    DefineIntConstant(L"MB_RETRYCANCEL", MB_RETRYCANCEL);
    DefineIntConstant(L"MB_ICONQUESTION", MB_ICONQUESTION);
    DefineIntConstant(L"MB_SYSTEMMODAL", MB_SYSTEMMODAL);

    const std::wstring& script = data_.config().config_script;
    if (!script.empty()) {
        XByteBuffer bytes;
        std::wstring text;
        if (!data_.ReadWholeFile(script, bytes)) {
            XTrace(L"config script 로드 실패: %ls", script.c_str());
        } else if (!XSkinFileMan::DecodeText(bytes.Data(), bytes.Length(), text)) {
            XTrace(L"config script 읽기 실패");
        } else {
            skin_->DoScript(text.c_str());
        }
    }

    // The language question is asked once: clearing `askLanguage_` keeps the skin reload that
    // follows from asking again.
    if (askLanguage_) {
        askLanguage_ = 0;
        skin_->DoScript(L"OnGetLanguage();");
        const XScriptValue* result = skin_->GetScriptResult();
        result = result ? result->Deref() : nullptr;
        // A different language is taken only if the result is non-empty string text that differs,
        // ignoring case, from the selected title. Returning false after posting the apply-language
        // command lets the skin reload once the current script returns.
        if (result && result->IsStringLike() && result->Text() && *result->Text() &&
            _wcsicmp(result->Text(), data_.langs().GetSelectedTitle().c_str()) != 0) {
            data_.langs().SelectByName(result->Text());
            ::PostMessageW(hwnd(), WM_COMMAND, ID_SETUP_APPLY_LANGUAGE, 0);
            return false;
        }
    }
    return true;
}

bool CMainWnd::ApplyLanguage() {
    if (!LoadLanguage(data_.langs().GetSelectedFile(), data_.langs().englishFile())) return false;
    DefineCommandIds();
    return LoadSkin();
}

void CMainWnd::ShowLanguageMenu() {
    if (data_.langs().files().empty()) return;
    HMENU menu = ::CreatePopupMenu();
    for (size_t i = 0; i < data_.langs().files().size(); ++i) {
        UINT flags = MF_STRING;
        if (static_cast<int>(i) == data_.langs().selected()) flags |= MF_CHECKED;
        ::AppendMenuW(menu, flags, kLanguageMenuFirstId + i, data_.langs().files()[i].displayName.c_str());
    }
    // Menu ids are `kLanguageMenuFirstId + i`, so choosing the third entry returns that id + 2,
    // giving index 2. A result of 0 means the menu was dismissed.
    const int chosen = skin_->TrackPopupMenu(CMD_SELECT_LANG, hwnd(), menu, menu);
    const int index = chosen - static_cast<int>(kLanguageMenuFirstId);
    if (chosen == 0 || index < 0 || index >= static_cast<int>(data_.langs().files().size())) return;
    data_.langs().Select(index);
    ApplyLanguage();
}

// ---- Commands, calls and messages ----

void CMainWnd::OnCommand(UINT id) {
    // Every command is ignored while a built-in runs, for example inside its own message pump.
    if (builtinRunning_) return;
    switch (id) {
    case ID_SETUP_ESCAPE:
        // Escape closes only when idle. The exit commands always post the close, but it still
        // passes through `OnClose`.
        if (installState_ == kIdle) ::PostMessageW(hwnd(), WM_CLOSE, 0, 0);
        break;
    case CMD_EXIT:
    case CMD_CANCEL:
    case CMD_ERROR_EXIT:
        ::PostMessageW(hwnd(), WM_CLOSE, 0, 0);
        break;
    case ID_SETUP_START_INSTALL:
        DoInstall();
        break;
    case ID_SETUP_ENTER:
        RunScript(L"OnEnterKey();");
        break;
    case ID_SETUP_APPLY_LANGUAGE:
        ApplyLanguage();
        break;
    case CMD_MINIMIZE:
        ::ShowWindow(hwnd(), SW_MINIMIZE);
        break;
    case ID_SETUP_RELOAD:
        ::PostMessageW(hwnd(), WM_COMMAND, ID_SETUP_APPLY_LANGUAGE, 0);
        break;
    case CMD_SELECT_LANG:
        ShowLanguageMenu();
        break;
    default:
        break;
    }
}

int CMainWnd::OnCallFunc(const wchar_t* key, XScriptValue** args, int count, XScriptValue* result) {
    // A script running inside a built-in's message pump cannot start another.
    if (builtinRunning_) return 0;
    // While a built-in runs, the skin is disabled and the flag blocks both commands and nested
    // calls. A blocked call returns 0.
    skin_->Enable(0);
    builtinRunning_ = 1;
    const int handled = CallBuiltin(key, args, count, result);
    builtinRunning_ = 0;
    skin_->Enable(1);
    return handled;
}

void CMainWnd::SetControlTextByName(const wchar_t* name, const std::wstring& text) {
    if (AControlBase* control = skin_->FindControlByName(name)) control->SetText(text);
}

void CMainWnd::RunScript(const std::wstring& text) {
    // Does nothing before a skin is loaded or after it is gone.
    if (skin_ && skin_->IsLoaded()) skin_->DoScript(text.c_str());
}

int CMainWnd::ExitCode() const { return SetupExitCode(scriptExitCode_, extractExitCode_); }

bool CMainWnd::OnClose() {
    // Returning false cancels the close. `closeHeld_` is recorded only while the extraction thread
    // runs, so that `OnExtractCompleted` can post the close again once it ends.
    if (skin_->IsScriptRunning() || installState_ == kExtracting) {
        if (extractionRunning_) closeHeld_ = true;
        return false;
    }
    // DoExit puts the state back to idle, but files are still being written:
    // the request waits for the end of the extraction.
    if (extractionRunning_) {
        closeHeld_ = true;
        return false;
    }
    return true;
}

LRESULT CMainWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    const SExtractMessages& m = ExtractMessages();
    switch (msg) {
    case WM_DESTROY:
        ::PostQuitMessage(0);
        // `RunSetupMessageLoop` watches this flag through `DestroyedFlag`.
        destroyed_ = 1;
        return 0;
    case WM_CLOSE:
        if (!OnClose()) return 0;
        break;
    case WM_COMMAND: {
        const UINT code = HIWORD(wParam);
        // High word 0 is a menu command and 1 an accelerator; control notifications take the other
        // branches.
        if (code == 0 || code == 1) {
            OnCommand(LOWORD(wParam));
            return 0;
        }
        if (code == EN_CHANGE) {
            const std::wstring& handler = skin_->EventHandler(kSkinEventOnEditChange);
            // The skin's edit-change handler runs only when no other script is running.
            if (!handler.empty() && !skin_->IsScriptRunning()) skin_->DoScript(handler.c_str());
            return 0;
        }
        break;
    }
    case WM_TIMER:
        if (wParam == kTopmostTimer) {
            ::KillTimer(hwnd(), kTopmostTimer);
            ::SetWindowPos(hwnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
            return 0;
        }
        break;
    default:
        // `WM_NULL` (0) goes straight to default handling, so a registered id left at 0 cannot
        // match it.
        if (msg == 0) break;
        // The pointers of these messages are read (and the completion's
        // freed) only when the extraction thread recorded them: anyone can
        // send a registered message.
        if (msg == m.openFile) {
            if (!handover_.Has(reinterpret_cast<const void*>(wParam)) ||
                !handover_.Has(reinterpret_cast<const void*>(lParam)))
                return 0;
            // The returned path pointer becomes the message result the extraction thread receives.
            return reinterpret_cast<LRESULT>(OnExtractOpenFile(reinterpret_cast<const wchar_t*>(wParam),
                                                               reinterpret_cast<const wchar_t*>(lParam)));
        }
        if (msg == m.progress) {
            OnExtractProgress(static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
            return 0;
        }
        if (msg == m.completed) {
            // `Take` removes the record, so each completion is processed and its path freed only
            // once.
            if (handover_.Take(reinterpret_cast<const void*>(lParam)))
                OnExtractCompleted(static_cast<int>(wParam), reinterpret_cast<wchar_t*>(lParam));
            return 0;
        }
        if (msg == m.cantOpenFile) {
            if (!handover_.Has(reinterpret_cast<const void*>(wParam))) return 0;
            return OnExtractCantOpenFile(reinterpret_cast<const wchar_t*>(wParam));
        }
        if (msg == WM_XHTTP_COMPLETE && builtins_.OnHttpComplete(wParam, lParam)) return 0;
        if (msg == m.setExitCode) {
            // Only the highest exit code reported by the thread is kept.
            if (static_cast<uint32_t>(wParam) > extractExitCode_) extractExitCode_ = static_cast<uint32_t>(wParam);
            return 0;
        }
        break;
    }
    return DefaultHandling(msg, wParam, lParam);
}

// ---- Extraction, window side ----

void CMainWnd::DoInstall() {
    // Guards against starting a second extraction while one is marked or still running.
    if (installState_ == kExtracting || extractionRunning_) {
        XTrace(L"DoInstall() 중복 호출");
        return;
    }
    installState_ = kExtracting;
    // Close is disabled in the system menu while files are written; `OnExtractCompleted`
    // re-enables it.
    if (HMENU menu = ::GetSystemMenu(hwnd(), FALSE)) ::EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
    RunScript(L"OnBeforeExtract();");
    // `OnBeforeExtract` may call `RequestExit`, which sets the state back to idle and posts a
    // close; no thread is started then.
    if (exitRequested_) return;
    // -1 matches no position, so the first progress report always updates the display.
    lastProgress_ = -1;
    extractionRunning_ = StartExtractThread(hwnd(), modulePath_, data_.payload().stub_size, data_.payload().archive_size,
                                            data_.config().inst_path, &handover_);
    // A thread that fails to start goes down the failure path with result 1 and no path, so the
    // failure script still runs.
    if (!extractionRunning_) OnExtractCompleted(1, nullptr);
}

const wchar_t* CMainWnd::OnExtractOpenFile(const wchar_t* entryName, const wchar_t* proposedPath) {
    if (!skin_ || !skin_->IsLoaded()) return nullptr;
    std::wstring call = L"OnOpenFileToWrite('" + std::wstring(entryName ? entryName : L"") + L"');";
    // The entry name sits between single quotes: a quote in it becomes '"'.
    const size_t open = 19, close = call.size() - 3;
    for (size_t i = open; i < close; ++i)
        if (call[i] == L'\'') call[i] = L'"';
    // The thread's proposed path stays the target unless the script returns string text to use
    // instead.
    lastTarget_ = proposedPath ? proposedPath : L"";
    skin_->DoScript(call.c_str());
    if (const XScriptValue* result = skin_->GetScriptResult()) {
        result = result->Deref();
        if (result && result->IsStringLike()) lastTarget_ = result->Text() ? result->Text() : L"";
    }
    const std::wstring shown = lastTarget_.empty() ? std::wstring(entryName ? entryName : L"") : lastTarget_;
    SetControlTextByName(L"STATIC_CUR_FILE_NAME", shown);
    if (auto* list = dynamic_cast<XListBox*>(skin_->FindControlByName(L"LISTBOX_FILES"))) {
        list->AddItem(shown, true);
        list->EnsureVisible(list->Count() - 1);
    }
    // The pointer refers into `lastTarget_` and stays valid until the next call replaces it.
    return lastTarget_.c_str();
}

void CMainWnd::OnExtractProgress(uint32_t done, uint32_t total) {
    // Progress is kept in tenths of a percent. 1 of 3 files gives `MulDiv` 333 and the text "33%".
    // Repeated positions are skipped so the controls are not redrawn.
    const int position = total ? ::MulDiv(static_cast<int>(done), 1000, static_cast<int>(total)) : 0;
    if (position == lastProgress_) return;
    lastProgress_ = position;
    if (auto* progress = dynamic_cast<XProgress*>(skin_->FindControlByName(L"PROGRESS_INSTALL")))
        progress->SetPos(position);
    wchar_t text[16];
    std::swprintf(text, 16, L"%d%%", position / 10);
    SetControlTextByName(L"STATIC_INSTALL_STATE", text);
}

int CMainWnd::OnExtractCantOpenFile(const wchar_t* path) {
    // When the window is hidden, the error is ignored without asking.
    if (!visible_) return IDIGNORE;
    const wchar_t* found = GetLangTable().GetText(L"MSG_FILE_OPEN_ERROR", L"INSTALLER");
    std::wstring text = found ? found : L"";
    // The `${str1}` placeholder in the language text takes the path. The message box's button
    // (retry or cancel) is returned to the thread.
    ReplaceAll(text, L"${str1}", path ? path : L"");
    return XXSkin::ShowMessageBox(hwnd(), text.c_str(), data_.config().title.c_str(), MB_ICONERROR | MB_RETRYCANCEL);
}

void CMainWnd::OnExtractCompleted(int result, wchar_t* pathCopy) {
    extractionRunning_ = false;
    // Nothing is being written any more: the system menu may close again.
    if (HMENU menu = ::GetSystemMenu(hwnd(), FALSE)) ::EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
    // The path is copied before the thread's buffer is released with `std::free`.
    const std::wstring path = pathCopy ? pathCopy : L"";
    std::free(pathCopy);
    if (result == 0) {
        installState_ = kExtractOk;
        RunScript(L"OnSuccess();");
    } else {
        installState_ = kExtractFailed;
        std::wstring text = GetExtractErrorText(result, path, GetLangTable());
        // The error text goes into a single-quoted script literal, so quotes in it become double
        // quotes.
        ReplaceAll(text, L"'", L"\"");
        RunScript(L"OnFailed('" + text + L"');");
    }
    // A hidden window, or a close deferred during extraction, closes now that writing has ended.
    if (!visible_ || closeHeld_) {
        closeHeld_ = false;
        ::PostMessageW(hwnd(), WM_CLOSE, 0, 0);
    }
}

// ---- Built-ins ----

// The interim table: what the package scripts need to install before the
// full set of built-ins exists.
int CMainWnd::CallBuiltin(const wchar_t* key, XScriptValue** args, int count, XScriptValue* result) {
    return builtins_.Call(key, args, count, result);
}

void CMainWnd::SetVisible(bool visible) {
    // Before the skin is loaded, visibility is only remembered; `CreateSkin` applies it when
    // showing the window.
    visible_ = visible ? 1 : 0;
    if (skin_ && skin_->IsLoaded() && hwnd()) ::ShowWindow(hwnd(), visible_ ? SW_SHOW : SW_HIDE);
}

void CMainWnd::RequestExit(bool withCode, int code) {
    // The code is stored only when given. Setting the state to idle lets `OnClose` allow the close
    // unless the thread is still running.
    if (withCode) scriptExitCode_ = code;
    exitRequested_ = 1;
    installState_ = kIdle;
    ::PostMessageW(hwnd(), WM_CLOSE, 0, 0);
}

// ---- The run ----

int RunMainWindow(const std::wstring& argumentText) {
    RegisterSetupImageDecoders();
    RegisterSetupSkinArchive();
    InstallSkinControls();
    ExtractMessages();
    // The zip reader's case-insensitive name comparison follows the user's
    // code page.
    std::setlocale(LC_CTYPE, "");
    auto window = std::make_unique<CMainWnd>(argumentText);
    if (!window->Init()) return kExitWindowFailed;
    int exitCode = 0;
    // The loop runs only with a live window, so a relaunch from temp or an early destroy skips it.
    if (window->hwnd() && !*window->DestroyedFlag()) {
        SetupLoopParams loop;
        loop.window = window->hwnd();
        loop.accelerators = ::LoadAcceleratorsW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_SETUP_ACCEL));
        CMainWnd* self = window.get();
        // The loop's Enter key is routed to the window as the `ID_SETUP_ENTER` command.
        loop.onEnterKey = [self] { self->OnCommand(ID_SETUP_ENTER); };
        loop.destroyed = window->DestroyedFlag();
        RunSetupMessageLoop(loop);
    }
    // The exit code is read before the window object is destroyed.
    exitCode = window->ExitCode();
    window.reset();
    return exitCode;
}

}  // namespace skerl
