#include "foundation/XHttp.h"
#include "foundation/FoundationSeams.h"
#include "foundation/XMemoryWriteStream.h"
#include "tests/foundation/HttpTestOwner.h"
#include "tests/foundation/HttpTestServer.h"
#include <gtest/gtest.h>
#include <atomic>

using nftest::HttpEvent;
using nftest::HttpTestServer;
using K = nftest::HttpEvent::Kind;

namespace {

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(HttpTestServer::Get().ok()) << HttpTestServer::Get().error(); }
    std::wstring Url(const std::wstring& path) { return HttpTestServer::Get().Url(path); }
    std::vector<uint8_t> Bytes(XMemoryWriteStream& s) {
        return s.GetSize() ? std::vector<uint8_t>(s.Data(), s.Data() + s.GetSize()) : std::vector<uint8_t>();
    }
    nftest::HttpTestOwner owner;
};

}  // namespace

TEST_F(HttpTest, DownloadsReportStartProgressAndCompleteWithTheRequestId) {
    struct Case {
        const wchar_t* path;
        size_t size;
        LPARAM announced;
    } cases[] = {
        {L"/bytes?n=20000", 20000, 20000},
        {L"/bytes?n=20000&nolen=1", 20000, -1},  // no Content-Length: -1, still a success
        {L"/bytes?n=0", 0, 0},
    };
    uint32_t previousId = 0;
    for (const Case& c : cases) {
        owner.events.clear();
        XMemoryWriteStream sink;
        uint32_t id = 0;
        ASSERT_TRUE(XHttp::Start(Url(c.path), &sink, owner.hwnd(), nullptr, &id));
        if (previousId) { EXPECT_EQ(id, previousId + 1); }
        previousId = id;
        ASSERT_TRUE(owner.WaitComplete(id)) << c.path;

        auto seq = owner.Sequence();
        std::vector<K> expected = c.size ? std::vector<K>{K::Start, K::Progress, K::Complete}
                                         : std::vector<K>{K::Start, K::Complete};
        EXPECT_EQ(seq, expected) << c.path;
        EXPECT_EQ(owner.Of(K::Start)[0].lParam, c.announced);
        if (c.size) { EXPECT_EQ(owner.Of(K::Progress).back().lParam, LPARAM(c.size)); }
        EXPECT_EQ(owner.FindComplete(id)->lParam, 1);
        for (auto& e : owner.events) EXPECT_EQ(e.wParam, WPARAM(id));
        EXPECT_EQ(Bytes(sink), nftest::Pattern(c.size)) << c.path;
    }
}

TEST_F(HttpTest, FailuresPostErrThenErrSysThenCompleteWithZero) {
    struct Case {
        std::wstring url;
        uint32_t code;
        uint32_t sysError;  // checked when not 0
        bool started;
    } cases[] = {
        {Url(L"/missing"), 0xBAD70010, 0, false},
        {Url(L"/bytes?n=10&status=503"), 0xBAD70011, 0, false},
        {Url(L"/bytes?n=10&status=300"), 0xBAD70009, 0, false},  // not followed: 3xx is an error
        {Url(L"/bytes?n=10&status=101"), 0xBAD70008, 0, false},
        {Url(L"/bytes?n=10&status=600"), 0xBAD70012, 0, false},
        // A connection lost mid-body is a failure, not a short success.
        {Url(L"/bytes?n=100000&cut=50000"), 0xBAD70014, ERROR_INTERNET_CONNECTION_ABORTED, true},
        {Url(L"/bytes?n=1000&len=5000"), 0xBAD70014, ERROR_INTERNET_CONNECTION_ABORTED, true},
        {L"http://127.0.0.1:1/nothing-listens", 0xBAD70006, ERROR_INTERNET_CANNOT_CONNECT, false},
        {L"not a url", 0xBAD70001, 0, false},
    };
    for (const Case& c : cases) {
        owner.events.clear();
        XMemoryWriteStream sink;
        uint32_t id = 0;
        ASSERT_TRUE(XHttp::Start(c.url, &sink, owner.hwnd(), nullptr, &id));
        ASSERT_TRUE(owner.WaitComplete(id)) << c.url;
        auto seq = owner.Sequence();
        std::vector<K> expected = c.started ? std::vector<K>{K::Start, K::Progress, K::Err, K::ErrSys, K::Complete}
                                            : std::vector<K>{K::Err, K::ErrSys, K::Complete};
        EXPECT_EQ(seq, expected) << c.url;
        ASSERT_EQ(owner.Of(K::Err).size(), 1u);
        EXPECT_EQ(uint32_t(owner.Of(K::Err)[0].lParam), c.code) << c.url;
        if (c.sysError) { EXPECT_EQ(uint32_t(owner.Of(K::ErrSys)[0].lParam), c.sysError) << c.url; }
        EXPECT_EQ(owner.FindComplete(id)->lParam, 0);
    }
}

