// Shell operations of the setup program.
#include "setup/SetupShell.h"

#include <exdisp.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlwapi.h>
#include "foundation/XOwners.h"
#include "foundation/XTrace.h"
#include "foundation/XSysUtil.h"
#include "setup/SetupFaultGuard.h"
#include "setup/SetupPath.h"
#include "setup/SetupSeams.h"

// <shellapi.h> maps ShellExecute to ShellExecuteW, which would rename
// IShellDispatch2's method of that name at the call.
#undef ShellExecute

namespace {

// The identifiers the chain needs, spelled out here rather than taken from
// import libraries that may lack some of them.
constexpr CLSID kClsidShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID kIidShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID kIidPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr CLSID kClsidShellWindows = {0x9BA05972, 0xF6A8, 0x11CF, {0xA4, 0x42, 0x00, 0xA0, 0xC9, 0x0A, 0x8F, 0x39}};
constexpr IID kIidShellWindows = {0x85CB6900, 0x4D95, 0x11CF, {0x96, 0x0C, 0x00, 0x80, 0xC7, 0xF4, 0xEE, 0x85}};
constexpr GUID kSidTopLevelBrowser = {0x4C96BE40, 0x915C, 0x11CF, {0x99, 0xD3, 0x00, 0xAA, 0x00, 0x4A, 0xE8, 0x37}};
constexpr IID kIidShellBrowser = {0x000214E2, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID kIidShellView = {0x000214E3, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID kIidDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID kIidShellFolderViewDual = {0xE7A1AF80, 0x4D96, 0x11CF, {0x96, 0x0C, 0x00, 0x80, 0xC7, 0xF4, 0xEE, 0x85}};
constexpr IID kIidShellDispatch2 = {0xA4C6892C, 0x3BA9, 0x11D2, {0x9D, 0xEA, 0x00, 0xC0, 0x4F, 0xB1, 0x61, 0x62}};
constexpr CLSID kClsidTaskbandPin = {0x90AA3A4E, 0x1CBA, 0x4233, {0xB8, 0xBB, 0x53, 0x57, 0x73, 0xD4, 0x84, 0x49}};
constexpr IID kIidPinnedList = {0x0DD79AE2, 0xD156, 0x45D4, {0x9E, 0xEB, 0x3B, 0x54, 0x97, 0x69, 0xE9, 0x40}};

// The taskband-pin object's list interface: only its 17th method is called.
struct IPinnedListModify : IUnknown {
    // These placeholder slots are never called. They keep Modify at the vtable position the object
    // uses, so dropping or reordering one would send the call to a different method.
    virtual HRESULT STDMETHODCALLTYPE Slot4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot6() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot15() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot16() = 0;
    // Called with a null `unpin` to only pin `pin` (see PinCurrentAppToTaskbarImpl).
    virtual HRESULT STDMETHODCALLTYPE Modify(PCIDLIST_ABSOLUTE unpin, PCIDLIST_ABSOLUTE pin, int caller) = 0;
};

// A VARIANT cleared on scope exit.
struct XVariant {
    VARIANT v;
    // VariantInit sets VT_EMPTY, so the destructor's VariantClear is harmless for a variant that
    // was never filled.
    XVariant() { ::VariantInit(&v); }
    ~XVariant() { ::VariantClear(&v); }
    XVariant(const XVariant&) = delete;
    XVariant& operator=(const XVariant&) = delete;
    // A BSTR variant for a non-empty text; empty texts stay VT_EMPTY.
    bool SetText(const std::wstring& text) {
        // An empty text leaves the variant VT_EMPTY, and it is passed on that way.
        if (text.empty()) return true;
        v.bstrVal = ::SysAllocString(text.c_str());
        // vt becomes VT_BSTR only after the allocation succeeded, so VariantClear never frees a
        // null BSTR.
        if (!v.bstrVal) return false;
        v.vt = VT_BSTR;
        return true;
    }
};

}  // namespace

// The default behind SetupSeams().createShellLink. The object is an in-process server, so a fault
// inside it happens in this process, which is why MakeShellLink runs under the fault guard.
HRESULT CreateShellLinkObject(IShellLinkW** link) {
    return ::CoCreateInstance(kClsidShellLink, nullptr, CLSCTX_INPROC_SERVER, kIidShellLinkW,
                              reinterpret_cast<void**>(link));
}

namespace {

// One shortcut's making, run under the fault guard: the texts are made before
// and the link object's references released after it, so that a fault inside
// the object leaves none of our own objects half made.
struct SShellLinkCall {
    // These point at texts owned by CreateShellLink's frame and built before the guarded call, so
    // nothing of ours is allocated inside it.
    const std::wstring* linkPath;
    const std::wstring* targetPath;
    const std::wstring* workingFolder;
    const std::wstring* arguments;
    const std::wstring* description;
    // Filled inside the guarded call and released by CreateShellLink only when that call returned
    // normally.
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    HRESULT hr = E_FAIL;
};

void MakeShellLink(void* context) noexcept {
    SShellLinkCall& c = *static_cast<SShellLinkCall*>(context);
    // Each step overwrites hr, so an early return leaves the failing step's result for
    // CreateShellLink.
    c.hr = SetupSeams().createShellLink(&c.link);
    if (FAILED(c.hr) || !c.link) return;
    c.hr = c.link->QueryInterface(kIidPersistFile, reinterpret_cast<void**>(&c.file));
    if (FAILED(c.hr) || !c.file) return;
    // Only SetPath's result decides whether the link is saved; the other setters' results are
    // ignored.
    HRESULT hr = c.link->SetPath(c.targetPath->c_str());
    c.link->SetWorkingDirectory(c.workingFolder->c_str());
    c.link->SetShowCmd(SW_SHOW);
    c.link->SetIconLocation(c.targetPath->c_str(), 0);
    // An empty description or argument list is not set, which leaves the object's own default.
    if (!c.description->empty()) c.link->SetDescription(c.description->c_str());
    if (!c.arguments->empty()) c.link->SetArguments(c.arguments->c_str());
    // The result is Save's, or SetPath's failure when nothing was saved. TRUE makes the saved file
    // the object's current file.
    if (SUCCEEDED(hr)) hr = c.file->Save(c.linkPath->c_str(), TRUE);
    c.hr = hr;
}

}  // namespace

bool CreateShellLink(const std::wstring& linkFile, const std::wstring& target, const std::wstring& arguments,
                     const std::wstring& description) {
    const std::wstring linkPath = SlashesToBackslashes(linkFile);
    const std::wstring targetPath = SlashesToBackslashes(target);
    const size_t slash = targetPath.rfind(L'\\');
    // The working folder is the target's folder with its trailing backslash: "C:/App/run.exe"
    // becomes "C:\App\run.exe", giving "C:\App\". A target with no backslash gets an empty folder.
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : targetPath.substr(0, slash + 1);
    SShellLinkCall call{&linkPath, &targetPath, &folder, &arguments, &description};
    if (!CallGuardedAgainstFaults(&MakeShellLink, &call)) {
        // The object that faulted is not called again, not even to release it.
        XTrace(L"@@rCreateShellLink('%ls'): the link object faulted", linkPath.c_str());
        return false;
    }
    // Release happens only here, after a normal return, with the file interface released before
    // the link object.
    if (call.file) call.file->Release();
    if (call.link) call.link->Release();
    return SUCCEEDED(call.hr);
}

// Walks from the desktop window found through ShellWindows (a local server) to its top-level
// browser, the active view, the view background's dispatch, the folder view's Application and
// finally IShellDispatch2. That object's ShellExecute starts the file from Explorer's process
// instead of this one. Each step returns its failure at once, and XComPtr releases whatever was
// already obtained.
HRESULT ShellExecInExplorerProcess(const std::wstring& fileName, const std::wstring& arguments,
                                   const std::wstring& folder) {
    XComPtr<IShellWindows> windows;
    HRESULT hr = ::CoCreateInstance(kClsidShellWindows, nullptr, CLSCTX_LOCAL_SERVER, kIidShellWindows,
                                    windows.putVoid());
    if (FAILED(hr)) return hr;
    XVariant location, root;
    long desktopWindow = 0;
    XComPtr<IDispatch> desktop;
    hr = windows->FindWindowSW(&location.v, &root.v, SWC_DESKTOP, &desktopWindow, SWFO_NEEDDISPATCH, desktop.put());
    if (FAILED(hr)) return hr;
    // FindWindowSW can succeed with no dispatch object, so a null result must be checked apart
    // from hr.
    if (!desktop) return E_FAIL;  // S_FALSE: no desktop window
    XComPtr<IShellBrowser> browser;
    hr = ::IUnknown_QueryService(desktop.get(), kSidTopLevelBrowser, kIidShellBrowser, browser.putVoid());
    if (FAILED(hr)) return hr;
    XComPtr<IShellView> activeView;
    hr = browser->QueryActiveShellView(activeView.put());
    if (FAILED(hr)) return hr;
    XComPtr<IShellView> view;
    hr = activeView->QueryInterface(kIidShellView, view.putVoid());
    if (FAILED(hr)) return hr;
    XComPtr<IDispatch> background;
    hr = view->GetItemObject(SVGIO_BACKGROUND, kIidDispatch, background.putVoid());
    if (FAILED(hr)) return hr;
    XComPtr<IShellFolderViewDual> folderView;
    hr = background->QueryInterface(kIidShellFolderViewDual, folderView.putVoid());
    if (FAILED(hr)) return hr;
    XComPtr<IDispatch> application;
    hr = folderView->get_Application(application.put());
    if (FAILED(hr)) return hr;
    XComPtr<IShellDispatch2> shell;
    hr = application->QueryInterface(kIidShellDispatch2, shell.putVoid());
    if (FAILED(hr)) return hr;

    // Freed by hand on every path below, since it is not held in an owner.
    BSTR file = ::SysAllocString(fileName.c_str());
    if (!file) return E_OUTOFMEMORY;
    // operation and show stay VT_EMPTY, so no verb or show mode is given.
    XVariant args, dir, operation, show;
    if (!args.SetText(arguments) || !dir.SetText(folder)) {
        ::SysFreeString(file);
        return E_OUTOFMEMORY;
    }
    hr = shell->ShellExecute(file, args.v, dir.v, operation.v, show.v);
    ::SysFreeString(file);
    return hr;
}

bool RunNonElevatedViaExplorer(const std::wstring& linkFolder, const std::wstring& program,
                               const std::wstring& arguments) {
    XTrace(L"RunNonElevated-'%ls','%ls'", program.c_str(), arguments.c_str());
    // linkFolder is joined to the name as is, so it must already end with a separator.
    const std::wstring link = linkFolder + L"~temp.lnk";
    if (!CreateShellLink(link, program, arguments, L"")) return false;
    wchar_t windows[MAX_PATH + 1] = {};
    const UINT n = ::GetWindowsDirectoryW(windows, MAX_PATH);
    // A result of MAX_PATH or more means the path did not fit the buffer. From here on, every exit
    // deletes the link that was just made.
    if (n == 0 || n >= MAX_PATH) {
        ::DeleteFileW(link.c_str());
        return false;
    }
    const std::wstring explorer = std::wstring(windows, n) + L"\\explorer.exe";
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", explorer.c_str(), link.c_str(), nullptr, SW_SHOW));
    // Explorer opens the link on its own time; the link must live until then.
    ::Sleep(2000);
    ::DeleteFileW(link.c_str());
    // ShellExecuteW reports success with a value above 32. The link's deletion result is ignored.
    return result > 32;
}

bool IsWindows1809OrLater() {
    using RtlGetVersionFn = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);
    // RtlGetVersion is looked up in ntdll at run time, and a failed lookup or a nonzero status
    // gives false.
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    auto getVersion = ntdll ? GetProcAs<RtlGetVersionFn>(ntdll, "RtlGetVersion") : nullptr;
    if (!getVersion) return false;
    RTL_OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (getVersion(&info) != 0) return false;
    // Requires major version 10 or higher and a build above 17762: build 17763 passes, while build
    // 17134 does not.
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion >= 10 && info.dwBuildNumber > 17762;
}

// Returns false when the version check fails, when the pin object cannot be created, or when
// Modify fails. Otherwise `item` is pinned with nothing unpinned.
bool PinCurrentAppToTaskbarImpl(PCIDLIST_ABSOLUTE item) {
    if (!IsWindows1809OrLater()) return false;
    XComPtr<IPinnedListModify> pinned;
    if (FAILED(::CoCreateInstance(kClsidTaskbandPin, nullptr, CLSCTX_INPROC_SERVER, kIidPinnedList,
                                  pinned.putVoid())))
        return false;
    return SUCCEEDED(pinned->Modify(nullptr, item, 0x7FFFFFFF));
}
