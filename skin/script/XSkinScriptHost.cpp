// The skin as host of its script interpreter: running the skin's scripts
// with error records, the prelude of constants, the built-in functions for
// controls and the host window, the event handlers and the script console.
#include "skin/script/XSkinScriptHost.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <unordered_map>

#include "foundation/XTrace.h"
#include "foundation/XXmlNode.h"
#include "script/XScriptStruct.h"
#include "skin/BuildTraits.h"
#include "skin/SkinSeams.h"
#include "skin/core/XSkinTimeMan.h"
#include "skin/core/XXSkin.h"
#include "skin/image/XSkinFileMan.h"
#include "skin/layout/XLayout.h"
#include "skin/text/XSkinText.h"
#include "skin/values/XSkinValues.h"

namespace {

// The console formats at most this many characters per line.
constexpr size_t kConsoleChars = 4096;
// The error record keeps this much of the failing script.
constexpr size_t kScriptExcerpt = 500;

// The operations CallFunc dispatches on; each table row carries its own id, so the table order
// need not follow this enum.
enum Builtin : int {
    kStartNoise,
    kStopNoise,
    kShow,
    kHide,
    kEnable,
    kDisable,
    kEnableByName,
    kDisableByName,
    kGetShow,
    kAlphaShow,
    kAlphaHide,
    kSetTextColor,
    kSetAlpha,
    kSetAlphaByName,
    kMoveControl,
    kSetTimer,
    kKillTimer,
    kSetText,
    kSetBold,
    kSetUnderline,
    kSetImageNum,
    kGetText,
    kApplyDpi,
    kGetRect,
    kSetRect,
    kMove,
    kWidth,
    kHeight,
    kSetWidth,
    kMessageBox,
    kOpenUrl,
    kCloseWindow,
    kMinimizeWindow,
    kMaximizeWindow,
    kRestoreWindow,
    kGetWindowRect,
    kGetClientRect,
    kMoveWindow,
    kSetEventHandler,
    kCheckBoxSetCheck,
    kCheckBoxGetCheck,
};

struct BuiltinKey {
    const wchar_t* key;
    Builtin id;
    // By-name enabling, alpha and font: not in the setup program's build
    // (xbuild::kSkinNamedBuiltins).
    bool named = false;
};

// A key is a name plus its argument signature, so Enable@i and Enable@s are separate entries; the
// map stores indexes into this table.
constexpr BuiltinKey kBuiltins[] = {
    {L"start_random_noise@v", kStartNoise},
    {L"stop_random_noise@v", kStopNoise},
    {L"Show@i", kShow},
    {L"Hide@i", kHide},
    {L"Enable@i", kEnable},
    {L"Disable@i", kDisable},
    {L"Enable@s", kEnableByName, true},
    {L"Disable@s", kDisableByName, true},
    {L"GetShow@i", kGetShow},
    {L"AlphaShow@ii", kAlphaShow},
    {L"AlphaHide@ii", kAlphaHide},
    {L"SetTextColor@is", kSetTextColor},
    {L"SetAlpha@ii", kSetAlpha, true},
    {L"SetAlpha@si", kSetAlphaByName, true},
    {L"MoveControl@iii", kMoveControl},
    {L"SetTimer@ii", kSetTimer},
    {L"KillTimer@i", kKillTimer},
    {L"SetText@is", kSetText},
    {L"SetBold@si", kSetBold, true},
    {L"SetUnderline@si", kSetUnderline, true},
    {L"SetImageNum@ii", kSetImageNum},
    {L"GetText@i", kGetText},
    {L"ApplyDPI@i", kApplyDpi},
    {L"GetRect@i", kGetRect},
    {L"SetRect@i(RECT)", kSetRect},
    {L"Move@iii", kMove},
    {L"Width@(RECT)", kWidth},
    {L"Height@(RECT)", kHeight},
    {L"SetWidth@ii", kSetWidth},
    {L"MessageBox@s", kMessageBox},
    {L"OpenUrl@s", kOpenUrl},
    {L"CloseWindow@v", kCloseWindow},
    {L"MinimizeWindow@v", kMinimizeWindow},
    {L"MaximizeWindow@v", kMaximizeWindow},
    {L"RestoreWindow@v", kRestoreWindow},
    {L"GetWindowRect@v", kGetWindowRect},
    {L"GetClientRect@v", kGetClientRect},
    {L"MoveWindow@(RECT)", kMoveWindow},
    {L"SetEventHandler@is", kSetEventHandler},
    {L"CheckBoxSetCheck@ii", kCheckBoxSetCheck},
    {L"CheckBoxGetCheck@i", kCheckBoxGetCheck},
};

// The key-to-index map of the built-ins, built at the first host call.
const std::unordered_map<std::wstring, int>& BuiltinMap() {
    // Built once, thread-safely, as a static local; when named built-ins are off, their keys are
    // left out and reach the not-found path.
    static const std::unordered_map<std::wstring, int> map = [] {
        std::unordered_map<std::wstring, int> m(17);
        for (size_t i = 0; i < sizeof(kBuiltins) / sizeof(kBuiltins[0]); ++i)
            if (xbuild::kSkinNamedBuiltins || !kBuiltins[i].named) m.emplace(kBuiltins[i].key, static_cast<int>(i));
        return m;
    }();
    return map;
}

// A missing, out-of-range or null argument gives null, which the helpers below turn into 0 or an
// empty string.
const XScriptValue* Arg(XScriptValue** args, int count, int i) {
    if (!args || i < 0 || i >= count || !args[i]) return nullptr;
    return args[i]->Deref();
}

int32_t IntArg(XScriptValue** args, int count, int i) {
    const XScriptValue* v = Arg(args, count, i);
    return v ? v->Int() : 0;
}

std::wstring TextArg(XScriptValue** args, int count, int i) {
    const XScriptValue* v = Arg(args, count, i);
    return v ? v->ToString() : std::wstring();
}

// left, top, right, bottom of a RECT argument; false when it is none.
bool RectArg(XScriptValue** args, int count, int i, RECT* out) {
    const XScriptValue* v = Arg(args, count, i);
    XScriptStruct* st = v ? v->Struct() : nullptr;
    if (!st) return false;
    // Each member is looked up by name; a missing member reads as 0.
    LONG* fields[] = {&out->left, &out->top, &out->right, &out->bottom};
    const wchar_t* names[] = {L"left", L"top", L"right", L"bottom"};
    for (int k = 0; k < 4; ++k) {
        XScriptValue* m = st->FindMember(names[k]);
        const XScriptValue* d = m ? m->Deref() : nullptr;
        *fields[k] = d ? d->Int() : 0;
    }
    return true;
}

// Only web addresses are opened: a skin must not start programs.
bool IsWebAddress(const std::wstring& text) {
    return _wcsnicmp(text.c_str(), L"http://", 7) == 0 || _wcsnicmp(text.c_str(), L"https://", 8) == 0;
}

LRESULT SendToConsole(int kind, const wchar_t* text) {
    // The console is found as a dialog-class window with a fixed title; without it nothing is sent
    // and 0 is returned.
    HWND console = ::FindWindowW(L"#32770", L"Brevimont");
    if (!console) return 0;
    return SendCopyDataLine(console, static_cast<ULONG_PTR>(kind), text, std::wcslen(text));
}

LRESULT DebugPrintV(int kind, const wchar_t* format, va_list args) {
    wchar_t text[kConsoleChars];
    // A null format prints an empty line.
    _vsnwprintf(text, kConsoleChars, format ? format : L"", args);
    text[kConsoleChars - 1] = 0;  // the CRT leaves no terminator when the text is cut
    return SendToConsole(kind, text);
}

}  // namespace

