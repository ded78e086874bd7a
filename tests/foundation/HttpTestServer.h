#pragma once
// Starts tests/foundation/data/http_test_server.py once per test process on
// 127.0.0.1 and stops it at exit. Wine runs Linux programs through
// CreateProcess; their process handle cannot be waited on, so the port comes
// back through a file under /tmp (Z:\tmp) and the server is stopped with a
// request (it also stops itself after 60 idle seconds).
#include <windows.h>
#include <wininet.h>
#include <string>
#include "tests/support/TestSupport.h"

namespace nftest {

class HttpTestServer {
public:
    static HttpTestServer& Get() {
        static HttpTestServer server;
        return server;
    }
    // Another server script of the test's data folder, with extra arguments
    // after the port file.
    explicit HttpTestServer(const std::wstring& script, const std::wstring& extraArgs = L"") { Start(script, extraArgs); }
    bool ok() const { return port_ != 0; }
    int port() const { return port_; }
    const std::string& error() const { return error_; }
    // "http://127.0.0.1:<port>" + path
    std::wstring Url(const std::wstring& path) const {
        return L"http://127.0.0.1:" + std::to_wstring(port_) + path;
    }
    ~HttpTestServer() {
        if (!port_) return;
        HINTERNET s = ::InternetOpenW(L"shutdown", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        if (s) {
            HINTERNET r = ::InternetOpenUrlW(s, Url(L"/__shutdown").c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0);
            if (r) ::InternetCloseHandle(r);
            ::InternetCloseHandle(s);
        }
    }

private:
    HttpTestServer() { Start(L"http_test_server.py", L""); }
    void Start(const std::wstring& script, const std::wstring& extraArgs) {
        const wchar_t* pythons[] = {L"Z:\\usr\\bin\\python3", L"Z:\\usr\\local\\bin\\python3"};
        const wchar_t* python = nullptr;
        for (auto p : pythons)
            if (::GetFileAttributesW(p) != INVALID_FILE_ATTRIBUTES) { python = p; break; }
        if (!python) { error_ = "no python3 under Z:\\usr\\bin or Z:\\usr\\local\\bin"; return; }
        // The test's data folder is Z:<unix path> (defined for each test executable).
#ifdef NF_TEST_DATA_DIR
        std::wstring data = L"" NF_TEST_DATA_DIR;
#else
        std::wstring data;
#endif
        if (data.size() < 2 || data.compare(0, 2, L"Z:") != 0) { error_ = "data folder is not a Z: path"; return; }
        std::wstring unixScript = data.substr(2) + L"/" + script;
        for (auto& c : unixScript) if (c == L'\\') c = L'/';
        const std::wstring name = HostStateFolderName(L"nf-http-test") + L".port";
        std::wstring portFile = std::wstring(L"Z:\\tmp\\") + name;
        std::wstring unixPortFile = std::wstring(L"/tmp/") + name;
        std::wstring cmd = std::wstring(python) + L" " + unixScript + L" " + unixPortFile;
        if (!extraArgs.empty()) cmd += L" " + extraArgs;
        STARTUPINFOW si{sizeof(si)};
        PROCESS_INFORMATION pi{};
        if (!::CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            error_ = "CreateProcess of python3 failed";
            return;
        }
        if (pi.hProcess) ::CloseHandle(pi.hProcess);
        if (pi.hThread) ::CloseHandle(pi.hThread);
        for (int i = 0; i < 200 && !port_; ++i) {
            auto bytes = ReadFileBytes(portFile);
            if (!bytes.empty()) port_ = atoi(std::string(bytes.begin(), bytes.end()).c_str());
            else ::Sleep(50);
        }
        ::DeleteFileW(portFile.c_str());
        if (!port_) error_ = "the server did not report its port";
    }
    int port_ = 0;
    std::string error_;
};

}  // namespace nftest
