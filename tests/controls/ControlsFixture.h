#pragma once
// The controls tests' skin: images written at test time with the project's
// PNG encoder (strips with one flat colour per state column, a transparent
// border, noisy alpha, a nine-grid frame, an SVG), a real host window and a
// skin loaded through the real control factory.
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../skin/SkinHostFixture.h"
#ifdef NF_SETUP_BUILD
#include "Controls2Fixture.h"  // a stored PNG writer: this build has no encoder
#else
#include "../skin/SkinImageFiles.h"
#endif
#include "controls/XButton.h"
#include "controls/XControlFactory.h"
#include "skin/core/IXSkinCallback.h"
#include "skin/core/XSkinMessages.h"
#include "skin/core/XXSkin.h"

namespace ctltest {

// The flat colour of state column `state` of strip `strip` (0xAABBGGRR,
// opaque); every strip and column differs.
inline uint32_t StateColour(int strip, int state) {
    return 0xFF000000u | static_cast<uint32_t>(0x20 + strip * 0x30) << 16 |
           static_cast<uint32_t>(0x30 + state * 0x30) << 8 | 0x10u;
}

#ifdef NF_SETUP_BUILD
inline std::string Png(XBitmap& b) { return c2test::PngOf(b); }
#else
inline std::string Png(XBitmap& b) { return skintest::EncodePng(b); }
#endif

// Four columns of sw x h, column s filled with StateColour(strip, s).
inline std::string StripPng(int sw, int h, int strip = 0) {
    XBitmap b;
    b.Create(sw * 4, h, 32);
    for (int s = 0; s < 4; ++s) b.FillRect(RECT{s * sw, 0, (s + 1) * sw, h}, StateColour(strip, s));
    return Png(b);
}

inline std::string FlatPng(int w, int h, uint32_t colour) {
    XBitmap b;
    b.Create(w, h, 32);
    b.Fill(colour);
    return Png(b);
}

// Transparent border of `border` pixels around an opaque centre.
inline std::string BorderPng(int w, int h, int border, uint32_t colour) {
    XBitmap b;
    b.Create(w, h, 32);
    b.Fill(0);
    b.FillRect(RECT{border, border, w - border, h - border}, colour);
    return Png(b);
}

// A four-state strip whose normal column is transparent in its left half.
inline std::string HalfTransparentStripPng(int sw, int h) {
    XBitmap b;
    b.Create(sw * 4, h, 32);
    for (int s = 0; s < 4; ++s) b.FillRect(RECT{s * sw, 0, (s + 1) * sw, h}, StateColour(0, s));
    b.FillRect(RECT{0, 0, sw / 2, h}, 0);
    return Png(b);
}

// Alpha from a fixed pseudo-random sequence (never all 255).
inline std::string NoisyAlphaPng(int w, int h) {
    XBitmap b;
    b.Create(w, h, 32);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            b.SetPixel(x, y, (static_cast<uint32_t>(128 + (seed >> 16) % 127) << 24) | 0x00406080u);
        }
    return Png(b);
}

inline const char* kSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" viewBox=\"0 0 10 10\">"
    "<rect x=\"0\" y=\"0\" width=\"5\" height=\"10\" fill=\"#ff0000\"/>"
    "<rect x=\"5\" y=\"0\" width=\"5\" height=\"10\" fill=\"#0000ff\"/></svg>";

// Writes the test skin's images into a folder.
inline void WriteImages(skintest::SkinHost& host) {
    host.Write(L"strip.png", StripPng(20, 10, 0));
    host.Write(L"strip2.png", StripPng(20, 10, 1));
    host.Write(L"strip30.png", FlatPng(30, 10, 0xFF0000FFu));
    host.Write(L"half.png", HalfTransparentStripPng(20, 10));
    host.Write(L"box16.png", StripPng(16, 16, 2));
    host.Write(L"boxon16.png", StripPng(16, 16, 3));
    host.Write(L"red.png", FlatPng(20, 10, 0xFF0000FFu));
    host.Write(L"green.png", FlatPng(20, 10, 0xFF00FF00u));
    host.Write(L"blue.png", FlatPng(20, 10, 0xFFFF0000u));
    host.Write(L"border.png", BorderPng(40, 40, 10, 0xFF00FF00u));
    host.Write(L"noisy.png", NoisyAlphaPng(20, 20));
    host.Write(L"frame.png", FlatPng(30, 30, 0xFF808080u));
    host.Write(L"shape.svg", std::string(kSvg));
    host.Write(L"notpng.png", std::string("not an image"));
}

