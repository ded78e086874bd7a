#include "foundation/XSignature.h"
#include "foundation/XTrustCalls.h"
#include <softpub.h>

wchar_t* GetCertSubjectText(PCCERT_CONTEXT cert) {
    if (!cert) return nullptr;
    DWORD stringType = CERT_X500_NAME_STR;
    const DWORD n = ::CertGetNameStringW(cert, CERT_NAME_RDN_TYPE, 0, &stringType, nullptr, 0);
    if (n <= 1) return nullptr;  // only the terminator: no name
    auto* text = static_cast<wchar_t*>(::LocalAlloc(LMEM_FIXED, n * sizeof(wchar_t)));
    if (!text) return nullptr;
    if (::CertGetNameStringW(cert, CERT_NAME_RDN_TYPE, 0, &stringType, text, n) <= 1) {
        ::LocalFree(text);
        return nullptr;
    }
    return text;
}

std::wstring GetCertCommonName(PCCERT_CONTEXT cert) {
    if (!cert) return {};
    char oid[] = szOID_COMMON_NAME;
    const DWORD n = ::CertGetNameStringW(cert, CERT_NAME_ATTR_TYPE, 0, oid, nullptr, 0);
    if (n <= 1) return {};
    std::wstring name(n, L'\0');
    const DWORD got = ::CertGetNameStringW(cert, CERT_NAME_ATTR_TYPE, 0, oid, name.data(), n);
    if (got <= 1) return {};
    name.resize(got - 1);
    return name;
}

namespace {

// WinVerifyTrust on the path; on success `onSigner` sees the first signer's
// certificate. The file is always named by its path: Wine's check answered
// "trusted" for an unsigned program when it was given an open handle
// (measured), so a caller that must keep the file unchanged holds it open
// with writing and deleting denied while the path is checked.
template <class OnSigner>
bool VerifyTrust(const std::wstring& path, OnSigner onSigner) {
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const HWND noWindow = static_cast<HWND>(INVALID_HANDLE_VALUE);  // no UI at all

    const LONG result = xtrust::VerifyTrust(noWindow, &action, &data);
    if (result == 0) {
        CRYPT_PROVIDER_DATA* prov = xtrust::ProvDataFromStateData(data.hWVTStateData);
        CRYPT_PROVIDER_SGNR* sgnr = prov ? xtrust::SignerFromChain(prov, 0, FALSE, 0) : nullptr;
        CRYPT_PROVIDER_CERT* cert = sgnr ? xtrust::CertFromChain(sgnr, 0) : nullptr;
        if (cert && cert->pCert) onSigner(cert->pCert);
    }
    // The verify call keeps state until it is closed, whatever the result.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    xtrust::VerifyTrust(noWindow, &action, &data);
    return result == 0;
}

}  // namespace

bool VerifyExeSignature(const std::wstring& path, std::wstring* signer) {
    if (signer) signer->clear();
    return VerifyTrust(path, [&](PCCERT_CONTEXT cert) {
        if (!signer) return;
        if (wchar_t* subject = GetCertSubjectText(cert)) {
            *signer = subject;
            ::LocalFree(subject);
        }
    });
}

bool VerifyExeSignerCommonName(const std::wstring& path, std::wstring* commonName) {
    if (commonName) commonName->clear();
    return VerifyTrust(path, [&](PCCERT_CONTEXT cert) {
        if (commonName) *commonName = GetCertCommonName(cert);
    });
}
