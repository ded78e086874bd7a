#pragma once
// One HTTP connection through WinINet, and the background GET download that
// runs it on a worker thread of its own and reports to an owner window with
// the WM_XHTTP_* messages (XHttpMessages.h). Failures are XHttpError codes
// (XHttpErrors.h) kept with the system error.
//
// The setup program's build also uses the connection synchronously on the
// calling thread (XHttpSync.cpp): GET into a stream, a status-only request,
// and a multipart POST.
//
// Every phase of a request ends within the options' timeouts: naming the
// host and connecting within connectTimeout each, the TLS handshake, sending
// and the answer's whole header block within receiveTimeout each
// (XHttpGuard; past it the call fails with ERROR_INTERNET_TIMEOUT as its
// system error and the connection lets go of its handles), and every wait
// for the body within receiveTimeout (WinINet's own timeout). The answer's
// header fields are read with the send, within its deadline: WinINet's
// handling of a long header block takes time too.
#include <windows.h>
#include <wininet.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include "foundation/XErrorPair.h"
#include "foundation/XHttpErrors.h"
#include "foundation/XHttpGuard.h"
#include "foundation/XHttpMessages.h"
#include "foundation/XHttpOptions.h"

class XWriteStream;
class XMemoryWriteStream;

// What XHttp::Start hands to its worker, which owns and frees it.
struct XHttpRequest {
    std::wstring url;
    XWriteStream* sink = nullptr;  // may be null; not owned
    HWND owner = nullptr;
    XHttpOptions options;
    uint32_t id = 0;
    HANDLE thread = nullptr;
    DWORD threadId = 0;
};

class XHttp {
public:
    static constexpr DWORD kReadBufferSize = 4096;

    explicit XHttp(const XHttpOptions& options = XHttpOptions());
    ~XHttp();
    XHttp(const XHttp&) = delete;
    XHttp& operator=(const XHttp&) = delete;

    // Splits the URL (its bytes escaped as EscapeUrl does), opens the session
    // and connects to the host.
    bool Connect(const std::wstring& url);
    // Opens a request on the connection with the verb.
    bool OpenRequest(const char* verb = "GET");
    // Opens a GET request, adds the extra headers, sends it and reads the
    // status (QueryResponse). Unless the options say otherwise, redirects are
    // followed, at most kMaxRedirects of them; one more fails with
    // XHTTP_E_TOO_MANY_REDIRECTS.
    bool SendRequest();
    static constexpr int kMaxRedirects = 10;
    // Content-Length, status code and redirect location of the response, from
    // the header fields read with the send. An answer without an HTTP/1.x
    // status line, with a header block of more than kMaxHeaderBytes, with a
    // Content-Length that is not a plain number, or with any
    // Transfer-Encoding, fails with XHTTP_E_BAD_RESPONSE.
    // Requests go out as HTTP/1.0, which a server may not answer with a
    // chunked body: WinINet decodes chunks itself and hides their framing, so
    // a broken chunk size would pass as a sound body.
    bool QueryResponse();
    // Bytes of an answer's status line and header lines, with their line
    // ends, as WinINet keeps them.
    static constexpr DWORD kMaxHeaderBytes = 65536;
    // One piece of the body: *got 0 marks its end. A body longer than its
    // Content-Length fails with XHTTP_E_BAD_RESPONSE, one that ends short of
    // it with XHTTP_E_READ. No data for options.receiveTimeout fails too.
    bool ReadChunk(void* buffer, DWORD size, DWORD* got);
    void Close();

    const XErrorPair& lastError() const { return error_; }
    int64_t contentLength() const { return contentLength_; }
    int statusCode() const { return statusCode_; }
    const std::wstring& location() const { return location_; }
    HINTERNET requestHandle() const { return link_ ? link_->request : nullptr; }
    DWORD requestFlags() const { return flags_; }

    // Starts a GET of `url` on a new thread that writes the body into `sink`
    // and reports to `owner`. The request id (process-wide counter, first 1)
    // is stored before the thread starts. False when no thread could start.
    // A download that fails keeps in `sink` what it had written: a caller
    // that downloads into a file deletes that file on failure.
    static bool Start(const std::wstring& url, XWriteStream* sink, HWND owner, const wchar_t* agent,
                      uint32_t* requestId);
    static bool Start(const std::wstring& url, XWriteStream* sink, HWND owner, const XHttpOptions& options,
                      uint32_t* requestId);

