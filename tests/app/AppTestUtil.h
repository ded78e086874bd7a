#pragma once
// Shared helpers of the application tests: the program folder, the
// registry keys the program uses, and finding and dismissing message boxes.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/AppSeams.h"

class CMainWnd;
class CSettingDlg;
class CTrayWnd;

namespace apptest {

inline std::wstring ProgramFolder() {
    std::wstring p = L"" NF_PROGRAM_DIR;
    for (auto& c : p)
        if (c == L'/') c = L'\\';
    return p + L"\\";
}

inline std::wstring SourcePath(const wchar_t* relative) {
    std::wstring p = L"" NF_SOURCE_DIR;
    p += L"\\";
    p += relative;
    for (auto& c : p)
        if (c == L'/') c = L'\\';
    return p;
}

// Points the program folder at `folder` until `seams` ends.
inline void UseProgramFolder(AppSeamsOverride& seams, const std::wstring& folder) {
    seams->programFolder = [folder] { return folder; };
}

// Copies every file of the built program's "Skin" folder into `folder`
// ("...\\Skin\\"; made when missing). False when a copy fails.
bool CopySkinFolder(const std::wstring& folder);

// Makes `folder` (no last backslash) a program folder of its own: the built
// program's English language file, resource.h and data files, and its skins
// when `withSkins` (else an empty "Skin" folder). False when a copy fails.
bool MakeProgramFolder(const std::wstring& folder, bool withSkins = true);

// A frame skin with nothing but a capture area `inset` pixels inside the
// window on every side.
std::string InsetCaptureAreaSkin(int inset);

// Watches this thread's capture frames (class "NimbrafocusClass") while it
// lives: the commands they receive (WM_COMMAND taken from the queue or
// sent) and their skin loads (the frame sets its title once per load).
class FrameWatch {
public:
    FrameWatch();
    ~FrameWatch();
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    std::vector<UINT> commands;
    int skinLoads = 0;

private:
    HHOOK queued_ = nullptr, sent_ = nullptr;
};

// Opens the settings dialog over `tray`, runs `action` (the dialog object and
// its window) once it is shown and returns DoModal's result; `shown` tells
// whether the action ran.
bool RunSettingDialog(HWND tray, const std::function<void(CSettingDlg&, HWND)>& action, bool* shown = nullptr);

// Deletes the program's settings key, its Run value and the machine value.
void ClearProgramRegistry();

// A clean start for a test of the program's windows: registry keys deleted,
// the program folder's English file loaded, the settings at their defaults
// (English, no global hotkeys). False when the language cannot be loaded.
// The program's seams stay replaced until EndWithDefaults.
bool StartWithDefaults();
// Undoes StartWithDefaults and drops WM_QUIT messages that closing posted.
void EndWithDefaults();

// The texts of a window and all its children, joined with "\n".
std::wstring WindowTexts(HWND window);

// Polls (pumping this thread's messages) until `find` gives a window or
// `ms` passed.
HWND WaitForWindow(DWORD ms, const std::function<HWND()>& find);

// The first visible window of this thread with the class, or null; a
// dialog box is "#32770", an open popup menu "#32768".
HWND VisibleThreadWindow(const wchar_t* className);
// The first visible dialog box of this thread, or null.
inline HWND VisibleThreadDialog() { return VisibleThreadWindow(L"#32770"); }
// A shown window with the id anywhere below the window (a dialog's pages
// included), or null.
HWND ShownControl(HWND window, int id);

// The names of the capture files ("Cap *") in the folder.
std::vector<std::wstring> CaptureFiles(const std::wstring& folder);

// The tray window and the frame over it. The frame's message boxes are
// recorded in `messages` instead of shown, and a full-screen capture does
// not wait for the frame to disappear.
bool OpenCaptureFrame(CTrayWnd& tray, CMainWnd& main, std::vector<std::wstring>& messages);

// The settings the capture tests start from: pictures go to `folder`, no
// duplication engine (Wine has none: a box and a pause each time), and the
// frame at 200,150 - 1000,750.
void UseCaptureTestSettings(const std::wstring& folder);

// Watches from a timer of this thread for a dialog box (class "#32770") of
// any process with the caption; records its texts and presses its default
// button. Used around calls that show a modal box.
class BoxCatcher {
public:
    // thisProcessOnly: ignores boxes of other processes (other tests that
    // run at the same time on the display).
    explicit BoxCatcher(std::wstring caption, bool thisProcessOnly = false);
    ~BoxCatcher();
    BoxCatcher(const BoxCatcher&) = delete;
    BoxCatcher& operator=(const BoxCatcher&) = delete;
    const std::vector<std::wstring>& texts() const;

private:
    UINT_PTR timer_ = 0;
};

}  // namespace apptest
