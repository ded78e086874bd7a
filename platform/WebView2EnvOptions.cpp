/*
 * Implements the environment-options COM object as the EnvironmentOptions class on XComSingle:
 * each put_ stores its argument in a member and each get_ hands the stored value back through
 * CoTaskCopy, so the loader reads what the host set.
 */
#include "platform/WebView2EnvOptions.h"
#include "platform/XComHandler.h"

#include <cstring>
#include <cwchar>
#include <new>
#include <string>

namespace wv2 {
namespace {

class EnvironmentOptions final : public XComSingle<EnvironmentOptions, ICoreWebView2EnvironmentOptions> {
public:
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* v) override { return CoTaskCopy(arguments_, v); }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR v) override { return Set(arguments_, v); }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* v) override { return CoTaskCopy(language_, v); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR v) override { return Set(language_, v); }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* v) override { return CoTaskCopy(target_, v); }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR v) override { return Set(target_, v); }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* v) override {
        // A null out-pointer yields E_POINTER and nothing is written.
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
        // A null text is stored as empty, so a later get_ returns an empty string rather than
        // failing.
        field = v ? v : L"";
        return S_OK;
    }
    std::wstring arguments_, language_, target_;
    BOOL singleSignOn_ = FALSE;
};

}  // namespace

// nothrow new yields null instead of throwing when allocation fails.
ICoreWebView2EnvironmentOptions* CreateEnvironmentOptions() { return new (std::nothrow) EnvironmentOptions(); }

}  // namespace wv2
