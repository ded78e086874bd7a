#pragma once
// A reference-counted COM object implementing one handler interface (IUnknown
// plus a single Invoke) by calling a function object. Stands in for the
// callback helper the toolchain's WRL lacks. The interface type must carry its
// IID as `static constexpr IID kIid`.
//   auto* h = MakeComHandler<ICoreWebView2NavigationCompletedEventHandler>(
//       [](ICoreWebView2* s, ICoreWebView2NavigationCompletedEventArgs* a) { ...; return S_OK; });
// The result holds one reference that the caller owns.
#include <windows.h>
#include <objbase.h>
#include <atomic>
#include <utility>

namespace comhandler_detail {

template <typename M>
struct InvokeTraits;
template <typename I, typename... A>
struct InvokeTraits<HRESULT (STDMETHODCALLTYPE I::*)(A...)> {
    template <typename F>
    class Handler final : public I {
    public:
        explicit Handler(F&& f) : f_(std::move(f)) {}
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
            if (left == 0) delete this;
            return left;
        }
        HRESULT STDMETHODCALLTYPE Invoke(A... args) override { return f_(args...); }

    private:
        ~Handler() = default;
        F f_;
        std::atomic<ULONG> refs_{1};
    };
};

}  // namespace comhandler_detail

template <typename I, typename F>
I* MakeComHandler(F f) {
    using Traits = comhandler_detail::InvokeTraits<decltype(&I::Invoke)>;
    return new typename Traits::template Handler<F>(std::move(f));
}
