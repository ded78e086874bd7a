#pragma once
// A real host window with a skin that knows the hosted window, the sliders
// and the scroll container. The tags are registered as custom tags, so the
// fixture works with or without the standard factory installed.
#include <windows.h>
#include <string>

#include "controls/XWindow.h"
#include "tests/skin/SkinHostFixture.h"
#include "tests/skin/SkinImageFiles.h"

namespace c2test {

template <class T>
AControlBase* MakeControl(void*, XXSkin* skin) {
    return new T(&skin->Params());
}

inline void RegisterControls2Tags(XXSkin& skin) {
    skin.RegisterCustomTag(L"Window", MakeControl<XWindow>, nullptr);
}

class Host : public skintest::SkinHost {
public:
    using SkinHost::SkinHost;

    bool LoadBody(const std::wstring& body, const std::wstring& head = L"") {
        Write(L"Skin.xml", skintest::SkinXml(body, head));
        RegisterControls2Tags(*skin);
        return Load();
    }
    template <class T>
    T* Get(const wchar_t* name) {
        return dynamic_cast<T*>(skintest::FindByName(skin.get(), name));
    }
    uint32_t ErrorCode() const { return Error().error.code; }
};

inline RECT WindowRectIn(HWND window, HWND parent) {
    RECT r{};
    ::GetWindowRect(window, &r);
    ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace c2test
