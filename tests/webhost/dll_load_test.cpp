// The real Webvine.x64.dll on a system without the browser runtime: how it
// loads, its exports, and the "not installed" paths of a view.
#include "tests/webhost/WebvineFixture.h"

#include <objbase.h>

using namespace webhosttest;

namespace {

struct LoadResult {
    HMODULE module = nullptr;
    HRESULT multiThreadedInit = E_FAIL;
};

// The library is loaded once per process, first by a fresh thread that then
// asks for a multi-threaded apartment: a single-threaded apartment started
// while loading would make that fail with RPC_E_CHANGED_MODE.
const LoadResult& Loaded() {
    static LoadResult result = [] {
        LoadResult r;
        HANDLE thread = ::CreateThread(
            nullptr, 0,
            [](void* p) -> DWORD {
                auto* out = static_cast<LoadResult*>(p);
                ::SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
                out->module = ::LoadLibraryW(WebvinePath().c_str());
                out->multiThreadedInit = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
                if (SUCCEEDED(out->multiThreadedInit)) ::CoUninitialize();
                return 0;
            },
            &r, 0, nullptr);
        ::WaitForSingleObject(thread, INFINITE);
        ::CloseHandle(thread);
        return r;
    }();
    return result;
}

PFN_CreateWebView CreateFn() {
    return reinterpret_cast<PFN_CreateWebView>(::GetProcAddress(Loaded().module, kCreateWebViewExport));
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[256] = {};
    ::GetClassNameW(hwnd, name, 256);
    return name;
}

}  // namespace

TEST(WebvineLoad, LoadsWithoutStartingComOnTheLoadingThread) {
    ASSERT_NE(Loaded().module, nullptr) << ::GetLastError();
    EXPECT_EQ(Loaded().multiThreadedInit, S_OK);
    // CoreMessaging.dll does not load here; the library still did, so it
    // holds no static import of it.
    if (HMODULE m = ::LoadLibraryExW(L"CoreMessaging.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) ::FreeLibrary(m);
}

TEST(WebvineLoad, ExportsByNameAndOrdinal) {
    HMODULE m = Loaded().module;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(::GetProcAddress(m, kCreateWebViewExport), ::GetProcAddress(m, MAKEINTRESOURCEA(1)));
    EXPECT_EQ(::GetProcAddress(m, kWebViewInstalledExport), ::GetProcAddress(m, MAKEINTRESOURCEA(2)));
    EXPECT_NE(::GetProcAddress(m, MAKEINTRESOURCEA(1)), nullptr);
    EXPECT_NE(::GetProcAddress(m, MAKEINTRESOURCEA(2)), nullptr);
}

TEST(WebvineLoad, WrongStampGivesNoObject) {
    ASSERT_NE(CreateFn(), nullptr);
    for (uint32_t stamp : {0u, WEBVIEW_INTERFACE_STAMP - 1, WEBVIEW_INTERFACE_STAMP + 1, 0xFFFFFFFFu})
        EXPECT_EQ(CreateFn()(stamp), nullptr) << std::hex << stamp;
}

TEST(WebvineLoad, RuntimeIsNotInstalled) {
    auto installed = reinterpret_cast<PFN_WebViewInstalled>(::GetProcAddress(Loaded().module, kWebViewInstalledExport));
    ASSERT_NE(installed, nullptr);
    ::SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
    EXPECT_FALSE(installed());
}

TEST(WebvineLoad, BadInputBeforeAndWithoutAWindow) {
    ASSERT_NE(CreateFn(), nullptr);
    IWebView* view = CreateFn()(WEBVIEW_INTERFACE_STAMP);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetLastError(), 0u);
    EXPECT_EQ(view->GetHwnd(), nullptr);
    EXPECT_FALSE(view->Navigate(nullptr));
    EXPECT_EQ(view->GetLastError(), 0xBADF5006u);
    EXPECT_FALSE(view->Navigate(L""));
    EXPECT_EQ(view->GetLastError(), 0xBADF5006u);
    EXPECT_FALSE(view->Navigate(L"https://www.nimbrafocus.com/"));
    EXPECT_EQ(view->GetLastError(), 0xBADF5005u);
    RECT r{0, 0, 10, 10};
    EXPECT_FALSE(view->Move(&r));
    EXPECT_EQ(view->GetLastError(), 0xBADF5005u);
    EXPECT_FALSE(view->GoBack());
    EXPECT_FALSE(view->GoForward());
    EXPECT_FALSE(view->CaptureScreenshot(L"C:\\x.png", 1, 90));
    view->Show(true);  // nothing to show yet
    view->Destroy();
}

TEST(WebvineLoad, CreateWithoutRuntimeKeepsTheWindowAndReportsTheEnvironment) {
    ASSERT_NE(CreateFn(), nullptr);
    ::SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
    nftest::TraceViewerWindow trace;
    ASSERT_TRUE(trace.ok());
    HWND parent = ::CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    IWebView* view = CreateFn()(WEBVIEW_INTERFACE_STAMP);
    ASSERT_NE(view, nullptr);
    SWebViewParams p{};
    p.hwndParent = parent;
    p.rcBounds = {5, 6, 105, 56};
    EXPECT_FALSE(view->Create(&p, nullptr));
    EXPECT_EQ(view->GetLastError(), 0xBADF5008u);
    HWND hwnd = view->GetHwnd();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(ClassOf(hwnd), L"XWebView2Class");
    EXPECT_EQ(::GetParent(hwnd), parent);
    wchar_t title[32] = {};
    ::GetWindowTextW(hwnd, title, 32);
    EXPECT_STREQ(title, L"WebView");
    RECT rc{};
    ::GetWindowRect(hwnd, &rc);
    EXPECT_EQ(rc.right - rc.left, 100);
    EXPECT_EQ(rc.bottom - rc.top, 50);
    wchar_t expected[128];
    swprintf(expected, 128, L"@@rErr at XWebView::InitializeWebView()(2) - hr:0x%x",
             unsigned(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)));
    const auto lines = trace.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], expected);
    // The window lives on until Destroy: it can still be moved, and a URL
    // waits for a controller that never comes.
    RECT moved{0, 0, 50, 40};
    EXPECT_TRUE(view->Move(&moved));
    EXPECT_TRUE(view->Navigate(L"https://www.nimbrafocus.com/"));
    EXPECT_FALSE(view->CaptureScreenshot(L"C:\\x.png", 0, 90));
    view->Destroy();
    EXPECT_FALSE(::IsWindow(hwnd));
    ::DestroyWindow(parent);
}

