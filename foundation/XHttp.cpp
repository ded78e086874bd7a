/*
 * Implements a WinINet HTTP client and the worker thread that downloads a GET into a stream for an
 * owner window. Connect splits the URL and opens the session and connection handles, which live in
 * a shared Link so a guarded call abandoned at its deadline can still finish with them.
 * SendRequest opens and sends a GET per hop, reads the header fields inside the same guarded call,
 * judges them in QueryResponse and follows redirects by reconnecting. ReadChunk then pulls the
 * body and checks it against Content-Length. Every failure goes through Fail, which records the
 * code and system error for lastError.
 */
#include "foundation/XHttp.h"
#include "foundation/FoundationSeams.h"
#include "foundation/XUtf8.h"
#include "foundation/XWriteStream.h"
#include <process.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Buffer sizes, in chars, for the URL parts that InternetCrackUrlA fills; a longer part makes the
// split fail, reported as XHTTP_E_CRACK_URL.
constexpr DWORD kSchemeSize = 32, kHostSize = 256, kPathSize = 2048, kExtraSize = 2048, kUserSize = 128,
                kPasswordSize = 128;
// RELOAD | NO_CACHE_WRITE | KEEP_CONNECTION | NO_UI | PRAGMA_NOCACHE
constexpr DWORD kBaseFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                             INTERNET_FLAG_NO_UI | INTERNET_FLAG_PRAGMA_NOCACHE;
static_assert(kBaseFlags == 0x84400300, "request flags");
// Revocation, unknown authority, wrong usage, name mismatch, date, and
// redirects to https and to http.
constexpr DWORD kIgnoreCertificateFlags = 0xF180;

// Shared by all threads that call Start; the pre-increment there makes the first id 1.
std::atomic<uint32_t> g_nextRequestId{0};

// Writes a terminating zero first so a part that InternetCrackUrlA leaves untouched reads as an
// empty string, which InternetConnectA's user and password arguments rely on.
bool AllocParts(std::unique_ptr<char[]>& p, DWORD size) {
    p.reset(new (std::nothrow) char[size]);
    if (p) p[0] = 0;
    return p != nullptr;
}


}  // namespace

XHttp::XHttp(const XHttpOptions& options)
    : options_(options), guard_(options.connectTimeout, options.receiveTimeout) {}

XHttp::~XHttp() { Close(); }

// Returns false so callers can write `return Fail(...)`; the stored pair is what lastError hands
// out.
bool XHttp::Fail(uint32_t code, uint32_t sysError) {
    error_.set(code, sysError);
    return false;
}

// Without a link (closed, or dropped after an earlier timeout) the call never runs and the outcome
// reports ERROR_INVALID_HANDLE as if it had failed in time.
XHttpGuard::Outcome XHttp::Guarded(std::function<BOOL(Link&)> call, DWORD firstMs) {
    if (!link_) return {true, FALSE, ERROR_INVALID_HANDLE};
    // The call holds a share of the link, so a call left behind keeps the
    // handles and the answer it writes until it returns.
    XHttpGuard::Outcome out = guard_.Run([link = link_, call = std::move(call)] { return call(*link); }, firstMs);
    // After a missed deadline the connection lets go; later calls then find no link and fail with
    // XHTTP_E_NO_HANDLE or ERROR_INVALID_HANDLE.
    if (!out.inTime) link_.reset();
    return out;
}

// Summed in 64 bits so two large timeouts cannot wrap; 30000 + 60000 gives 90000 ms.
DWORD XHttp::SendMs() const {
    const uint64_t ms = uint64_t(options_.connectTimeout) + options_.receiveTimeout;
    return ms < 0xFFFFFFFEu ? DWORD(ms) : 0xFFFFFFFEu;
}

// Closed in the reverse order of opening, each only if it was opened.
XHttp::Link::~Link() {
    if (request) ::InternetCloseHandle(request);
    if (connection) ::InternetCloseHandle(connection);
    if (session) ::InternetCloseHandle(session);
}

// Dropping this share closes the handles now, or later on the guard's helper if it still holds the
// link.
void XHttp::Close() { link_.reset(); }

