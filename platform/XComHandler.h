#pragma once
// Small COM objects. XComSingle gives IUnknown to an object of one
// interface; MakeComHandler makes a reference-counted object implementing one
// handler interface (IUnknown plus a single Invoke) by calling a function
// object, in place of the callback helper the toolchain's WRL lacks. The
// interface type must carry its IID as `static constexpr IID kIid`.
//   auto* h = MakeComHandler<ICoreWebView2NavigationCompletedEventHandler>(
//       [](ICoreWebView2* s, ICoreWebView2NavigationCompletedEventArgs* a) { ...; return S_OK; });
// The result holds one reference that the caller owns.
#include <windows.h>
#include <objbase.h>
#include <atomic>
#include <cstring>
#include <string>
#include <utility>

// A CoTaskMemAlloc copy of a text, as COM getters hand texts out.
inline HRESULT CoTaskCopy(const std::wstring& text, LPWSTR* out) {
    if (!out) return E_POINTER;
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
    if (!*out) return E_OUTOFMEMORY;
    std::memcpy(*out, text.c_str(), bytes);
    return S_OK;
}

// IUnknown for a COM object with one interface I (which carries kIid);
// Derived is deleted when the last reference goes.
template <typename Derived, typename I>
class XComSingle : public I {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(riid, I::kIid) || IsEqualIID(riid, IID_IUnknown)) {
            *out = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete static_cast<Derived*>(this);
        return left;
    }

private:
    std::atomic<ULONG> refs_{1};
};

namespace comhandler_detail {

template <typename M>
struct InvokeTraits;
template <typename I, typename... A>
struct InvokeTraits<HRESULT (STDMETHODCALLTYPE I::*)(A...)> {
    template <typename F>
    class Handler final : public XComSingle<Handler<F>, I> {
    public:
        explicit Handler(F&& f) : f_(std::move(f)) {}
        HRESULT STDMETHODCALLTYPE Invoke(A... args) override { return f_(args...); }

    private:
        F f_;
    };
};

}  // namespace comhandler_detail

template <typename I, typename F>
I* MakeComHandler(F f) {
    using Traits = comhandler_detail::InvokeTraits<decltype(&I::Invoke)>;
    return new typename Traits::template Handler<F>(std::move(f));
}
