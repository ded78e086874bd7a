#include "foundation/CDirChangeMonitor.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <functional>
#include <vector>

namespace {

struct Seen {
    uint32_t tag, action;
    std::wstring path;
    int64_t size;
    int32_t rescan;
    WPARAM id;
};

// Message-only owner that records every notification it is sent.
class Receiver {
public:
    Receiver() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Receiver::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"NfTestDirChangeReceiver";
        ::RegisterClassW(&wc);
        hwnd_ = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
    }
    ~Receiver() { ::DestroyWindow(hwnd_); }
    HWND hwnd() const { return hwnd_; }

    std::vector<Seen> seen;
    std::function<void()> onNotice;  // runs inside the handler, after recording

    // Alertable waits let the completion routine run, as the owner's timer does.
    template <typename F>
    bool WaitFor(F until, DWORD ms = 3000) {
        DWORD start = ::GetTickCount();
        while (!until()) {
            if (::GetTickCount() - start > ms) return false;
            ::SleepEx(10, TRUE);
            nftest::PumpMessages(0);
        }
        return true;
    }
    bool Has(uint32_t action, const std::wstring& path) const {
        for (auto& s : seen)
            if (s.action == action && s.path == path) return true;
        return false;
    }
    const Seen* Last(uint32_t action, const std::wstring& path) const {
        const Seen* found = nullptr;
        for (auto& s : seen)
            if (s.action == action && s.path == path) found = &s;
        return found;
    }

private:
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_NCCREATE)
            ::SetWindowLongPtrW(h, GWLP_USERDATA, (LONG_PTR)((CREATESTRUCTW*)l)->lpCreateParams);
        auto* self = (Receiver*)::GetWindowLongPtrW(h, GWLP_USERDATA);
        if (self && m == RegisterDirChangeMonitorMessage()) {
            auto* info = (const DirChangeInfo*)l;
            self->seen.push_back({info->tag, info->action, info->path, info->size, info->rescan, w});
            if (self->onNotice) self->onNotice();
            return 1;
        }
        return ::DefWindowProcW(h, m, w, l);
    }
    HWND hwnd_;
};

}  // namespace

TEST(DirChangeMonitor, ReportsWritesRenamesAndDeletesOfFilesButNotFolders) {
    nftest::TempDir dir;
    Receiver rx;
    CDirChangeMonitor mon;
    mon.id = NextDirChangeMonitorId();
    ASSERT_TRUE(mon.Start(rx.hwnd(), dir.path()));
    EXPECT_TRUE(mon.active());

    const std::wstring target = dir.file(L"skin.xml"), temp = dir.file(L"skin.tmp");
    ASSERT_TRUE(nftest::WriteFileBytes(target, std::string(10, 'a')));
    ASSERT_TRUE(rx.WaitFor([&] { return rx.Has(FILE_ACTION_MODIFIED, target) || rx.Has(FILE_ACTION_ADDED, target); }));

    // An editor's save: write a temporary file, rename it onto the target.
    ASSERT_TRUE(nftest::WriteFileBytes(temp, std::string(25, 'b')));
    ASSERT_TRUE(::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING));
    ASSERT_TRUE(rx.WaitFor([&] { return rx.Has(FILE_ACTION_RENAMED_NEW_NAME, target); }));
    const Seen* renamed = rx.Last(FILE_ACTION_RENAMED_NEW_NAME, target);
    EXPECT_EQ(renamed->size, 25);
    EXPECT_EQ(renamed->tag, kDirChangeInfoTag);
    EXPECT_EQ(renamed->rescan, 0);
    EXPECT_EQ(renamed->id, (WPARAM)mon.id);
    EXPECT_TRUE(rx.Has(FILE_ACTION_RENAMED_OLD_NAME, temp));
    EXPECT_EQ(mon.lastAdded(), L"skin.xml");
    EXPECT_EQ(mon.lastRemoved(), L"skin.tmp");

    ASSERT_TRUE(::CreateDirectoryW(dir.file(L"sub").c_str(), nullptr));
    ASSERT_TRUE(::DeleteFileW(target.c_str()));
    ASSERT_TRUE(rx.WaitFor([&] { return rx.Has(FILE_ACTION_REMOVED, target); }));
    EXPECT_EQ(rx.Last(FILE_ACTION_REMOVED, target)->size, -1);
    for (auto& s : rx.seen) EXPECT_NE(s.path, dir.file(L"sub")) << "folders are not reported";
}

TEST(DirChangeMonitor, OverflowSendsOneRescanNoticeAndKeepsWatching) {
    nftest::TempDir dir;
    Receiver rx;
    CDirChangeMonitor mon;
    ASSERT_TRUE(mon.Start(rx.hwnd(), dir.path()));
    // Far more records than 64 KiB hold, with no alertable wait in between.
    for (int i = 0; i < 600; ++i) {
        wchar_t name[96];
        swprintf(name, 96, L"a-rather-long-file-name-to-fill-the-buffer-quickly-%05d.txt", i);
        ASSERT_TRUE(nftest::WriteFileBytes(dir.file(name), "x", 1));
    }
    ASSERT_TRUE(rx.WaitFor([&] {
        for (auto& s : rx.seen) if (s.action == 0) return true;
        return false;
    }));
    int rescans = 0;
    for (auto& s : rx.seen) {
        if (s.action != 0) continue;
        ++rescans;
        EXPECT_EQ(s.rescan, 1);
        EXPECT_TRUE(s.path.empty());
        EXPECT_EQ(s.size, 0);
    }
    EXPECT_EQ(rescans, 1);
    // The watch was armed again.
    EXPECT_TRUE(mon.active());
    const std::wstring later = dir.file(L"later.txt");
    ASSERT_TRUE(nftest::WriteFileBytes(later, "12345", 5));
    EXPECT_TRUE(rx.WaitFor([&] { return rx.Has(FILE_ACTION_ADDED, later) || rx.Has(FILE_ACTION_MODIFIED, later); }));
}

