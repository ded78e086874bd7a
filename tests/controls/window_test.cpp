// Hosted native windows: real child windows of a real host, their placement,
// state, errors, the rich-edit retry and the colours the host's subclass
// answers. Freed memory is poisoned, so a use after free crashes.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "Controls2Fixture.h"
#include "PoisonFreedMemory.h"
#include "controls/ControlsSeams.h"
#include "foundation/XWndSubclass.h"
#include "skin/values/XSkinError.h"
#include "skin/source/XSkinPathUtil.h"
#include "skin/text/XSkinText.h"
#include "skin/core/XSkinTimeMan.h"
#include "tests/skin/XSkinTimeManTestPeer.h"

using c2test::Host;

namespace {

// The name is cut to the 255 characters that fit in the buffer; on failure the zeroed buffer gives
// an empty string.
std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, 256);
    return name;
}

// The answer of the host to a WM_CTLCOLOR* message for window, with the DC's
// colours afterwards (text and background start as sentinels).
struct ColorAnswer {
    HBRUSH brush = nullptr;
    // Read from the DC after the answer. A value still equal to its sentinel means the handler
    // left that colour alone.
    COLORREF text = 0;
    COLORREF background = 0;
};
// The sentinels differ from every colour the tests set, so a DC the handler did not touch is
// recognisable.
constexpr COLORREF kSentinelText = RGB(1, 2, 3);
constexpr COLORREF kSentinelBack = RGB(4, 5, 6);

// Sends the message synchronously, with the DC as wParam and the child window as lParam, as the
// WM_CTLCOLOR* messages expect. The LRESULT is the brush, and the DC's colours are read before it
// is deleted.
ColorAnswer AskColors(HWND host, UINT message, HWND window) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    ::SetTextColor(dc, kSentinelText);
    ::SetBkColor(dc, kSentinelBack);
    ColorAnswer a;
    a.brush = reinterpret_cast<HBRUSH>(::SendMessageW(host, message, reinterpret_cast<WPARAM>(dc),
                                                      reinterpret_cast<LPARAM>(window)));
    a.text = ::GetTextColor(dc);
    a.background = ::GetBkColor(dc);
    ::DeleteDC(dc);
    return a;
}

COLORREF BrushColor(HBRUSH brush) {
    LOGBRUSH lb{};
    // A null brush, or one GetObjectW cannot read, gives CLR_INVALID, which never equals a colour
    // under test.
    if (!brush || !::GetObjectW(brush, sizeof(lb), &lb)) return CLR_INVALID;
    return lb.lbColor;
}

// ---- The seam for window creation ----
std::vector<std::wstring> g_created;
// The last-error value the hook leaves for the caller when it fails a creation.
DWORD g_failError = 0;
// The comparison is exact and case-sensitive, so "edit" does not match "Edit".
const wchar_t* g_failClass = nullptr;  // null: every class fails
std::function<HWND(DWORD, const wchar_t*, DWORD, HWND, UINT, HINSTANCE)> g_realCreate;
// Records every class asked for, in order, before deciding. A failed creation returns null with
// SetLastError set, so the caller's GetLastError sees g_failError.
HWND CreateHook(DWORD ex, const wchar_t* cls, DWORD style, HWND parent, UINT id, HINSTANCE instance) {
    g_created.push_back(cls);
    if (!g_failClass || std::wstring(cls) == g_failClass) {
        ::SetLastError(g_failError);
        return nullptr;
    }
    return g_realCreate(ex, cls, style, parent, id, instance);
}
// Installs CreateHook for the lifetime of the scope. By default every creation fails, until
// g_failClass narrows the failure to one class.
struct HookScope {
    HookScope() {
        g_created.clear();
        g_failError = 1407;
        g_failClass = nullptr;
        // The current creator is saved before the hook replaces it, so creations the hook lets
        // pass go through the real function.
        g_realCreate = ControlsSeams().createWindow;
        seams->createWindow = CreateHook;
    }
    ControlsSeamsOverride seams;
};

