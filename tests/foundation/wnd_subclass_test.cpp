// Window subclass objects over the system's subclass chain: removal in any
// order, passing on, and detaching when either side goes first.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "foundation/XWndSubclass.h"

namespace {

constexpr UINT kProbe = WM_APP + 7;
std::string g_log;
std::function<void()> g_onBaseDestroy;  // run by the window's own WM_DESTROY

LRESULT CALLBACK BaseProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kProbe) {
        g_log += "base;";
        return 100;
    }
    if (msg == WM_DESTROY) {
        g_log += "base-destroy;";
        if (g_onBaseDestroy) g_onBaseDestroy();
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = BaseProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"NfSubclassProbe";
        registered = ::RegisterClassW(&wc) != 0;
    }
    return ::CreateWindowExW(0, L"NfSubclassProbe", L"", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
}

// Logs its tag and passes the probe on with one added to the result;
// "stop" answers it itself.
class Recorder : public XWndSubclass {
public:
    explicit Recorder(std::string tag, bool stop = false) : tag_(std::move(tag)), stop_(stop) {}
    bool detachOnDestroy = false;

protected:
    bool ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (msg == kProbe) {
            g_log += tag_ + ";";
            if (stop_) {
                result = 1;
                return true;
            }
            result = CallPrevious(msg, wParam, lParam) + 1;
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

struct RemovalOrder {
    const char* name;
    std::vector<int> order;  // indices of a, b, c in removal order
};

class SubclassRemoval : public ::testing::TestWithParam<RemovalOrder> {};

TEST_P(SubclassRemoval, EachRemovalLeavesTheOthersChainedInAnyOrder) {
    HWND hwnd = MakeWindow();
    ASSERT_TRUE(hwnd);
    Recorder a("a"), b("b"), c("c");
    Recorder* all[] = {&a, &b, &c};
    for (Recorder* r : all) ASSERT_TRUE(r->Attach(hwnd));
    EXPECT_FALSE(a.Attach(hwnd));  // already attached
    EXPECT_EQ(Probe(hwnd), 103);
    EXPECT_EQ(g_log, "c;b;a;base;");  // the last attached runs first

    std::string remaining = "cba";
    for (int index : GetParam().order) {
        all[index]->Detach();
        EXPECT_FALSE(all[index]->IsAttached());
        remaining.erase(remaining.find(static_cast<char>('a' + index)), 1);
        std::string expected;
        for (char ch : remaining) expected += std::string(1, ch) + ";";
        expected += "base;";
        EXPECT_EQ(Probe(hwnd), 100 + static_cast<LRESULT>(remaining.size()));
        EXPECT_EQ(g_log, expected);
    }
    // Every subclass gone: the window procedure is its own again.
    EXPECT_EQ(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(BaseProc));
    ::DestroyWindow(hwnd);
}

INSTANTIATE_TEST_SUITE_P(Orders, SubclassRemoval,
                         ::testing::Values(RemovalOrder{"Inner", {0, 1, 2}}, RemovalOrder{"Outer", {2, 1, 0}},
                                           RemovalOrder{"Middle", {1, 0, 2}}, RemovalOrder{"MiddleLast", {1, 2, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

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
