/*
 * Keeps one process-wide settings provider in an atomic, so it can be swapped and read without a
 * lock.
 */
#include "image/XSaveSettings.h"

#include <windows.h>
#include <atomic>

#include "image/ImageSeams.h"

namespace {

std::atomic<XSaveSettingsProvider> g_provider{nullptr};

}  // namespace

XSaveSettingsProvider SetSaveSettingsProvider(XSaveSettingsProvider provider) { return g_provider.exchange(provider); }

XSaveSettings GetSaveSettings() {
    const XSaveSettingsProvider provider = g_provider.load();
    // With no provider set, callers get the default-constructed settings.
    return provider ? provider() : XSaveSettings{};
}

void ShowSaveNotice(const wchar_t* text, const wchar_t* caption) {
    ImageSeams().messageBox(nullptr, text, caption, MB_OK);
}