// Commands and notifications through the callback.
struct RecordingCallback : IXSkinCallback {
    std::vector<UINT> commands;
    std::vector<std::wstring> names;
    struct Posted {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Posted> posted;
    void OnCommand(UINT id, const wchar_t* name) override {
        commands.push_back(id);
        names.push_back(name ? name : L"");
    }
    void OnPostMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        posted.push_back(Posted{message, wParam, lParam});
    }
    void OnBeginLayout(const RECT*) override {}
    void OnEndLayout() override {}
    int OnCallFunc(const wchar_t*, XScriptValue**, int, XScriptValue*) override { return 0; }
    bool OnScriptInit() override { return true; }
};

// A skin host whose standard tags are the real controls.
class ControlsHost : public skintest::SkinHost {
public:
    explicit ControlsHost(int width = 400, int height = 300) : SkinHost(width, height) {
        RegisterXSkinMessages();
        InstallSkinControls();
        WriteImages(*this);
        params.dpi = 96;
        // Fades are asked for by the tests that look at them.
        params.alphaTransition = 0;
    }
    bool LoadBody(const std::wstring& body, const std::wstring& head = L"") {
        return LoadXml(skintest::SkinXml(body, head));
    }
    // A skin whose script first runs `script` (for the variables that the
    // controls' OnClick handlers change).
    bool LoadBodyWithScript(const std::wstring& body, const std::wstring& script) {
        return LoadXml(L"<XSkin><?script " + script + L" ?><Head><Style TooltipStyle=\"hide\"/></Head><Body>" + body +
                       L"</Body></XSkin>");
    }
    // The int a script expression gives; -99999 when it fails.
    int ScriptInt(const wchar_t* expression) {
        if (!skin->DoScript(expression)) return -99999;
        const XScriptValue* v = skin->GetScriptResult();
        return v ? v->Int() : -99998;
    }
    AControlBase* Find(const wchar_t* name) { return skintest::FindByName(skin.get(), name); }
    template <class T>
    T* Get(const wchar_t* name) {
        return dynamic_cast<T*>(Find(name));
    }
    // Messages sent to the host window as a user's input would come.
    LRESULT Mouse(UINT message, int x, int y, WPARAM keys = 0) {
        return ::SendMessageW(host, message, keys, MAKELPARAM(x, y));
    }
    void Click(int x, int y) {
        Mouse(WM_MOUSEMOVE, x, y);
        Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, x, y);
    }
    // WM_COMMAND ids posted to the host (the deferred queue delivered first).
    std::vector<UINT> Commands() {
        std::vector<UINT> ids;
        for (int round = 0; round < 3; ++round) {
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.hwnd == host && msg.message == WM_COMMAND) ids.push_back(LOWORD(msg.wParam));
                else ::DispatchMessageW(&msg);
            }
        }
        return ids;
    }
    // Posted notifications of one message to the host, their wParam/lParam.
    std::vector<std::pair<WPARAM, LPARAM>> Notifications(UINT message) {
        std::vector<std::pair<WPARAM, LPARAM>> out;
        MSG msg;
        while (::PeekMessageW(&msg, host, message, message, PM_REMOVE)) out.emplace_back(msg.wParam, msg.lParam);
        return out;
    }
};

// A control's own pixel (control coordinates).
inline uint32_t Pixel(AControlBase* control, int x, int y) { return control->Content().GetPixel(x, y); }

// The painted window copied from its DC into a 32-bpp DIB after
// UpdateWindow; pixels as 0x00BBGGRR.
class WindowCopy {
public:
    explicit WindowCopy(HWND window) {
        ::InvalidateRect(window, nullptr, FALSE);
        ::UpdateWindow(window);
        RECT client{};
        ::GetClientRect(window, &client);
        copy.Create(client.right, client.bottom, 32);
        copy.ConvertToDib();
        HDC dc = ::GetDC(window);
        HDC target = copy.GetDC();
        ::BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
        copy.ReleaseDC();
        ::ReleaseDC(window, dc);
    }
    uint32_t At(int x, int y) const { return copy.GetPixel(x, y) & 0xFFFFFFu; }
    XBitmap copy;
};

}  // namespace ctltest