LRESULT XSkinDebugPrint(int kind, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const LRESULT r = DebugPrintV(kind, format, args);
    va_end(args);
    return r;
}

// The text is formatted here and passed on through "%ls", so any % it contains is not interpreted
// a second time.
LRESULT XSkinDebugPrintf(const wchar_t* format, ...) {
    wchar_t text[kConsoleChars];
    va_list args;
    va_start(args, format);
    _vsnwprintf(text, kConsoleChars, format ? format : L"", args);
    va_end(args);
    text[kConsoleChars - 1] = 0;
    return XSkinDebugPrint(1, L"%ls", text);
}

std::unique_ptr<IXSkinScriptHost> MakeSkinScriptHost(XXSkin& skin) { return std::make_unique<XSkinScriptHost>(skin); }

// ---- Running scripts ----

bool XSkinScriptHost::RunScriptElement(const XXmlNode* element) {
    std::wstring src;
    // An element without src is reported under the name "script".
    if (!skin_.Params().ReadAttribute(element, L"src", &src)) {
        skin_.ReportError(kSkinErrScriptSrc, L"script", L"", element->line, element->column);
        return false;
    }
    std::wstring text;
    const bool read = skin_.FileMan() && skin_.FileMan()->ReadTextFile(src.c_str(), text);
    if (!read) {
        skin_.ReportError(kSkinErrOpenFile, src.c_str(), L"", element->line, element->column);
        return false;
    }
    return DoScript(text.c_str());
}