TEST_F(HttpTest, ASinkThatRefusesDataFailsTheDownload) {
    XMemoryWriteStream small(1000);
    uint32_t id = 0;
    ASSERT_TRUE(XHttp::Start(Url(L"/bytes?n=5000"), &small, owner.hwnd(), nullptr, &id));
    ASSERT_TRUE(owner.WaitComplete(id));
    ASSERT_EQ(owner.Of(K::Err).size(), 1u);
    EXPECT_EQ(uint32_t(owner.Of(K::Err)[0].lParam), 0xBAD70020u);
    EXPECT_EQ(owner.FindComplete(id)->lParam, 0);

    // Without a sink the body is read and dropped.
    owner.events.clear();
    ASSERT_TRUE(XHttp::Start(Url(L"/bytes?n=5000"), nullptr, owner.hwnd(), nullptr, &id));
    ASSERT_TRUE(owner.WaitComplete(id));
    EXPECT_EQ(owner.FindComplete(id)->lParam, 1);
}

TEST_F(HttpTest, UrlBytesThatCannotStandInARequestLineArePercentEscaped) {
    struct Case {
        const wchar_t* in;
        const char* out;
    } cases[] = {
        {L"http://h/a?b=c&d=%41", "http://h/a?b=c&d=%41"},  // existing escapes stay
        {L"http://h/\u00e4\u20ac", "http://h/%C3%A4%E2%82%AC"},
        {L"http://h/a b", "http://h/a%20b"},
        {L"http://h/\x7f\t\n", "http://h/%7F%09%0A"},
    };
    for (auto& c : cases) EXPECT_EQ(XHttp::EscapeUrl(c.in), c.out);

    // The server sees the escaped request line.
    XMemoryWriteStream sink;
    uint32_t id = 0;
    ASSERT_TRUE(XHttp::Start(Url(L"/echo/\u00e4 b?q=x y"), &sink, owner.hwnd(), nullptr, &id));
    ASSERT_TRUE(owner.WaitComplete(id));
    ASSERT_EQ(owner.FindComplete(id)->lParam, 1);
    std::string body(sink.Data(), sink.Data() + sink.GetSize());
    // HTTP/1.0, so that no server may answer with a chunked body.
    EXPECT_EQ(body.substr(0, body.find("\r\n")), "GET /echo/%C3%A4%20b?q=x%20y HTTP/1.0");
}

TEST_F(HttpTest, AgentAndExtraHeadersReachTheServer) {
    XHttpOptions options;
    options.agent = L"NfAgent/2.0";
    options.extraHeaders = L"X-Nf-Test: yes\r\n";
    XMemoryWriteStream sink;
    uint32_t id = 0;
    ASSERT_TRUE(XHttp::Start(Url(L"/echo"), &sink, owner.hwnd(), options, &id));
    ASSERT_TRUE(owner.WaitComplete(id));
    std::string body(sink.Data(), sink.Data() + sink.GetSize());
    EXPECT_NE(body.find("User-Agent: NfAgent/2.0"), std::string::npos) << body;
    EXPECT_NE(body.find("X-Nf-Test: yes"), std::string::npos) << body;
}

