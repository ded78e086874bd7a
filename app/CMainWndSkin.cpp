// The capture frame's skin: control names, loading and reloading, the bound
// controls, the skin-folder monitor and the feedback lines (status, tooltip,
// position, frame flash, focus look).
#include "app/CMainWnd.h"

#include <cwchar>

#include "app/AppInit.h"
#include "app/HotkeyText.h"
#include "app/Setting.h"
#include "app/resource.h"
#include "controls/XButton.h"
#include "controls/XStatic.h"
#include "foundation/CDirChangeMonitor.h"
#include "foundation/XDpiApi.h"
#include "foundation/XFileUtil.h"
#include "foundation/XLangTable.h"
#include "foundation/XSysUtil.h"
#include "skin/values/XSkinError.h"
#include "skin/core/XSkinMessages.h"

namespace {

// Each control the skin names gets this numeric id; BindControls looks controls up by the same
// numbers, so an id changed here must also change in kSkinNames, which repeats the frame and
// border ids as literals.
constexpr UINT kStaticCaptureArea = 32778;
// FRAME1 to FRAME4 in order; SetFrameColour recolours every one of them.
constexpr UINT kStaticFrame[4] = {32885, 32887, 32889, 32891};
constexpr UINT kStaticMessage = 32788;
constexpr UINT kStaticTtMessage = 32790;
constexpr UINT kStaticTitle = 32797;
constexpr UINT kStaticStatus = 32799;
constexpr UINT kStaticToolbar = 32944;
constexpr UINT kStaticContCapTime = 32861;
constexpr UINT kPanelContCap = 32855;
constexpr UINT kPanelNormal = 32853;
// STATIC_BORDER1-4, BOTTOM, TOP, LEFT, RIGHT, EX1, EX2.
constexpr UINT kBorders[10] = {32880, 32881, 32882, 32883, 32810, 32812, 32814, 32816, 32924, 32926};

// One row of the name table: the name a skin file uses and the id its control or command takes.
struct SkinName {
    const wchar_t* name;
    UINT id;
};

// The names the skin may use, registered before every load.
constexpr SkinName kSkinNames[] = {
    {L"STATIC_CAPTURE_AREA", kStaticCaptureArea},
    {L"STATIC_CAPTURE_AREA_FRAME1", 32885},
    {L"STATIC_CAPTURE_AREA_FRAME2", 32887},
    {L"STATIC_CAPTURE_AREA_FRAME3", 32889},
    {L"STATIC_CAPTURE_AREA_FRAME4", 32891},
    {L"STATIC_MESSAGE", kStaticMessage},
    {L"STATIC_TT_MESSAGE", kStaticTtMessage},
    {L"STATIC_TITLE", kStaticTitle},
    {L"STATIC_STATUS", kStaticStatus},
    {L"STATIC_BORDER1", 32880},
    {L"STATIC_BORDER2", 32881},
    {L"STATIC_BORDER3", 32882},
    {L"STATIC_BORDER4", 32883},
    {L"STATIC_BORDER_BOTTOM", 32810},
    {L"STATIC_BORDER_TOP", 32812},
    {L"STATIC_BORDER_LEFT", 32814},
    {L"STATIC_BORDER_RIGHT", 32816},
    {L"STATIC_BORDER_EX1", 32924},
    {L"STATIC_BORDER_EX2", 32926},
    {L"STATIC_TOOLBAR", kStaticToolbar},
    {L"STATIC_CONT_CAP_TIME", kStaticContCapTime},
    {L"PANEL_CONT_CAP", kPanelContCap},
    {L"PANEL_NORMAL", kPanelNormal},
    {L"CMD_CAPTURE", CMD_CAPTURE},
    {L"CMD_CLIPBOARD", CMD_CLIPBOARD},
    {L"CMD_EDITOR", CMD_EDITOR},
    {L"CMD_EDITOR_RECENT", CMD_EDITOR_RECENT},
    {L"CMD_SETTING", CMD_SETTING},
    {L"CMD_ETC", CMD_ETC},
    {L"CMD_OPEN_FOLDER", CMD_OPEN_FOLDER},
    {L"CMD_OPEN_RECENT", CMD_OPEN_RECENT},
    {L"CMD_FIND_TARGET", CMD_FIND_TARGET},
    {L"CMD_FIND_WINDOW", CMD_FIND_WINDOW},
    {L"CMD_MAIN_MENU", CMD_MAIN_MENU},
    {L"CMD_PIN", CMD_PIN},
    {L"CMD_COUNTDOWN", CMD_COUNTDOWN},
    {L"CMD_PRINT", CMD_PRINT},
    {L"CMD_CONT_CAP", CMD_CONT_CAP},
    {L"CMD_STOP_CONT_CAP", CMD_STOP_CONT_CAP},
    {L"CMD_SEL_CAP", CMD_SEL_CAP},
    {L"CMD_TOGGLE_SKIN_MODE", CMD_TOGGLE_SKIN_MODE},
    {L"CMD_TOGGLE_SKIN_MODE_R", CMD_TOGGLE_SKIN_MODE_R},
    {L"CMD_CONT_CAP_INC", CMD_CONT_CAP_INC},
    {L"CMD_CONT_CAP_DEC", CMD_CONT_CAP_DEC},
    {L"CMD_CAP_WEBPAGE", CMD_CAP_WEBPAGE},
    {L"CMD_SET_SIZE", CMD_SET_SIZE},
    {L"CMD_CLOSE", CMD_CLOSE},
    {L"CMD_MAX", CMD_MAX},
    {L"CMD_MIN", CMD_MIN},
};
// Holds the table at 49 rows, so adding or removing a name without updating the count fails the
// build.
static_assert(sizeof(kSkinNames) / sizeof(kSkinNames[0]) == 49);

// Maps a command button to its language-table key and, for a button with a shortcut, the Setting
// field that holds it.
struct TooltipText {
    UINT id;
    const wchar_t* key;
    int32_t Setting::*hotkey;  // null: the plain text
};

// OnSkinMouseOver searches this in order and the first matching id wins; a command not listed here
// gets an empty tooltip line.
constexpr TooltipText kTooltips[] = {
    {CMD_CAPTURE, L"TT_CAPTURE", &Setting::shortcutScreenShot},
    {CMD_CLIPBOARD, L"TT_CLIPBOARD", &Setting::shortcutClipboard},
    {CMD_OPEN_FOLDER, L"TT_OPEN_FOLDER", nullptr},
    {CMD_EDITOR, L"TT_EDITOR", &Setting::shortcutEditor},
    {CMD_SETTING, L"TT_SETTING", nullptr},
    {CMD_FIND_TARGET, L"TT_FIND_TARGET", &Setting::shortcutFind},
    {CMD_CAP_WEBPAGE, L"TT_CAP_WEBPAGE", nullptr},
    {CMD_PIN, L"TT_PIN", nullptr},
    {CMD_COUNTDOWN, L"TT_COUNTDOWN", nullptr},
    {CMD_PRINT, L"TT_PRINT", &Setting::shortcutPrint},
    {CMD_CONT_CAP, L"TT_CONT_CAP", nullptr},
    {CMD_STOP_CONT_CAP, L"TT_STOP_CONT_CAP", nullptr},
    {CMD_CONT_CAP_DEC, L"TT_CONT_CAP_DEC", nullptr},
    {CMD_CONT_CAP_INC, L"TT_CONT_CAP_INC", nullptr},
    {CMD_SEL_CAP, L"TT_SEL_CAP", &Setting::shortcutRectangle},
    {CMD_TOGGLE_SKIN_MODE, L"TT_TOGGLE_SKIN_MODE", nullptr},
};

// Returns the control only when it really is a T: a missing control or one of another class gives
// null, so every bound pointer may be null and each user checks it.
template <typename T>
T* Bound(XXSkin& skin, UINT id) {
    return dynamic_cast<T*>(skin.Ids().FindControl(id));
}

// Only the control's own rectangle is invalidated, so the skin recomposes just that part; a null
// control does nothing.
void SetControlText(XXSkin& skin, AControlBase* control, const std::wstring& text) {
    if (!control) return;
    control->SetText(text);
    control->Render(0);
    skin.Invalidate(control->Rect());
}

// The tooltip line takes a text only when it differs: a move over the same
// button repeats its notice, and a render and composition of the line per
// move would double the cost of the hover.
void SetTooltipLine(XXSkin& skin, AControlBase* line, const std::wstring& text) {
    if (line && line->GetText() != text) SetControlText(skin, line, text);
}

// Tolerates null, because any bound control may be absent from the loaded skin.
void SetControlState(AControlBase* control, int state) {
    if (control) control->SetState(state);
}

}  // namespace

