#pragma once
// The capture frame: the program's top-level window, owned by the tray
// window. Everything under its capture area is what the capture commands
// take. This file holds the window itself: creation at the stored place,
// closing into the tray or ending the program, keeping the stored rectangle
// in step, keyboard moving and sizing, always-on-top, the border magnifier
// and the timers.
#include <windows.h>

#include <cstdint>
#include <memory>

#include "capture/CMagnifyWnd.h"
#include "foundation/XWndBase.h"

class CAutoBrowserDlg;
class CUpdateCheck;

class CMainWnd : public XWndBase {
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
    };

    CMainWnd();
    ~CMainWnd() override;

    // Creates the window owned by the tray window `owner`, shown when `show`
    // is not 0: 1 on success, 0 when `owner` is not a window, -1 when the
    // skin cannot be loaded (the window then exists).
    virtual int Create(HWND owner, int show);
    // The close of buttons, Esc and WM_CLOSE: ends the program, or hides the
    // window into the tray when the settings say so.
    void Close();
    // Copies the window rectangle into the settings in the normal state.
    void StoreWindowRect();
    void ApplyAlwaysOnTop();
    LRESULT OnKeyDown(UINT key);
    void OnTimer(UINT_PTR id);
    void OnNcMouseLeave();

    // The window rectangle a stored rectangle opens at: inside the work area
    // of its nearest monitor, sides below 20 px made 100 px.
    static RECT PlaceStoredRect(const RECT& stored);
    // One arrow-key event: the step in pixels, with the last key and the
    // repeat count updated (1 px for ten repeats, then n - 10 up to 50).
    static int KeyStep(UINT key, UINT& lastKey, int& repeatCount);

    // The capture area on screen; false while no skin is bound.
    virtual bool GetCaptureAreaScreenRect(RECT* rect) const;

    HWND trayWnd() const { return trayWnd_; }
    int32_t realClose = 0;       // the next WM_CLOSE destroys the window
    int32_t continuous = 0;      // continuous capture runs
    int32_t maximized = 0;
    int32_t minTrackWidth = kMinimumSide;
    int32_t minTrackHeight = kMinimumSide;
    int32_t magnifierArmed = 0;
    int32_t inSizeMove = 0;
    int32_t dpi = 96;
    UINT lastKey = 0;
    int32_t repeatCount = 0;
    CMagnifyWnd& magnifier() { return *magnifier_; }
    // The daily update check (timer 12, commands 32930 and 32934) and the
    // web-page capture dialog (CMD_CAP_WEBPAGE), created on first use.
    CUpdateCheck& updateCheck();
    CAutoBrowserDlg* webCapture() const { return webCapture_.get(); }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    virtual LRESULT OnCommand(WPARAM wParam, LPARAM lParam);
    // Loads the window's skin: 1, or -1 after the error was reported.
    virtual int InitSkin();
    // The state of a skin button (pin, maximise); nothing without a skin.
    virtual void SetButtonState(UINT id, int state);
    void OnNcMouseMove(WPARAM hitTest);
    void FadeOutMagnifier();

private:
    void OnDestroy();
    void OnGetMinMaxInfo(MINMAXINFO* info);

    HWND trayWnd_ = nullptr;
    std::unique_ptr<CMagnifyWnd> magnifier_;
    std::unique_ptr<CUpdateCheck> updateCheck_;
    std::unique_ptr<CAutoBrowserDlg> webCapture_;
};
