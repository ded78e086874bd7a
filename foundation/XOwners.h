/*
 * Each XOwner pairs one value with a traits struct whose invalid(), valid() and close() say what
 * "none" is, which values count as held, and how to release them. reset() and the destructor call
 * close() only on a value that valid() accepts, and release() hands the value out without closing
 * it. Moves transfer the value and leave "none" behind in the source. The other classes are scoped
 * pairs of their own: a DC from GetDC and its ReleaseDC, a SelectObject and its restore, a COM
 * reference and its Release, and CoInitializeEx with CoUninitialize.
 */
#pragma once
// Owners for Win32 resources: each destructor releases what it holds, so an
// early return leaks nothing. Move-only.
#include <windows.h>
#include <objbase.h>
#include <utility>

// T is the raw handle type; Traits supplies static invalid(), valid(T) and close(T).
template <typename T, typename Traits>
class XOwner {
public:
    XOwner() = default;
    explicit XOwner(T v) : v_(v) {}
    ~XOwner() { reset(); }
    XOwner(const XOwner&) = delete;
    XOwner& operator=(const XOwner&) = delete;
    XOwner(XOwner&& o) noexcept : v_(o.release()) {}
    // The self check matters: without it, reset() would close the value that o.release() had just
    // handed back.
    XOwner& operator=(XOwner&& o) noexcept { if (this != &o) reset(o.release()); return *this; }

    T get() const { return v_; }
    // Implicit, so an owner can be passed straight to Win32 calls; ownership stays with the owner.
    operator T() const { return v_; }
    explicit operator bool() const { return Traits::valid(v_); }
    // Afterwards the caller must close the returned value; this owner holds "none".
    T release() { T v = v_; v_ = Traits::invalid(); return v; }
    // Closes the old value first, then stores v. Resetting to the same valid value closes it and
    // keeps the dead value.
    void reset(T v = Traits::invalid()) {
        if (Traits::valid(v_)) Traits::close(v_);
        v_ = v;
    }
    // For out-parameters: releases the current value first.
    T* put() { reset(); return &v_; }

private:
    // Starts as "none", so a default-built owner closes nothing.
    T v_ = Traits::invalid();
};

