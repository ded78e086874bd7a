#pragma once
// What saving needs from the application: the two settings it reads at the
// moment of saving (the provider is process-wide and may be read from several
// threads at once; set it at start-up), and the notice shown when the caller
// wants no text (a message box, through ImageSeams).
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

// Shows a notice (text, caption) to the user in a modal message box without
// owner.
void ShowSaveNotice(const wchar_t* text, const wchar_t* caption);

#endif  // NF_SETUP_BUILD
