// Window subclass objects, on our own chain and on the system's subclass
// chain: removal in any order, passing on, and detaching when either side
// goes first.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <functional>
#include <future>
#include <new>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "foundation/XWndSubclass.h"

namespace {

constexpr UINT kProbe = WM_APP + 7;
constexpr UINT kNested = WM_APP + 8;  // sent while the probe is handled
std::string g_log;
std::function<void()> g_onBaseDestroy;  // run by the window's own WM_DESTROY

LRESULT CALLBACK BaseProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kProbe) {
        g_log += "base;";
        return 100;
    }
    if (msg == kNested) {
        g_log += "base-n;";
        return 0;
    }
    if (msg == WM_DESTROY) {
        g_log += "base-destroy;";
        if (g_onBaseDestroy) g_onBaseDestroy();
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK AnsiBaseProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kProbe) return BaseProc(hwnd, msg, wParam, lParam);
    return ::DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A window of our test class, or of its ANSI twin.
HWND MakeWindow(bool ansi = false) {
    static const bool registered = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = BaseProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"NfSubclassProbe";
        WNDCLASSA ansiClass = {};
        ansiClass.lpfnWndProc = AnsiBaseProc;
        ansiClass.hInstance = wc.hInstance;
        ansiClass.lpszClassName = "NfSubclassProbeAnsi";
        return ::RegisterClassW(&wc) && ::RegisterClassA(&ansiClass);
    }();
    (void)registered;
    if (ansi)
        return ::CreateWindowExA(0, "NfSubclassProbeAnsi", "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    return ::CreateWindowExW(0, L"NfSubclassProbe", L"", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
}

// A subclass of other code on the system's chain.
constexpr UINT_PTR kSystemId = 1;
LRESULT CALLBACK SystemSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (msg == kProbe) g_log += "sys;";
    return ::DefSubclassProc(hwnd, msg, wParam, lParam);
}

// A window procedure of other code set above ours that passes nothing on, so
// our chain never sees the window's end.
LRESULT CALLBACK CutOffProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The kinds of window: one our chain takes, and those whose objects go on the
// system's chain.
enum class Kind { Plain, Ansi, OnTheSystemChain, OfAnotherThread };

// A window of the kind, destroyed with this object (by its own thread).
class TestWindow {
public:
    explicit TestWindow(Kind kind) {
        if (kind == Kind::OfAnotherThread) {
            std::promise<HWND> made;
            std::future<HWND> window = made.get_future();
            thread_ = std::thread([made = std::move(made)]() mutable {
                HWND hwnd = MakeWindow();
                made.set_value(hwnd);
                MSG msg;
                while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
                ::DestroyWindow(hwnd);
            });
            hwnd_ = window.get();
            return;
        }
        hwnd_ = MakeWindow(kind == Kind::Ansi);
        if (kind == Kind::OnTheSystemChain) ::SetWindowSubclass(hwnd_, SystemSubclass, kSystemId, 0);
    }
    ~TestWindow() {
        if (thread_.joinable()) {
            ::PostMessageW(hwnd_, WM_QUIT, 0, 0);
            thread_.join();
        } else {
            ::DestroyWindow(hwnd_);
        }
    }
    HWND hwnd() const { return hwnd_; }

private:
    HWND hwnd_ = nullptr;
    std::thread thread_;
};

// Logs its tag and passes the probe on with one added to the result;
// "stop" answers it itself.
class Recorder : public XWndSubclass {
public:
    explicit Recorder(std::string tag, bool stop = false) : tag_(std::move(tag)), stop_(stop) {}
    bool detachOnDestroy = false;
    bool nests = false;           // sends the nested message while it handles the probe
    bool detachInNested = false;  // detaches inside the nested message (which it passes on)

protected:
    bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (msg == kProbe) {
            g_log += tag_ + ";";
            if (stop_) {
                result = 1;
                return true;
            }
            if (nests) ::SendMessageW(hwnd, kNested, 0, 0);
            result = CallPrevious(msg, wParam, lParam) + 1;
            return true;
        }
        if (msg == kNested) {
            g_log += tag_ + "-n;";
            if (detachInNested) Detach();
            result = CallPrevious(msg, wParam, lParam);
            return true;
        }
        if (msg == WM_DESTROY && detachOnDestroy) {
            Detach();
            g_log += tag_ + "-destroy;";
            result = CallPrevious(msg, wParam, lParam);
            return true;
        }
        return false;
    }