// Run before each load so the skin file can refer to controls and commands by name.
void CMainWnd::RegisterSkinNames() {
    for (const SkinName& n : kSkinNames) skin_.Ids().SetId(n.name, n.id);
}

// Called before the skin is unloaded or replaced so that no member still points into controls
// owned by the old skin.
void CMainWnd::ClearBoundControls() {
    captureArea_ = message_ = ttMessage_ = status_ = contCapTime_ = toolbar_ = panelNormal_ = panelContCap_ = nullptr;
    for (XStatic*& f : frames_) f = nullptr;
    for (XStatic*& b : borders_) b = nullptr;
    setSizeButton_ = closeButton_ = minButton_ = pinButton_ = nullptr;
}

// Each pointer is looked up again after every load; a skin without that control leaves it null.
void CMainWnd::BindControls() {
    captureArea_ = Bound<XStatic>(skin_, kStaticCaptureArea);
    for (int i = 0; i < 4; ++i) frames_[i] = Bound<XStatic>(skin_, kStaticFrame[i]);
    message_ = Bound<XStatic>(skin_, kStaticMessage);
    ttMessage_ = Bound<XStatic>(skin_, kStaticTtMessage);
    status_ = Bound<XStatic>(skin_, kStaticStatus);
    contCapTime_ = Bound<XStatic>(skin_, kStaticContCapTime);
    toolbar_ = Bound<XStatic>(skin_, kStaticToolbar);
    panelNormal_ = Bound<XStatic>(skin_, kPanelNormal);
    panelContCap_ = Bound<XStatic>(skin_, kPanelContCap);
    for (int i = 0; i < 10; ++i) borders_[i] = Bound<XStatic>(skin_, kBorders[i]);
    setSizeButton_ = Bound<XButton>(skin_, CMD_SET_SIZE);
    closeButton_ = Bound<XButton>(skin_, CMD_CLOSE);
    minButton_ = Bound<XButton>(skin_, CMD_MIN);
    pinButton_ = Bound<XButton>(skin_, CMD_PIN);
}

