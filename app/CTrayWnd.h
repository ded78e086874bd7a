#pragma once
// The program's hidden owner window. It decides at start whether this launch
// runs or hands over to a running instance, creates the capture frame and
// creates it again when a command needs it, shows the notification icon
// while the frame is hidden, runs the tray menu, receives accelerator
// commands and the seven global hotkeys and passes them to the frame, and
// keeps one about box or settings dialog open at a time.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/CMainWnd.h"
#include "foundation/XOwners.h"
#include "foundation/XWndBase.h"

// Marks a hotkey that an instance with a dialog open passed on to another
// instance, in the upper half of WM_HOTKEY's lParam (which the system leaves
// 0). A marked hotkey is never passed on again.
inline constexpr LPARAM kHotkeyHandedOver = static_cast<LPARAM>(1) << 32;

class CTrayWnd : public XWndBase {
public:
    static constexpr const wchar_t* kClassName = L"NimbrafocusTray";
    static constexpr UINT kIconId = 1122334;
    // Retries the frame's rebuild after the settings dialog while the
    // frame's code is on the stack.
    static constexpr UINT_PTR kTimerRebuild = 1;
    static constexpr UINT kRebuildRetryMs = 100;

    CTrayWnd() = default;
    ~CTrayWnd() override;

    // False when the launch was handed to a running instance.
    bool Start(wchar_t** words, int count);
    // Creates the hidden tray window.
    bool CreateTrayWindow();
    LRESULT OnCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnHotkey(int id, LPARAM lParam);
    bool ShowMainWindow();
    void ShowSettings();
    bool AddTrayIcon();
    void RemoveTrayIcon();
    void ShowTrayMenu();

    // Creates the named mutex "NimbrafocusTray" that marks a running
    // instance for outside tools (nothing waits on it), held while the tray
    // object lives.
    void MarkRunning();

    CMainWnd* mainWnd() const { return pMainWnd.get(); }
    bool iconShown() const { return iconShown_; }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    friend class CTrayWndTestPeer;

    void OnDestroy();
    void FocusDialog();
    bool MainWndAlive() const;
    // A new frame object created with `show`; false (object dropped) when
    // creation failed. A frame whose skin failed (-1) is kept.
    bool CreateMainWnd(int show);
    // The program never lingers without a visible frame or icon.
    void KeepReachable();
    // Replaces the frame by a new one (after a reset or a language change),
    // shown as the old one was; while the old frame is in use, retried from
    // a timer until it is not.
    void RebuildMainWnd();

    std::unique_ptr<CMainWnd> pMainWnd;
    bool iconShown_ = false;
    HWND dialog_ = nullptr;  // the about box or settings dialog while open
    XHandle runningMark_;
};

// The window's class name equals "NimbrafocusTray" (whole names compared).
bool IsTrayWindow(HWND window);
// EnumWindows callbacks: stops at a visible window owned by a tray window;
// stops at the first tray window other than *(HWND*)data and stores it there.
BOOL CALLBACK IsVisibleTrayOwnedProc(HWND window, LPARAM data);
BOOL CALLBACK FindOtherTrayProc(HWND window, LPARAM data);
// Another tray window than `self`, or null.
HWND FindOtherTray(HWND self);
// Registers (or releases) the seven hotkeys on the window; a failure is
// reported once per call unless another instance runs.
void RegisterHotkeys(bool registerKeys, HWND window);
// The words whose registration failed in the last RegisterHotkeys call.
const std::vector<int>& LastFailedHotkeys();
// The failure message: the language text, then one " - key" line per word.
std::wstring HotkeyFailureMessage(const std::vector<int>& failedWords);
// The RegisterHotKey modifiers of a hotkey word.
UINT HotkeyModifiers(int hotkeyWord);