TEST_F(HttpTest, RedirectsAreFollowedUnlessAskedNotToThenTheLocationIsKept) {
    {
        XHttp http;
        ASSERT_TRUE(http.Connect(Url(L"/redirect")));
        ASSERT_TRUE(http.SendRequest());
        EXPECT_EQ(http.statusCode(), 200);
        EXPECT_EQ(http.contentLength(), 10);
    }
    XHttpOptions options;
    options.noAutoRedirect = true;
    XHttp http(options);
    ASSERT_TRUE(http.Connect(Url(L"/redirect")));
    EXPECT_TRUE(http.requestFlags() & INTERNET_FLAG_NO_AUTO_REDIRECT);
    ASSERT_TRUE(http.SendRequest());
    EXPECT_EQ(http.statusCode(), 302);
    EXPECT_EQ(http.location(), L"/bytes?n=10");
    EXPECT_EQ(http.lastError().code, 0u);
}

TEST_F(HttpTest, RedirectsStopAfterTen) {
    for (int hops : {10, 11}) {
        XHttp http;
        ASSERT_TRUE(http.Connect(Url(L"/loop?stop=" + std::to_wstring(hops))));
        EXPECT_EQ(http.SendRequest(), hops == 10) << hops;
        EXPECT_EQ(http.lastError().code, hops == 10 ? 0u : 0xBAD70015u) << hops;
    }
    // A loop without end is a download error, not a download that never ends.
    XMemoryWriteStream sink;
    uint32_t id = 0;
    ASSERT_TRUE(XHttp::Start(Url(L"/loop"), &sink, owner.hwnd(), nullptr, &id));
    ASSERT_TRUE(owner.WaitComplete(id, 10000));
    EXPECT_EQ(owner.Sequence(), (std::vector<K>{K::Err, K::ErrSys, K::Complete}));
    EXPECT_EQ(uint32_t(owner.Of(K::Err)[0].lParam), 0xBAD70015u);
}

TEST_F(HttpTest, HostileServersFailTheDownloadInsteadOfSucceedingOrHanging) {
    struct Case {
        const wchar_t* path;
        uint32_t code;  // 0: any error
        bool started;
        bool timedOut;  // the system error says so
    } cases[] = {
        {L"/silent?ms=6000", 0xBAD70006, false, true},   // accepts and never answers
        {L"/tohttps?ms=6000", 0xBAD70006, false, true},  // the redirect's TLS handshake gets no answer
        {L"/headers?n=100000&gap=20&ms=6000", 0xBAD70006, false, true},  // header lines without end
        {L"/stall?n=10000&ms=6000", 0, true, false},      // stops sending mid-body (Wine: WSAETIMEDOUT)
        {L"/raw?kind=garbage", 0xBAD70017, false, false},  // no status line
        {L"/raw?kind=http09", 0xBAD70017, false, false},   // HTTP/0.9: the body alone
        {L"/raw?kind=neglen", 0xBAD70017, false, false},   // Content-Length: -5
        {L"/raw?kind=long", 0xBAD70017, true, false},      // 300 bytes for a length of 10
    };
    XHttpOptions options;
    options.receiveTimeout = 1000;
    for (const Case& c : cases) {
        owner.events.clear();
        XMemoryWriteStream sink;
        uint32_t id = 0;
        const DWORD t0 = ::GetTickCount();
        ASSERT_TRUE(XHttp::Start(Url(c.path), &sink, owner.hwnd(), options, &id));
        ASSERT_TRUE(owner.WaitComplete(id, 20000)) << c.path;
        EXPECT_LT(::GetTickCount() - t0, 4500u) << c.path;  // the server holds on for 6 s
        EXPECT_EQ(owner.FindComplete(id)->lParam, 0) << c.path;
        ASSERT_EQ(owner.Of(K::Err).size(), 1u) << c.path;
        if (c.code) { EXPECT_EQ(uint32_t(owner.Of(K::Err)[0].lParam), c.code) << c.path; }
        if (c.timedOut) { EXPECT_EQ(uint32_t(owner.Of(K::ErrSys)[0].lParam), ERROR_INTERNET_TIMEOUT) << c.path; }
        EXPECT_EQ(owner.Of(K::Start).size(), c.started ? 1u : 0u) << c.path;
    }
}