private:
    std::string tag_;
    bool stop_;
};

LRESULT Probe(HWND hwnd) {
    g_log.clear();
    return ::SendMessageW(hwnd, kProbe, 0, 0);
}

// The window procedure of our own chain.
LONG_PTR OurChainProcedure() {
    HWND hwnd = MakeWindow();
    Recorder probe("probe");
    probe.Attach(hwnd);
    const LONG_PTR procedure = ::GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
    ::DestroyWindow(hwnd);
    return procedure;
}

struct WindowKind {
    const char* name;
    Kind kind;
};

struct RemovalOrder {
    const char* name;
    std::vector<int> order;  // indices of a, b, c in removal order
};

class SubclassRemoval : public ::testing::TestWithParam<std::tuple<WindowKind, RemovalOrder>> {};

// Our chain takes a plain window; the system's chain an ANSI window (ours
// would make it a Unicode one), another thread's and one already on the
// system's chain (whose removal would cut ours off). Either way the objects
// run in attach order and leave in any order.
TEST_P(SubclassRemoval, EachRemovalLeavesTheOthersChainedInAnyOrder) {
    const Kind kind = std::get<0>(GetParam()).kind;
    const LONG_PTR ours = OurChainProcedure();
    TestWindow window(kind);
    HWND hwnd = window.hwnd();
    ASSERT_TRUE(hwnd);
    LONG_PTR own = ::GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
    const BOOL unicode = ::IsWindowUnicode(hwnd);
    Recorder a("a"), b("b"), c("c");
    Recorder* all[] = {&a, &b, &c};
    for (Recorder* r : all) ASSERT_TRUE(r->Attach(hwnd));
    EXPECT_FALSE(a.Attach(hwnd));  // already attached
    EXPECT_EQ(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC) == ours, kind == Kind::Plain);
    EXPECT_EQ(::IsWindowUnicode(hwnd), unicode);
    std::string below = kind == Kind::OnTheSystemChain ? "sys;" : "";
    EXPECT_EQ(Probe(hwnd), 103);
    EXPECT_EQ(g_log, "c;b;a;" + below + "base;");  // the last attached runs first
    if (kind == Kind::OnTheSystemChain) {
        // The subclass that was there first leaves before ours.
        ::RemoveWindowSubclass(hwnd, SystemSubclass, kSystemId);
        own = reinterpret_cast<LONG_PTR>(BaseProc);
        below.clear();
        EXPECT_EQ(Probe(hwnd), 103);
        EXPECT_EQ(g_log, "c;b;a;base;");
    }

    std::string remaining = "cba";
    for (int index : std::get<1>(GetParam()).order) {
        all[index]->Detach();
        EXPECT_FALSE(all[index]->IsAttached());
        remaining.erase(remaining.find(static_cast<char>('a' + index)), 1);
        std::string expected;
        for (char ch : remaining) expected += std::string(1, ch) + ";";
        expected += below + "base;";
        EXPECT_EQ(Probe(hwnd), 100 + static_cast<LRESULT>(remaining.size()));
        EXPECT_EQ(g_log, expected);
    }
    // Every subclass gone: the window procedure is its own again.
    EXPECT_EQ(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC), own);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, SubclassRemoval,
    ::testing::Combine(::testing::Values(WindowKind{"Plain", Kind::Plain}, WindowKind{"Ansi", Kind::Ansi},
                                         WindowKind{"OnTheSystemChain", Kind::OnTheSystemChain},
                                         WindowKind{"OfAnotherThread", Kind::OfAnotherThread}),
                       ::testing::Values(RemovalOrder{"Inner", {0, 1, 2}}, RemovalOrder{"Outer", {2, 1, 0}},
                                         RemovalOrder{"Middle", {1, 0, 2}}, RemovalOrder{"MiddleLast", {1, 2, 0}})),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name; });

