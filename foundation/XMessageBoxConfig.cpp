/*
 * Holds the one message box configuration behind a mutex. GetXMessageBoxConfig creates it on its
 * first call, and DestroyXMessageBoxConfig resets it, which destroys the cached icon.
 */
#include "foundation/XMessageBoxConfig.h"
#include <memory>
#include <mutex>

namespace {
std::mutex g_configLock;
std::unique_ptr<XMessageBoxConfig> g_config;
}  // namespace

XMessageBoxConfig::~XMessageBoxConfig() {
    if (icon) ::DestroyIcon(icon);
}

void XMessageBoxConfig::SetCaptions(const wchar_t* ok, const wchar_t* cancel, const wchar_t* abort,
                                    const wchar_t* retry, const wchar_t* ignore, const wchar_t* yes,
                                    const wchar_t* no, const wchar_t* cont, const wchar_t* check) {
    // The check-box text is not in the captions array, so it is taken on its own after the loop.
    const wchar_t* given[kCaptionCount] = {ok, cancel, abort, retry, ignore, yes, no, cont};
    for (int i = 0; i < kCaptionCount; ++i)
        if (given[i] && *given[i]) captions[i] = given[i];
    if (check && *check) checkText = check;
}

XMessageBoxConfig& GetXMessageBoxConfig() {
    std::lock_guard<std::mutex> lock(g_configLock);
    if (!g_config) g_config = std::make_unique<XMessageBoxConfig>();
    return *g_config;
}

void DestroyXMessageBoxConfig() {
    std::lock_guard<std::mutex> lock(g_configLock);
    // The next GetXMessageBoxConfig call makes a new configuration with the default captions and
    // no icon.
    g_config.reset();
}