// Bytes from 0x21 to 0x7E pass unchanged, '%' included, so an already escaped URL keeps its
// escapes; "a b" becomes "a%20b" and "é" (UTF-8 C3 A9) becomes "%C3%A9".
std::string XHttp::EscapeUrl(const std::wstring& url) {
    const std::string utf8 = WideToUtf8(url);
    std::string out;
    out.reserve(utf8.size());
    for (unsigned char b : utf8) {
        // A raw space, control or 0x7F would end or corrupt the request line.
        if (b <= 0x20 || b >= 0x7F) {
            char hex[4];
            snprintf(hex, sizeof(hex), "%%%02X", b);
            out += hex;
        } else {
            out += char(b);
        }
    }
    return out;
}

std::wstring XHttp::RedactUrl(const std::wstring& url) {
    size_t scheme = url.find(L"://");
    if (scheme == std::wstring::npos) return url;
    size_t authStart = scheme + 3;
    size_t authEnd = url.find_first_of(L"/?#", authStart);
    if (authEnd == std::wstring::npos) authEnd = url.size();
    // The backward search starts at the authority's last character, so an '@' in the path or query
    // is never taken.
    size_t at = url.find_last_of(L'@', authEnd == 0 ? 0 : authEnd - 1);
    if (at == std::wstring::npos || at < authStart || at >= authEnd) return url;
    return url.substr(0, authStart) + L"***@" + url.substr(at + 1);
}

// Also serves each redirect hop, so it resets the answer state and url_, against which the next
// relative Location is resolved.
bool XHttp::Connect(const std::wstring& url) {
    Close();
    error_.clear();
    contentLength_ = -1;
    statusCode_ = 0;
    location_.clear();
    url_ = url;
    if (!AllocParts(host_, kHostSize)) return Fail(XHttpCode(XHTTP_E_NO_MEMORY));
    // Each part is reallocated per call, so parts from an earlier URL never survive into this one.
    if (!AllocParts(scheme_, kSchemeSize) || !AllocParts(path_, kPathSize) || !AllocParts(extra_, kExtraSize) ||
        !AllocParts(user_, kUserSize) || !AllocParts(password_, kPasswordSize))
        return Fail(XHttpCode(XHTTP_E_NO_MEMORY));

    std::string escaped = EscapeUrl(url);
    URL_COMPONENTSA uc{};
    uc.dwStructSize = sizeof(uc);
    uc.lpszScheme = scheme_.get();
    uc.dwSchemeLength = kSchemeSize;
    uc.lpszHostName = host_.get();
    uc.dwHostNameLength = kHostSize;
    uc.lpszUrlPath = path_.get();
    uc.dwUrlPathLength = kPathSize;
    uc.lpszExtraInfo = extra_.get();
    uc.dwExtraInfoLength = kExtraSize;
    uc.lpszUserName = user_.get();
    uc.dwUserNameLength = kUserSize;
    uc.lpszPassword = password_.get();
    uc.dwPasswordLength = kPasswordSize;
    // The escaped bytes are split, so the parts and the later request object are already escaped.
    if (!::InternetCrackUrlA(escaped.c_str(), DWORD(escaped.size()), 0, &uc))
        return Fail(XHttpCode(XHTTP_E_CRACK_URL), ::GetLastError());
    // nPort holds the URL's explicit port or the scheme's default.
    port_ = uc.nPort;
    https_ = uc.nScheme == INTERNET_SCHEME_HTTPS;

    flags_ = kBaseFlags | INTERNET_FLAG_NO_AUTO_REDIRECT;  // SendRequest follows them itself
    if (https_) flags_ |= INTERNET_FLAG_SECURE;

    // The link is stored before any handle exists, so a failure below leaves the handles opened so
    // far for Close or the destructor to release.
    link_.reset(new (std::nothrow) Link);
    if (!link_) return Fail(XHttpCode(XHTTP_E_NO_MEMORY));
    const HINTERNET session =
        ::InternetOpenW(options_.agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session) return Fail(XHttpCode(XHTTP_E_OPEN), ::GetLastError());
    link_->session = session;
    // Its requests tell the guard which phase they are in (the context must
    // not be 0 for WinINet to call it).
    ::InternetSetStatusCallbackW(session, &XHttpGuard::OnStatus);
    DWORD v = options_.connectTimeout;
    ::InternetSetOptionW(session, INTERNET_OPTION_CONNECT_TIMEOUT, &v, sizeof(v));
    v = options_.receiveTimeout;
    ::InternetSetOptionW(session, INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT, &v, sizeof(v));
    v = options_.connectRetries;
    ::InternetSetOptionW(session, INTERNET_OPTION_CONNECT_RETRIES, &v, sizeof(v));
    // Given on the null handle, so the limit applies to the whole process, not just this session.
    if (options_.connectionsPerServer) {
        v = options_.connectionsPerServer;
        ::InternetSetOptionW(nullptr, INTERNET_OPTION_MAX_CONNS_PER_SERVER, &v, sizeof(v));
    }

    // Context 1 is the non-zero value the status callback needs; an empty user or password is
    // passed as null.
    link_->connection = ::InternetConnectA(session, host_.get(), port_, user_[0] ? user_.get() : nullptr,
                                           password_[0] ? password_.get() : nullptr, INTERNET_SERVICE_HTTP, 0, 1);
    if (!link_->connection) return Fail(XHttpCode(XHTTP_E_CONNECT), ::GetLastError());
    return true;
}

