#pragma once
// A skin folder written at test time, a real host window on the desktop and
// a skin loaded into it with the stub controls.
#include <windows.h>
#include <map>
#include <string>
#include <vector>

#include "SkinStubControls.h"
#include "skin/core/XSkinMessages.h"
#include "skin/core/XXSkin.h"
#include "tests/support/TestSupport.h"

namespace skintest {

inline std::string Utf8(const std::wstring& text) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The bytes of a skin's composition and those of its top-level layers, in
// that order.
inline std::vector<uint8_t> CompositionBytes(XXSkin& skin) {
    std::vector<uint8_t> out;
    auto add = [&](const XBitmap& b) {
        if (!b.pixels) return;
        for (int y = 0; y < b.height; ++y) out.insert(out.end(), b.Row(y), b.Row(y) + b.width * b.bytesPerPixel);
    };
    add(skin.Composition());
    for (AControlBase* item : skin.GetTopLevelItems())
        if (item != &skin) add(item->Composition());
    return out;
}

// A skin file: "<XSkin><Head>head</Head><Body>body</Body></XSkin>".
inline std::wstring SkinXml(const std::wstring& body, const std::wstring& head = L"") {
    return L"<XSkin><Head><Style TooltipStyle=\"hide\"/>" + head + L"</Head><Body>" + body + L"</Body></XSkin>";
}

inline HWND CreateHostWindow(int width, int height, DWORD style = WS_POPUP) {
    static ATOM atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"NfSkinTestHost";
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        return ::RegisterClassExW(&wc);
    }();
    (void)atom;
    return ::CreateWindowExW(0, L"NfSkinTestHost", L"skin host", style, 0, 0, width, height, nullptr, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
}

// The number of message-only windows of the skin class in this process.
inline int CountSkinMessageWindows() {
    // Message-only windows of other test processes on the same desktop are
    // found as well: count only this process's. The walk goes from window to
    // window; when the window it stands on (another process's) goes away
    // meanwhile, the next search finds nothing and the walk ends early: walk
    // again then.
    for (;;) {
        int n = 0;
        HWND w = nullptr;
        for (HWND next; (next = ::FindWindowExW(HWND_MESSAGE, w, L"XSKIN_CLASS", nullptr)) != nullptr; w = next) {
            DWORD process = 0;
            ::GetWindowThreadProcessId(next, &process);
            if (process == ::GetCurrentProcessId()) ++n;
        }
        if (!w || ::IsWindow(w)) return n;
    }
}

class SkinHost {
public:
    SkinHost(int width = 400, int height = 300) : host(CreateHostWindow(width, height)) {
        params.paint = 1;
    }
    ~SkinHost() {
        skin.reset();
        if (host) ::DestroyWindow(host);
    }

    void Write(const std::wstring& name, const std::wstring& text) {
        nftest::WriteFileBytes(dir.file(name), Utf8(text));
    }
    void Write(const std::wstring& name, const std::string& bytes) { nftest::WriteFileBytes(dir.file(name), bytes); }
    void MakeFolder(const std::wstring& name) { ::CreateDirectoryW(dir.file(name).c_str(), nullptr); }

    // Loads fileName from the folder with the stub tags; lays out for the
    // host's client area.
    bool Load(const wchar_t* fileName = L"Skin.xml", const wchar_t* idFile = L"") {
        RegisterStubTags(*skin);
        if (!skin->LoadFromFileMan(::GetModuleHandleW(nullptr), host, dir.path().c_str(), fileName, idFile, params))
            return false;
        RECT client{};
        ::GetClientRect(host, &client);
        skin->Resize(client.right, client.bottom, true);
        return true;
    }
    bool LoadXml(const std::wstring& xml) {
        Write(L"Skin.xml", xml);
        return Load();
    }
    StubControl* Stub(const wchar_t* name) { return skintest::Stub(*skin, name); }
    const XSkinErrorInfo& Error() const { return skin->ErrorInfo(); }

    nftest::TempDir dir;
    XSkinCreateParam params;
    HWND host;
    std::unique_ptr<XXSkin> skin = std::make_unique<XXSkin>();
};

}  // namespace skintest