TEST_F(HttpTest, TheTimeoutBoundsEachPhaseNotTheWholeDownload) {
    // Header lines 100 ms apart end well within the second; body pieces
    // 200 ms apart take longer than it in all and still complete.
    XHttpOptions options;
    options.receiveTimeout = 1000;
    for (const wchar_t* path : {L"/headers?n=5&gap=100", L"/bytes?n=12000&chunk=1000&delay=200"}) {
        owner.events.clear();
        XMemoryWriteStream sink;
        uint32_t id = 0;
        ASSERT_TRUE(XHttp::Start(Url(path), &sink, owner.hwnd(), options, &id));
        ASSERT_TRUE(owner.WaitComplete(id, 20000)) << path;
        EXPECT_EQ(owner.FindComplete(id)->lParam, 1) << path;
        EXPECT_TRUE(owner.Of(K::Err).empty()) << path;
    }
}

TEST_F(HttpTest, AHeaderBlockOverItsLimitIsABadResponse) {
    struct Case {
        const wchar_t* path;
        bool ok;
    } cases[] = {
        {L"/headers?n=500&size=120", true},    // 60,000 bytes
        {L"/headers?n=600&size=120", false},   // 72,000 bytes
        {L"/headers?n=2000&size=40", false},   // 80,000 bytes in short lines
    };
    static_assert(XHttp::kMaxHeaderBytes == 65536, "the cases straddle the limit");
    for (const Case& c : cases) {
        XHttp http;
        ASSERT_TRUE(http.Connect(Url(c.path)));
        EXPECT_EQ(http.SendRequest(), c.ok) << c.path;
        EXPECT_EQ(http.lastError().code, c.ok ? 0u : 0xBAD70017u) << c.path;
        if (c.ok) { EXPECT_EQ(http.contentLength(), 10); }
    }
}

TEST_F(HttpTest, AnAnswerWithATransferCodingIsRefusedWhateverItsChunkSizes) {
    // WinINet hides the chunk framing, so a sound chunked body cannot be told
    // from a broken one: every such answer to the HTTP/1.0 request fails.
    for (const wchar_t* kind : {L"badchunk", L"hugechunk", L"chunked", L"gzip"}) {
        owner.events.clear();
        XMemoryWriteStream sink;
        uint32_t id = 0;
        ASSERT_TRUE(XHttp::Start(Url(std::wstring(L"/raw?kind=") + kind), &sink, owner.hwnd(), nullptr, &id));
        ASSERT_TRUE(owner.WaitComplete(id)) << kind;
        EXPECT_EQ(owner.Sequence(), (std::vector<K>{K::Err, K::ErrSys, K::Complete})) << kind;
        EXPECT_EQ(uint32_t(owner.Of(K::Err)[0].lParam), 0xBAD70017u) << kind;
        EXPECT_EQ(owner.FindComplete(id)->lParam, 0) << kind;
        EXPECT_EQ(sink.GetSize(), 0) << kind;
    }
}