// Needs Connect first; a request still open from an earlier send on this connection is closed and
// replaced.
bool XHttp::OpenRequest(const char* verb) {
    if (!link_ || !link_->connection) return Fail(XHttpCode(XHTTP_E_NO_HANDLE));
    if (link_->request) {
        ::InternetCloseHandle(link_->request);
        link_->request = nullptr;
    }
    // Path plus extra info puts the query and fragment back after the path.
    std::string object = std::string(path_.get()) + extra_.get();
    const char* accept[] = {"*/*", nullptr};
    // HTTP/1.0: WinINet decodes a chunked body itself and hides its framing
    // (a broken or overflowing chunk size still ends as a success), so the
    // requests ask for answers that HTTP/1.1 servers may not send chunked.
    const HINTERNET request =
        ::HttpOpenRequestA(link_->connection, verb, object.c_str(), "HTTP/1.0", nullptr, accept, flags_, 1);
    if (!request) return Fail(XHttpCode(XHTTP_E_OPEN_REQUEST), ::GetLastError());
    link_->request = request;
    // Set on the request itself: Wine does not pass the session's value on,
    // and a silent server would hold the download for ever.
    DWORD t = options_.receiveTimeout;
    ::InternetSetOptionW(request, INTERNET_OPTION_RECEIVE_TIMEOUT, &t, sizeof(t));
    ::InternetSetOptionW(request, INTERNET_OPTION_SEND_TIMEOUT, &t, sizeof(t));
    // Only HTTPS requests get the relaxed checks, and only when the options ask for them.
    if (https_ && options_.ignoreCertificateErrors) SetSecurityFlags();
    return true;
}

// Adds to the flags WinINet already holds; if the query fails, flags stays 0 and only the ignore
// bits are set.
void XHttp::SetSecurityFlags() {
    DWORD flags = 0, size = sizeof(flags);
    ::InternetQueryOptionW(link_->request, INTERNET_OPTION_SECURITY_FLAGS, &flags, &size);
    flags |= kIgnoreCertificateFlags;
    ::InternetSetOptionW(link_->request, INTERNET_OPTION_SECURITY_FLAGS, &flags, sizeof(flags));
}

bool XHttp::IsCertificateError(DWORD e) {
    switch (e) {
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:
    case ERROR_INTERNET_INVALID_CA:
    case ERROR_INTERNET_SEC_CERT_ERRORS:
    case ERROR_INTERNET_SEC_CERT_NO_REV:
    case ERROR_INTERNET_SEC_CERT_REV_FAILED:
    case ERROR_INTERNET_SEC_INVALID_CERT:
    case ERROR_INTERNET_SEC_CERT_REVOKED:
        return true;
    default:
        return false;
    }
}

