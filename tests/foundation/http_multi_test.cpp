#include "foundation/XHttpMulti.h"
#include "foundation/FoundationSeams.h"
#include "tests/foundation/HttpTestOwner.h"
#include "tests/foundation/HttpTestServer.h"
#include "tests/foundation/TraceViewerWindow.h"
#include <gtest/gtest.h>

using nftest::HttpTestServer;
using K = nftest::HttpEvent::Kind;

namespace {

class HttpMultiTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(HttpTestServer::Get().ok()) << HttpTestServer::Get().error(); }
    void TearDown() override {
        XHttpMulti::Cancel = -1;
        nftest::PumpMessagesUntil(15000, [] { return XHttpMulti::ActiveCount.load() == 0; });
        XHttpMulti::Cancel = 0;
    }
    std::wstring Url(const std::wstring& path) { return HttpTestServer::Get().Url(path); }

    XHttpMultiRequest Request(std::initializer_list<std::wstring> urls) {
        XHttpMultiRequest r;
        int i = 0;
        for (auto& u : urls) r.urls[i++] = u;
        r.targetPath = target;
        r.owner = owner.hwnd();
        return r;
    }
    // Runs the download to its end; the coordinator has finished afterwards.
    const nftest::HttpEvent* Run(const XHttpMultiRequest& r, uint32_t* idOut = nullptr) {
        uint32_t id = 0;
        if (!XHttpMulti::Start(r, &id)) return nullptr;
        if (idOut) *idOut = id;
        if (!owner.WaitComplete(id, 60000)) return nullptr;
        nftest::PumpMessagesUntil(15000, [] { return XHttpMulti::ActiveCount.load() == 0; });
        return owner.FindComplete(id);
    }
    uint32_t ErrCode() {
        auto errs = owner.Of(K::Err);
        return errs.size() == 1 ? uint32_t(errs[0].lParam) : 0xFFFFFFFF;
    }

    nftest::TempDir dir;
    std::wstring target = dir.file(L"setup.exe");
    nftest::HttpTestOwner owner;
};

}  // namespace

TEST_F(HttpMultiTest, TheFastestSourceIsChosenAndItsDataWrittenToTheTarget) {
    nftest::TraceViewerWindow viewer;
    ASSERT_TRUE(viewer.ok());
    std::wstring fast = Url(L"/bytes?n=400000&chunk=16384&delay=10");
    fast.insert(fast.find(L"127.0.0.1"), L"user:secret@");
    auto* done = Run(Request({Url(L"/bytes?n=400000&delay=100&chunk=4096"), fast}));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->lParam, 1);
    EXPECT_EQ(done->wParam >> 16, 1u);
    auto chosen = owner.Of(K::Chosen);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].lParam, 1);
    EXPECT_EQ(owner.Of(K::Start).size(), 1u);
    EXPECT_EQ(owner.Of(K::Start)[0].lParam, 400000);
    EXPECT_TRUE(owner.Of(K::Err).empty());
    EXPECT_EQ(nftest::ReadFileBytes(target), nftest::Pattern(400000));

    nftest::PumpMessages(50);
    bool traced = false;
    for (auto& line : viewer.Lines()) {
        EXPECT_EQ(line.find(L"secret"), std::wstring::npos) << "credentials in a trace line";
        if (line.find(L"@@rXHttpMulti-제일 빠른 다운로드 idx [1]") == 0) traced = true;
    }
    EXPECT_TRUE(traced);
}

TEST_F(HttpMultiTest, ASingleSourceIsChosenPastTheByteThreshold) {
    nftest::TraceViewerWindow viewer;
    auto* done = Run(Request({L"", Url(L"/bytes?n=300000&chunk=16384&delay=10")}));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->lParam, 1);
    auto chosen = owner.Of(K::Chosen);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].lParam, 1);
    // Chosen at the first progress above 262144 bytes.
    std::vector<LPARAM> before;
    for (auto& e : owner.events) {
        if (e.kind == K::Chosen) break;
        if (e.kind == K::Progress) before.push_back(e.lParam);
    }
    ASSERT_GE(before.size(), 2u);
    EXPECT_GT(before.back(), 262144);
    EXPECT_LE(before[before.size() - 2], 262144);
    LPARAM last = 0;
    for (auto& e : owner.Of(K::Progress)) {
        EXPECT_GT(e.lParam, last);
        last = e.lParam;
    }
    EXPECT_EQ(nftest::ReadFileBytes(target).size(), 300000u);
    // The trace line travels as a message of its own: wait for it, however
    // loaded the machine is.
    auto traced = [&] {
        for (auto& line : viewer.Lines())
            if (line.find(L"@@rXHttpMulti-단일 다운로드.(") == 0) return true;
        return false;
    };
    EXPECT_TRUE(nftest::PumpMessagesUntil(10000, traced));
}

TEST_F(HttpMultiTest, ASlowSourceIsChosenAfterFiveSeconds) {
    uint32_t id = 0;
    DWORD t0 = ::GetTickCount();
    // About 20 KB a second: far below the byte threshold within five seconds.
    ASSERT_TRUE(XHttpMulti::Start(Request({Url(L"/bytes?n=400000&chunk=2048&delay=100")}), &id));
    ASSERT_TRUE(nftest::PumpMessagesUntil(15000, [&] { return !owner.Of(K::Chosen).empty(); }));
    DWORD elapsed = ::GetTickCount() - t0;
    XHttpMulti::Cancel = -1;
    ASSERT_TRUE(owner.WaitComplete(id, 15000));
    EXPECT_GE(elapsed, 5000u);
    LPARAM at = 0;
    for (auto& e : owner.events) {
        if (e.kind == K::Chosen) break;
        if (e.kind == K::Progress) at = e.lParam;
    }
    EXPECT_GT(at, 0);
    EXPECT_LE(at, 262144);
}