// Runs the tests of `filter` (disabled ones too) in a fresh process of this
// test program; its exit code.
DWORD RunSelf(const wchar_t* filter) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The path is quoted in case it contains spaces. Disabled tests are included because the tests
    // run this way are disabled in the ordinary run.
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_also_run_disabled_tests --gtest_filter=" + filter;
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it is given the string's writable buffer.
    // A start failure returns 0xFFFFFFFF, which is never a pass.
    if (!::CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 0xFFFFFFFF;
    ::WaitForSingleObject(process.hProcess, 60000);
    // If the child is still running after 60 seconds its code reads as STILL_ACTIVE, and if
    // GetExitCodeProcess fails the 0xFFFFFFFF stays. Neither is 0, so the caller's check fails.
    DWORD code = 0xFFFFFFFF;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return code;
}

}  // namespace

// A window the skin creates takes its place, text, font, enabled state and dialog id from the
// element, and follows later changes.
TEST(HostedWindow, CreatedEditTakesPlaceTextFontAndEnableFromTheSkin) {
    Host h;
    ::ShowWindow(h.host, SW_SHOWNA);
    ASSERT_TRUE(h.LoadBody(L"<Window Name='e' ID='ed' WindowClass='Edit' WindowText='hello' WindowEnable='0' "
                           L"FontFace='Arial' FontSize='12' Align='fixed' Left='10' Top='20' Width='100' "
                           L"Height='24'/>"));
    auto* control = h.Get<XWindow>(L"e");
    ASSERT_NE(control, nullptr);
    HWND edit = control->GetWindowHandle();
    ASSERT_TRUE(::IsWindow(edit));
    EXPECT_TRUE(control->OwnsWindow());
    EXPECT_EQ(::GetParent(edit), h.host);
    EXPECT_EQ(static_cast<UINT>(::GetDlgCtrlID(edit)), control->Common().id);
    // Left 10, Top 20, Width 100 and Height 24 give 10, 20, 110, 44 in the host's client
    // coordinates.
    const RECT r = c2test::WindowRectIn(edit, h.host);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 110);
    EXPECT_EQ(r.bottom, 44);
    EXPECT_TRUE(::IsWindowVisible(edit));
    EXPECT_FALSE(::IsWindowEnabled(edit));
    EXPECT_EQ(control->GetText(), L"hello");
    ASSERT_NE(control->Text(), nullptr);
    EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(edit, WM_GETFONT, 0, 0)), control->Text()->GetGdiFont());

    control->SetText(L"changed");
    wchar_t buffer[32] = {};
    ::GetWindowTextW(edit, buffer, 32);
    EXPECT_STREQ(buffer, L"changed");
    // Unlike a static's Enable, enabling a hosted window also sets enabledLook, to 1.
    control->Enable(1);
    EXPECT_TRUE(::IsWindowEnabled(edit));
    EXPECT_EQ(control->Common().enabledLook, 1);
    control->Show(0);
    EXPECT_FALSE(::IsWindowVisible(edit));
    control->Show(1);
    EXPECT_TRUE(::IsWindowVisible(edit));

    // The control's own window dies with the skin.
    h.skin.reset();
    EXPECT_FALSE(::IsWindow(edit));
}

// WindowHandle resolves a registered name to an HWND; WindowID resolves an id name to the host's
// child with that id, here 4711.
TEST(HostedWindow, AdoptedWindowsComeFromRegisteredHandlesAndDialogItems) {
    Host h;
    HWND mine = ::CreateWindowExW(0, L"Edit", L"host's", WS_CHILD, 0, 0, 10, 10, h.host, nullptr, nullptr, nullptr);
    HWND item = ::CreateWindowExW(0, L"Button", L"item", WS_CHILD, 0, 0, 10, 10, h.host,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(4711)), nullptr, nullptr);
    h.skin->Ids().RegisterHandle(L"MyEdit", mine);
    h.skin->Ids().SetId(L"IDC_ITEM", 4711);
    ASSERT_TRUE(h.LoadBody(L"<Window Name='a' WindowHandle='MyEdit' WindowText='ignored' Align='fixed' Left='5' "
                           L"Top='6' Width='50' Height='20'/><Window Name='b' WindowID='IDC_ITEM' Align='fixed' "
                           L"Left='5' Top='30' Width='50' Height='20'/>"));
    auto* a = h.Get<XWindow>(L"a");
    auto* b = h.Get<XWindow>(L"b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetWindowHandle(), mine);
    EXPECT_EQ(b->GetWindowHandle(), item);
    EXPECT_FALSE(a->OwnsWindow());
    EXPECT_EQ(h.skin->Ids().FindWindowControl(mine), a);
    EXPECT_EQ(h.skin->Ids().FindWindowControl(item), b);
    // An adopted window has no ID attribute, yet the control still gets a nonzero id.
    EXPECT_NE(a->Common().id, 0u);  // an anonymous id
    // Adopted windows keep their own text.
    EXPECT_EQ(a->GetText(), L"host's");
    EXPECT_EQ(c2test::WindowRectIn(item, h.host).top, 30);
    // Neither window is owned by the skin, so both survive the reset.
    h.skin.reset();
    EXPECT_TRUE(::IsWindow(mine));
    EXPECT_TRUE(::IsWindow(item));
}