// The send and the header read run together on the guard's helper, so one deadline covers both.
bool XHttp::SendOnce() {
    const XHttpGuard::Outcome out = Guarded(
        [](Link& link) {
            if (!::HttpSendRequestW(link.request, nullptr, 0, nullptr, 0)) return FALSE;
            link.answer.Read(link.request);
            return TRUE;
        },
        SendMs());
    if (out.inTime && out.result) return true;
    const DWORD e = out.error;
    // The setup build reports any certificate failure as its own plain code 99 rather than as a
    // send failure.
    if (xbuild::kHttpCertificateCode && IsCertificateError(e)) return Fail(XHTTP_SETUP_E_CERTIFICATE, e);
    return Fail(XHttpCode(XHTTP_E_SEND), e);
}

namespace {

// "HTTP/1.x" and at least one header line. WinINet makes up
// "HTTP/1.0 200 OK" without any header for an answer that has no status line
// (garbage, HTTP/0.9), and would pass the bytes on as the body.
bool HasHttp1StatusLine(HINTERNET request) {
    // One char short of the buffer keeps a zero at its end even when the version fills it.
    char version[32] = {};
    DWORD size = sizeof(version) - 1, index = 0;
    if (!::HttpQueryInfoA(request, HTTP_QUERY_VERSION, version, &size, &index) || strncmp(version, "HTTP/1.", 7) != 0)
        return false;
    // A null buffer makes the query report the needed byte count in size.
    size = 0;
    index = 0;
    ::HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &size, &index);
    if (size == 0) return false;
    // One spare char in case the returned text needs a terminator.
    std::string raw(size + 1, '\0');
    index = 0;
    if (!::HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, &raw[0], &size, &index)) return false;
    raw.resize(size);
    size_t firstLineEnd = raw.find("\r\n");
    // "HTTP/1.0 200 OK\r\n\r\n" ends its first line at 15 with "\r\n\r\n" right there, so it has
    // no header line and fails.
    return firstLineEnd != std::string::npos && raw.size() > firstLineEnd + 2 &&
           raw.compare(firstLineEnd, 4, "\r\n\r\n") != 0;
}

// Any Transfer-Encoding header, whatever its value.
bool HasTransferEncoding(HINTERNET request) {
    char value[64];
    DWORD size = sizeof(value) - 1, index = 0;
    return ::HttpQueryInfoA(request, HTTP_QUERY_TRANSFER_ENCODING, value, &size, &index) ||
           ::GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

// A Content-Length is digits alone; anything else (a sign, a fraction, text,
// a value beyond 63 bits) is a broken answer.
bool ParseContentLength(const char* text, int64_t* length) {
    // " 42 " yields 42; "", "+5", "4.2" and "42x" fail.
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p < '0' || *p > '9') return false;
    int64_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Checks before multiplying that n*10 plus the digit stays within INT64_MAX, so
        // 9223372036854775808 fails instead of wrapping.
        if (n > (INT64_MAX - (*p - '0')) / 10) return false;
        n = n * 10 + (*p - '0');
    }
    while (*p == ' ' || *p == '\t') ++p;
    if (*p) return false;
    *length = n;
    return true;
}

// Resolves a Location against the current URL; an empty result means it could not be combined.
std::wstring CombineUrl(const std::wstring& base, const std::wstring& relative) {
    std::wstring out(4096, L'\0');
    DWORD size = DWORD(out.size());
    if (!::InternetCombineUrlW(base.c_str(), relative.c_str(), &out[0], &size, ICU_NO_ENCODE)) {
        // On ERROR_INSUFFICIENT_BUFFER size holds the needed length, and the second try gets that
        // plus a terminator.
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::wstring();
        out.assign(size + 1, L'\0');
        size = DWORD(out.size());
        if (!::InternetCombineUrlW(base.c_str(), relative.c_str(), &out[0], &size, ICU_NO_ENCODE))
            return std::wstring();
    }
    out.resize(size);
    return out;
}

// Redirects are kept to http and https only; the prefixes compare case-insensitively.
bool IsHttpUrl(const std::wstring& url) {
    return _wcsnicmp(url.c_str(), L"http://", 7) == 0 || _wcsnicmp(url.c_str(), L"https://", 8) == 0;
}

}  // namespace

