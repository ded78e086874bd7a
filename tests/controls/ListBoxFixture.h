#pragma once
// A real host window with a skin holding one list box ("list", id
// IDL_LIST), its scroll slider ("sb") and, on request, a header static with
// columns. Images are flat colours, so a pixel tells which background, state
// or mark a row shows. The skin clock is replaced for the time rules.
#include <windows.h>
#include <string>

#include "Controls2Fixture.h"
#include "controls/XListBox.h"
#include "skin/SkinSeams.h"
#include "skin/core/XSkinMessages.h"
#include "tests/controls/XListBoxTestPeer.h"

namespace lbtest {

// Colours as the bitmaps hold them (0xAABBGGRR) and as the skin writes them.
constexpr uint32_t kBk = 0xFFFFFFu;        // ColorBkgnd default
constexpr uint32_t kBkSel = 0x80FF80u;     // ColorBkgndSel default
constexpr uint32_t kItemBk = 0x2040A0u;    // ListItemBknd
constexpr uint32_t kItemBkSel = 0xA04020u; // ListItemBkndSel
constexpr uint32_t kCursor = 0x0000F0u;    // ListItemCursor
constexpr uint32_t kIcon = 0x10C0C0u;      // ListDefaultIcon
constexpr uint32_t kTrack = 0x505050u;
constexpr uint32_t kHeader = 0x30A030u;

inline ULONGLONG& FakeNow() {
    static ULONGLONG now = 5000000;
    return now;
}

// Replaces the skin clock while alive.
struct FakeClock {
    FakeClock() {
        seams->tick = [] { return FakeNow(); };
    }
    void Advance(ULONGLONG ms) { FakeNow() += ms; }
    SkinSeamsOverride seams;
};

// The header: a static (it answers AsStatic) painting a flat colour.
class HeaderStatic : public skintest::StubControl, public IXSkinStatic {
public:
    using StubControl::StubControl;
    IXSkinStatic* AsStatic() override { return this; }
    void SetImageIndex(int) override {}
};

inline AControlBase* MakeHeader(void*, XXSkin* skin) { return new HeaderStatic(skin); }
inline AControlBase* MakeList(void*, XXSkin* skin) { return new XListBox(&skin->Params()); }

// Shift / Ctrl as GetKeyState reports them on this thread.
inline void SetKeys(bool shift, bool ctrl, bool leftShiftOnly = false, bool rightShiftOnly = false) {
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_SHIFT] = (shift || leftShiftOnly || rightShiftOnly) ? 0x80 : 0;
    keys[VK_LSHIFT] = (shift || leftShiftOnly) ? 0x80 : 0;
    keys[VK_RSHIFT] = rightShiftOnly ? 0x80 : 0;
    if (leftShiftOnly || rightShiftOnly) keys[VK_SHIFT] = 0;
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    keys[VK_LCONTROL] = ctrl ? 0x80 : 0;
    ::SetKeyboardState(keys);
}

// n Data elements "Item 0".."Item n-1".
inline std::wstring DataItems(int n, const wchar_t* prefix = L"Item ") {
    std::wstring out;
    for (int i = 0; i < n; ++i) out += L"<Data Text='" + std::wstring(prefix) + std::to_wstring(i) + L"'/>";
    return out;
}

class ListHost : public c2test::Host {
public:
    explicit ListHost(int width = 400, int height = 300) : Host(width, height) {
        Write(L"bk.png", c2test::FlatPng(30, 21, 0xFF000000u | kItemBk));
        Write(L"bksel.png", c2test::FlatPng(30, 21, 0xFF000000u | kItemBkSel));
        Write(L"cursor.png", c2test::FlatPng(6, 6, 0xFF000000u | kCursor));
        Write(L"icon.png", c2test::FlatPng(12, 9, 0xFF000000u | kIcon));
        Write(L"vtrack.png", c2test::FlatPng(16, 200, 0xFF000000u | kTrack));
        const uint32_t thumb[4] = {0xFF0000C0u, 0xFF0000C1u, 0xFF0000C2u, 0xFF0000C3u};
        Write(L"thumb.png", c2test::StripPng(16, 16, thumb));
    }

