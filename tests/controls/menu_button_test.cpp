// Menu buttons: synchronous delivery, a host that destroys its window or
// unloads and reloads the skin inside the command, and the hand-over of an
// open popup menu to a neighbouring menu button. Freed blocks are filled
// with a pattern here, so a use after free crashes deterministically.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>

#include "ControlsFixture.h"
#include "PoisonFreedMemory.h"

using namespace ctltest;

namespace {

// The host's own handling of WM_COMMAND, below the skin's subclass.
struct CommandHook {
    explicit CommandHook(HWND window) : host(window) { ::SetWindowSubclass(host, Proc, 1, reinterpret_cast<DWORD_PTR>(this)); }
    ~CommandHook() {
        if (::IsWindow(host)) ::RemoveWindowSubclass(host, Proc, 1);
    }
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self) {
        if (m == WM_COMMAND) {
            auto* hook = reinterpret_cast<CommandHook*>(self);
            hook->ids.push_back(LOWORD(wp));
            if (hook->onCommand) hook->onCommand(LOWORD(wp));
            return 0;
        }
        return ::DefSubclassProc(w, m, wp, lp);
    }
    HWND host;
    std::vector<UINT> ids;
    std::function<void(UINT)> onCommand;
};

const wchar_t* kMenuPair =
    L"<Button Name=\"m\" ID=\"menu\" Link=\"partner\" MenuButton=\"true\" Align=\"fixed\" Left=\"10\" Top=\"10\" Image=\"strip.png\"/>"
    L"<Button Name=\"p\" ID=\"partner\" Link=\"menu\" Align=\"fixed\" Left=\"40\" Top=\"10\" Image=\"strip2.png\"/>";

TEST(MenuButton, DeliversAtOnceAndStaysLitDuringTheCommand) {
    ControlsHost host;
    RecordingCallback callback;
    host.params.callback = &callback;
    CommandHook hook(host.host);
    ASSERT_TRUE(host.LoadBody(kMenuPair));
    XButton* m = host.Get<XButton>(L"m");
    uint32_t during = 0;
    bool inCommand = false;
    hook.onCommand = [&](UINT) {
        inCommand = m->IsInCommand();
        m->OnMouseLeave();  // the menu's loop takes the pointer away
        during = Pixel(m, 5, 5);
    };
    host.Mouse(WM_MOUSEMOVE, 15, 15);
    host.Mouse(WM_LBUTTONDOWN, 15, 15, MK_LBUTTON);
    host.Mouse(WM_LBUTTONUP, 15, 15);
    ASSERT_EQ(hook.ids, std::vector<UINT>{m->Common().id});  // before the release returned
    EXPECT_EQ(during, StateColour(0, 1));  // the pointer's leave did not reset it
    EXPECT_TRUE(inCommand);
    EXPECT_EQ(callback.commands, std::vector<UINT>{m->Common().id});
    EXPECT_EQ(callback.names, std::vector<std::wstring>{L"menu"});
    EXPECT_FALSE(m->IsInCommand());
    EXPECT_EQ(Pixel(m, 5, 5), StateColour(0, 0));
    EXPECT_TRUE(host.Commands().empty());  // nothing deferred as well
}

TEST(MenuButton, AHostWindowDestroyedInsideTheCommandEndsTheClick) {
    ControlsHost host;
    CommandHook hook(host.host);
    ASSERT_TRUE(host.LoadBody(kMenuPair + std::wstring(L"") ));
    XButton* m = host.Get<XButton>(L"m");
    hook.onCommand = [&](UINT) { ::DestroyWindow(host.host); };
    host.Mouse(WM_MOUSEMOVE, 15, 15);
    host.Mouse(WM_LBUTTONDOWN, 15, 15, MK_LBUTTON);
    EXPECT_EQ(m->OnLButtonUp(POINT{5, 5}, 0), 0);
    EXPECT_FALSE(::IsWindow(host.host));
    host.host = nullptr;
}

TEST(MenuButton, TheSkinUnloadedOrReloadedInsideTheCommandIsNotTouched) {
    for (bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "reload" : "unload");
        ControlsHost host;
        RecordingCallback callback;
        host.params.callback = &callback;
        CommandHook hook(host.host);
        ASSERT_TRUE(host.LoadBody(kMenuPair));
        hook.onCommand = [&](UINT) {
            host.skin->Unload(false);
            if (reload) host.Load();
        };
        host.Mouse(WM_MOUSEMOVE, 15, 15);
        host.Mouse(WM_LBUTTONDOWN, 15, 15, MK_LBUTTON);
        host.Mouse(WM_LBUTTONUP, 15, 15);
        EXPECT_EQ(hook.ids.size(), 1u);
        // The callback is not called for a button that is gone.
        EXPECT_TRUE(callback.commands.empty());
        EXPECT_EQ(host.skin->IsLoaded(), reload);
        if (reload) {
            XButton* fresh = host.Get<XButton>(L"m");
            ASSERT_NE(fresh, nullptr);
            EXPECT_FALSE(fresh->IsInCommand());
            host.Mouse(WM_MOUSEMOVE, 200, 200);
        }
    }
}

TEST(MenuButton, APointerOverTheNeighbourHandsTheMenuOver) {
    ControlsHost host;
    CommandHook hook(host.host);
    ::SetWindowPos(host.host, HWND_TOPMOST, 0, 0, 400, 300, SWP_SHOWWINDOW);
    ASSERT_TRUE(host.LoadBody(
        L"<Button Name=\"a\" ID=\"a\" MenuButton=\"true\" Align=\"fixed\" Left=\"10\" Top=\"10\" Image=\"strip.png\"/>"
        L"<Button Name=\"b\" ID=\"b\" MenuButton=\"true\" Align=\"fixed\" Left=\"40\" Top=\"10\" Image=\"strip2.png\"/>"));
    XButton* a = host.Get<XButton>(L"a");
    XButton* b = host.Get<XButton>(L"b");
    POINT origin{0, 0};
    ::ClientToScreen(host.host, &origin);
    hook.onCommand = [&](UINT id) {
        if (id != a->Common().id) return;
        HMENU menu = ::CreatePopupMenu();
        ::AppendMenuW(menu, MF_STRING, 1, L"one");
        // The pointer glides onto the neighbour while the menu is open.
        ::SetCursorPos(origin.x + 45, origin.y + 15);
        host.skin->TrackPopupMenu(id, host.host, menu, menu);
    };
    ::SetCursorPos(origin.x + 15, origin.y + 15);
    host.Mouse(WM_MOUSEMOVE, 15, 15);
    host.Mouse(WM_LBUTTONDOWN, 15, 15, MK_LBUTTON);
    host.Mouse(WM_LBUTTONUP, 15, 15);
    nftest::PumpMessagesUntil(2000, [&] { return hook.ids.size() >= 2; });
    EXPECT_EQ(hook.ids, (std::vector<UINT>{a->Common().id, b->Common().id}));
}

}  // namespace