bool XSkinScriptHost::DoScript(const wchar_t* text) {
    // A skin that is not loaded, or a DoScript already in progress, returns false without
    // recording an error.
    if (!skin_.IsLoaded() || runningDoScript_) return false;
    XScript& script = skin_.Script();
    if (!text) text = L"";
    // The prelude is built lazily, before the first program runs.
    if (!script.HasProgram()) BuildScriptPrelude();
    runningDoScript_ = 1;
    if (!scriptRunning_) {
        scriptRunning_ = 1;
        // The busy scope spans only the interpreter run.
        XSkinBusyScope busy(&skin_);
        const int ok = script.Run(text);
        scriptRunning_ = 0;
        runningDoScript_ = 0;
        if (ok) return true;
    } else {
        // Inside a built-in or an event handler: the interpreter cannot
        // start another run; its last error is what gets recorded.
        runningDoScript_ = 0;
    }
    const XScriptToken& token = script.ErrorToken();
    const std::wstring tokenType = XScriptToken::TypeName(token);
    wchar_t head[1024];
    _snwprintf(head, 1024, xbuild::kSkinScriptErrorHead, script.GetLastError(), script.Hint().c_str(), token.line,
               token.column, tokenType.c_str());
    head[1023] = 0;
    std::wstring message = head;
    message += L" [";
    // At most the first 500 characters of the script go into the error record; the full text goes
    // to the console below.
    message.append(text, std::min(std::wcslen(text), kScriptExcerpt));
    message += L"] ";
    skin_.ReportError(kSkinErrScript, L"", message.c_str(), token.line, token.column);
    XSkinDebugPrintf(L"Err at DoScript() - '%ls'", text);
    return false;
}

void XSkinScriptHost::BuildScriptPrelude() {
    XScript& script = skin_.Script();
    // Every named control id becomes a global int of that name.
    skin_.Ids().ForEachName(
        [&script](const std::wstring& name, UINT id) { script.SetGlobalInt(name.c_str(), static_cast<int32_t>(id)); });
    script.traceFlag = 0;
    script.debugTreeFlag = 0;
    script.unknownCallsFlag = false;
    script.ignoreErrorsFlag = false;
    script.escapeFlag = skin_.Params().scriptSetting != 0 ? 1 : 0;
    script.callback = &skin_;
    // During another run only the globals and flags are set; the struct and constant definitions
    // are skipped.
    if (scriptRunning_) return;
    scriptRunning_ = 1;
    // RECT is the struct that RectArg reads and setRect builds.
    script.Run(L"struct RECT { int left; int top; int right; int bottom;  };");
    script.Run(L"int TRUE = 1; int true = 1;");
    script.Run(L"int FALSE = 0; int false = 0;");
    const struct {
        const wchar_t* format;
        int value;
    } events[] = {
        {L"int SKINEVENT_ONSIZE    = %d;", kSkinEventOnSize},
        {L"int SKINEVENT_ONINIT\t = %d;", kSkinEventOnInit},
        {L"int SKINEVENT_ONGUIINIT = %d;", kSkinEventOnGuiInit},
        {L"int SKINEVENT_ONEDITCHANGE = %d;", kSkinEventOnEditChange},
    };
    for (const auto& e : events) {
        wchar_t line[64];
        _snwprintf(line, 64, e.format, e.value);
        line[63] = 0;
        script.Run(line);
    }
    scriptRunning_ = 0;
}