    // WM_XHTTP_ERR with the code, then WM_XHTTP_ERR_SYS with the system error.
    static void PostError(HWND owner, uint32_t id, uint32_t code, uint32_t sysError);
    // PostMessageW, retried every 20 ms for up to 1000 ms while the owner's
    // queue is full (ERROR_NOT_ENOUGH_QUOTA). False without an owner.
    static bool PostWithRetry(HWND owner, UINT msg, WPARAM wParam, LPARAM lParam);

    // UTF-8 of the URL with every byte that may not stand in a request line
    // (controls, space, 0x7F and above) written as "%XX" (upper-case hex).
    static std::string EscapeUrl(const std::wstring& url);
    // The URL without the user name and password of its authority, for traces.
    static std::wstring RedactUrl(const std::wstring& url);

#ifdef NF_SETUP_BUILD
    // Reads the whole body into a stream, or into a text.
    bool ReadResponse(XWriteStream* sink);
    bool ReadResponse(std::string* text);
    // GET of `url` with the agent into `out`, all at once.
    static bool Get(const wchar_t* agent, const std::wstring& url, XMemoryWriteStream* out,
                    XErrorPair* error = nullptr);
    static bool Get(const XHttpOptions& options, const std::wstring& url, XMemoryWriteStream* out,
                    XErrorPair* error = nullptr);
    // Connects, sends a GET and reads only the status; 0 on failure.
    static int GetStatus(const wchar_t* agent, const std::wstring& url, XErrorPair* error = nullptr);

    // Multipart form bodies.
    static const char kFormBoundary[];
    static bool AddFormField(XWriteStream* body, const char* name, const char* text);
    static bool AddFormPart(XWriteStream* body, const char* name, const void* data, size_t length,
                            const char* fileName);
    static bool EndForm(XWriteStream* body);
    // POST on the connection: opens the request, adds the form headers and
    // starts it with the total body length; then the body; then the end.
    bool BeginPost(uint32_t bodyLength);
    bool WriteBody(const void* data, uint32_t length);
    bool EndPost();
#endif

private:
    // The answer's header fields that QueryResponse judges.
    struct Answer {
        bool hasStatus = false;
        char status[32] = {};
        DWORD statusError = 0;  // the last error after the status query
        bool tooLarge = false;  // the block is over kMaxHeaderBytes
        bool http1 = false;     // an HTTP/1.x status line and a header line
        bool transferEncoding = false;
        bool hasContentLength = false;
        char contentLength[64] = {};
        bool hasLocation = false;
        std::wstring location;
        // Queries them, in this order, up to the first that fails the answer.
        void Read(HINTERNET request);
    };
    // The connection's WinINet handles and the last answer read with them,
    // shared by the connection and a call on the guard's helper. Whoever
    // lets go last closes the handles: after a call left at its deadline
    // that is the helper, once WinINet returns, so the caller never waits
    // for a busy call, query or close.
    struct Link {
        HINTERNET session = nullptr;
        HINTERNET connection = nullptr;
        HINTERNET request = nullptr;
        Answer answer;
        Link() = default;
        ~Link();
        Link(const Link&) = delete;
        Link& operator=(const Link&) = delete;
    };

    static unsigned __stdcall ThreadProc(void* param);
    bool Fail(uint32_t code, uint32_t sysError = 0);
    // Runs a blocking call of the request within its deadline (XHttpGuard);
    // past it, the connection lets go of its link without waiting for it.
    // The call gets the link.
    XHttpGuard::Outcome Guarded(std::function<BOOL(Link&)> call, DWORD firstMs);
    // The first phase of a request that connects: until WinINet tells how
    // far it got, connecting and the answer together.
    DWORD SendMs() const;
    bool SendOnce();
    bool SendGet();
    void SetSecurityFlags();
    // A WinINet error about the server's certificate.
    static bool IsCertificateError(DWORD error);

    XHttpOptions options_;
    XHttpGuard guard_;
    XErrorPair error_;
    std::shared_ptr<Link> link_;
    std::unique_ptr<char[]> scheme_, host_, path_, extra_, user_, password_;
    INTERNET_PORT port_ = 0;
    DWORD flags_ = 0;
    bool https_ = false;
    std::wstring url_;
    int64_t contentLength_ = -1;
    int64_t bodyRead_ = 0;
    int statusCode_ = 0;
    std::wstring location_;
};
