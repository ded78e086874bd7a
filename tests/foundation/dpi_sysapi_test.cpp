#include <gtest/gtest.h>

#include "foundation/XDpiApi.h"
#include "foundation/XLazyModuleCache.h"
#include "foundation/XSysApi.h"

TEST(UnscaleRectByDpi, ScalesTowardZero) {
    struct Case {
        RECT in;
        int dpi;
        RECT out;
    } cases[] = {
        {{0, 0, 150, 75}, 144, {0, 0, 100, 50}},
        {{-150, -1, 1, 2}, 144, {-100, 0, 0, 1}},
        {{2000000000, 0, 0, 0}, 192, {1000000000, 0, 0, 0}},  // no 32-bit overflow
        {{10, 20, 30, 40}, 96, {10, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        RECT r = c.in;
        UnscaleRectByDpi(r, c.dpi);
        EXPECT_TRUE(EqualRect(&r, &c.out)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    XDpiApi& api = GetDpiApi();
    const int saved = api.currentDpi;
    api.currentDpi = 120;
    RECT r{0, 0, 120, 240};
    UnscaleRectByDpi(r);  // 0: the current DPI
    EXPECT_EQ(r.right, 96);
    EXPECT_EQ(r.bottom, 192);
    api.currentDpi = saved;
}

TEST(XDpiApi, LoadBindsWhatTheSystemHas) {
    XDpiApi& api = GetDpiApi();
    EXPECT_EQ(api.currentDpi, 96);
    api.Load();
    ASSERT_NE(api.user32, nullptr);
    EXPECT_EQ(api.pfnGetDpiForWindow,
              reinterpret_cast<XDpiApi::GetDpiForWindowFn>(
                  reinterpret_cast<void*>(GetProcAddress(api.user32, "GetDpiForWindow"))));
    // Entries the system lacks stay null (Wine has no SetDialogControlDpiChangeBehavior).
    EXPECT_EQ(api.pfnSetDialogControlDpiChangeBehavior == nullptr,
              GetProcAddress(api.user32, "SetDialogControlDpiChangeBehavior") == nullptr);
    HMODULE shcore = api.shcore;
    api.Load();  // a second call binds nothing new
    EXPECT_EQ(api.shcore, shcore);

    HDC screen = GetDC(nullptr);
    const int screenDpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(GetSystemDpi(), screenDpi);
    HWND w = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(GetWindowDpi(w), screenDpi);
    DestroyWindow(w);
}

TEST(IconTitleFont, ScalesHeightByDpi) {
    GetDpiApi().Load();
    std::wstring face;
    int height = 0;
    const int result = GetIconTitleFontForDpi(&face, &height, 96);
    ASSERT_NE(result, 0);
    EXPECT_EQ(result, height);
    EXPECT_FALSE(face.empty());

    HFONT plain = nullptr, doubled = nullptr;
    ASSERT_NE(CreateIconTitleFont(&plain, 0), nullptr);
    ASSERT_NE(CreateIconTitleFont(&doubled, 192), nullptr);
    LOGFONTW a{}, b{};
    GetObjectW(plain, sizeof(a), &a);
    GetObjectW(doubled, sizeof(b), &b);
    EXPECT_EQ(b.lfHeight, a.lfHeight * 2);
    DeleteObject(plain);
    DeleteObject(doubled);
}

TEST(XSysApi, LoadOnceAndUnload) {
    XSysApi& api = GetSysApi();
    EXPECT_EQ(api.loaded, 0);
    api.Load();
    EXPECT_EQ(api.loaded, 1);
    EXPECT_NE(api.user32, nullptr);
    EXPECT_NE(api.pfnAdjustWindowRectExForDpi, nullptr);
    EXPECT_NE(api.pfnIsThemeActive, nullptr);
    EXPECT_NE(api.pfnDwmIsCompositionEnabled, nullptr);
    api.Unload();
    EXPECT_EQ(api.loaded, 0);
    EXPECT_EQ(api.user32, nullptr);
    EXPECT_EQ(api.pfnIsThemeActive, nullptr);
    EXPECT_EQ(api.pfnDwmIsCompositionEnabled, nullptr);
}

TEST(XLazyModuleCache, LoadsOnFirstUse) {
    XLazyModuleCache& cache = GetLazyModuleCache();
    EXPECT_EQ(cache.wininet, nullptr);
    HMODULE wininet = cache.Wininet();
    ASSERT_NE(wininet, nullptr);
    EXPECT_EQ(cache.Wininet(), wininet);
    EXPECT_NE(GetProcAddress(wininet, "InternetGetConnectedState"), nullptr);
    EXPECT_NE(cache.SensApi(), nullptr);
}
