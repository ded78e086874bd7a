// The setup program's build of the downloader: synchronous calls and plain
// decimal error numbers.
#include "foundation/XHttp.h"
#include "foundation/XMemoryWriteStream.h"
#include "tests/foundation/HttpTestOwner.h"
#include "tests/foundation/HttpTestServer.h"
#include <gtest/gtest.h>

using nftest::HttpTestServer;
using K = nftest::HttpEvent::Kind;

namespace {

class SetupHttpTest : public ::testing::Test {
protected:
    // Every test stops at once, with the server's error text, when the shared local test server
    // did not start.
    void SetUp() override { ASSERT_TRUE(HttpTestServer::Get().ok()) << HttpTestServer::Get().error(); }
    std::wstring Url(const std::wstring& path) { return HttpTestServer::Get().Url(path); }
};

// Copies the stream's bytes into a string. An empty stream gives an empty string without reading
// Data().
std::string Text(XMemoryWriteStream& s) {
    return s.GetSize() ? std::string(s.Data(), s.Data() + s.GetSize()) : std::string();
}

}  // namespace

TEST_F(SetupHttpTest, GetReadsTheBodyAndFailuresArePlainNumbers) {
    XMemoryWriteStream out;
    XErrorPair error;
    // The 10000 bytes must equal nftest::Pattern(10000), and a success must leave error.code at 0.
    ASSERT_TRUE(XHttp::Get(L"XHttp", Url(L"/bytes?n=10000"), &out, &error));
    EXPECT_EQ(error.code, 0u);
    EXPECT_EQ(std::vector<uint8_t>(out.Data(), out.Data() + out.GetSize()), nftest::Pattern(10000));

    struct Case {
        std::wstring url;
        uint32_t code;
    } cases[] = {
        {Url(L"/missing"), 10},
        {Url(L"/bytes?n=10&status=500"), 11},
        {Url(L"/bytes?n=100000&cut=40000"), 14},
        {L"http://127.0.0.1:1/", 6},
        {L"not a url", 1},
    };
    // One error pair serves every case, so each failing Get must overwrite the previous code with
    // its own number.
    for (auto& c : cases) {
        XMemoryWriteStream body;
        EXPECT_FALSE(XHttp::Get(L"XHttp", c.url, &body, &error)) << c.url;
        EXPECT_EQ(error.code, c.code) << c.url;
    }
    // A stream constructed with 100, given a 1000-byte body, must make Get fail with code 20.
    XMemoryWriteStream small(100);
    EXPECT_FALSE(XHttp::Get(L"XHttp", Url(L"/bytes?n=1000"), &small, &error));
    EXPECT_EQ(error.code, 20u);
}

TEST_F(SetupHttpTest, RedirectLoopsSilentServersAndBrokenAnswersArePlainNumberedFailures) {
    XHttpOptions options;
    options.receiveTimeout = 1000;
    struct Case {
        const wchar_t* path;
        uint32_t code;
    } cases[] = {
        {L"/loop", 15},
        {L"/silent?ms=6000", 6},
        {L"/tohttps?ms=6000", 6},
        {L"/headers?n=100000&gap=20&ms=6000", 6},
        {L"/headers?n=600&size=120", 17},
        {L"/raw?kind=garbage", 17},
        {L"/raw?kind=long", 17},
        {L"/raw?kind=neglen", 17},
        // Chunked or other transfer codings, sound or not, to an HTTP/1.0 request.
        {L"/raw?kind=badchunk", 17},
        {L"/raw?kind=hugechunk", 17},
        {L"/raw?kind=chunked", 17},
        {L"/raw?kind=gzip", 17},
    };
    // The servers hold on for 6 s, yet with receiveTimeout at 1000 each case must fail in under
    // 4.5 s of GetTickCount, so the timeout ends every wait.
    for (auto& c : cases) {
        XMemoryWriteStream body;
        XErrorPair error;
        const DWORD t0 = ::GetTickCount();
        EXPECT_FALSE(XHttp::Get(options, Url(c.path), &body, &error)) << c.path;
        EXPECT_EQ(error.code, c.code) << c.path;
        EXPECT_LT(::GetTickCount() - t0, 4500u) << c.path;
    }
    XMemoryWriteStream body;
    XErrorPair error;
    // The same redirect path with stop=10 must succeed with these options.
    EXPECT_TRUE(XHttp::Get(options, Url(L"/loop?stop=10"), &body, &error)) << error.code;
}

