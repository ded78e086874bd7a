// Authenticode check, the trusted path: this executable links the fake trust
// calls (no file can be made trusted in the test prefix), which answer with
// a chosen result and a chain holding the test certificate.
#include <gtest/gtest.h>
#include "foundation/XSignature.h"
#include "tests/foundation/SignatureTestCert.h"
#include "tests/support/trust/FakeTrustCalls.h"
#include <softpub.h>
#include <string>
#include <vector>

namespace {

TEST(Signature, TrustedFileReportsItsSignerAndClosesTheState) {
    TestCert cert;
    ASSERT_NE(cert.get(), nullptr);
    nftest::TrustAs fake(cert.get());

    struct Case { LONG result; bool trusted; };
    for (Case c : {Case{0, true}, Case{TRUST_E_NOSIGNATURE, false}, Case{CERT_E_UNTRUSTEDROOT, false}}) {
        fake.result = c.result;
        fake.actions.clear();
        std::wstring signer = L"left over";
        EXPECT_EQ(VerifyExeSignature(L"C:\\dl\\setup.exe", &signer), c.trusted) << std::hex << c.result;
        EXPECT_EQ(fake.window, static_cast<HWND>(INVALID_HANDLE_VALUE));
        EXPECT_EQ(fake.uiChoice, static_cast<DWORD>(WTD_UI_NONE));
        EXPECT_EQ(fake.path, L"C:\\dl\\setup.exe");
        EXPECT_EQ(fake.actions, (std::vector<DWORD>{WTD_STATEACTION_VERIFY, WTD_STATEACTION_CLOSE}));
        if (c.trusted) {
            EXPECT_NE(signer.find(L"CN=Nimbra Test Signer"), std::wstring::npos) << signer;
        } else {
            EXPECT_TRUE(signer.empty());
        }
    }
}

TEST(Signature, TrustedFileGivesItsSignersCommonName) {
    TestCert cert;
    nftest::TrustAs fake(cert.get());
    for (LONG result : {LONG{0}, LONG{TRUST_E_NOSIGNATURE}}) {
        fake.result = result;
        std::wstring cn = L"left over";
        EXPECT_EQ(VerifyExeSignerCommonName(L"C:\\dl\\setup.exe", &cn), result == 0);
        EXPECT_EQ(fake.path, L"C:\\dl\\setup.exe");
        EXPECT_EQ(cn, result == 0 ? L"Nimbra Test Signer" : L"");
    }
}

}  // namespace