TEST(HostedWindow, BadElementsFailTheLoadWithTheirCodes) {
    struct Case {
        const wchar_t* body;
        uint32_t code;
        const wchar_t* detail;
        const wchar_t* second;
    };
    // IDOK resolves to an id, but the host has no child with it. A Window with none of
    // WindowClass, WindowHandle or WindowID gives the no-handle error.
    const Case cases[] = {
        {L"<Window WindowHandle='Nobody'/>", kSkinErrBadId, L"WindowHandle", L"Nobody"},
        {L"<Window WindowID='IDC_UNKNOWN'/>", kSkinErrBadId, L"WindowID", L"IDC_UNKNOWN"},
        {L"<Window WindowID='IDOK'/>", kSkinErrBadId, L"WindowID", L"IDOK"},  // an id but no dialog item
        {L"<Window WindowClass='NoSuchClassHere'/>", kSkinErrWindowClass,
         L"ClassName:NoSuchClassHere, GetLastError:", L""},
        {L"<Window WindowText='x'/>", kSkinErrNoWindowHandle, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << skintest::Utf8(c.body));
        Host h;
        EXPECT_FALSE(h.LoadBody(L"\n  " + std::wstring(c.body)));
        EXPECT_EQ(h.ErrorCode(), c.code);
        // The system's error number follows the class name.
        EXPECT_EQ(h.Error().detail.substr(0, wcslen(c.detail)), c.detail);
        // For the class error the detail ends in the system's error number, so only its prefix is
        // compared, and the number after it must be above 0.
        if (c.code == kSkinErrWindowClass) EXPECT_GT(_wtoi(h.Error().detail.c_str() + wcslen(c.detail)), 0);
        else EXPECT_EQ(h.Error().detail, c.detail);
        EXPECT_EQ(h.Error().second, c.second);
        EXPECT_EQ(h.Error().line, 2);
        EXPECT_GT(h.Error().column, 0);
        // The plain look-up never adds a name to the registry.
        UINT id = 0;
        // LookupName only reads the registry, so the unknown name from the second case must not
        // have been registered by the failed load.
        EXPECT_FALSE(h.skin->Ids().LookupName(L"IDC_UNKNOWN", &id));
    }
}