void XSkinScriptHost::RunEventHandler(int event) {
    // Out-of-range events are ignored, as are events without a handler.
    if (event < kSkinEventOnSize || event > kSkinEventOnEditChange) return;
    std::wstring& handler = eventHandlers_[event];
    if (handler.empty()) return;
    if (!scriptRunning_) {
        XScript& script = skin_.Script();
        // The handler may replace itself while it runs.
        const std::wstring text = handler;
        scriptRunning_ = 1;
        script.Run(text.c_str());
        scriptRunning_ = 0;
    }
    // The init handlers run at most once; they are cleared even when another run kept them from
    // running.
    if (event == kSkinEventOnInit || event == kSkinEventOnGuiInit) eventHandlers_[event].clear();
}

void XSkinScriptHost::Unload() {
    for (auto& handler : eventHandlers_) handler.clear();
    runningDoScript_ = 0;
}

// ---- Console ----

void XSkinScriptHost::Print(const wchar_t* text) { XSkinDebugPrint(1, L"script print() - %ls", text ? text : L""); }
void XSkinScriptHost::Debug(const wchar_t* text) { XSkinDebugPrint(1, L"%ls", text ? text : L""); }
void XSkinScriptHost::OnError(const wchar_t* text) { XSkinDebugPrint(0, L"%ls", text ? text : L""); }

// ---- Built-ins ----

void XSkinScriptHost::EnableControlByName(const wchar_t* name, int enable) {
    if (AControlBase* control = skin_.Ids().FindControlByName(name ? name : L"")) control->Enable(enable);
}

