// Our browser-runtime loader's discovery: an explicit browser folder, the
// documented environment variable, then the runtime's update-client key
// (per machine, then per user). The registry is redirected for this process
// only, to a scratch key.
#include "platform/WebView2Loader.h"
#include "platform/XComHandler.h"
#include "tests/support/TestSupport.h"
#include "tests/webhost/WebvineFixture.h"

#include <gtest/gtest.h>

using namespace webhosttest;

namespace {

// The client key read under both roots; the loader takes its pv value as the version and its
// location value as the install root.
constexpr wchar_t kClientKey[] = L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// HKCU and HKLM of this process point to two fresh scratch keys.
class RegistryScratch {
public:
    // Process id and tick count make the key name differ between parallel and repeated runs.
    RegistryScratch() {
        wchar_t name[96];
        swprintf(name, 96, L"Software\\NimbrafocusTests\\loader-%lu-%lu", ::GetCurrentProcessId(), ::GetTickCount());
        root_ = name;
        ::RegCreateKeyExW(HKEY_CURRENT_USER, (root_ + L"\\user").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &user_,
                          nullptr);
        ::RegCreateKeyExW(HKEY_CURRENT_USER, (root_ + L"\\machine").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &machine_, nullptr);
        // Both scratch keys sit under the real HKCU. The overrides then redirect this process's
        // HKCU and HKLM to them, so writes meant for the machine never reach HKLM. ok stays false
        // if any step fails.
        ok_ = user_ && machine_ && ::RegOverridePredefKey(HKEY_CURRENT_USER, user_) == ERROR_SUCCESS &&
              ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine_) == ERROR_SUCCESS;
    }
    // The overrides are removed first, so HKEY_CURRENT_USER names the real hive again when root_
    // is deleted.
    ~RegistryScratch() {
        ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        if (user_) ::RegCloseKey(user_);
        if (machine_) ::RegCloseKey(machine_);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, root_.c_str());
    }
    bool ok() const { return ok_; }
    // The client key with the given values (null: value absent).
    void SetClient(HKEY root, const wchar_t* pv, const wchar_t* location) {
        // Any root other than HKCU maps to the machine scratch key.
        HKEY base = root == HKEY_CURRENT_USER ? user_ : machine_;
        ::RegDeleteTreeW(base, kClientKey);
        HKEY key = nullptr;
        // The per-machine key lives in the 32-bit view; a scratch key has none.
        ::RegCreateKeyExW(base, kClientKey, 0, nullptr, 0, KEY_ALL_ACCESS | (root == HKEY_LOCAL_MACHINE ? KEY_WOW64_32KEY : 0),
                          nullptr, &key, nullptr);
        if (pv) ::RegSetValueExW(key, L"pv", 0, REG_SZ, (const BYTE*)pv, DWORD((wcslen(pv) + 1) * 2));
        if (location)
            ::RegSetValueExW(key, L"location", 0, REG_SZ, (const BYTE*)location, DWORD((wcslen(location) + 1) * 2));
        ::RegCloseKey(key);
    }

private:
    std::wstring root_;
    HKEY user_ = nullptr, machine_ = nullptr;
    bool ok_ = false;
};