// The host and the library call each other through these slots: their order
// is the contract, whatever the declarations are named.
namespace {
struct SlotRecorder : IWebView {
    int hit = -1;
    bool Create(const SWebViewParams*, SWebViewCallback*) override { hit = 0; return true; }
    void SetParams(const SWebViewParams*) override { hit = 1; }
    void Destroy() override { hit = 2; }
    uint32_t GetLastError() override { hit = 3; return 0; }
    bool Move(const RECT*) override { hit = 4; return true; }
    bool Navigate(const wchar_t*) override { hit = 5; return true; }
    void OnParentMoved() override { hit = 6; }
    void Show(bool) override { hit = 7; }
    HWND GetHwnd() override { hit = 8; return nullptr; }
    bool CaptureScreenshot(const wchar_t*, int, int) override { hit = 9; return true; }
    bool GoBack() override { hit = 10; return true; }
    bool GoForward() override { hit = 11; return true; }
};
struct CallbackSlotRecorder : SWebViewCallback {
    int hit = -1;
    void OnOpenUrl(const wchar_t*) override { hit = 0; }
    void OnTitleChanged(const wchar_t*) override { hit = 1; }
    void OnNavigationStarting(const wchar_t*) override { hit = 2; }
    void OnNavigationCompleted(const wchar_t*, BOOL) override { hit = 3; }
};
}  // namespace

TEST(WebvineContract, InterfaceSlotOrder) {
    // Every slot is called with arguments that all twelve signatures accept
    // as registers (x64: the first four arguments travel in registers).
    using Slot = uintptr_t (*)(void*, uintptr_t, uintptr_t, uintptr_t);
    auto tableOf = [](const void* object) {
        Slot* table = nullptr;
        memcpy(&table, object, sizeof(table));
        return table;
    };
    SlotRecorder view;
    Slot* table = tableOf(static_cast<IWebView*>(&view));
    for (int i = 0; i < 12; ++i) {
        table[i](static_cast<IWebView*>(&view), 0, 0, 0);
        EXPECT_EQ(view.hit, i);
    }
    CallbackSlotRecorder cb;
    Slot* cbTable = tableOf(static_cast<SWebViewCallback*>(&cb));
    for (int i = 0; i < 4; ++i) {
        cbTable[i](static_cast<SWebViewCallback*>(&cb), 0, 0, 0);
        EXPECT_EQ(cb.hit, i);
    }
}
