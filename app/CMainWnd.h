#pragma once
// The capture frame: the program's top-level window, owned by the tray
// window. Everything under its capture area is what the capture commands
// take. This file holds the window itself: creation at the stored place,
// closing into the tray or ending the program, keeping the stored rectangle
// in step, keyboard moving and sizing, always-on-top, the border magnifier
// and the timers.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/CMagnifyWnd.h"
#include "capture/CaptureError.h"
#include "capture/CapturedImage.h"
#include "capture/XCursorDrawer.h"
#include "foundation/XWndBase.h"
#include "skin/core/XXSkin.h"

class CDirChangeMonitor;
class XButton;
class XStatic;

class CAutoBrowserDlg;
class CFindWnd;
class CFrameWnd;
class CUpdateCheck;
class ICapture;
class IDxgi;

// What one capture gave: status 1 captured, 0 failed; the window's image;
// the screen rectangle; flags bit 0 save the 8-bit picture, bit 1 an HDR
// copy is wanted (a failed result carries 1).
struct CaptureResult {
    int status = 0;
    std::shared_ptr<CapturedImage> image;
    RECT rect{};
    int flags = 1;
};

// Puts a CF_DIB of the bitmap (bottom-up rows) on the clipboard, opened for
// `owner`; false leaves nothing allocated and the clipboard closed.
bool CopyBitmapToClipboard(HWND owner, const XBitmap& bitmap);
// Starts the editor with the file: a packaged application's user model id
// (a "!" after the first character, not a file), else the program found on
// the search path, started with its quoted path and the quoted file.
bool LaunchEditor(const std::wstring& editor, const std::wstring& file);

// The window rectangle a stored rectangle opens at: inside the work area of
// its nearest monitor, sides below 20 px made 100 px.
RECT PlaceStoredRect(const RECT& stored);
// One arrow-key event: the step in pixels, with the last key and the repeat
// count updated (1 px for ten repeats, then n - 10 up to 50).
int KeyStep(UINT key, UINT& lastKey, int& repeatCount);

class CMainWnd final : public XWndBase {
public:
    static constexpr const wchar_t* kClassName = L"NimbrafocusClass";
    static constexpr int kMinimumSide = 20;   // a stored side below it opens as 100
    static constexpr int kMagnifierDelayMs = 3000;

    enum Timer : UINT_PTR {
        kTimerStatus = 1,
        kTimerTooltip = 2,
        kTimerPositionText = 3,
        kTimerFrameFlash = 5,
        kTimerFrameNormal = 6,
        kTimerAlwaysOnTop = 8,
        kTimerCountdown = 9,
        kTimerContinuous = 10,
        kTimerSelection = 11,
        kTimerUpdateCheck = 12,
        kTimerKeyRepeat = 13,
        kTimerSkinMonitor = 14,
        kTimerSkinReload = 15,
        kTimerMagnifierShow = 16,
        kTimerNcLeave = 17,
        kTimerKeepOnTop = 18,
    };

    CMainWnd();
    ~CMainWnd() override;

    // Creates the window owned by the tray window `owner`, shown when `show`
    // is not 0: 1 on success, 0 when `owner` is not a window, -1 when the
    // skin cannot be loaded (the window then exists).
    int Create(HWND owner, int show);
    // The next WM_CLOSE destroys the window instead of hiding it.
    void CloseForGood() { realClose_ = 1; }
    // Code of this window is on the stack: one of its message handlers runs
    // (whose modal loops, a capture's boxes, the selection, print or size
    // dialog, a menu, let other windows' code run meanwhile), a capture flow
    // runs, or its skin is busy. The object must not be deleted then.
    bool InUse() const { return handling_ > 0 || inCaptureMessage_ > 0 || skin_.IsBusy(); }

    // ---- Capture flow (CMainWndCapture.cpp) ----
    // One capture of the screen rectangle, the step every capture mode takes.
    CaptureResult Capture(const RECT& rect, int drawCursor, int toClipboard, int quiet);
    // Saves the HDR copy and the 8-bit picture; the 8-bit file's path.
    std::wstring OnCaptured(const CaptureResult& result);
    // Names, encodes and keeps the file of one format (0 automatic); the
    // kept path, or empty.
    std::wstring SaveImage(XBitmap& bitmap, int type);

    // A window the find-window menu lists: the item text and whether the
    // item is greyed.
    struct FindWindowItem {
        HWND window;
        std::wstring title;
        bool greyed;
    };

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    friend class CMainWndTestPeer;

