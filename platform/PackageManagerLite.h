#pragma once
// Hand-declared Windows Runtime package-manager interfaces: just what the
// editor detection reads (FindPackagesForUser, the iteration of its result,
// a package's id, name, family name and display name). mingw-w64 ships no
// projection of Windows.Management.Deployment, so the vtables and IIDs are
// written out here once. Method order follows the interface definitions; the
// IIDs of the parameterised IIterable/IIterator of Package are the computed
// (pinterface) ones. None of this can be exercised under Wine (the class is
// not registered), so every IID below needs one manual check on Windows.
#include <windows.h>
#include <inspectable.h>
#include <winstring.h>

namespace nfwinrt {

// Windows.ApplicationModel.IPackageId {1ADB665E-37C7-4790-9980-DD7AE74E8BB2}
inline constexpr GUID IID_IPackageId = {0x1adb665e, 0x37c7, 0x4790, {0x99, 0x80, 0xdd, 0x7a, 0xe7, 0x4e, 0x8b, 0xb2}};
// Windows.ApplicationModel.IPackage {163C792F-BD75-413C-BF23-B1FE7B95D825}
inline constexpr GUID IID_IPackage = {0x163c792f, 0xbd75, 0x413c, {0xbf, 0x23, 0xb1, 0xfe, 0x7b, 0x95, 0xd8, 0x25}};
// Windows.ApplicationModel.IPackage2 {A6612FB6-7688-4ACE-95FB-359538E7AA01}
inline constexpr GUID IID_IPackage2 = {0xa6612fb6, 0x7688, 0x4ace, {0x95, 0xfb, 0x35, 0x95, 0x38, 0xe7, 0xaa, 0x01}};
// IIterable<Windows.ApplicationModel.Package> {69AD6AA7-0C49-5F27-A5EB-EF4D59467B6D}
inline constexpr GUID IID_IIterablePackage = {0x69ad6aa7, 0x0c49, 0x5f27, {0xa5, 0xeb, 0xef, 0x4d, 0x59, 0x46, 0x7b, 0x6d}};
// IIterator<Windows.ApplicationModel.Package> {0217F069-025C-5EE6-A87F-E782E3B623AE}
inline constexpr GUID IID_IIteratorPackage = {0x0217f069, 0x025c, 0x5ee6, {0xa8, 0x7f, 0xe7, 0x82, 0xe3, 0xb6, 0x23, 0xae}};
// Windows.Management.Deployment.IPackageManager {9A7D4B65-5E8F-4FC7-A2E5-7F6925CB8B53}
inline constexpr GUID IID_IPackageManager = {0x9a7d4b65, 0x5e8f, 0x4fc7, {0xa2, 0xe5, 0x7f, 0x69, 0x25, 0xcb, 0x8b, 0x53}};

inline constexpr const wchar_t* kPackageManagerClass = L"Windows.Management.Deployment.PackageManager";

struct PackageVersion {
    UINT16 Major, Minor, Build, Revision;
};

struct IPackageId : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Name(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Version(PackageVersion* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Architecture(INT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ResourceId(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Publisher(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PublisherId(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FullName(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FamilyName(HSTRING* value) = 0;
};

struct IPackage : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Id(IPackageId** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_InstalledLocation(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsFramework(boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Dependencies(IInspectable** value) = 0;
};

struct IPackage2 : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_DisplayName(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PublisherDisplayName(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Description(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Logo(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsResourcePackage(boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsBundle(boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsDevelopmentMode(boolean* value) = 0;
};

struct IIteratorPackage : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Current(IPackage** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HasCurrent(boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveNext(boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMany(UINT32 capacity, IPackage** items, UINT32* actual) = 0;
};

struct IIterablePackage : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE First(IIteratorPackage** value) = 0;
};

// Only the slots up to FindPackagesByUserSecurityId are called; the earlier
// ones are declared as opaque placeholders to keep the vtable order.
struct IPackageManager : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE AddPackageAsync(void*, void*, INT32, void**) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdatePackageAsync(void*, void*, INT32, void**) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemovePackageAsync(HSTRING, void**) = 0;
    virtual HRESULT STDMETHODCALLTYPE StagePackageAsync(void*, void*, void**) = 0;
    virtual HRESULT STDMETHODCALLTYPE RegisterPackageAsync(void*, void*, INT32, void**) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindPackages(IIterablePackage** packages) = 0;
    // FindPackagesForUser: an empty security id is the current user.
    virtual HRESULT STDMETHODCALLTYPE FindPackagesByUserSecurityId(HSTRING userSecurityId, IIterablePackage** packages) = 0;
};

}  // namespace nfwinrt
