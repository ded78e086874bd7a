// Answers whose header block is a flood of lines. WinINet's handling of such
// a block takes time that grows with the square of its line count, far past
// any timeout; a download still ends within its own. A test process of its
// own: the calls left behind go on in WinINet until the process exits, which
// they must not hold up.
#include "foundation/XHttp.h"
#include "tests/foundation/HttpTestOwner.h"
#include "tests/foundation/HttpTestServer.h"
#include <gtest/gtest.h>

using nftest::HttpTestServer;
using K = nftest::HttpEvent::Kind;

TEST(HttpFlood, HeaderFloodsEndWithinTheDefaultTimeout) {
    ASSERT_TRUE(HttpTestServer::Get().ok()) << HttpTestServer::Get().error();
    nftest::HttpTestOwner owner;
    const XHttpOptions defaults;
    ASSERT_EQ(defaults.receiveTimeout, 10000u);
    // The server sends each flood at once, in well under a second.
    const wchar_t* floods[] = {L"/headers?n=20000", L"/headers?n=200000"};
    uint32_t ids[2] = {};
    const DWORD t0 = ::GetTickCount();
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(XHttp::Start(HttpTestServer::Get().Url(floods[i]), nullptr, owner.hwnd(), defaults, &ids[i]));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(owner.WaitComplete(ids[i], 40000)) << floods[i];
        const DWORD elapsed = ::GetTickCount() - t0;
        EXPECT_LT(elapsed, defaults.receiveTimeout + 4000) << floods[i];
        printf("%ls ended after %lu ms\n", floods[i], elapsed);
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(owner.FindComplete(ids[i])->lParam, 0) << floods[i];
        uint32_t code = 0, sys = 0;
        for (auto& e : owner.events) {
            if (e.wParam != WPARAM(ids[i])) continue;
            if (e.kind == K::Start) ADD_FAILURE() << floods[i] << " started";
            if (e.kind == K::Err) code = uint32_t(e.lParam);
            if (e.kind == K::ErrSys) sys = uint32_t(e.lParam);
        }
        // A bad response when the block's size is seen in time, else a send
        // that timed out.
        EXPECT_TRUE(code == 0xBAD70017u || (code == 0xBAD70006u && sys == ERROR_INTERNET_TIMEOUT))
            << floods[i] << std::hex << " code " << code << " sys " << std::dec << sys;
    }
}
