#include "image/XSaveSettings.h"

#ifndef NF_SETUP_BUILD
#include <windows.h>
#include <atomic>

namespace {

std::atomic<XSaveSettingsProvider> g_provider{nullptr};
std::atomic<XSaveNoticeHook> g_notice{nullptr};

void MessageBoxNotice(const wchar_t* text, const wchar_t* caption) {
    ::MessageBoxW(nullptr, text, caption, MB_OK);
}

}  // namespace

XSaveSettingsProvider SetSaveSettingsProvider(XSaveSettingsProvider provider) {
    return g_provider.exchange(provider);
}

XSaveSettings GetSaveSettings() {
    const XSaveSettingsProvider provider = g_provider.load();
    return provider ? provider() : XSaveSettings{};
}

XSaveNoticeHook SetSaveNoticeHook(XSaveNoticeHook hook) { return g_notice.exchange(hook); }

void ShowSaveNotice(const wchar_t* text, const wchar_t* caption) {
    const XSaveNoticeHook hook = g_notice.load();
    (hook ? hook : MessageBoxNotice)(text, caption);
}

#endif  // NF_SETUP_BUILD