TEST(HostedWindow, RichEditRetryLoadsTheModuleFromTheSystemFolder) {
    {
        Host h;
        ASSERT_TRUE(h.LoadBody(L"<Window Name='r' WindowClass='RichEdit20W' RichEditBkgndColor='#102030' "
                               L"Align='fixed' Width='80' Height='30'/>"));
        auto* r = h.Get<XWindow>(L"r");
        ASSERT_NE(r, nullptr);
        const std::wstring cls = ClassOf(r->GetWindowHandle());
        EXPECT_TRUE(!::lstrcmpiW(cls.c_str(), L"RICHEDIT50W") || !::lstrcmpiW(cls.c_str(), L"RichEdit20W"))
            << skintest::Utf8(cls);
        // The module is checked only if the control loaded one. It must be msftedit.dll from the
        // system directory, and not a copy found along the search path.
        if (HMODULE module = r->RichEditModule()) {
            wchar_t path[MAX_PATH] = {};
            ::GetModuleFileNameW(module, path, MAX_PATH);
            std::wstring folder(path);
            // This cuts the path at its last backslash, leaving the folder; the system path has
            // any trailing backslashes removed so the two compare equal.
            folder.resize(folder.rfind(L'\\'));
            std::wstring system = GetSystemDirectoryPath();
            while (!system.empty() && system.back() == L'\\') system.pop_back();
            EXPECT_EQ(::lstrcmpiW(folder.c_str(), system.c_str()), 0) << skintest::Utf8(path);
            EXPECT_EQ(::lstrcmpiW(path + folder.size() + 1, L"msftedit.dll"), 0);
        }
    }
    // Forced: the first creation fails, the retry uses the other class.
    {
        HookScope hooks;
        // Only RichEdit20W fails, so the first creation fails and the retry with RICHEDIT50W
        // reaches the real creator: two recorded creations.
        g_failClass = L"RichEdit20W";
        g_failError = 1411;
        Host h;
        ASSERT_TRUE(h.LoadBody(L"<Window Name='r' WindowClass='RichEdit20W'/>"));
        ASSERT_EQ(g_created.size(), 2u);
        EXPECT_EQ(g_created[1], L"RICHEDIT50W");
        EXPECT_EQ(::lstrcmpiW(ClassOf(h.Get<XWindow>(L"r")->GetWindowHandle()).c_str(), L"RICHEDIT50W"), 0);
        EXPECT_NE(h.Get<XWindow>(L"r")->RichEditModule(), nullptr);
    }
    // Lower-case "edit" never retries nor loads the library (in a process
    // that has not loaded it yet).
    EXPECT_EQ(RunSelf(L"HostedWindowRichEdit.DISABLED_LowerCaseEditNeverLoadsTheLibrary"), 0u);
}

