/*
 * Checks the owning wrappers. An XHandle closes its event when it leaves scope. A moved-from
 * XHandle is empty and only its target closes the handle on reset. An XErrorPair reports failure
 * and equals a default one after clear().
 */
#include <gtest/gtest.h>
#include "foundation/XOwners.h"
#include "foundation/XErrorPair.h"

TEST(Owners, HandleIsClosedWhenOwnerGoesOutOfScope) {
    HANDLE raw = nullptr;
    {
        XHandle ev(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(ev);
        raw = ev.get();
        DWORD flags = 0;
        EXPECT_TRUE(::GetHandleInformation(raw, &flags));
    }
    DWORD flags = 0;
    // GetHandleInformation fails on a handle that has been closed, which proves the owner released
    // it.
    EXPECT_FALSE(::GetHandleInformation(raw, &flags));
}

TEST(Owners, MovedOwnerReleasesOnce) {
    XHandle a(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE raw = a.get();
    XHandle b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), raw);
    b.reset();
    DWORD flags = 0;
    EXPECT_FALSE(::GetHandleInformation(raw, &flags));
}

TEST(ErrorPair, ClearAndCompare) {
    XErrorPair e(0xBAD20003, 5);
    EXPECT_TRUE(e.failed());
    e.clear();
    EXPECT_EQ(e, XErrorPair());
}
