#pragma once
// A real host window with a skin that knows the hosted window, the sliders
// and the scroll container. The tags are registered as custom tags, so the
// fixture works with or without the standard factory installed.
#include <windows.h>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "controls/XScroll.h"
#include "controls/XSelectionSlider.h"
#include "controls/XSlider.h"
#include "controls/XWindow.h"
#include "skin/SkinSeams.h"
#include "skin/core/XSkinMessages.h"
#include "tests/skin/SkinHostFixture.h"
#include "image/XBitmap.h"
#include "tests/support/StoredPng.h"

namespace c2test {

using nftest::PngOf;

template <class T>
AControlBase* MakeControl(void*, XXSkin* skin) {
    return new T(&skin->Params());
}

inline void RegisterControls2Tags(XXSkin& skin) {
    skin.RegisterCustomTag(L"Window", MakeControl<XWindow>, nullptr);
    skin.RegisterCustomTag(L"Slider", MakeControl<XSlider>, nullptr);
#ifndef NF_SETUP_BUILD
    skin.RegisterCustomTag(L"SelectionSlider", MakeControl<XSelectionSlider>, nullptr);
    skin.RegisterCustomTag(L"Scroll", MakeControl<XScroll>, nullptr);
#endif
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

    // Mouse input as the host receives it (client coordinates).
    void Mouse(UINT message, int x, int y, WPARAM keys = 0) {
        ::SendMessageW(host, message, keys, MAKELPARAM(x, y));
    }
    // A wheel turn with the cursor at (x, y) of the client area.
    void Wheel(short delta, int x, int y) {
        POINT p{x, y};
        ::ClientToScreen(host, &p);
        cursor() = p;
        SkinSeamsOverride seams;
        seams->cursorPos = [](POINT* out) -> BOOL {
            *out = cursor();
            return TRUE;
        };
        ::SendMessageW(host, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), MAKELPARAM(p.x, p.y));
    }
    // The posted notifications of one message (wParam, lParam), removed.
    std::vector<std::pair<WPARAM, LPARAM>> Take(UINT message) {
        std::vector<std::pair<WPARAM, LPARAM>> out;
        MSG msg;
        while (::PeekMessageW(&msg, host, message, message, PM_REMOVE)) out.emplace_back(msg.wParam, msg.lParam);
        return out;
    }
    void Drain() {
        Take(WM_XSKINNOTIFY_SLIDER_CHANGING);
        Take(WM_XSKINNOTIFY_SLIDER_CHANGED);
    }

private:
    static POINT& cursor() {
        static POINT p{};
        return p;
    }
};

// PNG bytes of a flat image.
inline std::string FlatPng(int w, int h, uint32_t colour) {
    XBitmap b;
    if (!b.Create(w, h, 32)) return std::string();
    b.Fill(colour);
    return PngOf(b);
}

// A four-state strip of frames fw x h, each a flat colour of its own.
inline std::string StripPng(int fw, int h, const uint32_t (&colours)[4]) {
    XBitmap b;
    if (!b.Create(fw * 4, h, 32)) return std::string();
    for (int i = 0; i < 4; ++i) b.FillRect(RECT{i * fw, 0, (i + 1) * fw, h}, colours[i]);
    return PngOf(b);
}

inline RECT WindowRectIn(HWND window, HWND parent) {
    RECT r{};
    ::GetWindowRect(window, &r);
    ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace c2test
