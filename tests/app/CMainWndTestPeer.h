#pragma once
// The frame's state the application tests read and set: the bound skin
// controls, the status priority, the mode flags and the pickers.
#include <cstdint>
#include <memory>

#include "app/CMainWnd.h"

class CMainWndTestPeer {
public:
    explicit CMainWndTestPeer(CMainWnd& w) : w_(w) {}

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

inline CMainWndTestPeer Peer(CMainWnd& w) { return CMainWndTestPeer(w); }