// The system load fails: no retry, the class error. Run by its own CTest
// entry, where the library is switched off (WINEDLLOVERRIDES=msftedit=d).
TEST(HostedWindowRichEdit, DISABLED_TheSystemLoadFails) {
    // A precondition: if the library can still be loaded, the environment is wrong and the test
    // stops.
    ASSERT_EQ(::LoadLibraryExW(L"msftedit.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32), nullptr)
        << "run with the rich edit library switched off";
    HookScope hooks;
    Host h;
    // HookScope fails every class with 1407. Since the library cannot load, there is no retry, so
    // there is one creation, and the detail carries the hook's error number.
    EXPECT_FALSE(h.LoadBody(L"<Window WindowClass='Edit'/>"));
    EXPECT_EQ(h.ErrorCode(), kSkinErrWindowClass);
    EXPECT_EQ(h.Error().detail, L"ClassName:Edit, GetLastError:1407");
    EXPECT_EQ(g_created.size(), 1u);
    EXPECT_EQ(::GetModuleHandleW(L"msftedit.dll"), nullptr);
}

// Run by the test above in a fresh process.
TEST(HostedWindowRichEdit, DISABLED_LowerCaseEditNeverLoadsTheLibrary) {
    // The library must not be loaded already, or the final check would prove nothing.
    ASSERT_EQ(::GetModuleHandleW(L"msftedit.dll"), nullptr);
    HookScope hooks;
    Host h;
    // Every creation fails, yet only one is attempted, and the library stays unloaded.
    EXPECT_FALSE(h.LoadBody(L"<Window WindowClass='edit'/>"));
    EXPECT_EQ(g_created.size(), 1u);
    EXPECT_EQ(::GetModuleHandleW(L"msftedit.dll"), nullptr);
}

TEST(HostedWindow, EditColoursAreAnsweredByTheHostSubclass) {
    Host h;
    ::ShowWindow(h.host, SW_SHOWNA);
    // bk has only a background colour; ro is read-only with read-only and disabled colours; plain
    // has no colours at all.
    ASSERT_TRUE(h.LoadBody(
        L"<Window Name='bk' WindowClass='Edit' EditBkgndColor='#ff0000' Align='fixed' Left='0' Top='0' Width='80' "
        L"Height='30'/>"
        L"<Window Name='ro' WindowClass='Edit' WindowStyle='WS_CHILD,WS_VISIBLE,ES_READONLY' "
        L"EditTextColorRO='#00ff00' EditBkgndColorRO='#0000ff' EditBkgndColorDisable='#808080' Align='fixed' "
        L"Left='0' Top='40' Width='80' Height='30'/>"
        L"<Window Name='plain' WindowClass='Edit' Align='fixed' Left='0' Top='80' Width='80' Height='30'/>"));
    HWND bk = h.Get<XWindow>(L"bk")->GetWindowHandle();
    HWND ro = h.Get<XWindow>(L"ro")->GetWindowHandle();
    HWND plain = h.Get<XWindow>(L"plain")->GetWindowHandle();
    auto* subclasser = XSkinControlSubClasser::FromWindow(h.host);
    ASSERT_NE(subclasser, nullptr);
    // Only bk and ro carry colours, so only they are registered with the subclasser.
    EXPECT_EQ(subclasser->Count(), 2u);

    // Background only: the background and its brush, the text colour untouched.
    ColorAnswer a = AskColors(h.host, WM_CTLCOLOREDIT, bk);
    // The skin's #ff0000 is the COLORREF 0x0000FF, since a COLORREF stores red in its low byte.
    EXPECT_EQ(a.background, 0x0000FFu);
    EXPECT_EQ(a.text, kSentinelText);
    EXPECT_EQ(BrushColor(a.brush), 0x0000FFu);
    // Disabled without a disabled colour: the system's answer (no brush of ours).
    ::EnableWindow(bk, FALSE);
    // A disabled edit asks for its colours with WM_CTLCOLORSTATIC. bk has no disabled colour, so
    // the answer is the previous procedure's and not bk's red.
    a = AskColors(h.host, WM_CTLCOLORSTATIC, bk);
    EXPECT_NE(BrushColor(a.brush), 0x0000FFu);
    EXPECT_NE(a.background, 0x0000FFu);
    ::EnableWindow(bk, TRUE);

    // Read-only: WM_CTLCOLORSTATIC with the read-only colours; disabled: the
    // disabled background and the text left alone.
    a = AskColors(h.host, WM_CTLCOLORSTATIC, ro);
    EXPECT_EQ(a.text, 0x00FF00u);
    // #00ff00 stays 0x00FF00, while #0000ff becomes 0xFF0000 as a COLORREF.
    EXPECT_EQ(a.background, 0xFF0000u);
    EXPECT_EQ(BrushColor(a.brush), 0xFF0000u);
    ::EnableWindow(ro, FALSE);
    a = AskColors(h.host, WM_CTLCOLORSTATIC, ro);
    EXPECT_EQ(a.background, 0x808080u);
    EXPECT_EQ(a.text, kSentinelText);
    EXPECT_EQ(BrushColor(a.brush), 0x808080u);

    // Windows without colours get the previous procedure's answer.
    a = AskColors(h.host, WM_CTLCOLOREDIT, plain);
    // plain is not registered, so the answer falls through to the earlier procedure, whose
    // background is COLOR_WINDOW.
    EXPECT_EQ(a.background, ::GetSysColor(COLOR_WINDOW));
    // Lists are not coloured outside a dark skin.
    a = AskColors(h.host, WM_CTLCOLORLISTBOX, plain);
    EXPECT_NE(a.background, 0x202020u);

    // One painted edit: the background pixel is the skin's colour.
    ::SetWindowTextW(bk, L"");
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 80, 30);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    RECT all{0, 0, 80, 30};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::SendMessageW(bk, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    EXPECT_EQ(::GetPixel(dc, 40, 15), 0x0000FFu);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

#ifndef NF_SETUP_BUILD
TEST(HostedWindow, DarkComboBoxColoursItsEditAndItsList) {
    Host h;
    h.params.darkMode = 1;
    ASSERT_TRUE(h.LoadBody(L"<Window Name='c' WindowClass='ComboBox' WindowStyle='WS_CHILD,WS_VISIBLE,CBS_DROPDOWN' "
                           L"Align='fixed' Width='120' Height='200'/>"));
    auto* c = h.Get<XWindow>(L"c");
    ASSERT_NE(c, nullptr);
    HWND combo = c->GetWindowHandle();
    // The colour messages of the combo's edit and list are answered at the host.
    EXPECT_EQ(c->ColorParent(), h.host);
    HWND edit = ::FindWindowExW(combo, nullptr, L"Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(::GetComboBoxInfo(combo, &info));
    for (auto [message, window] : {std::pair{UINT(WM_CTLCOLOREDIT), edit},
                                   std::pair{UINT(WM_CTLCOLORLISTBOX), info.hwndList}}) {
        const ColorAnswer a = AskColors(h.host, message, window);
        EXPECT_EQ(a.text, 0xFFFFFFu);
        EXPECT_EQ(a.background, 0x202020u);
        // In dark mode both the edit and the list get white text on 0x202020, with the stock
        // DC_BRUSH as the brush.
        EXPECT_EQ(a.brush, ::GetStockObject(DC_BRUSH));
    }
}
#endif

TEST(HostedWindow, RemovingTheLastColouredWindowRestoresTheHostProcedure) {
    Host h;
    // The host's procedure before any subclass, to compare with once the skin is gone.
    const LONG_PTR original = ::GetWindowLongPtrW(h.host, GWLP_WNDPROC);
    ASSERT_TRUE(h.LoadBody(L"<Window Name='bk' WindowClass='Edit' EditBkgndColor='#ff0000' Align='fixed' "
                           L"Width='80' Height='30'/>"));
    HWND bk = h.Get<XWindow>(L"bk")->GetWindowHandle();
    EXPECT_NE(XSkinControlSubClasser::FromWindow(h.host), nullptr);
    h.skin.reset();
    EXPECT_FALSE(::IsWindow(bk));
    // When the last coloured window goes, the subclasser removes its property and puts the
    // original procedure back.
    EXPECT_EQ(::GetPropW(h.host, XSkinControlSubClasser::PropertyName()), nullptr);
    EXPECT_EQ(::GetWindowLongPtrW(h.host, GWLP_WNDPROC), original);
}

namespace {
// A subclass that answers one private message, standing for the skin's and
// the combo lists' owner subclasses.
class Answering : public XWndSubclass {
public:
    // Answers its own message with 1 and passes every other message on. A message nobody answers
    // reaches the default procedure and returns 0.
    explicit Answering(UINT message) : message_(message) {}

protected:
    bool ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT& result) override {
        if (msg != message_) return false;
        result = 1;
        return true;
    }

private:
    UINT message_;
};
}  // namespace

// Attaches three Answering subclasses and then the colour subclasser, and removes them in all 24
// orders. Every order must leave the others working and, in the end, the original procedure.
TEST(HostedWindow, SubclassesOnTheHostLeaveInEveryOrder) {
    HWND host = skintest::CreateHostWindow(100, 100);
    HWND edit = ::CreateWindowExW(0, L"Edit", L"", WS_CHILD, 0, 0, 10, 10, host, nullptr, nullptr, nullptr);
    const LONG_PTR original = ::GetWindowLongPtrW(host, GWLP_WNDPROC);
    std::array<int, 4> order{0, 1, 2, 3};  // 3 is the colour subclasser
    int runs = 0;
    do {
        Answering others[3] = {Answering(WM_APP + 0), Answering(WM_APP + 1), Answering(WM_APP + 2)};
        for (Answering& o : others) ASSERT_TRUE(o.Attach(host));
        XSkinControlSubClasser* colours = XSkinControlSubClasser::Obtain(host);
        ASSERT_NE(colours, nullptr);
        // Only the background, RGB(9, 9, 9), is given; the other colours are CLR_INVALID.
        colours->AddColors(0, edit, CLR_INVALID, RGB(9, 9, 9), CLR_INVALID, CLR_INVALID, CLR_INVALID);
        bool gone[4] = {};
        for (int step = 0; step < 4; ++step) {
            const int which = order[step];
            if (which == 3) {
                // Removing the only registered window returns 1 and takes the colour subclasser
                // off the host.
                EXPECT_EQ(colours->Remove(edit), 1);
            } else {
                others[which].Detach();
            }
            gone[which] = true;
            // Every remaining subclass still answers, and nothing answers for another.
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(::SendMessageW(host, WM_APP + i, 0, 0), gone[i] ? 0 : 1) << "subclass " << i;
            // The colour answer must come from the subclasser while it is on the host and stop
            // once it is removed.
            EXPECT_EQ(AskColors(host, WM_CTLCOLOREDIT, edit).background == RGB(9, 9, 9), !gone[3]);
        }
        EXPECT_EQ(::GetWindowLongPtrW(host, GWLP_WNDPROC), original);
        ++runs;
    } while (std::next_permutation(order.begin(), order.end()));
    // 4! = 24 orders, so next_permutation visited every one of them.
    EXPECT_EQ(runs, 24);
    ::DestroyWindow(host);
}

TEST(HostedWindow, PlacementHidesWhenSmallOnlyWhenAskedAndAlwaysWhenEmpty) {
    struct Case {
        const wchar_t* hideWhenSmall;
        int left;  // of the hosted window's item inside a 50 px wide panel
        int width;
        bool hidden;
    };
    // The panel is 50 wide. Left 30 with width 40 reaches x = 70, past its edge: the window hides
    // only when HideWhenSmall is 1. Left 0 with width 40 fits. Width 0 hides whatever the flag
    // says.
    const Case cases[] = {{L"1", 30, 40, true}, {L"0", 30, 40, false}, {L"1", 0, 40, false}, {L"0", 0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << skintest::Utf8(c.hideWhenSmall) << " " << c.width);
        Host h;
        ASSERT_TRUE(h.LoadBody(L"<Static Name='p' Align='fixed' Left='10' Top='10' Width='50' Height='50'>"
                               L"<Window Name='e' WindowClass='Edit' HideWhenSmall='" + std::wstring(c.hideWhenSmall) +
                               L"' Align='hardfixed' Left='" + std::to_wstring(c.left) + L"' Top='0' Width='" + std::to_wstring(c.width) +
                               L"' Height='20'/></Static>"));
        HWND edit = h.Get<XWindow>(L"e")->GetWindowHandle();
        const RECT r = c2test::WindowRectIn(edit, h.host);
        if (c.hidden) {
            // A hidden window is parked at (-10000, -10000) instead of being placed.
            EXPECT_EQ(r.left, -10000);
            EXPECT_EQ(r.top, -10000);
        } else {
            // Placed windows are offset by the panel's position of 10 in the host.
            EXPECT_EQ(r.left, 10 + c.left);
            EXPECT_EQ(r.right, 10 + c.left + c.width);
        }
    }
}

TEST(HostedWindow, FocusGoesBackToTheHostWhenTheWindowHides) {
    Host h;
    ::ShowWindow(h.host, SW_SHOW);
    ::SetForegroundWindow(h.host);
    ASSERT_TRUE(h.LoadBody(L"<Window Name='e' WindowClass='Edit' Align='fixed' Width='80' Height='20'/>"));
    auto* e = h.Get<XWindow>(L"e");
    EXPECT_EQ(e->SetFocus(), 1);
    ASSERT_EQ(::GetFocus(), e->GetWindowHandle());
    // Hiding parks the window off screen and hands the focus to the host, so the focus does not
    // stay in a child no one can see.
    e->Hide();
    EXPECT_EQ(::GetFocus(), h.host);
    EXPECT_EQ(c2test::WindowRectIn(e->GetWindowHandle(), h.host).left, -10000);
}

TEST(HostedWindow, RightToLeftSkinMirrorsThePlace) {
    Host h(400, 300);
    h.params.rtl = 1;
    ASSERT_TRUE(h.LoadBody(L"<Window Name='e' WindowClass='Edit' Align='fixed' Left='10' Top='5' Width='100' "
                           L"Height='20'/>"));
    HWND edit = h.Get<XWindow>(L"e")->GetWindowHandle();
    RECT client{};
    ::GetClientRect(h.host, &client);
    const RECT placed = h.Get<XWindow>(L"e")->Rect();
    const RECT r = c2test::WindowRectIn(edit, h.host);
    // The place is mirrored within the host's client area. If the client were 400 wide, a control
    // at 10..110 would sit at 290..390.
    EXPECT_EQ(r.left, client.right - placed.right);
    EXPECT_EQ(r.right, client.right - placed.left);
    EXPECT_EQ(r.right - r.left, 100);
}

// The host is destroyed while the skin is still loaded. Destroying a parent destroys its children,
// and the subclasser goes with the host.
TEST(HostedWindow, HostDestroyedBeforeTheSkinUnloads) {
    Host h;
    ASSERT_TRUE(h.LoadBody(L"<Window Name='bk' WindowClass='Edit' EditBkgndColor='#ff0000' Align='fixed' "
                           L"Width='80' Height='30'/>"));
    HWND edit = h.Get<XWindow>(L"bk")->GetWindowHandle();
    ASSERT_NE(XSkinControlSubClasser::FromWindow(h.host), nullptr);
    ::DestroyWindow(h.host);
    EXPECT_FALSE(::IsWindow(edit));
    EXPECT_EQ(XSkinControlSubClasser::FromWindow(h.host), nullptr);
    // The handle is cleared because the window no longer exists.
    h.host = nullptr;
    // The subclasser left with the host (its memory is poisoned now); the
    // control finds none and the skin unloads without touching it.
    h.skin.reset();
}

// While the hosted window hides at the end of its fade, its window procedure
// turns the fade-out of another control into a fade-in.
WNDPROC g_editProc = nullptr;
XXSkin* g_fadeSkin = nullptr;
UINT g_reverseId = 0;
// While the edit is hiding, it starts a fade of the other control during the time manager's step.
// g_fadeSkin is cleared at the end of the test so that later messages do nothing.
LRESULT CALLBACK ReverseFadeOnHide(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The fades the test starts pass 0; this one passes 1, for the other control with a length of
    // 10.
    if (message == WM_SHOWWINDOW && !wParam && g_fadeSkin) g_fadeSkin->TimeMan().AlphaTransition(g_reverseId, 1, 10);
    return ::CallWindowProcW(g_editProc, window, message, wParam, lParam);
}

TEST(HostedWindow, AFadeChangedWhileTheWindowHidesKeepsTheOtherFades) {
    Host h;
    ::ShowWindow(h.host, SW_SHOWNA);
    ASSERT_TRUE(h.LoadBody(L"<Static Name='s' ID='st' Align='fixed' Width='20' Height='20'/>"
                           L"<Window Name='e' ID='ed' WindowClass='Edit' Align='fixed' Left='30' Width='80' Height='24'/>"));
    AControlBase* other = skintest::FindByName(h.skin.get(), L"s");
    auto* hosted = h.Get<XWindow>(L"e");
    ASSERT_TRUE(other && hosted);
    HWND edit = hosted->GetWindowHandle();
    // The edit's original procedure is kept so that every message still reaches it after
    // ReverseFadeOnHide.
    g_editProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReverseFadeOnHide)));
    g_fadeSkin = h.skin.get();
    g_reverseId = other->Common().id;
    XSkinTimeMan& time = h.skin->TimeMan();
    ASSERT_EQ(1, time.AlphaTransition(other->Common().id, 0, 10));
    ASSERT_EQ(1, time.AlphaTransition(hosted->Common().id, 0, 300));
    // Within one step, the hosted window's fade ends, the window hides, and the hook changes the
    // other control's transition while the step is still running.
    time.StepTransitions();  // the window's fade ends; the other turns round
    EXPECT_FALSE(::IsWindowVisible(edit));
    for (int i = 0; i < 30; ++i) time.StepTransitions();
    g_fadeSkin = nullptr;
    // After 30 more steps no transition is left, and the other control ends fully opaque and
    // visible: the fade changed during the step was kept.
    EXPECT_EQ(0u, XSkinTimeManTestPeer(time).TransitionCount());
    EXPECT_EQ(255, other->Common().alpha);
    EXPECT_EQ(1, other->LayoutNode()->spec.visible);
}

