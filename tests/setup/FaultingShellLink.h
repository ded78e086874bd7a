#pragma once
// A stand-in for the shell's link object whose Save raises a chosen
// exception, put in the place of the real one through
// SetupSeams().createShellLink.
#include <windows.h>
#include <shlobj.h>

#include "setup/SetupFaultGuard.h"

namespace setuptest {

enum class LinkFault {
    kNone,
    kAccessViolation,              // a real write to a reserved page
    kInPageError,                  // raised: a mapped file's page could not be read
    kIllegalInstruction,           // a real invalid instruction: not the guard's
    kAccessViolationHandledInside  // taken by a handler inside Save, which then succeeds
};

class FaultingShellLink final : public IShellLinkW, public IPersistFile {
public:
    // What every instance's Save does, and counts across instances.
    static inline LinkFault fault = LinkFault::kNone;
    static inline LONG references = 0;
    static inline int saves = 0;

    // The seam's signature.
    static HRESULT Create(IShellLinkW** link) {
        *link = new FaultingShellLink;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IShellLinkW)) {
            *out = static_cast<IShellLinkW*>(this);
        } else if (IsEqualIID(iid, IID_IPersistFile) || IsEqualIID(iid, IID_IPersist)) {
            *out = static_cast<IPersistFile*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        ++references;
        return static_cast<ULONG>(++own_);
    }
    ULONG STDMETHODCALLTYPE Release() override {
        --references;
        const LONG left = --own_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR, BOOL) override {
        ++saves;
        switch (fault) {
        case LinkFault::kAccessViolation:
            WriteToReservedPage();
            break;
        case LinkFault::kInPageError:
            ::RaiseException(EXCEPTION_IN_PAGE_ERROR, 0, 0, nullptr);
            break;
        case LinkFault::kIllegalInstruction:
            __builtin_trap();
        case LinkFault::kAccessViolationHandledInside:
            if (CallGuardedAgainstFaults([](void*) noexcept { WriteToReservedPage(); }, nullptr)) return E_UNEXPECTED;
            break;
        case LinkFault::kNone:
            break;
        }
        return S_OK;
    }

    // IShellLinkW: every setter succeeds, nothing is kept.
    HRESULT STDMETHODCALLTYPE GetPath(LPWSTR, int, WIN32_FIND_DATAW*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDList(PIDLIST_ABSOLUTE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetIDList(PCIDLIST_ABSOLUTE) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDescription(LPWSTR, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDescription(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPWSTR, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetArguments(LPWSTR, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetArguments(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetHotkey(WORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHotkey(WORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetShowCmd(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetShowCmd(int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetIconLocation(LPWSTR, int, int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetIconLocation(LPCWSTR, int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetRelativePath(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Resolve(HWND, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetPath(LPCWSTR) override { return S_OK; }

    // IPersistFile apart from Save.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR*) override { return E_NOTIMPL; }

    // An access violation for certain: a page reserved and never committed
    // (a write through a null pointer may be dropped by the optimiser).
    static void WriteToReservedPage() noexcept {
        static volatile int* const page =
            static_cast<volatile int*>(::VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS));
        *page = 1;
    }

private:
    FaultingShellLink() { AddRef(); }
    ~FaultingShellLink() = default;
    LONG own_ = 0;
};

}  // namespace setuptest