void XHttp::Answer::Read(HINTERNET request) {
    *this = Answer();
    // Fields past the first failing check keep their defaults, so a later field is set only when
    // every earlier check passed.
    DWORD size = sizeof(status) - 1, index = 0;
    hasStatus = ::HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE, status, &size, &index) != FALSE;
    statusError = ::GetLastError();
    if (!hasStatus) return;
    size = 0;
    index = 0;
    ::HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &size, &index);
    // The size probe alone decides this, before any big block is copied for the HTTP/1.x check.
    tooLarge = size > kMaxHeaderBytes;
    if (tooLarge) return;
    http1 = HasHttp1StatusLine(request);
    if (!http1) return;
    transferEncoding = HasTransferEncoding(request);
    if (transferEncoding) return;
    size = sizeof(contentLength) - 1;
    index = 0;
    hasContentLength = ::HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, contentLength, &size, &index) != FALSE;

    // 1024 chars first; on ERROR_INSUFFICIENT_BUFFER the byte size WinINet reports, turned into
    // chars plus one, is used for a second try.
    location.assign(1024, L'\0');
    size = DWORD(location.size() * sizeof(wchar_t));
    index = 0;
    hasLocation = ::HttpQueryInfoW(request, HTTP_QUERY_LOCATION, &location[0], &size, &index) != FALSE;
    if (!hasLocation && ::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        location.assign(size / sizeof(wchar_t) + 1, L'\0');
        size = DWORD(location.size() * sizeof(wchar_t));
        index = 0;
        hasLocation = ::HttpQueryInfoW(request, HTTP_QUERY_LOCATION, &location[0], &size, &index) != FALSE;
    }
    // On success size is the byte count without the terminator, so halving it gives the chars to
    // keep.
    location.resize(hasLocation ? size / sizeof(wchar_t) : 0);
}

// Each call opens a new request on the current connection, so a resend after the proxy dialog goes
// out with the same headers.
bool XHttp::SendGet() {
    if (!OpenRequest("GET")) return false;
    if (!options_.extraHeaders.empty() &&
        !::HttpAddRequestHeadersW(link_->request, options_.extraHeaders.c_str(), DWORD(-1),
                                  HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE))
        return Fail(XHttpCode(XHTTP_E_ADD_HEADERS), ::GetLastError());
    if (!SendOnce()) return false;
    // The dialog is shown only when both options allow it and the answer is 407.
    if (options_.proxyAuthDialog && options_.proxyDialogOwner) {
        const Answer& sent = link_->answer;
        if (sent.hasStatus && atoi(sent.status) == HTTP_STATUS_PROXY_AUTH_REQ) {
            DWORD answer =
                ::InternetErrorDlg(options_.proxyDialogOwner, link_->request, ERROR_INTERNET_INCORRECT_PASSWORD,
                                   FLAGS_ERROR_UI_FILTER_FOR_ERRORS | FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS |
                                       FLAGS_ERROR_UI_FLAGS_GENERATE_DATA,
                                   nullptr);
            // ERROR_INTERNET_FORCE_RETRY means the dialog took new credentials, so the request is
            // sent once more and its answer replaces the 407; any other choice keeps the 407,
            // which QueryResponse fails as 4xx.
            if (answer == ERROR_INTERNET_FORCE_RETRY && !SendOnce()) return false;
        }
    }
    return true;
}

// Returns true on a final 2xx, or on a 3xx when noAutoRedirect is set, because QueryResponse then
// succeeds.
bool XHttp::SendRequest() {
    // Redirects are followed here rather than by WinINet, which follows a
    // loop for ever.
    for (int redirects = 0;; ++redirects) {
        if (!SendGet()) return false;
        if (QueryResponse()) return true;
        // Only a 3xx that QueryResponse refused and that carries a Location is followed; any other
        // failure ends the loop with its own error.
        if (!XHttpIs(error_, XHTTP_E_STATUS_3XX) || location_.empty()) return false;
        // With kMaxRedirects 10, redirects 0 to 9 are followed and the eleventh 3xx fails here.
        if (redirects >= kMaxRedirects) return Fail(XHttpCode(XHTTP_E_TOO_MANY_REDIRECTS));
        // Combined with url_ of the hop just answered, so a relative Location chains from the
        // latest URL.
        const std::wstring next = CombineUrl(url_, location_);
        if (next.empty() || !IsHttpUrl(next)) return Fail(XHttpCode(XHTTP_E_STATUS_3XX));
        if (!Connect(next)) return false;
    }
}