TEST_F(SetupHttpTest, AReportQueryWithBlanksIsSentEscaped) {
    XMemoryWriteStream out;
    // The query holds blanks and a control byte. The echoed request line must show them as %20 and
    // %01, while ';', '=' and '&' stay as they are.
    ASSERT_TRUE(XHttp::Get(L"XHttp", Url(L"/echo?name=skerl&log=Setup.exe; skin error\x01"), &out));
    std::string body = Text(out);
    EXPECT_EQ(body.substr(0, body.find("\r\n")), "GET /echo?name=skerl&log=Setup.exe;%20skin%20error%01 HTTP/1.0");
    EXPECT_NE(body.find("User-Agent: XHttp"), std::string::npos);
}

TEST_F(SetupHttpTest, StatusRequestReturnsTheStatusWithoutReadingTheBody) {
    // GetStatus gives the status itself, 200 or 404, and 0 when no connection is made or no status
    // line comes back. The error pair carries the matching number.
    EXPECT_EQ(XHttp::GetStatus(L"NimbrafocusInstaller(gl)", Url(L"/bytes?n=10")), 200);
    XErrorPair error;
    EXPECT_EQ(XHttp::GetStatus(L"NimbrafocusInstaller(gl)", Url(L"/missing"), &error), 404);
    EXPECT_EQ(error.code, 10u);
    EXPECT_EQ(XHttp::GetStatus(L"x", L"http://127.0.0.1:1/", &error), 0);
    EXPECT_EQ(error.code, 6u);
    // An answer without a status line has no status, not a made-up 200.
    EXPECT_EQ(XHttp::GetStatus(L"x", Url(L"/raw?kind=http09"), &error), 0);
    EXPECT_EQ(error.code, 17u);
}

TEST_F(SetupHttpTest, MultipartPostSendsTheFormWithItsHeaders) {
    // Each field opens with the boundary line, and EndForm appends the closing boundary with "--".
    // The binary part, including NUL, CR and LF bytes, must be copied unchanged.
    XMemoryWriteStream form;
    const uint8_t dump[] = {0x4D, 0x44, 0x4D, 0x50, 0x00, 0xFF, 0x0D, 0x0A};
    ASSERT_TRUE(XHttp::AddFormField(&form, "name", "skerl"));
    ASSERT_TRUE(XHttp::AddFormField(&form, "param", "crash"));
    ASSERT_TRUE(XHttp::AddFormPart(&form, "user_file", dump, sizeof(dump), "dump.dmp"));
    ASSERT_TRUE(XHttp::EndForm(&form));
    const std::string expectedForm =
        "----==XHTTP_BOUNDARY_2848588jklJKL\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nskerl\r\n"
        "----==XHTTP_BOUNDARY_2848588jklJKL\r\nContent-Disposition: form-data; name=\"param\"\r\n\r\ncrash\r\n"
        "----==XHTTP_BOUNDARY_2848588jklJKL\r\nContent-Disposition: form-data; name=\"user_file\"; "
        "filename=\"dump.dmp\"\r\n\r\n" +
        std::string(reinterpret_cast<const char*>(dump), sizeof(dump)) + "\r\n----==XHTTP_BOUNDARY_2848588jklJKL--";
    ASSERT_EQ(Text(form), expectedForm);

    XHttp http;
    // The call order is Connect, BeginPost with the total size, WriteBody, EndPost, ReadResponse.
    // /post echoes the whole request, so answer holds the request line, headers and form.
    ASSERT_TRUE(http.Connect(Url(L"/post")));
    ASSERT_TRUE(http.BeginPost(uint32_t(form.GetSize())));
    ASSERT_TRUE(http.WriteBody(form.Data(), uint32_t(form.GetSize())));
    ASSERT_TRUE(http.EndPost());
    std::string answer;
    ASSERT_TRUE(http.ReadResponse(&answer));
    EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "POST /post HTTP/1.0");
    EXPECT_NE(answer.find("Content-Type: multipart/form-data; boundary=--==XHTTP_BOUNDARY_2848588jklJKL"),
              std::string::npos);
    // The form size must appear in both a Content-Size and a Content-Length header.
    EXPECT_NE(answer.find("Content-Size: " + std::to_string(form.GetSize())), std::string::npos);
    EXPECT_NE(answer.find("Content-Length: " + std::to_string(form.GetSize())), std::string::npos);
    ASSERT_GE(answer.size(), expectedForm.size());
    EXPECT_EQ(answer.substr(answer.size() - expectedForm.size()), expectedForm);

    // Without Connect, BeginPost fails with 4, and a following EndPost fails with 25.
    XHttp unconnected;
    EXPECT_FALSE(unconnected.BeginPost(10));
    EXPECT_EQ(unconnected.lastError().code, 4u);
    EXPECT_FALSE(unconnected.EndPost());
    EXPECT_EQ(unconnected.lastError().code, 25u);
}

