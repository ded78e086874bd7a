/*
 * Finds an installed browser-control runtime and loads it. FindRuntime fills one RuntimeLocation,
 * a library path and a version, by trying the caller's folder, then the environment variable, then
 * the registry client key. For the folder routes the version comes from the library's own version
 * resource; for the registry route it is the "pv" value. Both exported functions run this search
 * first. CreateCoreWebView2EnvironmentWithOptions then loads the library and forwards its
 * arguments to the runtime's entry.
 */
#include "platform/WebView2Loader.h"
#include "platform/XComHandler.h"

#include <cstring>
#include <cwchar>
#include <vector>

namespace wv2 {
namespace {

// Opened under HKEY_LOCAL_MACHINE in the 32-bit view, then under HKEY_CURRENT_USER; the first to
// yield an existing library wins.
constexpr wchar_t kClientKey[] =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t kFolderVariable[] = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";
#if defined(__aarch64__)
// The architecture folder is chosen at compile time from the target macros; any target that is
// neither arm64 nor x86-64 uses the x86 folder.
constexpr wchar_t kRuntimeSubPath[] = L"EBWebView\\arm64\\EmbeddedBrowserWebView.dll";
#elif defined(__x86_64__)
constexpr wchar_t kRuntimeSubPath[] = L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";
#else
constexpr wchar_t kRuntimeSubPath[] = L"EBWebView\\x86\\EmbeddedBrowserWebView.dll";
#endif

// False for directories and for any path whose attributes cannot be read, so a folder with the
// library's name never counts.
bool FileExists(const std::wstring& path) {
    const DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Adds a backslash only when the folder lacks a trailing separator: "C:\a" and "C:\a\" both give
// "C:\a\b" for "b". An empty folder returns the bare name.
std::wstring Join(std::wstring folder, const wchar_t* name) {
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    return folder + name;
}

// "a.b.c.d" from the file's version resource; empty when it has none.
std::wstring FileVersion(const std::wstring& path) {
    DWORD ignored = 0;
    // A size of 0 means the file has no version resource or cannot be read.
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<BYTE> block(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return {};
    VS_FIXEDFILEINFO* info = nullptr;
    UINT len = 0;
    if (!::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &len) || !info ||
        len < sizeof(VS_FIXEDFILEINFO))
        return {};
    wchar_t text[64];
    // The high and low words give the four parts: MS = (120<<16)|0 and LS = (2210<<16)|55 print
    // "120.0.2210.55".
    swprintf(text, 64, L"%u.%u.%u.%u", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
             HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
    return text;
}

// The library must exist and carry a version resource; on failure *found is left unchanged.
bool FromBrowserFolder(const std::wstring& folder, RuntimeLocation* found) {
    RuntimeLocation r;
    r.library = Join(folder, kRuntimeSubPath);
    if (!FileExists(r.library)) return false;
    r.version = FileVersion(r.library);
    if (r.version.empty()) return false;
    *found = std::move(r);
    return true;
}

// Only REG_SZ values are accepted. A value too long for the buffer makes RegGetValueW fail, which
// yields an empty string, as does a missing value.
std::wstring ReadString(HKEY key, const wchar_t* name) {
    wchar_t value[MAX_PATH * 2];
    DWORD bytes = sizeof(value);
    if (::RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, value, &bytes) != ERROR_SUCCESS) return {};
    // The last element is forced to zero so the returned text always ends inside the buffer.
    value[MAX_PATH * 2 - 1] = 0;
    return value;
}

std::wstring KnownInstallRoot(bool perMachine) {
    wchar_t base[MAX_PATH];
    const wchar_t* variable = perMachine ? L"ProgramFiles(x86)" : L"LOCALAPPDATA";
    // A result of MAX_PATH or more is the size needed, not a length, so it is treated as unset.
    // The per-machine route then retries with ProgramFiles.
    DWORD n = ::GetEnvironmentVariableW(variable, base, MAX_PATH);
    if ((n == 0 || n >= MAX_PATH) && perMachine) n = ::GetEnvironmentVariableW(L"ProgramFiles", base, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    return Join(base, L"Microsoft\\EdgeWebView\\Application");
}

// Example: location "C:\R" and pv "120.0.1" give
// "C:\R\120.0.1\EBWebView\x64\EmbeddedBrowserWebView.dll" on x86-64. The version is taken from the
// registry, not read back from the file.
bool FromClientKey(HKEY root, REGSAM view, bool perMachine, RuntimeLocation* found) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, kClientKey, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return false;
    const std::wstring version = ReadString(key, L"pv");
    std::wstring location = ReadString(key, L"location");
    ::RegCloseKey(key);
    if (version.empty() || version == L"0.0.0.0") return false;
    if (location.empty()) location = KnownInstallRoot(perMachine);
    if (location.empty()) return false;
    RuntimeLocation r;
    r.library = Join(Join(location, version.c_str()), kRuntimeSubPath);
    r.version = version;
    if (!FileExists(r.library)) return false;
    *found = std::move(r);
    return true;
}

}  // namespace

// A non-empty caller folder, or a set environment variable, decides the result alone: if that
// folder has no usable library, the registry is not consulted.
bool FindRuntime(PCWSTR browserExecutableFolder, RuntimeLocation* found) {
    if (browserExecutableFolder && *browserExecutableFolder)
        return FromBrowserFolder(browserExecutableFolder, found);
    wchar_t folder[MAX_PATH];
    // A length from 1 to MAX_PATH-1 means the variable is set and fits. Unset or overlong values
    // fall through to the registry.
    const DWORD n = ::GetEnvironmentVariableW(kFolderVariable, folder, MAX_PATH);
    if (n > 0 && n < MAX_PATH) return FromBrowserFolder(folder, found);
    // The short-circuit makes a per-machine install win over a per-user one.
    return FromClientKey(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, true, found) ||
           FromClientKey(HKEY_CURRENT_USER, 0, false, found);
}

HRESULT GetAvailableCoreWebView2BrowserVersionString(PCWSTR browserExecutableFolder, LPWSTR* versionInfo) {
    if (!versionInfo) return E_POINTER;
    *versionInfo = nullptr;
    RuntimeLocation runtime;
    if (!FindRuntime(browserExecutableFolder, &runtime)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    return CoTaskCopy(runtime.version, versionInfo);
}

HRESULT CreateCoreWebView2EnvironmentWithOptions(PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
                                                 ICoreWebView2EnvironmentOptions* options,
                                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // Only the handler is checked; the folders and options go to the runtime as given.
    if (!handler) return E_POINTER;
    RuntimeLocation runtime;
    if (!FindRuntime(browserExecutableFolder, &runtime)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    // The runtime's objects live in this module for the rest of the process:
    // it is never freed. Its own dependencies are looked up beside it and in
    // the system folder only (the altered search order would also take the
    // current directory and PATH); systems without the search flags refuse
    // them as an invalid parameter and get the altered order.
    HMODULE module = ::LoadLibraryExW(runtime.library.c_str(), nullptr,
                                      LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module && ::GetLastError() == ERROR_INVALID_PARAMETER)
        module = ::LoadLibraryExW(runtime.library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return HRESULT_FROM_WIN32(::GetLastError());
    // The entry is looked up by name. If it is missing, the module still stays loaded.
    auto create = reinterpret_cast<RuntimeCreateEnvironmentFn>(::GetProcAddress(module, kRuntimeEntryName));
    if (!create) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    // The runtime's HRESULT is returned unchanged; the handler's later call depends on the
    // runtime.
    return create(true, 0, userDataFolder, options, handler);
}

}  // namespace wv2
