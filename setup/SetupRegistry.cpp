// Registry access by path text for the setup scripts.
#include "setup/SetupRegistry.h"
#include "foundation/XSysUtil.h"

namespace {

constexpr REGSAM kReadAccess = KEY_READ;                                         // 0x20019
// Write access adds setting values and creating subkeys to read access; neither includes deletion.
constexpr REGSAM kWriteAccess = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;  // 0x2001F

// Any WOW64 bits the caller gave are kept and all other bits dropped; no WOW64 bit means the
// 32-bit view, so 0 and kRegView32 behave the same.
REGSAM ExplicitView(REGSAM view) { return (view & KEY_WOW64_RES) ? (view & KEY_WOW64_RES) : kRegView32; }

std::wstring Backslashes(std::wstring path) {
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

}  // namespace

// Compared exactly: "hklm" is unknown, as are roots other than these three.
HKEY RegRootByName(const std::wstring& name) {
    if (name == L"HKLM" || name == L"HKEY_LOCAL_MACHINE") return HKEY_LOCAL_MACHINE;
    if (name == L"HKCR" || name == L"HKEY_CLASSES_ROOT") return HKEY_CLASSES_ROOT;
    if (name == L"HKCU" || name == L"HKEY_CURRENT_USER") return HKEY_CURRENT_USER;
    return nullptr;
}

bool OpenRegPath(XRegKey& key, REGSAM access, const std::wstring& pathText, bool readFallback,
                 std::wstring* valueName) {
    // Reset first so every failed path leaves the key empty.
    key.reset();
    const std::wstring path = Backslashes(pathText);
    const size_t first = path.find(L'\\');
    if (first == std::wstring::npos) return false;
    const size_t last = path.rfind(L'\\');
    HKEY root = RegRootByName(path.substr(0, first));
    if (!root) return false;
    if (valueName) *valueName = path.substr(last + 1);
    // "HKLM\Software\App\Version" gives subkey "Software\App" and value "Version"; "HKCU\Value"
    // has first == last, so the subkey is empty and the root itself is opened.
    const std::wstring subKey = last > first ? path.substr(first + 1, last - first - 1) : std::wstring();
    // Opening is tried first, then creating with the same access, which is why reads also create
    // missing keys.
    if (::RegOpenKeyExW(root, subKey.c_str(), 0, access, key.put()) == ERROR_SUCCESS) return true;
    key.reset();
    if (::RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key.put(),
                          nullptr) == ERROR_SUCCESS)
        return true;
    key.reset();
    // The fallback ignores the requested view and access: it is always read-only in the 64-bit
    // view.
    if (readFallback &&
        ::RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, key.put()) == ERROR_SUCCESS)
        return true;
    key.reset();
    return false;
}

std::wstring RegGetString(REGSAM view, const std::wstring& path) {
    XRegKey key;
    std::wstring name;
    // Reads allow the read-only fallback; RegSetString and RegSetInt do not.
    if (!OpenRegPath(key, ExplicitView(view) | kReadAccess, path, true, &name)) return L"";
    DWORD type = 0, size = 0;
    // The first query only learns type and size in bytes.
    if (::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return L"";
    if ((type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) || size == 0) return L"";
    // Two zero bytes more than the data, so text without its terminator ends.
    std::wstring buffer(size / 2 + 2, L'\0');
    // Only the data's size is offered, not the buffer's, so the extra characters keep their zeros.
    DWORD got = size;
    if (::RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got) !=
        ERROR_SUCCESS)
        return L"";
    // Built from c_str, the text ends at the first NUL, which for REG_MULTI_SZ is the end of its
    // first string.
    return std::wstring(buffer.c_str());
}

int RegGetInt(REGSAM view, const std::wstring& path) {
    XRegKey key;
    std::wstring name;
    if (!OpenRegPath(key, ExplicitView(view) | kReadAccess, path, true, &name)) return 0;
    uint32_t number = 0;
    // A value larger than four bytes fails the query and gives 0; a shorter one fills only the
    // leading bytes.
    DWORD size = sizeof number;
    if (::RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size) !=
        ERROR_SUCCESS)
        return 0;
    return static_cast<int>(number);
}

bool RegSetString(REGSAM view, const std::wstring& path, const std::wstring& text) {
    XRegKey key;
    std::wstring name;
    if (!OpenRegPath(key, ExplicitView(view) | kWriteAccess, path, false, &name)) return false;
    // The size includes the terminating NUL.
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes) ==
           ERROR_SUCCESS;
}

bool RegSetInt(REGSAM view, const std::wstring& path, int number) {
    XRegKey key;
    std::wstring name;
    if (!OpenRegPath(key, ExplicitView(view) | kWriteAccess, path, false, &name)) return false;
    // Negative numbers are stored in two's complement: -1 becomes 0xFFFFFFFF, which RegGetInt
    // turns back into -1.
    const DWORD value = static_cast<DWORD>(number);
    return ::RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

bool RegDeleteKeyPath(REGSAM view, const std::wstring& pathText) {
    const std::wstring path = Backslashes(pathText);
    const size_t first = path.find(L'\\');
    if (first == std::wstring::npos) return false;
    HKEY root = RegRootByName(path.substr(0, first));
    // "HKCU\" alone names no key; never hand an empty key path to the delete.
    if (!root || first + 1 >= path.size()) return false;
    return RegDeleteKeyRecursive(root, path.substr(first + 1), ExplicitView(view)) == ERROR_SUCCESS;
}

LSTATUS RegDeleteKeyRecursive(HKEY root, const std::wstring& keyPath, REGSAM view) {
    // Bound by name: systems before Vista x64 lack it.
    using RegDeleteKeyExFn = LSTATUS(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);
    // Resolved once per process; Advapi32 is loaded only when it is not already in the process.
    static const RegDeleteKeyExFn deleteKeyEx = [] {
        HMODULE advapi = ::GetModuleHandleW(L"Advapi32.dll");
        if (!advapi) advapi = LoadSystemLibrary(L"Advapi32.dll");
        return advapi ? GetProcAs<RegDeleteKeyExFn>(advapi, "RegDeleteKeyExW") : nullptr;
    }();
    {
        // The key lives in an inner block so its handle is closed before the key itself is
        // deleted.
        XRegKey key;
        // Only enumeration access is needed here; the open's error, such as ERROR_FILE_NOT_FOUND
        // for a missing key, is returned as is.
        const LSTATUS opened = ::RegOpenKeyExW(root, keyPath.c_str(), 0, view | KEY_ENUMERATE_SUB_KEYS, key.put());
        if (opened != ERROR_SUCCESS) return opened;
        for (;;) {
            wchar_t name[261] = {};
            // Always index 0: each deleted subkey shifts the rest down. The loop ends when none is
            // left or one cannot be deleted, and then the parent's delete below reports the
            // failure.
            if (::RegEnumKeyW(key, 0, name, 261) != ERROR_SUCCESS) break;
            if (RegDeleteKeyRecursive(root, keyPath + L"\\" + name, view) != ERROR_SUCCESS) break;
        }
    }
    if (deleteKeyEx) return deleteKeyEx(root, keyPath.c_str(), view, 0);
    // RegDeleteKeyW takes no view argument.
    return ::RegDeleteKeyW(root, keyPath.c_str());
}