// A subclass of other code set above our chain: the objects go on running
// under it, and our procedure, which cannot leave the window from under it,
// stays (taking an object attached meanwhile) until it is on top again.
TEST(WndSubclass, ASystemSubclassAboveOurChainKeepsItThereUntilItLeaves) {
    HWND hwnd = MakeWindow();
    Recorder a("a"), b("b");
    ASSERT_TRUE(a.Attach(hwnd));
    ASSERT_TRUE(b.Attach(hwnd));
    ASSERT_TRUE(::SetWindowSubclass(hwnd, SystemSubclass, kSystemId, 0));
    EXPECT_EQ(Probe(hwnd), 102);
    EXPECT_EQ(g_log, "sys;b;a;base;");
    b.Detach();
    a.Detach();
    EXPECT_EQ(Probe(hwnd), 100);
    EXPECT_EQ(g_log, "sys;base;");
    Recorder c("c");
    ASSERT_TRUE(c.Attach(hwnd));
    EXPECT_EQ(Probe(hwnd), 101);
    EXPECT_EQ(g_log, "sys;c;base;");
    c.Detach();
    // Removing the system's subclass puts our procedure back on top; it leaves
    // with the next message.
    ASSERT_TRUE(::RemoveWindowSubclass(hwnd, SystemSubclass, kSystemId));
    EXPECT_EQ(Probe(hwnd), 100);
    EXPECT_EQ(g_log, "base;");
    EXPECT_EQ(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(BaseProc));
    ::DestroyWindow(hwnd);
}

struct NestedDetach {
    const char* name;
    const char* leaving;  // the objects that detach inside the nested message
    LRESULT result;       // of the probe
    const char* log;      // of the probe with its nested message
    const char* after;    // of the next probe
};

class SubclassNestedDetach : public ::testing::TestWithParam<NestedDetach> {};

// c, on top, sends a nested message while it handles the probe; the objects
// named detach inside it. The probe goes on below c with the objects left, and
// the chain leaves the window only after the probe when all are gone.
TEST_P(SubclassNestedDetach, TheOuterMessageGoesOnWithTheObjectsLeft) {
    const NestedDetach& p = GetParam();
    HWND hwnd = MakeWindow();
    Recorder a("a"), b("b"), c("c");
    Recorder* all[] = {&a, &b, &c};
    c.nests = true;
    for (int i = 0; i < 3; ++i) {
        all[i]->detachInNested = std::strchr(p.leaving, 'a' + i) != nullptr;
        ASSERT_TRUE(all[i]->Attach(hwnd));
    }
    EXPECT_EQ(Probe(hwnd), p.result);
    EXPECT_EQ(g_log, p.log);
    for (Recorder* r : all) EXPECT_EQ(r->IsAttached(), !r->detachInNested);
    c.nests = false;
    Probe(hwnd);
    EXPECT_EQ(g_log, p.after);
    EXPECT_EQ(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(BaseProc),
              std::strlen(p.leaving) == 3);
    ::DestroyWindow(hwnd);
}

INSTANTIATE_TEST_SUITE_P(
    Leaving, SubclassNestedDetach,
    ::testing::Values(NestedDetach{"TheOuter", "c", 103, "c;c-n;b-n;a-n;base-n;b;a;base;", "b;a;base;"},
                      NestedDetach{"OneBelow", "b", 102, "c;c-n;b-n;a-n;base-n;a;base;", "c;a;base;"},
                      NestedDetach{"All", "abc", 101, "c;c-n;b-n;a-n;base-n;base;", "base;"}),
    [](const auto& info) { return std::string(info.param.name); });

// A handle comes back once its slot in the handle table has been taken 2^16
// times (the upper half of a handle counts the slot's uses). Menus, the
// cheapest objects of that table, take the slot until a window gets it; while
// another process holds the slot, the menus made meanwhile are kept, so that
// no other slot is worn through.
HWND MakeWindowWithHandle(HWND wanted) {
    const auto target = reinterpret_cast<UINT_PTR>(wanted);
    std::vector<HMENU> elsewhere;
    HWND found = nullptr;
    for (int i = 0; i < 0x20000 && !found && elsewhere.size() < 1000; ++i) {
        HMENU menu = ::CreateMenu();
        const auto taken = reinterpret_cast<UINT_PTR>(menu);
        if ((taken & 0xFFFF) != (target & 0xFFFF)) {
            elsewhere.push_back(menu);
            continue;
        }
        ::DestroyMenu(menu);
        const UINT_PTR usesLeft = ((target >> 16) - (taken >> 16)) & 0xFFFF;
        if (usesLeft == 0 || usesLeft > 4) continue;
        for (int j = 0; j < 8 && !found; ++j) {
            HWND hwnd = MakeWindow();
            if (hwnd == wanted) found = hwnd;
            else ::DestroyWindow(hwnd);
        }
    }
    for (HMENU menu : elsewhere) ::DestroyMenu(menu);
    return found;
}

