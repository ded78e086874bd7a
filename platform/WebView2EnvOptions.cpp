#include "platform/WebView2EnvOptions.h"

#include <atomic>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

namespace wv2 {
namespace {

// A CoTaskMemAlloc copy, as the option getters hand out.
HRESULT CopyOut(const std::wstring& text, LPWSTR* out) {
    if (!out) return E_POINTER;
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
    if (!*out) return E_OUTOFMEMORY;
    std::memcpy(*out, text.c_str(), bytes);
    return S_OK;
}

class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(riid, kIid) || IsEqualIID(riid, IID_IUnknown)) {
            *out = static_cast<ICoreWebView2EnvironmentOptions*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* v) override { return CopyOut(arguments_, v); }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR v) override { return Set(arguments_, v); }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* v) override { return CopyOut(language_, v); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR v) override { return Set(language_, v); }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* v) override { return CopyOut(target_, v); }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR v) override { return Set(target_, v); }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* v) override {
        if (!v) return E_POINTER;
        *v = singleSignOn_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL v) override {
        singleSignOn_ = v;
        return S_OK;
    }

private:
    static HRESULT Set(std::wstring& field, LPCWSTR v) {
        field = v ? v : L"";
        return S_OK;
    }
    std::atomic<ULONG> refs_{1};
    std::wstring arguments_, language_, target_;
    BOOL singleSignOn_ = FALSE;
};

}  // namespace

ICoreWebView2EnvironmentOptions* CreateEnvironmentOptions() { return new (std::nothrow) EnvironmentOptions(); }

}  // namespace wv2
