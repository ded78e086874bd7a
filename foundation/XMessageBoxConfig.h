#pragma once
// Process-wide settings of the program's own message box: the module that owns
// the dialog and the icon, the default caption, the reading direction and the
// button captions. Start-up fills it from the language; boxes only read it.
#ifndef NF_SETUP_BUILD
#include <windows.h>
#include <cstdint>
#include <string>

struct XMessageBoxConfig {
    enum Caption { kOk, kCancel, kAbort, kRetry, kIgnore, kYes, kNo, kContinue, kCaptionCount };

    HINSTANCE module = nullptr;
    HICON icon = nullptr;        // cached; owned, destroyed with the configuration
    std::wstring defaultCaption;
    int32_t rightToLeft = 0;
    int32_t iconId = 0;          // 0 = no icon
    int32_t iconSize = 0;        // size of the cached icon in pixels
    std::wstring captions[kCaptionCount] = {L"OK", L"Cancel", L"Abort", L"Retry", L"Ignore",
                                            L"Yes", L"No", L"Continue"};
    std::wstring checkText = L"Do not show this message again";

    ~XMessageBoxConfig();
    // Each non-empty argument (null counts as empty) replaces its caption.
    void SetCaptions(const wchar_t* ok, const wchar_t* cancel, const wchar_t* abort, const wchar_t* retry,
                     const wchar_t* ignore, const wchar_t* yes, const wchar_t* no, const wchar_t* cont,
                     const wchar_t* check);
};

// Created on first use (thread-safe).
XMessageBoxConfig& GetXMessageBoxConfig();
// Destroys the configuration (icon and texts); the next use makes a new one.
void DestroyXMessageBoxConfig();

#endif  // NF_SETUP_BUILD
