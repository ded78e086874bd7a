#pragma once
// What saving needs from the application: the two settings it reads at the
// moment of saving, and how a notice is shown when the caller wants no text.
// Both are process-wide and may be read from several threads at once; set
// them at start-up (tests replace them and restore the previous ones).
#include <cstdint>

#ifndef NF_SETUP_BUILD

struct XSaveSettings {
    int32_t jpegQuality = 90;  // 1-100
    int32_t pngQuant = 0;      // non-zero: PNG saves reduce to an 8-bit palette
};

// Returns the settings as they are now; null means the defaults above.
using XSaveSettingsProvider = XSaveSettings (*)();
// Returns the previous provider.
XSaveSettingsProvider SetSaveSettingsProvider(XSaveSettingsProvider provider);
XSaveSettings GetSaveSettings();

// Shows a notice (text, caption) to the user. The default is a modal message
// box without owner; null restores it. Returns the previous hook.
using XSaveNoticeHook = void (*)(const wchar_t* text, const wchar_t* caption);
XSaveNoticeHook SetSaveNoticeHook(XSaveNoticeHook hook);
void ShowSaveNotice(const wchar_t* text, const wchar_t* caption);

#endif  // NF_SETUP_BUILD