TEST_F(HttpMultiTest, SmallFilesCompleteWithoutAChoice) {
    auto* done = Run(Request({Url(L"/bytes?n=5000"), Url(L"/bytes?n=5000")}));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->lParam, 1);
    EXPECT_LT(done->wParam >> 16, 2u);
    EXPECT_TRUE(owner.Of(K::Chosen).empty());
    EXPECT_EQ(nftest::ReadFileBytes(target), nftest::Pattern(5000));
}

namespace {
// Holds the coordinator, right after its waits for a source ran out, until
// the source has finished.
void LetTheSourceFinish(HANDLE finished) { ::WaitForSingleObject(finished, 10000); }
}  // namespace

TEST_F(HttpMultiTest, ASourceThatFinishesRightAfterTheCoordinatorsWaitsIsNotDropped) {
    FoundationSeamsOverride seams;
    seams->multiSourceWaitsRanOutForTesting = &LetTheSourceFinish;
    // Header lines 100 ms apart: the coordinator's first waits run out
    // before the source answers; then the source answers and ends at once.
    auto* done = Run(Request({Url(L"/headers?n=3&gap=100")}));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->lParam, 1);
    EXPECT_EQ(done->wParam >> 16, 0u);
    EXPECT_EQ(owner.Of(K::Start).size(), 1u);
    EXPECT_TRUE(owner.Of(K::Err).empty());
    EXPECT_EQ(nftest::ReadFileBytes(target), nftest::Pattern(10));
}

TEST_F(HttpMultiTest, FailuresReportTheirCodeAndLeaveNoTargetFile) {
    struct Case {
        const char* name;
        std::vector<std::wstring> urls;
        uint32_t code;
    } cases[] = {
        {"no url", {}, 0xBAD70100},
        {"all 404", {Url(L"/missing"), Url(L"/missing")}, 0xBAD70010},
        // Without a Content-Length a source can never prove it is complete.
        {"no length", {Url(L"/bytes?n=1000&nolen=1"), Url(L"/bytes?n=1000&nolen=1")}, 0xBAD70199},
        {"lengths differ",
         {Url(L"/bytes?n=1000&chunk=100&delay=100"), Url(L"/bytes?n=1001&chunk=100&delay=100")},
         0xBAD70101},
        // Chosen past the threshold, then cut off: the chosen source's error.
        {"chosen then cut", {Url(L"/bytes?n=400000&cut=300000")}, 0xBAD70014},
    };
    for (auto& c : cases) {
        owner.events.clear();
        XHttpMultiRequest r = Request({});
        for (size_t i = 0; i < c.urls.size(); ++i) r.urls[i] = c.urls[i];
        auto* done = Run(r);
        ASSERT_TRUE(done) << c.name;
        EXPECT_EQ(done->lParam, 0) << c.name;
        EXPECT_EQ(ErrCode(), c.code) << c.name;
        EXPECT_TRUE(owner.Of(K::ErrSys).empty()) << c.name;
        EXPECT_EQ(owner.Sequence().back(), K::Complete) << c.name;
        EXPECT_FALSE(nftest::FileExists(target)) << c.name;
    }
}

TEST_F(HttpMultiTest, CancelStopsTheDownloadAndDeletesTheTarget) {
    for (bool byId : {false, true}) {
        owner.events.clear();
        uint32_t id = 0;
        ASSERT_TRUE(XHttpMulti::Start(Request({Url(L"/bytes?n=400000&delay=50&chunk=4096")}), &id));
        EXPECT_EQ(XHttpMulti::ActiveCount.load(), 1);
        ASSERT_TRUE(nftest::PumpMessagesUntil(10000, [&] { return !owner.Of(K::Progress).empty(); }));
        EXPECT_TRUE(nftest::FileExists(target));
        XHttpMulti::Cancel = byId ? int32_t(id) : -1;
        ASSERT_TRUE(owner.WaitComplete(id, 15000));
        ASSERT_TRUE(nftest::PumpMessagesUntil(15000, [] { return XHttpMulti::ActiveCount.load() == 0; }));
        EXPECT_EQ(ErrCode(), 0xBAD70102u);
        EXPECT_EQ(owner.FindComplete(id)->lParam, 0);
        EXPECT_FALSE(nftest::FileExists(target));
        if (byId) { EXPECT_EQ(XHttpMulti::Cancel.load(), 0); }  // a cancel by id is used up
        XHttpMulti::Cancel = 0;
    }
}

TEST_F(HttpMultiTest, ATargetThatCannotBeOpenedStartsNothing) {
    XHttpMultiRequest r = Request({Url(L"/bytes?n=10")});
    r.targetPath = dir.file(L"no-such-folder\\setup.exe");
    EXPECT_FALSE(XHttpMulti::Start(r));
    EXPECT_EQ(XHttpMulti::ActiveCount.load(), 0);
}

TEST_F(HttpMultiTest, AFullMemorySinkReportsItsError) {
    EXPECT_EQ(XHttpMultiRequest{}.sourceLimit, 104857600);
    // A lower limit than the 100 MiB in use, so the test moves less data.
    XHttpMultiRequest r = Request({Url(L"/bytes?n=400000")});
    r.sourceLimit = 300000;
    auto* done = Run(r);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->lParam, 0);
    EXPECT_EQ(ErrCode(), 0xBAD70104u);
    EXPECT_FALSE(nftest::FileExists(target));
}