    // The close of buttons, Esc and WM_CLOSE: ends the program, or hides the
    // window into the tray when the settings say so.
    void Close();
    // Copies the window rectangle into the settings in the normal state.
    void StoreWindowRect();
    void ApplyAlwaysOnTop();
    LRESULT OnKeyDown(UINT key);
    void OnTimer(UINT_PTR id);
    void OnNcMouseLeave();

    // The capture area on screen; false while no skin is bound.
    bool GetCaptureAreaScreenRect(RECT* rect) const;

    // ---- Skin binding and feedback lines (CMainWndSkin.cpp) ----
    static constexpr uint32_t kFrameColour = 0xFF00CC;   // #RRGGBB as a skin writes it
    static constexpr uint32_t kFlashColour = 0x00F0FF;
    // Unloads and loads the skin again; keepCaptureArea keeps the capture
    // area where it is on screen.
    void ReloadSkin(int keepCaptureArea);
    // The status line: a text replaces one of the same or lower priority and
    // is cleared after 2 s.
    void SetStatusText(const std::wstring& text, int priority);
    LRESULT OnSkinMouseOver(UINT id);
    void OnSkinMouseLeave();
    void UpdatePositionText();
    void ResetFrameColour();
    void FlashFrameColour();
    void SetFocusLook(int state);
    // Moves the window so that the capture area covers the screen rectangle.
    void FitCaptureArea(const RECT& target);

    // The daily update check (timer 12, commands 32930 and 32934), created
    // on first use.
    CUpdateCheck& updateCheck();

    // ---- Capture flow (CMainWndCapture.cpp) ----
    CaptureError InitCapture();
    // One capture at a time: counts a capture running with its message
    // boxes, the selection dialog, the print dialog or a picker menu (see
    // inCaptureMessage_).
    struct CaptureGuard {
        explicit CaptureGuard(CMainWnd& window) : count(window.inCaptureMessage_) { ++count; }
        ~CaptureGuard() { --count; }
        CaptureGuard(const CaptureGuard&) = delete;
        CaptureGuard& operator=(const CaptureGuard&) = delete;
        int32_t& count;
    };
    // A capture, its boxes, a dialog over a captured picture or a picker
    // (the window finder too) is running.
    bool CaptureBusy() const { return inCaptureMessage_ > 0 || finder_ != nullptr; }
    // The commands that take a picture (buttons, hotkeys, menus, modes).
    static bool IsCaptureCommand(UINT id);

    // ---- Capture modes (CMainWndModes.cpp) ----
    // An area capture by its command (CMD_CAPTURE, CMD_KEY_CAPTURE, ...):
    // the saved path, or empty.
    std::wstring AreaCapture(UINT command);
    void CaptureToClipboard();
    // Hides the window, captures the monitor rectangle and saves it.
    void CaptureMonitor(const RECT& monitorRect);
    void StartCountdown();
    void OnCountdownTick();
    void StartContinuousCapture();
    void StopContinuousCapture();
    void OnContinuousCaptureStart();
    void OnContinuousCaptureTick();
    void ChangeContinuousInterval(int longer);
    void UpdateContCapTimeText();
    void StartSelectionCapture();
    void SelectionCapture();
    void StartFinder();
    bool ApplyFoundWindow();
    void OnFindWindowClicked(WPARAM result);
    void PrintCapture();

    // ---- Commands and menus (CMainWndCommands.cpp) ----
    // The window rectangle that gives the capture area this size (kept in
    // the work area).
    RECT GetWindowRectForCaptureSize(int width, int height) const;
    void SetCaptureSize(int width, int height);
    void ApplySizePreset(UINT command);
    // The size of a preset or square command; false for other ids.
    static bool PresetSize(UINT command, SIZE* size);
    void ShowUserSizeDialog();
    // An item added to a menu after its own items; the n-th has id n (from
    // 1). The bitmap (an icon beside the text, drawn by the window) stays
    // the caller's.
    struct MenuItem {
        std::wstring text;
        bool greyed = false;
        HBITMAP bitmap = nullptr;
    };
    // Loads, fills and tracks one of the window's menus; the chosen id or 0.
    UINT TrackCommandMenu(UINT command, const std::vector<MenuItem>& extraItems);
    UINT TrackMenuWithFrame(UINT command, const std::vector<MenuItem>& extraItems, const std::vector<RECT>& previews);
    void OnMenuSelect(WPARAM wParam, LPARAM lParam);
    // The bitmap area of an item's icon (WM_MEASUREITEM) and the icon in it
    // (WM_DRAWITEM); false for anything but the icon of a menu item.
    bool OnMeasureMenuIcon(MEASUREITEMSTRUCT* item) const;
    bool OnDrawMenuIcon(const DRAWITEMSTRUCT* item) const;
    void PreviewSizeMenuItem(HMENU menu, UINT item);
    void OnSetSizeFrame(LPARAM size);
    void ShowSizeMenu();
    void ShowEtcMenu();
    void ShowFindWindowMenu();
    std::wstring TrackRecentMenu(UINT command);
    void OpenInEditor(const std::wstring& path);
    // The windows the find-window menu lists (top-level, z-order).
    static std::vector<FindWindowItem> ListFindWindowItems();