// An install folder <root>\<version>\EBWebView\x64\EmbeddedBrowserWebView.dll.
void Install(const std::wstring& root, const wchar_t* version) {
    std::wstring dir = root + L"\\" + version;
    // CreateDirectoryW results are ignored, since a folder may already exist; the copy assertion
    // checks the layout.
    for (const wchar_t* part : {L"", L"\\EBWebView", L"\\EBWebView\\x64"}) ::CreateDirectoryW((dir + part).c_str(), nullptr);
    // FALSE lets the copy overwrite an existing file.
    ASSERT_TRUE(::CopyFileW(RuntimeLibrary().c_str(), (dir + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll").c_str(), FALSE));
}

// Returns the version found, or "(none)" when the call fails or gives no string; any failure other
// than file-not-found also fails the test.
std::wstring VersionFound(const wchar_t* folder = nullptr) {
    LPWSTR version = nullptr;
    const HRESULT hr = wv2::GetAvailableCoreWebView2BrowserVersionString(folder, &version);
    std::wstring text = SUCCEEDED(hr) && version ? version : L"(none)";
    if (FAILED(hr)) {
        EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    }
    ::CoTaskMemFree(version);
    return text;
}

}  // namespace

// Every row clears both roots before writing one, so exactly one client key exists in each case.
TEST(RuntimeLoader, InstalledRuntimeFromTheUpdateClientKey) {
    ::SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
    RegistryScratch reg;
    ASSERT_TRUE(reg.ok());
    nftest::TempDir dir;
    Install(dir.path(), L"119.0.1.2");
    // With no key and no variable set, the installed files alone are not found.
    EXPECT_EQ(VersionFound(), L"(none)");

    // withLocation chooses whether location names the temporary install root; the "(none)" rows
    // cover a missing, empty, all-zero, unmatched or located-nowhere version.
    struct Row {
        const char* label;
        HKEY root;
        const wchar_t* pv;
        bool withLocation;
        const wchar_t* expected;
    } rows[] = {
        {"per user", HKEY_CURRENT_USER, L"119.0.1.2", true, L"119.0.1.2"},
        {"per machine", HKEY_LOCAL_MACHINE, L"119.0.1.2", true, L"119.0.1.2"},
        {"no version", HKEY_CURRENT_USER, nullptr, true, L"(none)"},
        {"empty version", HKEY_CURRENT_USER, L"", true, L"(none)"},
        {"version 0.0.0.0 means uninstalled", HKEY_CURRENT_USER, L"0.0.0.0", true, L"(none)"},
        {"no files for that version", HKEY_CURRENT_USER, L"118.0.0.0", true, L"(none)"},
        {"no location, nothing in the standard folder", HKEY_CURRENT_USER, L"119.0.1.2", false, L"(none)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        reg.SetClient(HKEY_CURRENT_USER, nullptr, nullptr);
        reg.SetClient(HKEY_LOCAL_MACHINE, nullptr, nullptr);
        reg.SetClient(r.root, r.pv, r.withLocation ? dir.path().c_str() : nullptr);
        EXPECT_EQ(VersionFound(), r.expected);
    }
}

// The explicit folder and the environment variable both win over the registry, a variable naming a
// missing folder finds nothing rather than falling back, and with neither set the registry install
// is found.
TEST(RuntimeLoader, BrowserFolderComesFirst) {
    RegistryScratch reg;
    ASSERT_TRUE(reg.ok());
    nftest::TempDir dir;
    Install(dir.path(), L"119.0.1.2");
    reg.SetClient(HKEY_CURRENT_USER, L"119.0.1.2", dir.path().c_str());
    // The stand-in's own version resource names the version of a browser folder.
    ::SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", RuntimeFolder().c_str());
    EXPECT_EQ(VersionFound(), L"120.0.2210.91");
    ::SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", dir.file(L"missing").c_str());
    EXPECT_EQ(VersionFound(), L"(none)");  // an override that names nothing finds nothing
    ::SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
    EXPECT_EQ(VersionFound(RuntimeFolder().c_str()), L"120.0.2210.91");
    // Once the variable is cleared, discovery falls back to the registry's install.
    EXPECT_EQ(VersionFound(), L"119.0.1.2");
}

// With no runtime anywhere, the call fails synchronously and never invokes the completion handler.
TEST(RuntimeLoader, CreatingWithoutARuntimeSaysNotInstalled) {
    ::SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
    RegistryScratch reg;
    ASSERT_TRUE(reg.ok());
    int calls = 0;
    // calls counts every invocation; the test owns the handler and releases it at the end.
    auto* handler = MakeComHandler<wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [&calls](HRESULT, wv2::ICoreWebView2Environment*) { ++calls; return S_OK; });
    EXPECT_EQ(wv2::CreateCoreWebView2EnvironmentWithOptions(nullptr, L"", nullptr, handler),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(calls, 0);
    handler->Release();
}