TEST(HostedWindow, BoldAndUnderlineHandTheWindowALiveFont) {
    Host h;
    ASSERT_TRUE(h.LoadBody(L"<Window Name='e' WindowClass='Edit' FontFace='Arial' FontSize='12' Align='fixed' "
                           L"Width='100' Height='24'/>"));
    auto* control = h.Get<XWindow>(L"e");
    ASSERT_NE(control, nullptr);
    HWND edit = control->GetWindowHandle();
    // Step 0 sets bold and step 1 adds underline. Each time the edit must hold a font object that
    // still exists and is the text's current font, and step 1 must keep the bold.
    for (int step = 0; step < 2; ++step) {
        if (step == 0) control->SetBold(1);
        else control->SetUnderline(1);
        auto font = reinterpret_cast<HFONT>(::SendMessageW(edit, WM_GETFONT, 0, 0));
        ASSERT_EQ(OBJ_FONT, static_cast<int>(::GetObjectType(font))) << step;
        EXPECT_EQ(font, control->Text()->GetGdiFont());
        LOGFONTW lf{};
        ASSERT_TRUE(::GetObjectW(font, sizeof(lf), &lf));
        EXPECT_GE(lf.lfWeight, FW_BOLD);
        EXPECT_EQ(step == 1, lf.lfUnderline != 0);
    }
}