// Judges the answer read with the send; statusCode_ is set once the status line is known to be
// real, even if a later check fails.
bool XHttp::QueryResponse() {
    if (!requestHandle()) return Fail(XHttpCode(XHTTP_E_NO_HANDLE));
    // Reset before any check so a failed answer leaves no length or count from an earlier one.
    contentLength_ = -1;
    bodyRead_ = 0;
    const Answer& answer = link_->answer;
    if (!answer.hasStatus) return Fail(XHttpCode(XHTTP_E_NO_STATUS), answer.statusError);
    const DWORD sys = answer.statusError;
    // Without a real status line the made-up 200 is no status at all.
    if (answer.tooLarge || !answer.http1) return Fail(XHttpCode(XHTTP_E_BAD_RESPONSE));
    statusCode_ = atoi(answer.status);
    // No transfer coding may answer an HTTP/1.0 request (see OpenRequest).
    if (answer.transferEncoding) return Fail(XHttpCode(XHTTP_E_BAD_RESPONSE));
    if (answer.hasContentLength && !ParseContentLength(answer.contentLength, &contentLength_))
        return Fail(XHttpCode(XHTTP_E_BAD_RESPONSE));
    if (answer.hasLocation) location_ = answer.location;

    // Judged by the first digit of the status text; a 3xx with automatic redirects fails as
    // XHTTP_E_STATUS_3XX so SendRequest can follow location_.
    switch (answer.status[0]) {
    case '2': break;
    case '3':
        if (!options_.noAutoRedirect) return Fail(XHttpCode(XHTTP_E_STATUS_3XX), sys);
        break;
    case '1': return Fail(XHttpCode(XHTTP_E_STATUS_1XX), sys);
    case '4': return Fail(XHttpCode(XHTTP_E_STATUS_4XX), sys);
    case '5': return Fail(XHttpCode(XHTTP_E_STATUS_5XX), sys);
    default: return Fail(XHttpCode(XHTTP_E_STATUS_OTHER), sys);
    }
    return true;
}

// contentLength_ and bodyRead_ come from QueryResponse, so it must succeed before the first chunk.
bool XHttp::ReadChunk(void* buffer, DWORD size, DWORD* got) {
    *got = 0;
    const HINTERNET request = requestHandle();
    if (!request) return Fail(XHttpCode(XHTTP_E_NO_HANDLE));
    DWORD available = 0;
    if (!::InternetQueryDataAvailable(request, &available, 0, 0))
        return Fail(XHttpCode(XHTTP_E_QUERY_DATA), ::GetLastError());
    // A blocking read waits until the whole size has arrived; asking for what
    // is there keeps progress, stop requests and cancels timely.
    if (available > 0 && available < size) size = available;
    // With 1000 bytes waiting and size 4096 only 1000 are asked for; with none reported the full
    // size is asked and the call blocks until data or the end.
    if (!::InternetReadFile(request, buffer, size, got)) return Fail(XHttpCode(XHTTP_E_READ), ::GetLastError());
    // Counts every byte, so a Content-Length of 100 fails once the total passes 100.
    bodyRead_ += *got;
    // More than announced: the length or the body is wrong, keep neither.
    if (contentLength_ >= 0 && bodyRead_ > contentLength_) return Fail(XHttpCode(XHTTP_E_BAD_RESPONSE));
    // Wine reports a dropped connection as a normal end: a body shorter than
    // announced was cut off.
    if (*got == 0 && contentLength_ >= 0 && bodyRead_ < contentLength_)
        return Fail(XHttpCode(XHTTP_E_READ), ERROR_INTERNET_CONNECTION_ABORTED);
    return true;
}