TEST_F(SetupHttpTest, APostEndsWithinTheTimeoutWhenTheServerStaysSilent) {
    XHttpOptions options;
    options.receiveTimeout = 1000;
    options.noAutoRedirect = true;
    // noAutoRedirect leaves the redirect unfollowed, so location() can be read. It must be an
    // https address, whose handshake the server then leaves unanswered.
    XHttp redirect(options);
    ASSERT_TRUE(redirect.Connect(Url(L"/tohttps?ms=6000")));
    ASSERT_TRUE(redirect.SendRequest());
    ASSERT_EQ(redirect.location().compare(0, 8, L"https://"), 0);

    // The TLS handshake gets no answer, then the answer to the body does not
    // come (the server holds on for 6 s in both).
    XHttp tls(options);
    ASSERT_TRUE(tls.Connect(redirect.location()));
    DWORD t0 = ::GetTickCount();
    EXPECT_FALSE(tls.BeginPost(10));
    EXPECT_LT(::GetTickCount() - t0, 4500u);
    EXPECT_EQ(tls.lastError().code, 23u);
    // sysError carries the WinINet timeout code alongside the plain number 23.
    EXPECT_EQ(tls.lastError().sysError, uint32_t(ERROR_INTERNET_TIMEOUT));

    XHttp silent(options);
    ASSERT_TRUE(silent.Connect(Url(L"/silent?ms=6000")));
    t0 = ::GetTickCount();
    ASSERT_TRUE(silent.BeginPost(10));
    ASSERT_TRUE(silent.WriteBody("0123456789", 10));
    // BeginPost and WriteBody succeed against the silent server. EndPost must then fail with 25
    // within the same time limit.
    EXPECT_FALSE(silent.EndPost());
    EXPECT_LT(::GetTickCount() - t0, 4500u);
    EXPECT_EQ(silent.lastError().code, 25u);
}

TEST_F(SetupHttpTest, BackgroundDownloadReportsPlainNumbersToo) {
    nftest::HttpTestOwner owner;
    XMemoryWriteStream sink;
    uint32_t id = 0;
    // Start runs the download in the background and reports to the owner window. WaitComplete
    // waits for the completion with this id, and the owner records events in arrival order.
    ASSERT_TRUE(XHttp::Start(Url(L"/missing"), &sink, owner.hwnd(), L"NimbrafocusSetup(Setup)", &id));
    ASSERT_TRUE(owner.WaitComplete(id));
    // A failing download reports Err, then ErrSys, then Complete, and Err's lParam carries the
    // plain number 10.
    EXPECT_EQ(owner.Sequence(), (std::vector<K>{K::Err, K::ErrSys, K::Complete}));
    EXPECT_EQ(owner.Of(K::Err)[0].lParam, 10);

    // Clearing the events lets the second sequence be checked alone. A null agent is accepted, and
    // success gives Complete an lParam of 1 with the 300 bytes in the sink.
    owner.events.clear();
    ASSERT_TRUE(XHttp::Start(Url(L"/bytes?n=300"), &sink, owner.hwnd(), nullptr, &id));
    ASSERT_TRUE(owner.WaitComplete(id));
    EXPECT_EQ(owner.FindComplete(id)->lParam, 1);
    EXPECT_EQ(sink.GetSize(), 300);
}
