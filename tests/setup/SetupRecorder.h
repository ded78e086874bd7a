#pragma once
// The local HTTP server of the setup tests that records every request as a
// file (tests/setup/data/record_server.py): the crash and error reports go
// there through NF_SETUP_TEST_SERVER.
#include <windows.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "tests/foundation/HttpTestServer.h"
#include "tests/support/TestSupport.h"

namespace setuptest {

// One recording server per test process; its records are files.
struct Recorder {
    Recorder() {
        const std::wstring name = nftest::HostStateFolderName(L"nf-setup-records");
        unixDir = std::wstring(L"/tmp/") + name;
        dir = std::wstring(L"Z:\\tmp\\") + name;
        server = std::make_unique<nftest::HttpTestServer>(L"record_server.py", unixDir);
    }
    ~Recorder() {
        server.reset();  // the server stops before its folder goes
        nftest::RemoveTree(dir);
    }
    static Recorder& Get() {
        static Recorder r;
        return r;
    }
    std::wstring Base() const { return L"http://127.0.0.1:" + std::to_wstring(server->port()); }
    std::vector<std::string> Take() {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW fd{};
        HANDLE find = ::FindFirstFileW((dir + L"\\*.req").c_str(), &fd);
        if (find != INVALID_HANDLE_VALUE) {
            do names.push_back(dir + L"\\" + fd.cFileName);
            while (::FindNextFileW(find, &fd));
            ::FindClose(find);
        }
        std::sort(names.begin(), names.end());
        std::vector<std::string> out;
        for (const auto& n : names) {
            const auto bytes = nftest::ReadFileBytes(n);
            out.emplace_back(bytes.begin(), bytes.end());
            ::DeleteFileW(n.c_str());
        }
        return out;
    }
    std::wstring unixDir, dir;
    std::unique_ptr<nftest::HttpTestServer> server;
};

}  // namespace setuptest
