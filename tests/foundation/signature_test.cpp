// Authenticode check through the library's own trust calls: certificate
// names, and the unsigned path as the system answers it. The trusted path is
// in signature_trusted_test.cpp, an executable with the trust calls faked.
#include <gtest/gtest.h>
#include "foundation/XPathUtil.h"
#include "foundation/XSignature.h"
#include "tests/foundation/SignatureTestCert.h"
#include "tests/support/TestSupport.h"
#include <softpub.h>
#include <string>
#include <vector>

namespace {

TEST(Signature, SubjectTextOfACertificate) {
    TestCert cert;
    ASSERT_NE(cert.get(), nullptr);
    wchar_t* text = GetCertSubjectText(cert.get());
    ASSERT_NE(text, nullptr);
    const std::wstring subject = text;
    ::LocalFree(text);
    EXPECT_NE(subject.find(L"CN=Nimbra Test Signer"), std::wstring::npos) << subject;
    EXPECT_NE(subject.find(L"O=Nimbra Test Maker"), std::wstring::npos) << subject;
    EXPECT_EQ(GetCertSubjectText(nullptr), nullptr);
}

TEST(Signature, UnsignedProgramIsNotTrusted) {
    std::wstring signer = L"left over";
    EXPECT_FALSE(VerifyExeSignature(GetModulePath(), &signer));  // this test program is unsigned
    EXPECT_TRUE(signer.empty());

    // What the system says about it (Wine and Windows alike).
    const std::wstring self = GetModulePath();
    WINTRUST_FILE_INFO file{sizeof file, self.c_str(), nullptr, nullptr};
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    EXPECT_EQ(::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data), TRUST_E_NOSIGNATURE);

    EXPECT_FALSE(VerifyExeSignature(L"C:\\no\\such\\program.exe", &signer));
}

// The maker check reads the common name itself: a longer name holding it, or
// the name only in the organisation field, is another signer.
TEST(Signature, CommonNameIsTheCnAttributeItself) {
    struct Case { const wchar_t* file; const wchar_t* commonName; };
    for (Case c : {Case{L"signers/exact.der", L"Nimbrafocus"}, Case{L"signers/suffix.der", L"Nimbrafocus Evil"},
                   Case{L"signers/orgonly.der", L"Someone Else"}}) {
        const std::vector<uint8_t> der = nftest::ReadFileBytes(nftest::TestDataPath(c.file));
        ASSERT_FALSE(der.empty()) << c.file;
        PCCERT_CONTEXT cert = ::CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()));
        ASSERT_NE(cert, nullptr) << c.file;
        EXPECT_EQ(GetCertCommonName(cert), c.commonName) << c.file;
        ::CertFreeCertificateContext(cert);
    }
    TestCert cert;
    EXPECT_EQ(GetCertCommonName(cert.get()), L"Nimbra Test Signer");
    EXPECT_EQ(GetCertCommonName(nullptr), L"");
}

// Without a signature there is no common name either.
TEST(Signature, UnsignedProgramGivesNoCommonName) {
    std::wstring cn = L"left over";
    EXPECT_FALSE(VerifyExeSignerCommonName(GetModulePath(), &cn));  // unsigned, the real check
    EXPECT_TRUE(cn.empty());
}

}  // namespace