// The skin comes from the Skin folder when it exists, otherwise from Skin.zip, both beside the
// program, with SkinMini.xml in mini mode. On a load error the window is closed unless skin
// monitoring is on, so that a corrected skin can be reloaded.
bool CMainWnd::InitSkin() {
    ClearBoundControls();
    RegisterSkinNames();
    const wchar_t* file = GetSetting().bMiniMode ? L"SkinMini.xml" : L"Skin.xml";
    XSkinCreateParam params;
    params.SetDefaults();
    params.resizableFrame = 1;
    params.fullscreenHandler = 1;
    params.fullscreenBehaviour[0] = 0;  // no rectangular window region
    params.customFrame = 1;
    const std::wstring folder = AppFolder() + L"Skin";
    const std::wstring source = IsDirectory(folder) ? folder : AppFolder() + L"Skin.zip";
    const std::wstring title = GetProductName();
    if (!skin_.LoadFromFileMan(::GetModuleHandleW(nullptr), hwnd(), source.c_str(), file, nullptr, params)) {
        const XSkinErrorInfo& error = skin_.ErrorInfo();
        wchar_t where[1024];
        // The error text plus its line and column becomes the argument of the TEXT_SKIN_OPEN_ERROR
        // message.
        std::swprintf(where, 1024, L"%ls Line:%d Col:%d", GetSkinErrorText(error).c_str(), error.line, error.column);
        where[1023] = 0;
        const std::wstring text = GetLangTable().GetTextWithArg(L"TEXT_SKIN_OPEN_ERROR", where);
        ::MessageBoxW(hwnd(), text.c_str(), title.c_str(), MB_OK);
        if (!GetAppConfig().monitoringSkin) ::PostMessageW(hwnd(), WM_CLOSE, 0, 0);
        return false;
    }
    BindControls();
    // Only the capture area is required: without it GetCaptureAreaScreenRect fails and no capture
    // can run, while other missing controls are simply left null.
    if (!captureArea_) {
        ::MessageBoxW(hwnd(), L"Error at skin", title.c_str(), MB_OK);
        return false;
    }
    const std::wstring appTitle = GetAppTitle();
    // The title control is looked up directly because no member keeps it.
    SetControlText(skin_, skin_.Ids().FindControl(kStaticTitle), appTitle);
    ::SetWindowTextW(hwnd(), appTitle.c_str());
    return true;
}

