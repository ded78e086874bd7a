#pragma once
// The few UI Automation interfaces the window finder uses, declared by hand:
// the toolchain's <uiautomation.h> does not compile as C++ and its client
// header carries only property ids. Only the leading vtable slots up to the
// last method called are declared, in their documented order; the methods
// before them are placeholders that are never called, and nothing after
// them may be added without declaring every slot in between.
// Audited against the published interface layout:
//   IUIAutomation        0-2 IUnknown, 3 CompareElements, 4 CompareRuntimeIds,
//                        5 GetRootElement, 6 ElementFromHandle, 7 ElementFromPoint
//   IUIAutomationElement 0-2 IUnknown, 3 SetFocus, 4 GetRuntimeId, 5 FindFirst,
//                        6 FindAll, 7 FindFirstBuildCache, 8 FindAllBuildCache,
//                        9 BuildUpdatedCache, 10 GetCurrentPropertyValue
// None of this can be exercised on a system without the automation class.
#include <windows.h>
#include <objbase.h>
#include <oaidl.h>

namespace uia {

// {ff48dba4-60ef-4201-aa87-54103eef594e}
inline constexpr CLSID CLSID_CUIAutomation = {0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
// {30cbe57d-d9d0-452a-ab13-7ac5ac4825ee}
inline constexpr IID IID_IUIAutomation = {0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
// {d22108aa-8ac5-49a5-837b-37bbb3d7591e}
inline constexpr IID IID_IUIAutomationElement = {0xd22108aa, 0x8ac5, 0x49a5, {0x83, 0x7b, 0x37, 0xbb, 0xb3, 0xd7, 0x59, 0x1e}};

using PROPERTYID = int;
inline constexpr PROPERTYID kBoundingRectanglePropertyId = 30001;  // VT_R8 | VT_ARRAY: left, top, width, height
inline constexpr PROPERTYID kControlTypePropertyId = 30003;        // VT_I4
inline constexpr PROPERTYID kNativeWindowHandlePropertyId = 30020; // VT_I4
inline constexpr int kWindowControlTypeId = 50032;

struct IUIAutomationElement : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** runtimeId) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindFirst(int scope, IUnknown* condition, IUIAutomationElement** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAll(int scope, IUnknown* condition, IUnknown** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindFirstBuildCache(int scope, IUnknown* condition, IUnknown* cacheRequest,
                                                          IUIAutomationElement** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache(int scope, IUnknown* condition, IUnknown* cacheRequest,
                                                        IUnknown** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE BuildUpdatedCache(IUnknown* cacheRequest, IUIAutomationElement** updated) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(PROPERTYID propertyId, VARIANT* value) = 0;
};

struct IUIAutomation : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CompareElements(IUIAutomationElement* a, IUIAutomationElement* b,
                                                      BOOL* same) = 0;
    virtual HRESULT STDMETHODCALLTYPE CompareRuntimeIds(SAFEARRAY* a, SAFEARRAY* b, BOOL* same) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRootElement(IUIAutomationElement** root) = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(HWND window, IUIAutomationElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromPoint(POINT point, IUIAutomationElement** element) = 0;
};

}  // namespace uia