struct XHandleTraits {  // INVALID_HANDLE_VALUE and null both mean "none"
    static HANDLE invalid() { return nullptr; }
    static bool valid(HANDLE h) { return h && h != INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { ::CloseHandle(h); }
};
using XHandle = XOwner<HANDLE, XHandleTraits>;

// FindFirstFileW reports failure as INVALID_HANDLE_VALUE, so that is "none" here; null is also
// refused by valid().
struct XFindTraits {
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    static bool valid(HANDLE h) { return h && h != INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { ::FindClose(h); }
};
using XFindHandle = XOwner<HANDLE, XFindTraits>;

// One traits struct for every GDI object type, since all of them are released with DeleteObject.
template <typename G>
struct XGdiTraits {
    static G invalid() { return nullptr; }
    static bool valid(G g) { return g != nullptr; }
    static void close(G g) { ::DeleteObject(g); }
};
template <typename G>
using XGdiObject = XOwner<G, XGdiTraits<G>>;
using XBitmapHandle = XGdiObject<HBITMAP>;
using XFontHandle = XGdiObject<HFONT>;
using XBrushHandle = XGdiObject<HBRUSH>;
using XPenHandle = XGdiObject<HPEN>;
using XRegionHandle = XGdiObject<HRGN>;

struct XMemDCTraits {
    static HDC invalid() { return nullptr; }
    static bool valid(HDC d) { return d != nullptr; }
    static void close(HDC d) { ::DeleteDC(d); }
};
using XMemDC = XOwner<HDC, XMemDCTraits>;  // from CreateCompatibleDC / CreateDC

struct XModuleTraits {
    static HMODULE invalid() { return nullptr; }
    static bool valid(HMODULE m) { return m != nullptr; }
    static void close(HMODULE m) { ::FreeLibrary(m); }
};
using XModule = XOwner<HMODULE, XModuleTraits>;

struct XRegKeyTraits {
    static HKEY invalid() { return nullptr; }
    static bool valid(HKEY k) { return k != nullptr; }
    static void close(HKEY k) { ::RegCloseKey(k); }
};
using XRegKey = XOwner<HKEY, XRegKeyTraits>;

struct XIconTraits {
    static HICON invalid() { return nullptr; }
    static bool valid(HICON i) { return i != nullptr; }
    static void close(HICON i) { ::DestroyIcon(i); }
};
using XIcon = XOwner<HICON, XIconTraits>;

struct XMenuTraits {
    static HMENU invalid() { return nullptr; }
    static bool valid(HMENU m) { return m != nullptr; }
    static void close(HMENU m) { ::DestroyMenu(m); }
};
using XMenu = XOwner<HMENU, XMenuTraits>;

struct XWindowTraits {
    static HWND invalid() { return nullptr; }
    static bool valid(HWND w) { return w != nullptr; }
    // Skips a window that has already been destroyed, for example one closed by the user, so
    // DestroyWindow is not called on a dead handle.
    static void close(HWND w) { if (::IsWindow(w)) ::DestroyWindow(w); }
};
using XWindowOwner = XOwner<HWND, XWindowTraits>;

struct XLocalTraits {
    static HLOCAL invalid() { return nullptr; }
    static bool valid(HLOCAL p) { return p != nullptr; }
    static void close(HLOCAL p) { ::LocalFree(p); }
};
using XLocalMem = XOwner<HLOCAL, XLocalTraits>;

struct XMapViewTraits {
    static void* invalid() { return nullptr; }
    static bool valid(void* p) { return p != nullptr; }
    static void close(void* p) { ::UnmapViewOfFile(p); }
};
using XMapView = XOwner<void*, XMapViewTraits>;

// A window's DC from GetDC, released with ReleaseDC.
class XWindowDC {
public:
    // Keeps the window because ReleaseDC needs the same window the DC came from.
    explicit XWindowDC(HWND w) : w_(w), dc_(::GetDC(w)) {}
    ~XWindowDC() { if (dc_) ::ReleaseDC(w_, dc_); }
    XWindowDC(const XWindowDC&) = delete;
    XWindowDC& operator=(const XWindowDC&) = delete;
    HDC get() const { return dc_; }
    operator HDC() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }
private:
    HWND w_;
    HDC dc_;
};

// Selects an object into a DC and selects the previous one back on exit.
class XSelectObject {
public:
    // With a null DC or object nothing is selected; old_ stays null and the destructor restores
    // nothing.
    XSelectObject(HDC dc, HGDIOBJ obj) : dc_(dc), old_(dc && obj ? ::SelectObject(dc, obj) : nullptr) {}
    ~XSelectObject() { if (old_) ::SelectObject(dc_, old_); }
    XSelectObject(const XSelectObject&) = delete;
    XSelectObject& operator=(const XSelectObject&) = delete;
private:
    HDC dc_;
    HGDIOBJ old_;
};

// A COM interface pointer, released on exit.
template <typename T>
class XComPtr {
public:
    XComPtr() = default;
    // Not AddRef'd: a pointer from a creating call arrives with its reference already counted.
    XComPtr(T* p) : p_(p) {}  // takes ownership of one reference
    XComPtr(const XComPtr& o) : p_(o.p_) { if (p_) p_->AddRef(); }
    XComPtr(XComPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ~XComPtr() { reset(); }
    // AddRef runs before reset(), so assigning a pointer to itself never drops the last reference
    // before it is taken again.
    XComPtr& operator=(const XComPtr& o) { if (o.p_) o.p_->AddRef(); reset(); p_ = o.p_; return *this; }
    XComPtr& operator=(XComPtr&& o) noexcept { if (this != &o) { reset(); p_ = o.p_; o.p_ = nullptr; } return *this; }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Releases the current interface first, so a creating call can write into the slot without
    // leaking.
    T** put() { reset(); return &p_; }
    void** putVoid() { return reinterpret_cast<void**>(put()); }
    // p_ is cleared before Release(), so any code that Release() reaches sees this pointer as
    // empty.
    void reset() { if (p_) { T* p = p_; p_ = nullptr; p->Release(); } }
    // Hands over the reference without releasing it; the caller must Release it.
    T* detach() { T* p = p_; p_ = nullptr; return p; }
private:
    T* p_ = nullptr;
};

// CoInitializeEx for the current scope.
class XComInit {
public:
    explicit XComInit(DWORD model = COINIT_APARTMENTTHREADED) : hr_(::CoInitializeEx(nullptr, model)) {}
    // Balances only a successful call; S_FALSE (already initialized on this thread) counts as
    // success and also needs its CoUninitialize.
    ~XComInit() { if (SUCCEEDED(hr_)) ::CoUninitialize(); }
    XComInit(const XComInit&) = delete;
    XComInit& operator=(const XComInit&) = delete;
    HRESULT result() const { return hr_; }
private:
    HRESULT hr_;
};