    // A list box filling the window; attributes go on the ListBox element,
    // inner is its content (Data, Slider, header).
    bool LoadList(const std::wstring& attributes, const std::wstring& inner) {
        skin->RegisterCustomTag(L"ListBox", MakeList, nullptr);
        skin->RegisterCustomTag(L"Static", MakeHeader, nullptr);
        const bool ok = LoadBody(L"<ListBox Name='list' ID='IDL_LIST' Align='client' " + attributes + L">" + inner +
                                 L"</ListBox>");
        list = ok ? Get<XListBox>(L"list") : nullptr;
        if (list) skin->SetFocusControl(list);
        DrainList();
        return ok && list;
    }

    static std::wstring Slider(const std::wstring& extra = L"") {
        return L"<Slider Name='sb' Align='right' Width='16' Direction='vertical' Image='vtrack.png' "
               L"ThumbImage='thumb.png' " +
               extra + L"/>";
    }

    void DrainList() {
        Take(WM_XSKINNOTIFY_LISTBOX_SELCHANGE);
        Take(WM_XSKINNOTIFY_LISTBOX_MOUSECLICK);
        Take(WM_XSKINNOTIFY_LISTBOX_ACTIVEITEM);
        Drain();
    }

    // The notifications of the list posted so far, in order: 'S'elchange,
    // 'M'ouseclick, 'A'ctiveitem; each must carry the list's id.
    std::string Posted() {
        std::string out;
        MSG msg;
        while (::PeekMessageW(&msg, host, 0, 0, PM_REMOVE)) {
            char c = 0;
            if (msg.message == WM_XSKINNOTIFY_LISTBOX_SELCHANGE && msg.lParam == 0) c = 'S';
            else if (msg.message == WM_XSKINNOTIFY_LISTBOX_MOUSECLICK && msg.lParam == 2) c = 'M';
            else if (msg.message == WM_XSKINNOTIFY_LISTBOX_ACTIVEITEM && msg.lParam == 0) c = 'A';
            if (c && msg.wParam == list->Common().id) out += c;
        }
        return out;
    }

    // The y of a list-style row's centre below the inner rectangle's top.
    int RowMiddle(int row) const {
        const int height = XListBoxTestPeer(*list).ItemHeight();
        return row * height + height / 2;
    }
    // Client point of the centre of a visible list-style row.
    POINT RowPoint(int row) const {
        const RECT inner = list->GetInnerRect();
        return POINT{list->Rect().left + inner.left + 10, list->Rect().top + inner.top + RowMiddle(row)};
    }
    void Click(UINT message, int row) {
        const POINT p = RowPoint(row);
        Mouse(message, p.x, p.y);
    }

    // Colour (0xBBGGRR) of the control bitmap at the centre of a row, x
    // pixels from the inner rectangle's left (negative: from its right).
    uint32_t RowColour(int row, int x = -3) const {
        list->RenderIfPending();
        const RECT inner = list->GetInnerRect();
        const int px = x >= 0 ? inner.left + x : inner.right + x;
        const int py = inner.top + RowMiddle(row);
        return list->Content().GetPixel(px, py) & 0xFFFFFFu;
    }
    uint32_t RowAlpha(int row) const {
        list->RenderIfPending();
        const RECT inner = list->GetInnerRect();
        return list->Content().GetPixel(inner.left + 5, inner.top + RowMiddle(row)) >> 24;
    }

    std::vector<int> Selected() const {
        std::vector<int> out;
        for (int i = 0; i < list->Count(); ++i)
            if (list->Item(i)->selected) out.push_back(i);
        return out;
    }

    XListBox* list = nullptr;
};

}  // namespace lbtest