// Gives up on any other posting error, or once 1000 ms have passed.
bool XHttp::PostWithRetry(HWND owner, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!owner) return false;
    DWORD start = ::GetTickCount();
    for (;;) {
        if (FoundationSeams().postMessage(owner, msg, wParam, lParam)) return true;
        if (::GetLastError() != ERROR_NOT_ENOUGH_QUOTA) return false;
        // The unsigned subtraction still gives the elapsed time when the tick count wraps.
        if (::GetTickCount() - start >= 1000) return false;
        ::Sleep(20);
    }
}

// Both messages carry the request id, so the owner can pair them.
void XHttp::PostError(HWND owner, uint32_t id, uint32_t code, uint32_t sysError) {
    if (!owner) return;
    PostWithRetry(owner, WM_XHTTP_ERR, id, LPARAM(code));
    PostWithRetry(owner, WM_XHTTP_ERR_SYS, id, LPARAM(sysError));
}

// Default options with only the agent replaced when one is given.
bool XHttp::Start(const std::wstring& url, XWriteStream* sink, HWND owner, const wchar_t* agent,
                  uint32_t* requestId) {
    XHttpOptions options;
    if (agent) options.agent = agent;
    return Start(url, sink, owner, options, requestId);
}

// Ownership of the request moves to the worker only after the thread exists; if it fails, the
// unique_ptr frees it here.
bool XHttp::Start(const std::wstring& url, XWriteStream* sink, HWND owner, const XHttpOptions& options,
                  uint32_t* requestId) {
    auto request = std::make_unique<XHttpRequest>();
    request->url = url;
    request->sink = sink;
    request->owner = owner;
    request->options = options;
    // The atomic increment keeps ids unique across threads calling Start at once.
    request->id = ++g_nextRequestId;
    if (requestId) *requestId = request->id;
    unsigned threadId = 0;
    // Suspended until the handle is stored: the worker closes it when it ends.
    HANDLE thread = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, &XHttp::ThreadProc, request.get(), CREATE_SUSPENDED, &threadId));
    if (!thread) return false;
    request->thread = thread;
    request->threadId = threadId;
    // From here the worker's unique_ptr owns and frees the request.
    request.release();
    ::ResumeThread(thread);
    return true;
}

// Messages go out in this order: WM_XHTTP_START with the content length (-1 when unknown) or the
// error pair, progress per chunk, errors, and always WM_XHTTP_COMPLETE last.
unsigned __stdcall XHttp::ThreadProc(void* param) {
    std::unique_ptr<XHttpRequest> request(static_cast<XHttpRequest*>(param));
    const HWND owner = request->owner;
    const uint32_t id = request->id;
    bool ok = false;
    {
        // Scoped so the connection closes its handles before WM_XHTTP_COMPLETE is posted.
        XHttp http(request->options);
        if (!http.Connect(request->url) || !http.SendRequest()) {
            PostError(owner, id, http.lastError().code, http.lastError().sysError);
        } else {
            PostWithRetry(owner, WM_XHTTP_START, id, LPARAM(http.contentLength()));
            uint8_t buffer[kReadBufferSize];
            int64_t total = 0;
            for (;;) {
                DWORD got = 0;
                if (!http.ReadChunk(buffer, sizeof(buffer), &got)) {
                    PostError(owner, id, http.lastError().code, http.lastError().sysError);
                    break;
                }
                if (got == 0) {
                    ok = true;
                    break;
                }
                // Without a sink the body is still read and counted, then dropped.
                if (request->sink && !request->sink->Write(buffer, got)) {
                    PostError(owner, id, XHttpCode(XHTTP_E_SINK), 0);
                    break;
                }
                total += got;
                // Posted once, with no retry, so a full queue drops a progress message; the total
                // goes as its low 32 bits.
                if (owner) FoundationSeams().postMessage(owner, WM_XHTTP_PROGRESS, id, LPARAM(DWORD(total)));
            }
        }
    }
    // lParam is 1 only when the body ended with a zero-byte read and every chunk was written.
    PostWithRetry(owner, WM_XHTTP_COMPLETE, id, ok ? 1 : 0);
    ::CloseHandle(request->thread);
    return 0;
}
