#pragma once
// The outside services the setup program talks to. Each host is one
// constant in SetupEndpoints.cpp; the shipped ones are names under the
// reserved ".invalid" domain, so nothing leaves the machine until real hosts
// are chosen. Only the x86_64 test build (NF_SETUP_TEST_BUILD) may redirect
// every service to the base URL in the environment variable
// NF_SETUP_TEST_SERVER (for example "http://127.0.0.1:8000").
#include <string>

enum class SetupService {
    LogServer,       // crash and error reports, install report
    VersionService,  // version information
    WebSite,         // product pages
};

// The base URL of the service ("scheme://host", no trailing '/') + path.
std::wstring ServiceUrl(SetupService service, const std::wstring& path);

// A URL on one of the shipped hosts (the package scripts name them) with its
// service's base put in, so the test build's redirection applies to it too;
// any other URL is returned as it is.
std::wstring RedirectServiceUrl(const std::wstring& url);
