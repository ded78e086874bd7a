// The system's trust calls behind the signature check. Keep this file to
// these four functions: a test executable that defines them itself must not
// need anything else from here.
#include "foundation/XTrustCalls.h"
#include <softpub.h>

namespace xtrust {

LONG VerifyTrust(HWND window, GUID* action, WINTRUST_DATA* data) {
    return ::WinVerifyTrust(window, action, data);
}

CRYPT_PROVIDER_DATA* ProvDataFromStateData(HANDLE state) {
    return ::WTHelperProvDataFromStateData(state);
}

CRYPT_PROVIDER_SGNR* SignerFromChain(CRYPT_PROVIDER_DATA* prov, DWORD signer, BOOL counterSigner,
                                     DWORD counterSignerIndex) {
    return ::WTHelperGetProvSignerFromChain(prov, signer, counterSigner, counterSignerIndex);
}

CRYPT_PROVIDER_CERT* CertFromChain(CRYPT_PROVIDER_SGNR* signer, DWORD cert) {
    return ::WTHelperGetProvCertFromChain(signer, cert);
}

}  // namespace xtrust