    LRESULT OnCommand(WPARAM wParam, LPARAM lParam);
    // Registers the control names, loads the skin and binds its controls;
    // false after the error was reported.
    bool InitSkin();
    // Called before every load: the names of the window's controls.
    void RegisterSkinNames();
    // The state of a skin button (pin, maximise); nothing without a skin.
    void SetButtonState(UINT id, int state);
    void OnNcMouseMove(WPARAM hitTest);
    void FadeOutMagnifier();
    void OnDestroy();
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void BindControls();
    void ClearBoundControls();
    void StartSkinMonitor();
    LRESULT OnDirectoryChange(WPARAM id, LPARAM info);
    void SetFrameColour(uint32_t colour);

    XXSkin skin_;
    std::shared_ptr<CDirChangeMonitor> monitor_;
    bool inMonitorWait_ = false;

    // The skin's bound controls; null while no skin is loaded or when the
    // skin lacks them.
    XStatic* captureArea_ = nullptr;
    XStatic* frames_[4] = {};
    XStatic* message_ = nullptr;
    XStatic* ttMessage_ = nullptr;
    XStatic* status_ = nullptr;
    XStatic* contCapTime_ = nullptr;
    XStatic* toolbar_ = nullptr;
    XStatic* panelNormal_ = nullptr;
    XStatic* panelContCap_ = nullptr;
    XStatic* borders_[10] = {};  // 1-4, bottom, top, left, right, ex1, ex2
    XButton* setSizeButton_ = nullptr;
    XButton* closeButton_ = nullptr;
    XButton* minButton_ = nullptr;
    XButton* pinButton_ = nullptr;
    int32_t statusPriority_ = 0;  // of the text on the status line

    HWND trayWnd_ = nullptr;
    int32_t realClose_ = 0;   // the next WM_CLOSE destroys the window
    int32_t handling_ = 0;    // message handlers of the window on the stack
    int32_t continuous_ = 0;  // continuous capture runs
    int32_t maximized_ = 0;
    int32_t minTrackWidth_ = kMinimumSide;
    int32_t minTrackHeight_ = kMinimumSide;
    int32_t magnifierArmed_ = 0;
    int32_t inSizeMove_ = 0;
    int32_t dpi_ = 96;
    UINT lastKey_ = 0;
    int32_t repeatCount_ = 0;

    // Above 0 while a capture runs with its message boxes, the selection
    // dialog, the print dialog or a picker menu is open. Their modal loops
    // still deliver hotkeys, commands and timers; captures arriving then are
    // dropped (a continuous tick waits for the next one).
    int32_t inCaptureMessage_ = 0;
    std::shared_ptr<CapturedImage> capturedImage_ = std::make_shared<CapturedImage>();
    int32_t countdown_ = 0;
    int32_t selectionWasVisible_ = 0;
    int32_t selectionRunning_ = 0;  // from CMD_SEL_CAP until its dialog is closed
    DWORD hideWaitMs_ = 1000;       // the pause after hiding for a full-screen capture
    std::unique_ptr<CFindWnd> finder_;
    UINT trackedMenu_ = 0;
    std::unique_ptr<CFrameWnd> previewFrame_;
    std::vector<RECT> previewList_;

    std::unique_ptr<CMagnifyWnd> magnifier_;
    std::unique_ptr<CUpdateCheck> updateCheck_;
    std::unique_ptr<CAutoBrowserDlg> webCapture_;
    std::unique_ptr<ICapture> engine_;
    XCursorDrawer cursorDrawer_;
};

// The bitmap area a menu item's icon asks for: the icon, then the gap a
// list leaves between a small icon and its text (5 pixels at 96 DPI,
// scaled). Menus may start the text right at the area's end (Wine's do),
// so the gap is part of the area.
SIZE MenuIconArea(SIZE icon, int dpi);
