#pragma once
// Authenticode check of a downloaded program: is it trusted, and who signed it.
// The system calls it makes are in foundation/XTrustCalls.h.
#ifndef NF_SETUP_BUILD
#include <windows.h>
#include <wincrypt.h>
#include <wintrust.h>
#include <string>

// The certificate's subject as an X.500 name text (CN=..., O=..., ...), in a
// LocalAlloc block the caller frees with LocalFree; null when the name is empty.
wchar_t* GetCertSubjectText(PCCERT_CONTEXT cert);

// WinVerifyTrust (generic verify v2, no UI, no revocation check). True when
// the file is trusted; `signer` then holds the first signer certificate's
// subject. Any other result is false with an empty signer.
bool VerifyExeSignature(const std::wstring& path, std::wstring* signer);

// The common name of the certificate's subject: the CN attribute itself,
// not a search in the subject text (an organisation field or a longer name
// that holds the maker's name does not pass as the maker). Empty when the
// subject has no common name.
std::wstring GetCertCommonName(PCCERT_CONTEXT cert);

// VerifyExeSignature giving the first signer's common name when trusted. A
// caller that starts the file afterwards holds it open with writing and
// deleting denied from before this check until the start has returned.
bool VerifyExeSignerCommonName(const std::wstring& path, std::wstring* commonName);

#endif  // NF_SETUP_BUILD
