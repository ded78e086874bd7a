// The trust calls of foundation/XTrustCalls.h for a test executable: with a
// TrustAs alive they answer as it says, otherwise they call the system.
// Linked as an object of its own, these definitions keep the library's
// member with the system calls out of the executable.
#include "tests/support/trust/FakeTrustCalls.h"

#include <softpub.h>

#include "foundation/XTrustCalls.h"

namespace nftest {
namespace {
TrustAs* g_active = nullptr;
}  // namespace

TrustAs::TrustAs(PCCERT_CONTEXT signer) : saved_(g_active) {
    cert.pCert = signer;
    if (signer) g_active = this;
}

TrustAs::~TrustAs() {
    if (g_active == this) g_active = saved_;
}

TrustAs* TrustAs::Active() { return g_active; }

}  // namespace nftest

namespace xtrust {

LONG VerifyTrust(HWND window, GUID* action, WINTRUST_DATA* data) {
    nftest::TrustAs* fake = nftest::TrustAs::Active();
    if (!fake) return ::WinVerifyTrust(window, action, data);
    fake->actions.push_back(data->dwStateAction);
    fake->path = data->dwUnionChoice == WTD_CHOICE_FILE && data->pFile && data->pFile->pcwszFilePath
                     ? data->pFile->pcwszFilePath
                     : L"";
    fake->window = window;
    fake->uiChoice = data->dwUIChoice;
    data->hWVTStateData = reinterpret_cast<HANDLE>(&fake->prov);
    return fake->result;
}

CRYPT_PROVIDER_DATA* ProvDataFromStateData(HANDLE state) {
    nftest::TrustAs* fake = nftest::TrustAs::Active();
    if (fake && state == reinterpret_cast<HANDLE>(&fake->prov)) return &fake->prov;
    return ::WTHelperProvDataFromStateData(state);
}

CRYPT_PROVIDER_SGNR* SignerFromChain(CRYPT_PROVIDER_DATA* prov, DWORD signer, BOOL counterSigner,
                                     DWORD counterSignerIndex) {
    nftest::TrustAs* fake = nftest::TrustAs::Active();
    if (fake && prov == &fake->prov) return signer == 0 ? &fake->sgnr : nullptr;
    return ::WTHelperGetProvSignerFromChain(prov, signer, counterSigner, counterSignerIndex);
}

CRYPT_PROVIDER_CERT* CertFromChain(CRYPT_PROVIDER_SGNR* signer, DWORD cert) {
    nftest::TrustAs* fake = nftest::TrustAs::Active();
    if (fake && signer == &fake->sgnr) return cert == 0 ? &fake->cert : nullptr;
    return ::WTHelperGetProvCertFromChain(signer, cert);
}

}  // namespace xtrust
