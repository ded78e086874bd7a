#pragma once
// A trust check that answers what a test chooses, for the test executables
// that link FakeTrustCalls.cpp in place of the library's system calls (no
// file can be made trusted in the test prefix). Only such an executable may
// include this header.
#include <windows.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <string>
#include <vector>

namespace nftest {

// While alive, every trust check answers `result` and, when that is 0, names
// `signer` as the first signer; with a null signer nothing changes and the
// system answers. What the checks asked is recorded. One at a time.
class TrustAs {
public:
    explicit TrustAs(PCCERT_CONTEXT signer);
    ~TrustAs();
    TrustAs(const TrustAs&) = delete;
    TrustAs& operator=(const TrustAs&) = delete;

    LONG result = 0;
    std::vector<DWORD> actions;  // the state actions asked for, in order
    std::wstring path;           // the file last checked
    HWND window = nullptr;       // the window last given
    DWORD uiChoice = ~0u;        // the UI choice last given

    // The trust calls while one is alive (internal to the fake).
    static TrustAs* Active();
    CRYPT_PROVIDER_DATA prov{};
    CRYPT_PROVIDER_SGNR sgnr{};
    CRYPT_PROVIDER_CERT cert{};

private:
    TrustAs* saved_;
};

}  // namespace nftest