int XSkinScriptHost::CallFunc(const wchar_t* key, XScriptValue** args, int count, XScriptValue* result) {
    // The host's callback is tried first; when it handles the key, the built-ins are skipped.
    if (skin_.Params().callback && skin_.Params().callback->OnCallFunc(key, args, count, result)) return 1;
    const auto& map = BuiltinMap();
    auto found = map.find(key ? key : L"");
    // An unknown key is logged to the console as an error and returns 0.
    if (found == map.end()) {
        wchar_t text[kConsoleChars];
        _snwprintf(text, kConsoleChars,
                   L"@@rXXSkin::CallFunc() - \uD568\uC218\uB97C \uCC3E\uC744 \uC218 \uC5C6\uC74C: %ls",
                   key ? key : L"");
        text[kConsoleChars - 1] = 0;
        XSkinDebugPrint(0, L"%ls", text);
        return 0;
    }
    // The control is looked up by the int id in argument i; a missing argument looks up id 0.
    auto control = [&](int i) { return skin_.Ids().FindControl(static_cast<UINT>(IntArg(args, count, i))); };
    auto named = [&](int i) { return skin_.Ids().FindControlByName(TextArg(args, count, i).c_str()); };
    const int dpi = skin_.GetDpi();
    XScript& script = skin_.Script();
    // The result is made a new RECT struct; nothing is written when there is no result or the
    // struct cannot be made.
    auto setRect = [&](const RECT& r) {
        if (!result || !script.NewStruct(*result, L"RECT")) return;
        result->SetStructInts({r.left, r.top, r.right, r.bottom});
    };

    switch (kBuiltins[found->second].id) {
    case kStartNoise:
        // A 5 ms timer on the message window.
        if (skin_.MessageWindow()) ::SetTimer(skin_.MessageWindow(), kSkinTimerNoise, 5, nullptr);
        break;
    case kStopNoise:
        if (skin_.MessageWindow()) ::KillTimer(skin_.MessageWindow(), kSkinTimerNoise);
        break;
    case kShow:
    case kHide: skin_.SetControlVisible(control(0), kBuiltins[found->second].id == kShow); break;
    case kEnable:
    case kDisable:
        if (AControlBase* c = control(0)) c->Enable(kBuiltins[found->second].id == kEnable ? 1 : 0);
        break;
    case kEnableByName:
    case kDisableByName:
        EnableControlByName(TextArg(args, count, 0).c_str(), kBuiltins[found->second].id == kEnableByName ? 1 : 0);
        break;
    case kGetShow: {
        AControlBase* c = control(0);
        // Reads the layout's visible flag; with no control or no layout node the result is 0.
        if (result) result->SetInt(c && c->LayoutNode() ? c->LayoutNode()->spec.visible : 0);
        break;
    }
    case kAlphaShow:
    case kAlphaHide:
        if (AControlBase* c = control(0))
            skin_.TimeMan().AlphaTransition(c->Common().id, kBuiltins[found->second].id == kAlphaShow ? 1 : 0,
                                            IntArg(args, count, 1));
        break;
    case kSetTextColor:
        if (AControlBase* c = control(0)) {
            if (c->Text()) c->Text()->SetFontColor(static_cast<int32_t>(ParseColor(TextArg(args, count, 1).c_str())));
            // The control's current area is repainted.
            if (!c->IsEmptyRect()) skin_.Invalidate(c->Rect());
        }
        break;
    case kSetAlpha:
    case kSetAlphaByName:
        if (AControlBase* c = kBuiltins[found->second].id == kSetAlpha ? control(0) : named(0))
            c->ApplyAlpha(IntArg(args, count, 1));
        break;
    case kMoveControl:
        // x and y are used as given, without DPI scaling; the layout width and height are
        // truncated to whole numbers.
        if (AControlBase* c = control(0); c && c->LayoutNode())
            c->MoveTo(static_cast<float>(IntArg(args, count, 1)), static_cast<float>(IntArg(args, count, 2)),
                      static_cast<float>(static_cast<int>(c->LayoutNode()->spec.width)),
                      static_cast<float>(static_cast<int>(c->LayoutNode()->spec.height)));
        break;
    case kSetTimer:
        skin_.TimeMan().SetScriptTimer(static_cast<UINT>(IntArg(args, count, 0)),
                                       static_cast<UINT>(IntArg(args, count, 1)));
        break;
    case kKillTimer: skin_.TimeMan().KillScriptTimer(static_cast<UINT>(IntArg(args, count, 0))); break;
    case kSetText: skin_.SetControlText(static_cast<UINT>(IntArg(args, count, 0)), TextArg(args, count, 1)); break;
    case kSetBold:
    case kSetUnderline:
        if (AControlBase* c = named(0)) {
            if (kBuiltins[found->second].id == kSetBold) c->SetBold(IntArg(args, count, 1));
            else c->SetUnderline(IntArg(args, count, 1));
        }
        break;
    case kSetImageNum:
        if (AControlBase* c = control(0)) c->SetState(IntArg(args, count, 1));
        break;
    case kGetText: {
        AControlBase* c = control(0);
        if (result) result->SetString(c ? c->GetText() : std::wstring());
        break;
    }
    case kApplyDpi:
        // The product is taken in 64 bits and truncated: 10 at 144 DPI gives 15.
        if (result) result->SetInt(static_cast<int32_t>(static_cast<long long>(IntArg(args, count, 0)) * dpi / 96));
        break;
    case kGetRect:
        if (AControlBase* c = control(0)) {
            RECT r = c->Rect();
            // The rectangle is given relative to the parent control's rectangle.
            if (c->Parent()) ::OffsetRect(&r, -c->Parent()->Rect().left, -c->Parent()->Rect().top);
            setRect(r);
        }
        break;
    case kSetRect: {
        RECT r{};
        AControlBase* c = control(0);
        if (c && RectArg(args, count, 1, &r))
            c->MoveTo(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
                      static_cast<float>(r.bottom - r.top));
        break;
    }
    case kMove:
        // The position is scaled from 96 DPI with integer division: (10, 20) at 120 DPI gives (12,
        // 25).
        if (AControlBase* c = control(0); c && c->LayoutNode())
            c->MoveTo(static_cast<float>(static_cast<long long>(IntArg(args, count, 1)) * dpi / 96),
                      static_cast<float>(static_cast<long long>(IntArg(args, count, 2)) * dpi / 96),
                      c->LayoutNode()->spec.width, c->LayoutNode()->spec.height);
        break;
    case kWidth:
    case kHeight: {
        RECT r{};
        if (result && RectArg(args, count, 0, &r))
            result->SetInt(kBuiltins[found->second].id == kWidth ? r.right - r.left : r.bottom - r.top);
        break;
    }
    case kSetWidth:
        if (AControlBase* c = control(0); c && c->LayoutNode()) {
            // The width is stored unscaled; the old area is repainted and the layout is asked to
            // realign.
            c->LayoutNode()->spec.width = static_cast<float>(IntArg(args, count, 1));
            if (!c->IsEmptyRect()) skin_.Invalidate(c->Rect());
            skin_.InvalidateAlign(c);
        }
        break;
    case kMessageBox:
        XXSkin::ShowMessageBox(skin_.HostWindow(), TextArg(args, count, 0).c_str(), L"XSkin", MB_OK);
        break;
    case kOpenUrl: {
        const std::wstring url = TextArg(args, count, 0);
        if (!IsWebAddress(url)) {
            XSkinDebugPrint(0, L"OpenUrl() - not a web address, not opened: '%ls'", url.c_str());
            break;
        }
        SkinSeams().shellExecute(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        break;
    }
    case kCloseWindow:
        // The close is posted, so the window closes after the script has returned.
        if (skin_.HostWindow()) ::PostMessageW(skin_.HostWindow(), WM_CLOSE, 0, 0);
        break;
    case kMinimizeWindow:
        if (skin_.HostWindow()) ::ShowWindow(skin_.HostWindow(), SW_MINIMIZE);
        break;
    case kMaximizeWindow:
        if (skin_.HostWindow()) ::ShowWindow(skin_.HostWindow(), SW_SHOWMAXIMIZED);
        break;
    case kRestoreWindow:
        if (skin_.HostWindow()) ::ShowWindow(skin_.HostWindow(), SW_RESTORE);
        break;
    case kGetWindowRect:
    case kGetClientRect: {
        RECT r{};
        const bool ok = skin_.HostWindow() &&
                        (kBuiltins[found->second].id == kGetWindowRect ? ::GetWindowRect(skin_.HostWindow(), &r)
                                                                       : ::GetClientRect(skin_.HostWindow(), &r));
        // Converted to 96 DPI units with integer division: 300 at 144 DPI gives 200. With a DPI of
        // 0 no result is set.
        if (ok && dpi > 0) setRect(RECT{r.left * 96 / dpi, r.top * 96 / dpi, r.right * 96 / dpi, r.bottom * 96 / dpi});
        break;
    }
    case kMoveWindow: {
        RECT r{};
        if (skin_.HostWindow() && RectArg(args, count, 0, &r))
            ::MoveWindow(skin_.HostWindow(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        break;
    }
    case kSetEventHandler: {
        const int event = IntArg(args, count, 0);
        const std::wstring handler = TextArg(args, count, 1);
        // An event outside the known range is reported in a message box instead.
        if (event >= kSkinEventOnSize && event <= kSkinEventOnEditChange) {
            eventHandlers_[event] = handler;
        } else {
            wchar_t text[kConsoleChars];
            _snwprintf(text, kConsoleChars, L"SetEventHandler failed - event:%d, handler:%ls", event, handler.c_str());
            text[kConsoleChars - 1] = 0;
            XXSkin::ShowMessageBox(skin_.HostWindow(), text, L"XSkin", MB_OK);
        }
        break;
    }
    case kCheckBoxSetCheck:
        if (AControlBase* c = control(0))
            if (IXSkinCheckBox* box = c->AsCheckBox()) box->SetCheck(IntArg(args, count, 1));
        break;
    case kCheckBoxGetCheck: {
        AControlBase* c = control(0);
        IXSkinCheckBox* box = c ? c->AsCheckBox() : nullptr;
        if (result) result->SetInt(box ? box->GetCheck() : 0);
        break;
    }
    }
    // Every known key returns 1, even when its control is not found.
    return 1;
}
