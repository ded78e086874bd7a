// The skin as script host: script elements, the prelude, errors, the
// console, the built-ins, event handlers and re-entry.
#include <gtest/gtest.h>

#include "Skin4Fixture.h"
#include "skin/layout/XLayout.h"
#include "skin/script/XSkinScriptHost.h"

using namespace skin4;

namespace {

// Holds what the seam stubs captured, in call order: each message box as caption|text and each
// shell open as verb|file.
struct Recorded {
    std::vector<std::wstring> boxes;
    std::vector<std::wstring> opened;
};
// It is global because the seams take plain function pointers that carry no context; SetUp resets
// it for each test.
Recorded g_rec;

int RecordBox(HWND, const wchar_t* text, const wchar_t* caption, UINT) {
    g_rec.boxes.push_back(std::wstring(caption) + L"|" + text);
    // Returns IDOK without showing anything.
    return IDOK;
}
HINSTANCE RecordOpen(HWND, const wchar_t* verb, const wchar_t* file, const wchar_t*, const wchar_t*, int) {
    g_rec.opened.push_back(std::wstring(verb) + L"|" + file);
    // ShellExecute reports success with any value above 32, so 33 makes every recorded open look
    // successful.
    return reinterpret_cast<HINSTANCE>(33);
}

class ScriptTest : public SkinFixture {
protected:
    // The base fixture is set up first, and then the seams override routes message boxes and shell
    // opens to the recorders.
    void SetUp() override {
        SkinFixture::SetUp();
        g_rec = Recorded();
        seams.emplace();
        (*seams)->messageBox = RecordBox;
        (*seams)->shellExecute = RecordOpen;
    }
    void TearDown() override {
        // The seams override is dropped before the base fixture tears down, the reverse of the
        // order in SetUp.
        seams.reset();
        SkinFixture::TearDown();
    }
    // It is optional so that TearDown can end the override at a chosen point instead of at member
    // destruction.
    std::optional<SkinSeamsOverride> seams;
};

TEST_F(ScriptTest, PreludeDefinesConstantsAndControlNames) {
    ASSERT_TRUE(Load());
    // TRUE and true count as 1, and FALSE and false as 0: 1*10 + 1 + 0 + 0 = 11.
    EXPECT_EQ(11, Eval(L"TRUE * 10 + true + FALSE + false;"));
    // 1234 holds with ONSIZE 1, ONINIT 2, ONGUIINIT 3 and ONEDITCHANGE 4, each giving one digit of
    // the sum.
    EXPECT_EQ(1234, Eval(L"SKINEVENT_ONSIZE * 1000 + SKINEVENT_ONINIT * 100 + SKINEVENT_ONGUIINIT * 10 + "
                         L"SKINEVENT_ONEDITCHANGE;"));
    // Control names from the skin become script constants, so IDC_BOX1 evaluates to its id 1001.
    EXPECT_EQ(1001, Eval(L"IDC_BOX1;"));
    EXPECT_EQ(1, Eval(L"SetText(IDC_BOX1, \"hello\"); 1;"));
    EXPECT_EQ(4, Eval(L"RECT r; r.right = 4; r.right;"));
}

TEST_F(ScriptTest, ScriptsRunInOrderProcessingInstructionsFirst) {
    WriteFile(folder + L"\\a.xs", "order = order * 10 + 2;");
    ASSERT_TRUE(Load(kDefaultBody, "<?script int order = 1;?><script src='a.xs'/><?script order = order * 10 + 3;?>"));
    // Both processing instructions run before the script file: 1, then 1*10+3 = 13, then 13*10+2 =
    // 132.
    EXPECT_EQ(132, Eval(L"order;"));
}

TEST_F(ScriptTest, ScriptElementErrors) {
    EXPECT_FALSE(LoadFails(kDefaultBody, "<script/>"));
    EXPECT_EQ(kSkinErrScriptSrc, skin->ErrorInfo().error.code);
    EXPECT_EQ(L"script", skin->ErrorInfo().detail);
    EXPECT_FALSE(LoadFails(kDefaultBody, "\n<script src='none.xs'/>"));
    EXPECT_EQ(kSkinErrOpenFile, skin->ErrorInfo().error.code);
    EXPECT_EQ(L"none.xs", skin->ErrorInfo().detail);
    EXPECT_EQ(2, skin->ErrorInfo().line);
}

TEST_F(ScriptTest, AFailingScriptRecordsTheErrorWithTheStartOfTheScript) {
    FakeConsole console;
    std::string text = "int a = 1;\nint b = 2;\nint c = ;\n";
    while (text.size() < 2000) text += "// padding padding padding padding padding\n";
    WriteFile(folder + L"\\bad.xs", text);
    ASSERT_FALSE(LoadFails(kDefaultBody, "<script src='bad.xs'/>"));
    const XSkinErrorInfo& e = skin->ErrorInfo();
    EXPECT_EQ(kSkinErrScript, e.error.code);
    // The empty initializer int c = ; is on the third line of the script.
    EXPECT_EQ(3, e.line);
    // rfind with position 0 can only match at the start, so this checks that the text begins with
    // ErrCode:0x.
    EXPECT_EQ(0u, e.second.rfind(L"ErrCode:0x", 0)) << WideToUtf8(e.second);
    const std::wstring tail = L" [" + Utf8ToWide(text.substr(0, 500)) + L"] ";
    ASSERT_GE(e.second.size(), tail.size());
    EXPECT_EQ(tail, e.second.substr(e.second.size() - tail.size()));
    // The console line is cut at 4096 characters with its terminator.
    bool found = false;
    for (const auto& l : console.Entries())
        if (l.text.rfind(L"Err at DoScript() - '", 0) == 0) found = true;
    EXPECT_TRUE(found);
}

TEST_F(ScriptTest, ConsoleLinesAreCutAt4096Characters) {
    FakeConsole console;
    const std::wstring big(5000, L'x');
    XSkinDebugPrint(0, L"%ls", big.c_str());
    ASSERT_EQ(1u, console.Entries().size());
    // 5000 characters come back as 4095, which fills 4096 with the terminator.
    EXPECT_EQ(4095u, console.Entries()[0].text.size());
    XSkinDebugPrintf(L"n=%d", 5);
    EXPECT_TRUE(console.Has(1, L"n=5"));
}

TEST_F(ScriptTest, UnknownFunctionsGoToTheConsoleAndCallbacksComeFirst) {
    FakeConsole console;
    ASSERT_TRUE(Load());
    XScriptValue arg;
    arg.SetInt(1);
    XScriptValue* args[] = {&arg};
    XScriptValue result;
    // No callback and no built-in knows Foo@i, so CallFunc returns 0 and writes a kind 0 console
    // line naming the key.
    EXPECT_EQ(0, skin->CallFunc(L"Foo@i", args, 1, &result));
    EXPECT_TRUE(console.Has(0, L"@@rXXSkin::CallFunc() - \uD568\uC218\uB97C \uCC3E\uC744 \uC218 \uC5C6\uC74C: Foo@i"));
    // A script that calls an unknown function fails, while print writes its text as a kind 1
    // console line.
    EXPECT_FALSE(skin->DoScript(L"Foo(1);"));
    EXPECT_TRUE(skin->DoScript(L"print(\"hi\");"));
    EXPECT_TRUE(console.Has(1, L"script print() - hi"));

    struct Callback : IXSkinCallback {
        int shows = 0;
        void OnCommand(UINT, const wchar_t*) override {}
        void OnPostMessage(UINT, WPARAM, LPARAM) override {}
        void OnBeginLayout(const RECT*) override {}
        void OnEndLayout() override {}
        // Claiming Show@i returns a nonzero count, which keeps the built-in from running; any
        // other key returns 0 and falls through to the built-ins.
        int OnCallFunc(const wchar_t* key, XScriptValue**, int, XScriptValue*) override {
            return std::wstring(key) == L"Show@i" ? ++shows : 0;
        }
        bool OnScriptInit() override { return true; }
    } callback;
    params.callback = &callback;
    ASSERT_TRUE(Load());
    // Hide is not claimed, so it runs as a built-in; Show is claimed, so box 1002 stays hidden and
    // shows counts 1.
    EXPECT_TRUE(skin->DoScript(L"Hide(IDC_BOX2); Show(IDC_BOX2);"));
    EXPECT_EQ(1, callback.shows);
    EXPECT_EQ(0, Box(1002)->LayoutNode()->spec.visible);  // the built-in Show did not run
    // Cleared before the local callback goes out of scope.
    params.callback = nullptr;
}

TEST_F(ScriptTest, BuiltinsHaveTheirEffects) {
    ASSERT_TRUE(Load());
    StubBox* box1 = Box(1001);
    StubBox* box2 = Box(1002);
    // Rectangles relative to the parent.
    EXPECT_EQ(5, Eval(L"RECT ra = GetRect(IDC_BOX1); ra.left;"));
    EXPECT_EQ(15, Eval(L"RECT rb = GetRect(IDC_BOX1); rb.top;"));
    EXPECT_EQ(100, Eval(L"Width(GetRect(IDC_BOX1));"));
    EXPECT_EQ(50, Eval(L"Height(GetRect(IDC_BOX1));"));
    // ApplyDPI leaves 10 at 10 under the default params; at 144 dpi it gives 15, as a later test
    // shows.
    EXPECT_EQ(10, Eval(L"ApplyDPI(10);"));
    // Alpha clamps; the same value again changes nothing.
    EXPECT_TRUE(skin->DoScript(L"SetAlpha(IDC_BOX2, 300);"));
    EXPECT_EQ(255, box2->Common().alpha);
    EXPECT_TRUE(skin->DoScript(L"SetAlpha(IDC_BOX2, -5);"));
    EXPECT_EQ(0, box2->Common().alpha);
    // A control may also be named by a string holding its constant.
    EXPECT_TRUE(skin->DoScript(L"SetAlpha(\"IDC_BOX2\", 77);"));
    EXPECT_EQ(77, box2->Common().alpha);
    // Visibility, enabling, state and text.
    EXPECT_EQ(0, Eval(L"Hide(IDC_BOX1); GetShow(IDC_BOX1);"));
    EXPECT_EQ(1, Eval(L"Show(IDC_BOX1); GetShow(IDC_BOX1);"));
    EXPECT_TRUE(skin->DoScript(L"Disable(IDC_BOX1);"));
    EXPECT_EQ(0, box1->Common().enabled);
    EXPECT_TRUE(skin->DoScript(L"Enable(\"IDC_BOX1\");"));
    EXPECT_EQ(1, box1->Common().enabled);
    // Check boxes through the interface.
    EXPECT_EQ(1, Eval(L"CheckBoxSetCheck(IDC_BOX2, 1); CheckBoxGetCheck(IDC_BOX2);"));
    EXPECT_EQ(1, box2->check);
    // Moving through the layout.
    EXPECT_TRUE(skin->DoScript(L"RECT r; r.left = 30; r.top = 40; r.right = 90; r.bottom = 60; SetRect(IDC_BOX2, r);"));
    // SetRect stores left 30 and width 90 - 30 = 60 in the layout spec; MoveControl then changes
    // only the position.
    EXPECT_EQ(30.0f, box2->LayoutNode()->spec.left);
    EXPECT_EQ(60.0f, box2->LayoutNode()->spec.width);
    EXPECT_TRUE(skin->DoScript(L"MoveControl(IDC_BOX2, 7, 8);"));
    EXPECT_EQ(7.0f, box2->LayoutNode()->spec.left);
    EXPECT_EQ(60.0f, box2->LayoutNode()->spec.width);
    EXPECT_TRUE(skin->DoScript(L"SetWidth(IDC_BOX2, 33);"));
    EXPECT_EQ(33.0f, box2->LayoutNode()->spec.width);
    // Message boxes are recorded, never shown.
    EXPECT_TRUE(skin->DoScript(L"MessageBox(\"hello\");"));
    // Event slot 5 is refused: the failure arrives as a message box, and the loop below finds
    // slots 1 to 4 still empty.
    EXPECT_TRUE(skin->DoScript(L"SetEventHandler(5, \"Go();\");"));
    EXPECT_EQ((std::vector<std::wstring>{L"XSkin|hello", L"XSkin|SetEventHandler failed - event:5, handler:Go();"}),
              g_rec.boxes);
    for (int e = 1; e <= 4; ++e) EXPECT_TRUE(skin->EventHandler(e).empty());
    // CloseWindow posts WM_CLOSE to the host.
    Pump();
    // The queue is pumped first so that it holds nothing older, and the WM_CLOSE that PeekMessage
    // removes comes from CloseWindow.
    EXPECT_TRUE(skin->DoScript(L"CloseWindow();"));
    MSG msg;
    EXPECT_TRUE(::PeekMessageW(&msg, host, WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

// The two web addresses, in either letter case, reach the shell; the path, file, settings and
// empty addresses open nothing, and each leaves a new kind 0 console line.
TEST_F(ScriptTest, OpenUrlOpensOnlyWebAddresses) {
    FakeConsole console;
    ASSERT_TRUE(Load());
    const struct {
        const wchar_t* url;
        bool opened;
    } cases[] = {
        {L"https://example.org/a", true},
        {L"HTTP://example.org", true},
        {L"C:\\\\Windows\\\\notepad.exe", false},
        {L"file:///C:/x.txt", false},
        {L"ms-settings:display", false},
        {L"", false},
    };
    for (const auto& c : cases) {
        g_rec.opened.clear();
        // The entry count taken before each call lets a new console line be told apart from older
        // ones.
        const size_t before = console.Entries().size();
        ASSERT_TRUE(skin->DoScript((L"OpenUrl(\"" + std::wstring(c.url) + L"\");").c_str()));
        EXPECT_EQ(c.opened ? 1u : 0u, g_rec.opened.size()) << WideToUtf8(c.url);
        if (!c.opened) {
            ASSERT_GT(console.Entries().size(), before);
            EXPECT_EQ(0u, console.Entries().back().kind);
        }
    }
}

TEST_F(ScriptTest, WindowRectsAreIn96DpiUnitsAndMoveWindowInDevicePixels) {
    params.dpi = 144;
    ASSERT_TRUE(Load());
    skin->Params().dpi = 144;
    ::SetWindowPos(host, nullptr, 0, 0, 600, 300, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    // At 144 dpi ApplyDPI scales by 144/96, so 10 becomes 15.
    EXPECT_EQ(15, Eval(L"ApplyDPI(10);"));
    // The 600-pixel-wide window reads as 600 * 96 / 144 = 400 units.
    EXPECT_EQ(400, Eval(L"Width(GetWindowRect());"));
    EXPECT_TRUE(skin->DoScript(L"MoveWindow(GetWindowRect());"));
    RECT r{};
    ::GetWindowRect(host, &r);
    // MoveWindow took those 400 units as device pixels, so the window shrank from 600 to 400
    // pixels.
    EXPECT_EQ(400, r.right - r.left);
}

// Each call uses unknown ids, empty or unknown names, inverted rects or extreme numbers, and every
// script must still run to its end.
TEST_F(ScriptTest, HostileCallsEndWithoutEffect) {
    ASSERT_TRUE(Load());
    const wchar_t* calls[] = {
        L"Show(99999); Hide(-1); Enable(0); Disable(2147483647);",
        L"Enable(\"\"); Disable(\"nope\"); SetAlpha(\"\", 3); SetBold(\"x\", 1); SetUnderline(\"\", 1);",
        L"AlphaShow(4242, 10); AlphaHide(IDC_BOX2, -10); SetTextColor(5, \"\"); SetImageNum(-7, 3);",
        L"MoveControl(-1, 2147483647, -2147483647); SetWidth(12345, -5); Move(0, 1, 1);",
        L"RECT r; r.left = 50; r.right = 10; r.top = 40; r.bottom = 0; SetRect(IDC_BOX1, r); SetRect(3, r);",
        L"SetTimer(4, 0); KillTimer(4); KillTimer(-1); SetText(77, \"\"); GetText(-1);",
        L"SetEventHandler(0, \"\"); SetEventHandler(-100, \"x\"); CheckBoxSetCheck(1, 1); CheckBoxGetCheck(-9);",
        L"GetShow(55); ApplyDPI(-2147483647); start_random_noise(); stop_random_noise();",
    };
    for (const wchar_t* call : calls) EXPECT_TRUE(skin->DoScript(call)) << WideToUtf8(call);
    // Queries on unknown ids answer 0.
    EXPECT_EQ(0, Eval(L"GetShow(55);"));
    EXPECT_EQ(0, Eval(L"CheckBoxGetCheck(-9);"));
    // A forced resize lays out again after SetRect was given a rect whose right is left of its
    // left and whose bottom is above its top.
    skin->Resize(400, 300, true);
}

TEST_F(ScriptTest, EventHandlersRunWhenTheyShould) {
    const std::string handlers =
        "<?script int inits = 0; int guis = 0; int sizes = 0;"
        "void OnInit() { inits = inits + 1; } void OnGui() { guis = guis + 1; } void OnSize() { sizes = sizes + 1; }"
        "SetEventHandler(SKINEVENT_ONINIT, \"OnInit();\"); SetEventHandler(SKINEVENT_ONGUIINIT, \"OnGui();\");"
        "SetEventHandler(SKINEVENT_ONSIZE, \"OnSize();\");?>";
    ASSERT_TRUE(Load(kDefaultBody, handlers));  // Load resizes once (forced)
    // ONINIT ran once during Load, and its handler is then cleared, unlike the other two.
    EXPECT_EQ(1, Eval(L"inits;"));
    EXPECT_TRUE(skin->EventHandler(kSkinEventOnInit).empty());
    skin->Resize(400, 300, false);  // same size: nothing
    skin->Resize(300, 200, false);
    skin->Resize(300, 200, true);
    EXPECT_EQ(1, Eval(L"guis;"));
    // sizes is 3: the forced resize in Load, the change to 300 by 200, and the forced resize at
    // that same size; the unforced same-size call adds nothing, and guis stays at 1.
    EXPECT_EQ(3, Eval(L"sizes;"));
    // A reload runs the new ONINIT once again, on fresh script state.
    ASSERT_TRUE(Load(kDefaultBody, handlers));
    EXPECT_EQ(1, Eval(L"inits;"));
}

TEST_F(ScriptTest, DoScriptInsideDoScriptIsRefusedAndScriptTicksWaitForNoScript) {
    struct Callback : IXSkinCallback {
        XXSkin* skin = nullptr;
        int nested = -1;
        void OnCommand(UINT, const wchar_t*) override {}
        void OnPostMessage(UINT, WPARAM, LPARAM) override {}
        void OnBeginLayout(const RECT*) override {}
        void OnEndLayout() override {}
        // This runs inside the outer DoScript: the nested DoScript must be refused without
        // touching the error info, and a script tick sent now must be dropped.
        int OnCallFunc(const wchar_t* key, XScriptValue**, int, XScriptValue*) override {
            if (std::wstring(key) != L"Probe@v") return 0;
            const XSkinErrorInfo before = skin->ErrorInfo();
            nested = skin->DoScript(L"ticks = 100;") ? 1 : 0;
            EXPECT_EQ(before.error.code, skin->ErrorInfo().error.code);
            // A script tick now is dropped.
            ::SendMessageW(skin->TimeMan().ScriptWindow(), WM_TIMER, 7, 0);
            return 1;
        }
        bool OnScriptInit() override { return true; }
    } callback;
    params.callback = &callback;
    ASSERT_TRUE(Load(kDefaultBody, "<?script int ticks = 0; void OnTimer(int id) { ticks = ticks + id; }?>"));
    callback.skin = skin.get();
    ASSERT_TRUE(skin->DoScript(L"SetTimer(7, 100000);"));
    ASSERT_TRUE(skin->TimeMan().ScriptWindow());
    EXPECT_TRUE(skin->DoScript(L"Probe();"));
    // nested is 0 for the refused call, and ticks stays 0 because the tick came during a script.
    EXPECT_EQ(0, callback.nested);
    EXPECT_EQ(0, Eval(L"ticks;"));
    ::SendMessageW(skin->TimeMan().ScriptWindow(), WM_TIMER, 7, 0);
    // Outside any script the same tick runs OnTimer(7), so ticks becomes 7.
    EXPECT_EQ(7, Eval(L"ticks;"));
    params.callback = nullptr;
}

TEST_F(ScriptTest, EndlessScriptsEndWithinTheBudget) { ExpectEndlessScriptsEndWithinTheBudget(); }

TEST_F(ScriptTest, AnUnloadInsideAMessageBoxWaitsForTheScript) { ExpectUnloadInAMessageBoxWaitsForTheScript(); }

TEST_F(ScriptTest, AnUnloadWhileAPopupMenuIsOpenWaitsForTheMenu) {
    // Static because the seam takes a plain function pointer, and only a captureless lambda
    // converts to one.
    static XXSkin* current;
    ASSERT_TRUE(Load());
    current = skin.get();
    {
        // Scoped so that the override lasts only for this one TrackPopupMenu call.
        SkinSeamsOverride menus;
        menus->trackPopup = [](HMENU, UINT, int, int, HWND, const TPMPARAMS*) -> BOOL {
            // The skin counts as busy while its menu is open, so the Unload asked for here is put
            // off.
            EXPECT_TRUE(current->IsBusy());
            current->Unload(false);
            return 0;
        };
        HMENU menu = ::CreatePopupMenu();
        skin->TrackPopupMenu(1001, host, menu, menu);
    }
    // The skin is still loaded once the menu returns; the loop pumps up to 50 times, a few ms
    // apart, until the postponed unload completes.
    EXPECT_TRUE(skin->IsLoaded());
    for (int i = 0; i < 50 && skin->IsLoaded(); ++i) {
        Pump();
        ::Sleep(2);
    }
    EXPECT_FALSE(skin->IsLoaded());
}

TEST_F(ScriptTest, RealScriptTimerRunsOnTimer) {
    // OnTimer records the id and kills its own timer, so it runs once; SetTimer(3, 5) arms the
    // timer during Load.
    ASSERT_TRUE(Load(kDefaultBody, "<?script int ticks = 0; void OnTimer(int id) { ticks = id; KillTimer(id); }"
                                   " SetTimer(3, 5);?>"));
    const DWORD end = ::GetTickCount() + 3000;
    // Waits up to three seconds of real time for the first tick.
    while (Eval(L"ticks;") == 0 && ::GetTickCount() < end) {
        Pump();
        ::Sleep(2);
    }
    EXPECT_EQ(3, Eval(L"ticks;"));
}

}  // namespace