// MapWindowPoints with a count of 2 treats the RECT as two POINTs, turning client coordinates into
// screen ones; false before a skin is bound or the window exists.
bool CMainWnd::GetCaptureAreaScreenRect(RECT* rect) const {
    if (!captureArea_ || !hwnd()) return false;
    *rect = captureArea_->Rect();
    ::MapWindowPoints(hwnd(), nullptr, reinterpret_cast<POINT*>(rect), 2);
    return true;
}

// The pin button has its own bound pointer; any other id is looked up on each call, and only while
// a skin is loaded.
void CMainWnd::SetButtonState(UINT id, int state) {
    if (id == CMD_PIN) SetControlState(pinButton_, state);
    else if (skin_.IsLoaded()) SetControlState(Bound<XButton>(skin_, id), state);
}

void CMainWnd::ReloadSkin(int keepCaptureArea) {
    // A skin script or a menu of the skin is on the stack (a message box,
    // a popup menu, its timers): try again once it has returned.
    if (skin_.IsBusy()) {
        ::SetTimer(hwnd(), kTimerSkinReload, 100, nullptr);
        return;
    }
    // Read before the unload: the capture area's screen rectangle, the maximized state and the
    // stored normal rectangle from the settings.
    RECT area{};
    const bool keep = keepCaptureArea && GetCaptureAreaScreenRect(&area);
    const bool wasMaximized = ::IsZoomed(hwnd()) != FALSE;
    const Setting& s = GetSetting();
    const RECT stored{s.l, s.t, s.r, s.b};

    // Cleared before Unload so nothing points into freed controls while the new skin loads.
    ClearBoundControls();
    skin_.Unload(false);
    if (InitSkin()) {
        RECT client{};
        ::GetClientRect(hwnd(), &client);
        // The window size has not changed, so the new skin is laid out at once to the current
        // client size.
        skin_.Resize(client.right, client.bottom, true);
        UpdateContCapTimeText();  // the skin's own text is a placeholder
    } else if (!GetAppConfig().monitoringSkin) {
        ::PostMessageW(hwnd(), WM_CLOSE, 0, 0);
    }

    // A maximized window is hidden, placed at its stored normal rectangle out of sight, then
    // maximized again so the new skin is laid out at full size.
    if (wasMaximized) {
        ::ShowWindow(hwnd(), SW_HIDE);
        ::SetWindowPos(hwnd(), nullptr, stored.left, stored.top, stored.right - stored.left,
                       stored.bottom - stored.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        ::ShowWindow(hwnd(), SW_SHOWMAXIMIZED);
    } else if (keep) {
        // Otherwise the window is resized so that the new skin's capture area covers the same
        // screen rectangle as before.
        FitCaptureArea(area);
    }
    // Frame colour and topmost state are applied again to the new controls; the posted
    // CMD_STOP_CONT_CAP ends any continuous capture, and the short timer refreshes the position
    // text.
    ResetFrameColour();
    ApplyAlwaysOnTop();
    ::PostMessageW(hwnd(), WM_COMMAND, CMD_STOP_CONT_CAP, 0);
    ::SetTimer(hwnd(), kTimerPositionText, 10, nullptr);
}

// The window is placed so that its capture area covers target: when the target lies inside the
// work area and falls short of it on some side, the target is grown by the current border widths,
// e.g. borders 8, 30, 8, 40 and target {100,100,500,400} give the window {92,70,508,440};
// otherwise FitRectToWorkArea decides.
void CMainWnd::FitCaptureArea(const RECT& target) {
    for (int pass = 0; pass < 2; ++pass) {
        RECT area{};
        const bool bound = GetCaptureAreaScreenRect(&area);
        RECT window{};
        ::GetWindowRect(hwnd(), &window);
        RECT work{};
        GetMonitorWorkRect(&target, &work, nullptr);
        // A target that fills the whole work area leaves no room on screen for the borders around
        // it.
        const bool room = target.left > work.left || target.right < work.right || target.top > work.top ||
                          target.bottom < work.bottom;
        const bool inside = target.left >= work.left && target.top >= work.top && target.right <= work.right &&
                            target.bottom <= work.bottom;
        RECT next;
        if (bound && inside && room) {
            next = RECT{target.left - (area.left - window.left), target.top - (area.top - window.top),
                        target.right + (window.right - area.right), target.bottom + (window.bottom - area.bottom)};
        } else {
            next = FitRectToWorkArea(target);
        }
        const int dpiBefore = GetWindowDpi(hwnd());
        ::MoveWindow(hwnd(), next.left, next.top, next.right - next.left, next.bottom - next.top, TRUE);
        // A second pass runs when the move changed the window's DPI, since the borders then scale,
        // or when the capture area was not yet known; there are never more than two passes.
        const bool again = GetWindowDpi(hwnd()) != dpiBefore || !bound || area.right <= area.left ||
                           area.bottom <= area.top;
        if (!again) break;
    }
}

// A text whose priority is lower than the one on show is dropped; each accepted text restarts the
// 2-second status timer.
void CMainWnd::SetStatusText(const std::wstring& text, int priority) {
    if (!message_ || priority < statusPriority_) return;
    SetControlText(skin_, message_, text);
    statusPriority_ = priority;
    ::SetTimer(hwnd(), kTimerStatus, 2000, nullptr);
}

// Only ids the skin has are answered; for a button with a shortcut, FormatLangText gets the low 16
// bits of that setting, and every hover restarts the 2-second tooltip timer.
LRESULT CMainWnd::OnSkinMouseOver(UINT id) {
    if (!skin_.Ids().FindControl(id)) return 0;
    std::wstring text;
    for (const TooltipText& t : kTooltips) {
        if (t.id != id) continue;
        text = t.hotkey ? FormatLangText(t.key, (GetSetting().*t.hotkey) & 0xFFFF)
                        : std::wstring(GetLangTable().GetText(t.key, L"TEXT"));
        break;
    }
    SetTooltipLine(skin_, ttMessage_, text);
    ::SetTimer(hwnd(), kTimerTooltip, 2000, nullptr);
    return 0;
}

// Leaving a button stops the timer and clears the line at once.
void CMainWnd::OnSkinMouseLeave() {
    ::KillTimer(hwnd(), kTimerTooltip);
    SetTooltipLine(skin_, ttMessage_, L"");
}

// For a capture area {100,50,740,530} the status reads "X: 100   Y: 50 " and the size button reads
// "640 x 480".
void CMainWnd::UpdatePositionText() {
    RECT area{};
    if (!GetCaptureAreaScreenRect(&area)) return;
    wchar_t text[64];
    std::swprintf(text, 64, L"X: %d   Y: %d ", static_cast<int>(area.left), static_cast<int>(area.top));
    SetControlText(skin_, status_, text);
    std::swprintf(text, 64, L"%d x %d", static_cast<int>(area.right - area.left),
                  static_cast<int>(area.bottom - area.top));
    SetControlText(skin_, setSizeButton_, text);
}

// For 0x336699 the RGB macro gives the COLORREF 0x00996633; a frame that already has the colour is
// skipped so that it is not rendered again.
void CMainWnd::SetFrameColour(uint32_t skinColour) {
    // The skin writes #RRGGBB; the control keeps a COLORREF.
    const COLORREF colour = RGB(skinColour >> 16, (skinColour >> 8) & 0xFF, skinColour & 0xFF);
    for (XStatic* frame : frames_) {
        if (!frame || static_cast<COLORREF>(frame->Colour()) == colour) continue;
        frame->SetColour(static_cast<int32_t>(colour));
        frame->Render(0);
        skin_.Invalidate(frame->Rect());
    }
}

void CMainWnd::ResetFrameColour() { SetFrameColour(kFrameColour); }

// Only starts a 10 ms timer; the flash itself is drawn by that timer's handler.
void CMainWnd::FlashFrameColour() { ::SetTimer(hwnd(), kTimerFrameFlash, 10, nullptr); }

// Border indices follow kBorders, so 8 and 9 are EX1 and EX2; mini mode leaves the left and right
// borders untouched.
void CMainWnd::SetFocusLook(int state) {
    for (int i = 0; i < 5; ++i) SetControlState(borders_[i], state);  // 1-4, bottom
    SetControlState(toolbar_, state);
    SetControlState(borders_[5], state);  // top
    if (!GetSetting().bMiniMode) {
        SetControlState(borders_[6], state);  // left
        SetControlState(borders_[7], state);  // right
    }
    SetControlState(borders_[8], state);
    SetControlState(borders_[9], state);
    SetControlState(closeButton_, state);
    SetControlState(minButton_, state);
}

// Does nothing unless skin monitoring is on. The monitor is kept only when it starts, and its
// fresh id is the one OnDirectoryChange matches; the 100 ms timer starts regardless.
void CMainWnd::StartSkinMonitor() {
    if (!GetAppConfig().monitoringSkin) return;
    RegisterDirChangeMonitorMessage();
    auto monitor = std::make_shared<CDirChangeMonitor>();
    monitor->id = NextDirChangeMonitorId();
    if (monitor->Start(hwnd(), AppFolder() + L"Skin")) monitor_ = monitor;
    ::SetTimer(hwnd(), kTimerSkinMonitor, 100, nullptr);
}

LRESULT CMainWnd::OnDirectoryChange(WPARAM id, LPARAM info) {
    // Only the monitor's own notice counts: sent on this thread while the
    // monitor's completion runs in the wait of timer 14, with its id. Any
    // other sender of the same registered message is ignored, and its
    // lParam is never read.
    if (!inMonitorWait_ || ::InSendMessageEx(nullptr) != ISMEX_NOSEND || !monitor_ ||
        static_cast<int>(id) != monitor_->id || !info)
        return 0;
    // The tag shows that lParam points to a DirChangeInfo. Setting the same timer id again
    // replaces the pending timer, so a burst of changes ends in one reload, 100 ms after the last.
    if (reinterpret_cast<const DirChangeInfo*>(info)->tag != kDirChangeInfoTag) return 0;
    ::SetTimer(hwnd(), kTimerSkinReload, 100, nullptr);
    return 0;
}
