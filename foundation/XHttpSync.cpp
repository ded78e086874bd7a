// The setup program's synchronous half of the downloader: GET into a stream
// or a text, a status-only request, and the multipart POST of its reports.
#include "foundation/XHttp.h"
#include "foundation/XMemoryWriteStream.h"
#include "foundation/XWriteStream.h"
#include <cstdio>
#include <cstring>

// Separates the parts of each form body and is named in BeginPost's Content-Type, so both use this
// one constant.
const char XHttp::kFormBoundary[] = "--==XHTTP_BOUNDARY_2848588jklJKL";

// Reads until a zero-length chunk; a null sink drains the body without keeping it, and a refused
// write fails with XHTTP_E_SINK.
bool XHttp::ReadResponse(XWriteStream* sink) {
    uint8_t buffer[kReadBufferSize];
    for (;;) {
        DWORD got = 0;
        if (!ReadChunk(buffer, sizeof(buffer), &got)) return false;
        if (got == 0) return true;
        if (sink && !sink->Write(buffer, got)) return Fail(XHttpCode(XHTTP_E_SINK));
    }
}

bool XHttp::ReadResponse(std::string* text) {
    // Only appends: Seek ignores its target and reports the size.
    struct StringSink : XWriteStream {
        std::string* out;
        bool Write(const void* data, int64_t length) override {
            out->append(static_cast<const char*>(data), size_t(length));
            return true;
        }
        int64_t Seek(int64_t) override { return int64_t(out->size()); }
        int64_t Tell() override { return int64_t(out->size()); }
        int64_t GetSize() override { return int64_t(out->size()); }
    } sink;
    // The text holds only this answer's body, or the part that arrived before a failure.
    text->clear();
    sink.out = text;
    return ReadResponse(&sink);
}

bool XHttp::Get(const wchar_t* agent, const std::wstring& url, XMemoryWriteStream* out, XErrorPair* error) {
    XHttpOptions options;
    if (agent) options.agent = agent;
    return Get(options, url, out, error);
}

bool XHttp::Get(const XHttpOptions& options, const std::wstring& url, XMemoryWriteStream* out, XErrorPair* error) {
    XHttp http(options);
    // Each step runs only after the one before it succeeds; the error is copied out even on
    // success.
    bool ok = http.Connect(url) && http.SendRequest() && http.ReadResponse(out);
    if (error) *error = http.lastError();
    return ok;
}

int XHttp::GetStatus(const wchar_t* agent, const std::wstring& url, XErrorPair* error) {
    XHttpOptions options;
    if (agent) options.agent = agent;
    XHttp http(options);
    if (http.Connect(url)) http.SendRequest();  // a 4xx or 5xx still has its status
    if (error) *error = http.lastError();
    return http.statusCode();
}

bool XHttp::AddFormField(XWriteStream* body, const char* name, const char* text) {
    // A null text gives an empty part.
    return AddFormPart(body, name, text, text ? strlen(text) : 0, nullptr);
}

bool XHttp::AddFormPart(XWriteStream* body, const char* name, const void* data, size_t length,
                        const char* fileName) {
    // A part is the boundary line, its disposition with an optional file name, a blank line, the
    // data, and CRLF.
    std::string head = std::string("--") + kFormBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"";
    if (fileName) head += std::string("; filename=\"") + fileName + "\"";
    head += "\r\n\r\n";
    return body->Write(head.data(), int64_t(head.size())) && (length == 0 || body->Write(data, int64_t(length))) &&
           body->Write("\r\n", 2);
}

bool XHttp::EndForm(XWriteStream* body) {
    // The closing boundary ends with "--" and has no CRLF after it.
    std::string tail = std::string("--") + kFormBoundary + "--";
    return body->Write(tail.data(), int64_t(tail.size()));
}

// Starts a POST whose body WriteBody then sends in pieces and EndPost finishes; the total given
// here must match the bytes written.
bool XHttp::BeginPost(uint32_t bodyLength) {
    if (!OpenRequest("POST")) return false;
    wchar_t headers[256];
    swprintf(headers, 256, L"Content-Size: %u\r\nContent-Type: multipart/form-data; boundary=%hs\r\n", bodyLength,
             kFormBoundary);
    // With a length of -1, WinINet measures the headers up to their terminating null.
    if (!::HttpAddRequestHeadersW(link_->request, headers, DWORD(-1), HTTP_ADDREQ_FLAG_REPLACE | HTTP_ADDREQ_FLAG_ADD))
        return Fail(XHttpCode(XHTTP_E_ADD_HEADERS), ::GetLastError());
    const XHttpGuard::Outcome out = Guarded(
        [bodyLength](Link& link) {
            INTERNET_BUFFERSW buffers{};
            buffers.dwStructSize = sizeof(buffers);
            buffers.dwBufferTotal = bodyLength;
            return ::HttpSendRequestExW(link.request, &buffers, nullptr, HSR_INITIATE, 0);
        },
        SendMs());
    // A late call fails like a refused one; certificate errors get their own code.
    if (!out.inTime || !out.result)
        return Fail(IsCertificateError(out.error) ? XHTTP_SETUP_E_CERTIFICATE : XHTTP_SETUP_E_POST_SEND, out.error);
    return true;
}

bool XHttp::WriteBody(const void* data, uint32_t length) {
    const HINTERNET request = requestHandle();
    if (!request) return Fail(XHTTP_SETUP_E_POST_WRITE, ERROR_INVALID_HANDLE);
    const auto* p = static_cast<const uint8_t*>(data);
    // InternetWriteFile may take fewer bytes than offered, so the rest is sent again; zero written
    // would loop forever and counts as an aborted connection.
    while (length) {
        DWORD written = 0;
        if (!::InternetWriteFile(request, p, length, &written))
            return Fail(XHTTP_SETUP_E_POST_WRITE, ::GetLastError());
        if (written == 0) return Fail(XHTTP_SETUP_E_POST_WRITE, ERROR_INTERNET_CONNECTION_ABORTED);
        p += written;
        length -= written;
    }
    return true;
}

bool XHttp::EndPost() {
    if (!requestHandle()) return Fail(XHTTP_SETUP_E_POST_END, ERROR_INVALID_HANDLE);
    const XHttpGuard::Outcome out = Guarded(
        [](Link& link) {
            if (!::HttpEndRequestW(link.request, nullptr, HSR_INITIATE, 0)) return FALSE;
            // Reading the answer inside the guarded call keeps its header block on the helper and
            // under the deadline.
            link.answer.Read(link.request);
            return TRUE;
        },
        options_.receiveTimeout);
    if (!out.inTime || !out.result) return Fail(XHTTP_SETUP_E_POST_END, out.error);
    // The request ended, but an answer marked too large still fails.
    if (link_->answer.tooLarge) return Fail(XHttpCode(XHTTP_E_BAD_RESPONSE));
    return true;
}
