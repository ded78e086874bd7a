// The layout target over a native window, on real windows: a "ComboBox"
// (whose box height the system fixes) and a plain child window.
#include <gtest/gtest.h>

#include "skin/layout/XAlignTarget.h"
#include "skin/layout/XLayout.h"
#include "tests/skin/RectTestUtil.h"

namespace {

RECT MappedWindowRect(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    ::MapWindowPoints(nullptr, ::GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class WindowTargetTest : public testing::Test {
protected:
    void SetUp() override {
        parent_ = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent_, nullptr);
        combo_ = ::CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 200,
                                   parent_, nullptr, nullptr, nullptr);
        ASSERT_NE(combo_, nullptr);
        plain_ = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent_, nullptr, nullptr,
                                   nullptr);
        ASSERT_NE(plain_, nullptr);
    }
    void TearDown() override {
        if (parent_) ::DestroyWindow(parent_);
    }
    HWND parent_ = nullptr;
    HWND combo_ = nullptr;
    HWND plain_ = nullptr;
};

RECT DroppedRect(HWND combo) {
    RECT r{};
    ::SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r));
    ::MapWindowPoints(nullptr, ::GetParent(combo), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST_F(WindowTargetTest, ComboBoxIsCentredInATallerRectangle) {
    XAlignTargetWindow target(combo_);
    ASSERT_TRUE(target.IsComboBox());
    const RECT requested{10, 20, 110, 120};
    EXPECT_NE(target.SetRect(&requested), 0);

    // The system keeps the box at its own height; it sits in the middle of
    // the requested rectangle.
    const RECT box = MappedWindowRect(combo_);
    const int boxHeight = box.bottom - box.top;
    ASSERT_LT(boxHeight, 100);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.right, 110);
    EXPECT_EQ(box.top, 20 + (100 - boxHeight) / 2);

    // Its list reaches down to the requested bottom: the same as a combo box
    // moved there by hand with that height (a negative height would leave
    // the list of the first move, reaching past the rectangle).
    HWND reference = ::CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 200, parent_,
                                       nullptr, nullptr, nullptr);
    ASSERT_NE(reference, nullptr);
    ::MoveWindow(reference, 10, box.top, 100, 120 - box.top, TRUE);
    EXPECT_EQ(DroppedRect(combo_).bottom, DroppedRect(reference).bottom);
    EXPECT_LE(DroppedRect(combo_).bottom, 120);
}

TEST_F(WindowTargetTest, EmptyRectangleHidesOnlyAComboBox) {
    XAlignTargetWindow combo(combo_);
    const RECT empty{5, 6, 5, 6};
    EXPECT_NE(combo.SetRect(&empty), 0);
    const RECT away = MappedWindowRect(combo_);
    EXPECT_EQ(away.left, -10000);
    EXPECT_EQ(away.top, -10000);

    XAlignTargetWindow plain(plain_);
    EXPECT_FALSE(plain.IsComboBox());
    EXPECT_NE(plain.SetRect(&empty), 0);
    EXPECT_EQ(MappedWindowRect(plain_), empty);
    const RECT r{7, 8, 57, 38};
    EXPECT_NE(plain.SetRect(&r), 0);
    EXPECT_EQ(MappedWindowRect(plain_), r);
}

TEST_F(WindowTargetTest, LayoutHoldsOneReferenceAndWindowlessTargetsAreDone) {
    // The count starts at 0; the node takes the first reference and its
    // release deletes the target.
    XLayout layout;
    layout.Init(0);
    auto* target = new XAlignTargetWindow(plain_);
    XAlignSpec spec;
    spec.align = kAlignClient;
    layout.AddItem(nullptr, spec, target);
    EXPECT_EQ(target->AddRef(), 2u);
    EXPECT_EQ(target->Release(), 1u);
    void* out = target;
    EXPECT_EQ(target->QueryInterface(IID_IUnknown, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    layout.Arrange(120, 90);
    EXPECT_EQ(MappedWindowRect(plain_), (RECT{0, 0, 120, 90}));
    layout.Clear();

    XAlignTargetWindow none(nullptr);
    const RECT r{0, 0, 10, 10};
    EXPECT_EQ(none.SetRect(&r), 1);
}

}  // namespace
