/*
 * Finds installed image editors. Each row of KnownEditors is joined with each of four base folders
 * and kept when the file exists. On Windows 10 or later, the installed packages are also walked
 * through the Windows Runtime package manager, and those named in StoreEditorPackages are added
 * with a package-family target. The runtime functions come from combase.dll at run time and are
 * bound once. The outcome of the latest package query is kept for LastStoreEditorQueryResult.
 */
#include "app/EditorList.h"

#include "app/Setting.h"
#include "foundation/XFileUtil.h"
#include "foundation/XPathUtil.h"
#include "foundation/XShellUtil.h"
#include "foundation/XSysUtil.h"
#include "foundation/XWinVersion.h"
#include "platform/PackageManagerLite.h"

#include <mutex>

namespace {

// Reset on each FindInstalledEditors call and read only by LastStoreEditorQueryResult.
long g_lastStoreResult = S_OK;

struct StorePackage {
    const wchar_t* name;
    bool appIdIsName;  // else the application id is "App"
};

const std::vector<StorePackage>& StoreEditorPackages() {
    // Each name is compared exactly with a package's Name.
    static const std::vector<StorePackage> table = {
        {L"Microsoft.Paint", false},
        {L"MooiiTech.PhotoScapeX", true},
    };
    return table;
}

// The runtime is bound at run time: the program must start on systems
// without it.
struct WinRtApi {
    using ActivateFn = HRESULT(WINAPI*)(HSTRING, IInspectable**);
    using MakeRefFn = HRESULT(WINAPI*)(PCWSTR, UINT32, HSTRING_HEADER*, HSTRING*);
    using RawFn = PCWSTR(WINAPI*)(HSTRING, UINT32*);
    using DeleteFn = HRESULT(WINAPI*)(HSTRING);
    ActivateFn activate = nullptr;
    MakeRefFn makeRef = nullptr;
    RawFn raw = nullptr;
    DeleteFn del = nullptr;
    bool ok = false;
};

const WinRtApi& RtApi() {
    // Bound on first use only; C++ runs this initialiser once even with several callers.
    static const WinRtApi api = [] {
        WinRtApi a;
        HMODULE combase = LoadSystemLibrary(L"combase.dll");
        if (!combase) return a;
        a.activate = reinterpret_cast<WinRtApi::ActivateFn>(::GetProcAddress(combase, "RoActivateInstance"));
        a.makeRef = reinterpret_cast<WinRtApi::MakeRefFn>(::GetProcAddress(combase, "WindowsCreateStringReference"));
        a.raw = reinterpret_cast<WinRtApi::RawFn>(::GetProcAddress(combase, "WindowsGetStringRawBuffer"));
        a.del = reinterpret_cast<WinRtApi::DeleteFn>(::GetProcAddress(combase, "WindowsDeleteString"));
        // ok is true only when all four functions were found; AddStoreEditors tests it before any
        // runtime call.
        a.ok = a.activate && a.makeRef && a.raw && a.del;
        return a;
    }();
    return api;
}

// Takes an HSTRING out parameter's text and frees the string.
std::wstring TakeString(HSTRING s) {
    if (!s) return {};
    UINT32 length = 0;
    PCWSTR text = RtApi().raw(s, &length);
    // Copies exactly length characters from the raw buffer, then deletes the string, so the
    // returned text outlives it; a null buffer gives an empty string.
    std::wstring out(text ? text : L"", text ? length : 0);
    RtApi().del(s);
    return out;
}

template <typename T>
struct RtPtr {
    T* p = nullptr;
    // Releases the held interface when the wrapper leaves scope; put() hands out the slot for an
    // out parameter.
    ~RtPtr() {
        if (p) p->Release();
    }
    T** put() { return &p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Appends the Store editors; any failure ends the walk and keeps what was
// found.
HRESULT AddStoreEditors(EditorList& list) {
    const WinRtApi& rt = RtApi();
    if (!rt.ok) return E_NOTIMPL;
    HSTRING_HEADER header;
    HSTRING className = nullptr;
    // A string reference lives in header on the stack and needs no delete; it is valid only inside
    // this function.
    HRESULT hr = rt.makeRef(nfwinrt::kPackageManagerClass, UINT32(wcslen(nfwinrt::kPackageManagerClass)), &header,
                            &className);
    if (FAILED(hr)) return hr;
    RtPtr<IInspectable> instance;
    hr = rt.activate(className, instance.put());
    if (FAILED(hr)) return hr;
    RtPtr<nfwinrt::IPackageManager> manager;
    hr = instance->QueryInterface(nfwinrt::IID_IPackageManager, reinterpret_cast<void**>(manager.put()));
    if (FAILED(hr)) return hr;
    HSTRING_HEADER emptyHeader;
    HSTRING emptySid = nullptr;
    rt.makeRef(L"", 0, &emptyHeader, &emptySid);
    RtPtr<nfwinrt::IIterablePackage> packages;
    hr = manager->FindPackagesByUserSecurityId(emptySid, packages.put());
    // An empty user security id is passed; a null collection returned with success is reported as
    // E_POINTER.
    if (FAILED(hr) || !packages) return FAILED(hr) ? hr : E_POINTER;
    RtPtr<nfwinrt::IIteratorPackage> it;
    // From here on, failures end the walk with S_OK and keep what was already added.
    if (FAILED(packages->First(it.put())) || !it) return S_OK;
    boolean has = false;
    if (FAILED(it->get_HasCurrent(&has))) return S_OK;
    while (has) {
        RtPtr<nfwinrt::IPackage> package;
        if (SUCCEEDED(it->get_Current(package.put())) && package) {
            RtPtr<nfwinrt::IPackageId> id;
            if (SUCCEEDED(package->get_Id(id.put())) && id) {
                HSTRING family = nullptr, name = nullptr;
                // A failed getter leaves its HSTRING null, which TakeString turns into an empty
                // string.
                id->get_FamilyName(&family);
                id->get_Name(&name);
                std::wstring familyName = TakeString(family), packageName = TakeString(name);
                // Only packages named in StoreEditorPackages give a target; all others are
                // skipped.
                std::wstring target = StoreEditorTarget(packageName, familyName);
                if (!target.empty()) {
                    std::wstring display;
                    RtPtr<nfwinrt::IPackage2> package2;
                    if (SUCCEEDED(package->QueryInterface(nfwinrt::IID_IPackage2,
                                                          reinterpret_cast<void**>(package2.put()))) &&
                        package2) {
                        HSTRING d = nullptr;
                        if (SUCCEEDED(package2->get_DisplayName(&d))) display = TakeString(d);
                    }
                    // The display name from IPackage2 is preferred; without it the package name is
                    // shown.
                    list.push_back({display.empty() ? packageName : display, target});
                }
            }
        }
        // MoveNext updates has; a failure stops the walk but keeps the entries found.
        if (FAILED(it->MoveNext(&has))) break;
    }
    return S_OK;
}

}  // namespace

// Each path is relative to every base folder; a name can appear in several rows for alternative
// files, as PaintBrush does.
const std::vector<KnownEditor>& KnownEditors() {
    static const std::vector<KnownEditor> table = {
        {L"PaintBrush", L"mspaint.exe"},
        {L"PaintBrush", L"pbrush.exe"},
        {L"Paint.Net", L"Paint.NET\\PaintDotNet.exe"},
        {L"Paint Shop Pro 6", L"Paint Shop Pro 6\\psp.exe"},
        {L"Paint Shop Pro 8", L"Jasc Software Inc\\Paint Shop Pro 8\\Paint Shop Pro.exe"},
        {L"Paint Shop Pro X", L"Corel\\Corel Paint Shop Pro X\\Paint Shop Pro X.exe"},
        {L"Imagine", L"Imagine\\Imagine.exe"},
        {L"Adobe Photoshop CS2", L"Adobe\\Adobe Photoshop CS2\\Photoshop.exe"},
        {L"Adobe Photoshop CS3", L"Adobe\\Adobe Photoshop CS3\\Photoshop.exe"},
        {L"Adobe Photoshop CS4", L"Adobe\\Adobe Photoshop CS4\\Photoshop.exe"},
        {L"Adobe Photoshop CS5", L"Adobe\\Adobe Photoshop CS5\\Photoshop.exe"},
        {L"Adobe Photoshop CS6", L"Adobe\\Adobe Photoshop CS6\\Photoshop.exe"},
        {L"Adobe Photoshop CS6(64Bit)", L"Adobe\\Adobe Photoshop CS6 (64 Bit)\\Photoshop.exe"},
        {L"Adobe Photoshop CC", L"Adobe\\Adobe Photoshop CC\\Photoshop.exe"},
        {L"Adobe Photoshop CC(64Bit)", L"Adobe\\Adobe Photoshop CC (64 Bit)\\Photoshop.exe"},
        {L"Adobe Photoshop CC(2015)", L"Adobe\\Adobe Photoshop CC 2015\\Photoshop.exe"},
        {L"Adobe Photoshop CC 2019", L"Adobe\\Adobe Photoshop CC 2019\\Photoshop.exe"},
        {L"Adobe Photoshop 2020", L"Adobe\\Adobe Photoshop 2020\\Photoshop.exe"},
        {L"Adobe Photoshop 2021", L"Adobe\\Adobe Photoshop 2021\\Photoshop.exe"},
        {L"Adobe Photoshop 2022", L"Adobe\\Adobe Photoshop 2022\\Photoshop.exe"},
        {L"Adobe Photoshop 2023", L"Adobe\\Adobe Photoshop 2023\\Photoshop.exe"},
        {L"Adobe Photoshop 2024", L"Adobe\\Adobe Photoshop 2024\\Photoshop.exe"},
        {L"Adobe Photoshop 2025", L"Adobe\\Adobe Photoshop 2025\\Photoshop.exe"},
        {L"Adobe Photoshop 2026", L"Adobe\\Adobe Photoshop 2026\\Photoshop.exe"},
        {L"Adobe Photoshop 2027", L"Adobe\\Adobe Photoshop 2027\\Photoshop.exe"},
        {L"Adobe Photoshop 2028", L"Adobe\\Adobe Photoshop 2028\\Photoshop.exe"},
        {L"Adobe Photoshop (Beta)", L"Adobe\\Adobe Photoshop (Beta)\\Photoshop.exe"},
        {L"Clip Studio Paint", L"CELSYS\\CLIP STUDIO 1.5\\CLIP STUDIO PAINT\\CLIPStudioPaint.exe"},
        {L"Clip Studio Paint En", L"CELSYS\\CLIP STUDIO 1.5 EN\\CLIP STUDIO PAINT\\CLIPStudioPaint.exe"},
        {L"GIMP 2.1", L"GIMP 2\\bin\\gimp-2.10.exe"},
        {L"GIMP 3", L"GIMP 3\\bin\\gimp.exe"},
        {L"Photoscape", L"PhotoScape\\PhotoScape.exe"},
    };
    return table;
}

std::wstring StoreEditorTarget(const std::wstring& packageName, const std::wstring& familyName) {
    for (const StorePackage& p : StoreEditorPackages())
        if (packageName == p.name) return familyName + L"!" + (p.appIdIsName ? packageName : std::wstring(L"App"));
    return {};
}

std::wstring ProgramFilesX86Of(const std::wstring& programFiles) {
    // Every occurrence of " Files" is replaced: "C:\Program Files" becomes "C:\Program Files
    // (x86)", and a path without it is copied unchanged.
    static const std::wstring from = L" Files", to = L" Files (x86)";
    std::wstring out;
    size_t pos = 0;
    for (;;) {
        size_t hit = programFiles.find(from, pos);
        if (hit == std::wstring::npos) break;
        out.append(programFiles, pos, hit - pos);
        out += to;
        pos = hit + from.size();
    }
    out.append(programFiles, pos, std::wstring::npos);
    return out;
}

std::vector<std::wstring> EditorBaseFolders() {
    // Used when the registry key or value is missing or the value is not a string.
    std::wstring programFiles = L"C:\\Program Files";
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        wchar_t buffer[MAX_PATH] = {};
        // size is in bytes, as RegQueryValueExW expects; the last character is zeroed because a
        // stored value need not be terminated.
        DWORD size = sizeof(buffer), type = 0;
        if (::RegQueryValueExW(key, L"ProgramFilesDir", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
                ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ)) {
            buffer[MAX_PATH - 1] = 0;
            programFiles = buffer;
        }
        CloseRegKey(key);
    }
    wchar_t system[MAX_PATH] = {};
    UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
    // A return of MAX_PATH or more is the needed size rather than a path, so the folder is left
    // empty.
    if (n >= MAX_PATH) system[0] = 0;
    // Order: Program Files, its x86 form, the system folder, then the user programs folder; every
    // entry, even an empty one, is combined with each row.
    return {programFiles, ProgramFilesX86Of(programFiles), system, GetUserProgramsFolder()};
}

EditorList FindInstalledEditors() {
    EditorList list;
    std::vector<std::wstring> bases = EditorBaseFolders();
    // Rows outer, bases inner: results keep table order, and a file found under two bases gives
    // two entries.
    for (const KnownEditor& row : KnownEditors())
        for (const std::wstring& base : bases) {
            std::wstring candidate = CombinePath(base, row.relativePath, L'\\');
            if (IsFileExist(candidate)) list.push_back({row.name, candidate});
        }
    g_lastStoreResult = S_OK;
    // The package walk runs only on Windows 10 or later; on earlier systems the result stays S_OK.
    if (xwin::GetWindowsVersion() >= xwin::WinVer10) g_lastStoreResult = AddStoreEditors(list);
    return list;
}

// E_NOTIMPL when combase lacks the functions; otherwise the first failing HRESULT before the walk,
// or S_OK.
long LastStoreEditorQueryResult() { return g_lastStoreResult; }
