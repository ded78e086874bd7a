/*
 * Gives the application tests access to CMainWnd's handlers and members: each method either
 * forwards to the window's own method or returns one of its members. The peer holds only a
 * reference, so it must not outlive the window, and Peer builds one for a single statement such as
 * Peer(w).OnTimer(id). The int32_t, DWORD, UINT and smart-pointer accessors return references, so
 * a test can set the frame's state directly without calling any of the window's methods.
 */
#pragma once
// The frame's handlers and state the application tests reach: its timers,
// keys, capture modes, skin binding and feedback lines, the bound skin
// controls, the status priority, the mode flags and the pickers.
#include <cstdint>
#include <memory>
#include <string>

#include "app/CMainWnd.h"

class CMainWndTestPeer {
public:
    // Stores the reference only; the caller must keep the window alive for as long as the peer is
    // used.
    explicit CMainWndTestPeer(CMainWnd& w) : w_(w) {}

    // The window's handlers and steps.
    LRESULT OnKeyDown(UINT key) { return w_.OnKeyDown(key); }
    void OnTimer(UINT_PTR id) { w_.OnTimer(id); }
    void ApplyAlwaysOnTop() { w_.ApplyAlwaysOnTop(); }
    bool GetCaptureAreaScreenRect(RECT* rect) const { return w_.GetCaptureAreaScreenRect(rect); }
    void FitCaptureArea(const RECT& target) { w_.FitCaptureArea(target); }
    void ReloadSkin(int keepCaptureArea) { w_.ReloadSkin(keepCaptureArea); }
    void SetStatusText(const std::wstring& text, int priority) { w_.SetStatusText(text, priority); }
    LRESULT OnSkinMouseOver(UINT id) { return w_.OnSkinMouseOver(id); }
    void OnSkinMouseLeave() { w_.OnSkinMouseLeave(); }
    void FlashFrameColour() { w_.FlashFrameColour(); }
    void SetFocusLook(int state) { w_.SetFocusLook(state); }
    CaptureError InitCapture() { return w_.InitCapture(); }
    std::wstring AreaCapture(UINT command) { return w_.AreaCapture(command); }
    void CaptureMonitor(const RECT& monitorRect) { w_.CaptureMonitor(monitorRect); }
    void OnCountdownTick() { w_.OnCountdownTick(); }
    void OnContinuousCaptureTick() { w_.OnContinuousCaptureTick(); }
    void UpdateContCapTimeText() { w_.UpdateContCapTimeText(); }
    void StartFinder() { w_.StartFinder(); }
    bool ApplyFoundWindow() { return w_.ApplyFoundWindow(); }
    void OpenInEditor(const std::wstring& path) { w_.OpenInEditor(path); }
    CUpdateCheck& updateCheck() { return w_.updateCheck(); }

    XXSkin& skin() const { return w_.skin_; }
    const std::shared_ptr<CDirChangeMonitor>& skinMonitor() const { return w_.monitor_; }
    // Dereferences magnifier_, so it may be called only while the window has a magnifier.
    CMagnifyWnd& magnifier() const { return *w_.magnifier_; }
    // A raw pointer into the engine the window owns: null when the window holds no engine, and not
    // to be kept after the window replaces or drops it.
    ICapture* engine() const { return w_.engine_.get(); }

    XStatic* captureArea() const { return w_.captureArea_; }
    auto& frames() const { return w_.frames_; }
    XStatic* message() const { return w_.message_; }
    XStatic* ttMessage() const { return w_.ttMessage_; }
    XStatic* status() const { return w_.status_; }
    XStatic* contCapTime() const { return w_.contCapTime_; }
    XStatic* panelNormal() const { return w_.panelNormal_; }
    XStatic* panelContCap() const { return w_.panelContCap_; }
    XButton* setSizeButton() const { return w_.setSizeButton_; }
    XButton* pinButton() const { return w_.pinButton_; }

    // Writing through these references changes the window's fields without calling any of its
    // methods.
    int32_t& statusPriority() { return w_.statusPriority_; }
    int32_t& realClose() { return w_.realClose_; }
    int32_t& continuous() { return w_.continuous_; }
    int32_t& magnifierArmed() { return w_.magnifierArmed_; }
    int32_t& minTrackHeight() { return w_.minTrackHeight_; }
    int32_t& inCaptureMessage() { return w_.inCaptureMessage_; }
    int32_t& countdown() { return w_.countdown_; }
    DWORD& hideWaitMs() { return w_.hideWaitMs_; }
    std::shared_ptr<CapturedImage>& capturedImage() { return w_.capturedImage_; }
    std::unique_ptr<CFindWnd>& finder() { return w_.finder_; }
    UINT& trackedMenu() { return w_.trackedMenu_; }
    std::unique_ptr<CFrameWnd>& previewFrame() { return w_.previewFrame_; }

private:
    CMainWnd& w_;
};

// Returns by value; the copy holds the same reference to the window.
inline CMainWndTestPeer Peer(CMainWnd& w) { return CMainWndTestPeer(w); }
