#pragma once
// The four system trust calls the signature check makes (XSignature.cpp),
// each a direct call of the system in XTrustCalls.cpp. They are plain
// functions, not a table of pointers: nothing in the running program can
// swap the check for another. A test executable that needs a file to look
// signed links its own definitions of these functions
// (tests/support/trust/FakeTrustCalls.cpp); the linker then leaves the library's
// member out of that executable, and the shipped program always has these.
#ifndef NF_SETUP_BUILD
#include <windows.h>
#include <wincrypt.h>
#include <wintrust.h>

namespace xtrust {

LONG VerifyTrust(HWND window, GUID* action, WINTRUST_DATA* data);
CRYPT_PROVIDER_DATA* ProvDataFromStateData(HANDLE state);
CRYPT_PROVIDER_SGNR* SignerFromChain(CRYPT_PROVIDER_DATA* prov, DWORD signer, BOOL counterSigner,
                                     DWORD counterSignerIndex);
CRYPT_PROVIDER_CERT* CertFromChain(CRYPT_PROVIDER_SGNR* signer, DWORD cert);

}  // namespace xtrust
#endif  // NF_SETUP_BUILD