TEST(DirChangeMonitor, StartKeepsTheSamePathStopsOnEmptyAndRejectsMissingFolders) {
    nftest::TempDir dir;
    Receiver rx;
    CDirChangeMonitor mon;
    ASSERT_TRUE(mon.Start(rx.hwnd(), dir.path()));
    HANDLE armed = mon.dirHandle();
    EXPECT_TRUE(mon.Start(rx.hwnd(), dir.path()));
    EXPECT_EQ(mon.dirHandle(), armed);
    EXPECT_TRUE(mon.Start(rx.hwnd(), L"C:\\a|b"));  // never watched, nothing changes
    EXPECT_EQ(mon.dirHandle(), armed);
    EXPECT_EQ(mon.path(), dir.path());

    EXPECT_TRUE(mon.Start(rx.hwnd(), L""));
    EXPECT_FALSE(mon.active());
    EXPECT_EQ(mon.dirHandle(), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(mon.path().empty());

    EXPECT_FALSE(mon.Start(rx.hwnd(), dir.file(L"missing")));
    EXPECT_EQ(mon.dirHandle(), INVALID_HANDLE_VALUE);

    // A stopped monitor ignores the aborted read and reports nothing more.
    ASSERT_TRUE(mon.Start(rx.hwnd(), dir.path()));
    mon.Stop();
    ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"after-stop.txt"), "x", 1));
    rx.WaitFor([] { return false; }, 200);
    EXPECT_TRUE(rx.seen.empty());
}

TEST(DirChangeMonitor, CompletionOutcomes) {
    using K = CDirChangeMonitor::CompletionKind;
    struct Case { DWORD error, bytes; K kind; } cases[] = {
        {0, 120, K::Records},
        {0, 0, K::Overflow},                      // Windows: the buffer could not hold the changes
        {ERROR_NOTIFY_ENUM_DIR, 0, K::Overflow},  // Wine reports the same as 1022
        {ERROR_ACCESS_DENIED, 0, K::Stop},        // the folder went away
        {ERROR_OPERATION_ABORTED, 0, K::Stop},
        {676, 0, K::Stop},                        // Wine: handle closed while armed
        {ERROR_INVALID_FUNCTION, 0, K::Rearm},    // anything else must not end the watch
        {ERROR_NETNAME_DELETED, 0, K::Rearm},
    };
    for (auto& c : cases)
        EXPECT_EQ(CDirChangeMonitor::ClassifyCompletion(c.error, c.bytes), c.kind) << c.error << "/" << c.bytes;
}

TEST(DirChangeMonitor, AWatchThatEndsOnAnErrorSendsARescanNotice) {
    nftest::TempDir dir;
    Receiver rx;
    CDirChangeMonitor mon;
    ASSERT_TRUE(mon.Start(rx.hwnd(), dir.path()));
    // Windows completes the read with access denied when the folder is
    // removed (Wine reports nothing); deliver that completion as the system would.
    mon.OnCompletion(ERROR_ACCESS_DENIED, 0);
    EXPECT_FALSE(mon.active());
    EXPECT_EQ(mon.dirHandle(), INVALID_HANDLE_VALUE);
    ASSERT_EQ(rx.seen.size(), 1u);
    EXPECT_EQ(rx.seen[0].action, 0u);
    EXPECT_EQ(rx.seen[0].rescan, 1);
    // The aborted read that follows is ignored.
    rx.WaitFor([] { return false; }, 100);
    EXPECT_EQ(rx.seen.size(), 1u);
}

TEST(DirChangeMonitor, ARestartFromInsideTheHandlerStopsTheOldWalkAndKeepsOneReadArmed) {
    nftest::TempDir dir;
    Receiver rx;
    CDirChangeMonitor mon;
    ASSERT_TRUE(mon.Start(rx.hwnd(), dir.path()));
    // The owner reacts to the first notice by restarting the watch, as it
    // would after a rescan notice.
    size_t seenAtRestart = 0;
    bool restarted = false;
    rx.onNotice = [&] {
        if (restarted) return;
        restarted = true;
        mon.Stop();
        EXPECT_TRUE(mon.Start(rx.hwnd(), dir.path()));
        seenAtRestart = rx.seen.size();
    };
    // Several changes before any alertable wait: one completion, many records.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"batch-" + std::to_wstring(i) + L".txt"), "x", 1));
    ASSERT_TRUE(rx.WaitFor([&] { return restarted; }));
    rx.WaitFor([] { return false; }, 100);
    // The walk of the old buffer ended with the restart.
    EXPECT_EQ(rx.seen.size(), seenAtRestart);
    ASSERT_TRUE(mon.active());

    // Every later change arrives once, through the restart's read alone.
    for (int i = 0; i < 8; ++i) {
        const std::wstring name = dir.file(L"after-" + std::to_wstring(i) + L".txt");
        ASSERT_TRUE(nftest::WriteFileBytes(name, "12345", 5));
        EXPECT_TRUE(rx.WaitFor([&] { return rx.Has(FILE_ACTION_ADDED, name); })) << i;
        rx.WaitFor([] { return false; }, 30);
        int added = 0;
        for (auto& s : rx.seen) added += s.action == FILE_ACTION_ADDED && s.path == name;
        EXPECT_EQ(added, 1) << i;
    }
}
