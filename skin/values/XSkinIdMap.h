#pragma once
// The skin's control-ID registry: control names of the skin file become the
// numeric ids a host receives in WM_COMMAND and notifications; it also keeps
// the id-to-control map, the named window handles a host hands in, the
// native windows of hosted-window controls, and reads "#define" id files.
// UI thread only.
#include <windows.h>
#include <cstdint>
#include <string>
#include <unordered_map>
#include "foundation/XErrorPair.h"

class AControlBase;

class XSkinIdMap {
public:
    // The first generated id is one above this.
    static constexpr UINT kFirstLastId = 63000;

    XSkinIdMap();
    ~XSkinIdMap();
    XSkinIdMap(const XSkinIdMap&) = delete;
    XSkinIdMap& operator=(const XSkinIdMap&) = delete;

    // Empties every map and sets the last id back to 63000.
    void Reset();
    // Reset, then the preset names IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7,
    // IDCLOSE 8 and IDRETRY 4.
    void AddDefaultIds();

    // Fixes a name's id before a load. 0 (nothing changed) when the name is
    // known or the id already has a name; else 1.
    int SetId(const wchar_t* name, UINT id);
    // The next free id above the last one (ids that other names took are
    // skipped) becomes the name's id, both ways; an earlier mapping of the
    // name is replaced.
    UINT NewId(const wchar_t* name);
    // A new id for a control without a name, registered as "Anom<n>" with n
    // the last id before the call.
    UINT NewAnonymousId();
    // The name's id; an unknown name gets a new one. False only for an
    // empty name, which registers nothing.
    bool GetIdByName(const wchar_t* name, UINT* id);
    // The plain lookup: false for an unknown or empty name.
    bool LookupName(const wchar_t* name, UINT* id) const;
    // The first name registered for an id, or null.
    const wchar_t* GetNameById(UINT id) const;

    // Binds a control to an id; false (no change) when the id has one.
    bool RegisterControl(UINT id, AControlBase* control);
    void UnregisterControl(UINT id);
    AControlBase* FindControl(UINT id) const;
    // The control of the name's id; null when the name or the control is missing.
    AControlBase* FindControlByName(const wchar_t* name) const;

    // A native window's hosted-window control; 0 when the window is registered.
    int RegisterWindow(HWND window, AControlBase* control);
    AControlBase* FindWindowControl(HWND window) const;
    // A host names one of its windows for the skin (an earlier handle of the
    // name is replaced); false for an empty name.
    bool RegisterHandle(const wchar_t* name, HWND window);
    bool LookupHandle(const wchar_t* name, HWND* window) const;

    // Reads the "#define NAME value" lines of a control-ID file; always 1.
    int LoadDefineFile(const wchar_t* text);

    UINT LastId() const { return lastId_; }
    // Calls f(name, id) for every named id.
    template <class F>
    void ForEachName(F&& f) const {
        for (const auto& entry : nameToId_) f(entry.first, entry.second);
    }
    // The error of the last control-ID file whose text could not be decoded.
    const XErrorPair& IdFileError() const { return idFileError_; }
    void SetIdFileError(const XErrorPair& error) { idFileError_ = error; }

private:
    // h = h * 33 + c over the UTF-16 units of the name.
    struct NameHash {
        size_t operator()(const std::wstring& name) const;
    };

    void Define(const std::wstring& name, UINT id);

    std::unordered_map<std::wstring, UINT, NameHash> nameToId_;
    std::unordered_map<UINT, std::wstring> idToName_;
    std::unordered_map<UINT, AControlBase*> idToControl_;
    std::unordered_map<std::wstring, HWND, NameHash> nameToHandle_;
    std::unordered_map<HWND, AControlBase*> windowToControl_;
    UINT lastId_ = kFirstLastId;
    XErrorPair idFileError_;
};