// A window destroyed without our chain seeing it leaves its chain behind; a
// later window with the same handle gets a chain of its own, and the stale
// object's detach touches only the old one.
TEST(WndSubclass, AWindowWithTheHandleOfOneDestroyedUnseenGetsAFreshChain) {
    HWND old = MakeWindow();
    Recorder stale("stale");
    ASSERT_TRUE(stale.Attach(old));
    ::SetWindowLongPtrW(old, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CutOffProc));
    ::DestroyWindow(old);
    HWND hwnd = MakeWindowWithHandle(old);
    ASSERT_TRUE(hwnd) << "the handle did not come back";
    Recorder fresh("fresh");
    ASSERT_TRUE(fresh.Attach(hwnd));
    EXPECT_EQ(Probe(hwnd), 101);
    EXPECT_EQ(g_log, "fresh;base;");
    stale.Detach();
    EXPECT_EQ(Probe(hwnd), 101);
    EXPECT_EQ(g_log, "fresh;base;");
    fresh.Detach();
    EXPECT_EQ(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(BaseProc));
    ::DestroyWindow(hwnd);
}

TEST(WndSubclass, AHandledMessageStopsThereAndOthersReachTheWindow) {
    HWND hwnd = MakeWindow();
    Recorder inner("inner"), outer("outer", /*stop=*/true);
    ASSERT_TRUE(inner.Attach(hwnd));
    ASSERT_TRUE(outer.Attach(hwnd));
    EXPECT_EQ(Probe(hwnd), 1);
    EXPECT_EQ(g_log, "outer;");
    // Unhandled messages go down the chain untouched.
    ::SetWindowTextW(hwnd, L"title");
    wchar_t text[16] = {};
    ::GetWindowTextW(hwnd, text, 16);
    EXPECT_STREQ(text, L"title");
    ::DestroyWindow(hwnd);
}

TEST(WndSubclass, AnObjectDestroyedBeforeItsWindowLeavesTheChain) {
    HWND hwnd = MakeWindow();
    Recorder keep("keep");
    ASSERT_TRUE(keep.Attach(hwnd));
    {
        Recorder gone("gone");
        ASSERT_TRUE(gone.Attach(hwnd));
    }
    EXPECT_EQ(Probe(hwnd), 101);
    EXPECT_EQ(g_log, "keep;base;");
    ::DestroyWindow(hwnd);
}

TEST(WndSubclass, TheWindowsDestructionDetachesAndADetachInsideDestroyStillPassesOn) {
    HWND hwnd = MakeWindow();
    Recorder plain("plain"), detaching("detaching");
    detaching.detachOnDestroy = true;
    ASSERT_TRUE(plain.Attach(hwnd));
    ASSERT_TRUE(detaching.Attach(hwnd));
    g_log.clear();
    ::DestroyWindow(hwnd);
    EXPECT_EQ(g_log, "detaching-destroy;base-destroy;");
    EXPECT_FALSE(plain.IsAttached());
    EXPECT_FALSE(detaching.IsAttached());
    plain.Detach();  // harmless afterwards
    // A fresh window can be subclassed by the same objects.
    HWND next = MakeWindow();
    EXPECT_TRUE(plain.Attach(next));
    EXPECT_EQ(Probe(next), 101);
    ::DestroyWindow(next);
}

TEST(WndSubclass, AnObjectTheWindowDestroysDuringAMessageIsNotTouchedAgain) {
    // The object lives in a buffer that is refilled with a pattern when the
    // window's own procedure destroys it: any later write shows.
    for (bool handlesDestroy : {true, false}) {
        alignas(Recorder) unsigned char storage[sizeof(Recorder)];
        auto* recorder = new (storage) Recorder("r");
        recorder->detachOnDestroy = handlesDestroy;
        HWND hwnd = MakeWindow();
        ASSERT_TRUE(recorder->Attach(hwnd));
        g_onBaseDestroy = [&] {
            recorder->~Recorder();
            std::memset(storage, 0xA5, sizeof(storage));
        };
        ::DestroyWindow(hwnd);
        g_onBaseDestroy = nullptr;
        EXPECT_FALSE(::IsWindow(hwnd));
        size_t changed = 0;
        for (unsigned char byte : storage) changed += byte != 0xA5;
        EXPECT_EQ(changed, 0u) << handlesDestroy;
    }
}

}  // namespace