TEST_F(HttpTest, HttpsRequestsKeepCertificateChecksUnlessTheOptionIsSet) {
    const DWORD ignored = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID |
                          SECURITY_FLAG_IGNORE_CERT_DATE_INVALID | SECURITY_FLAG_IGNORE_REVOCATION;
    for (bool ignore : {false, true}) {
        XHttpOptions options;
        options.ignoreCertificateErrors = ignore;
        XHttp http(options);
        // Opening a request does not connect yet.
        ASSERT_TRUE(http.Connect(L"https://127.0.0.1:1/version.ini"));
        ASSERT_TRUE(http.OpenRequest());
        EXPECT_TRUE(http.requestFlags() & INTERNET_FLAG_SECURE);
        DWORD flags = 0, size = sizeof(flags);
        ASSERT_TRUE(::InternetQueryOptionW(http.requestHandle(), INTERNET_OPTION_SECURITY_FLAGS, &flags, &size));
        if (ignore) EXPECT_EQ(flags & ignored, ignored);
        else EXPECT_EQ(flags & ignored, 0u);
    }
    EXPECT_FALSE(XHttpOptions().ignoreCertificateErrors);
}

namespace {
// Simulates a full message queue: every message but PROGRESS is refused with
// ERROR_NOT_ENOUGH_QUOTA twice before it goes through; PROGRESS never does.
std::atomic<int> g_refusals{0};
std::atomic<int> g_progressTries{0};
BOOL WINAPI FullQueuePost(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_XHTTP_PROGRESS) {
        ++g_progressTries;
        ::SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    static thread_local int refusedInARow = 0;
    if (refusedInARow < 2) {
        ++refusedInARow;
        ++g_refusals;
        ::SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    refusedInARow = 0;
    return ::PostMessageW(h, m, w, l);
}
BOOL WINAPI AlwaysFullPost(HWND, UINT, WPARAM, LPARAM) {
    ::SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return FALSE;
}
BOOL WINAPI OtherFailurePost(HWND, UINT, WPARAM, LPARAM) {
    ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}
struct PostOverride {
    explicit PostOverride(decltype(&::PostMessageW) f) { seams->postMessage = f; }
    FoundationSeamsOverride seams;
};
}  // namespace

TEST_F(HttpTest, AFullQueueDelaysStartErrAndCompleteButDropsProgress) {
    {
        PostOverride full(&FullQueuePost);
        XMemoryWriteStream sink;
        uint32_t id = 0;
        ASSERT_TRUE(XHttp::Start(Url(L"/bytes?n=9000"), &sink, owner.hwnd(), nullptr, &id));
        ASSERT_TRUE(owner.WaitComplete(id));
        EXPECT_EQ(owner.Sequence(), (std::vector<K>{K::Start, K::Complete}));
        EXPECT_EQ(g_refusals.load(), 4);      // START and COMPLETE, twice each
        EXPECT_GE(g_progressTries.load(), 3);  // one try per piece, no retry
        EXPECT_LE(g_progressTries.load(), 9);
    }
    {
        PostOverride full(&AlwaysFullPost);
        DWORD t0 = ::GetTickCount();
        EXPECT_FALSE(XHttp::PostWithRetry(owner.hwnd(), WM_XHTTP_COMPLETE, 1, 1));
        EXPECT_GE(::GetTickCount() - t0, 950u);  // gives up after about a second
    }
    {
        PostOverride other(&OtherFailurePost);
        DWORD t0 = ::GetTickCount();
        EXPECT_FALSE(XHttp::PostWithRetry(owner.hwnd(), WM_XHTTP_COMPLETE, 1, 1));
        EXPECT_LT(::GetTickCount() - t0, 500u);  // only a full queue is retried
    }
    EXPECT_FALSE(XHttp::PostWithRetry(nullptr, WM_XHTTP_COMPLETE, 1, 1));
}

TEST(HttpUrl, TracesShowUrlsWithoutCredentials) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"http://user:secret@host:81/path?q=1", L"http://***@host:81/path?q=1"},
        {L"https://token@host/a@b", L"https://***@host/a@b"},
        {L"http://host/path?mail=a@b", L"http://host/path?mail=a@b"},
        {L"http://a:b@c@host", L"http://***@host"},
        {L"no scheme user:pw@host", L"no scheme user:pw@host"},
    };
    for (auto& c : cases) EXPECT_EQ(XHttp::RedactUrl(c.in), c.out);
}
