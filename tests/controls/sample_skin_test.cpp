// The skin engine's sample skin loaded against the real controls, from its
// folder and from a stored zip.
#include <gtest/gtest.h>

// The sample lives with the engine's tests.
#undef NF_TEST_DATA_DIR
// Undefining first lets the directory be replaced without a redefinition clash, and it must come
// before SampleSkin.h so that header sees the skin engine's data folder.
#define NF_TEST_DATA_DIR NF_SKIN_TEST_DATA_DIR
#include "../skin/SampleSkin.h"
#include "ControlsFixture.h"
#include "controls/XCheckBox.h"
#include "controls/XStatic.h"

namespace {

TEST(SampleSkin, LoadsWithTheRealControls) {
    // Both registrations come before any host loads, since the checks below expect the found
    // elements to be XButton, XCheckBox and XStatic objects.
    RegisterXSkinMessages();
    InstallSkinControls();
    skintest::SampleSkinFiles files;
    // The language is read once, and the same files object serves both the folder pass and the zip
    // pass.
    ASSERT_TRUE(files.LoadLanguage());
    for (bool fromZip : {false, true}) {
        SCOPED_TRACE(fromZip ? "zip" : "folder");
        // Each pass builds a fresh host, so the zip load cannot reuse anything the folder load
        // built.
        skintest::SampleSkinHost host(files);
        // On failure the message shows the error code in hex and the detail converted to UTF-8.
        ASSERT_TRUE(host.Load(fromZip)) << std::hex << host.skin->ErrorInfo().error.code << " "
                                        << skintest::Utf8(host.skin->ErrorInfo().detail);
        auto* close = dynamic_cast<XButton*>(skintest::FindByName(host.skin.get(), L"close"));
        ASSERT_NE(close, nullptr);
        EXPECT_NE(dynamic_cast<XCheckBox*>(skintest::FindByName(host.skin.get(), L"check")), nullptr);
        auto* icon = dynamic_cast<XStatic*>(skintest::FindByName(host.skin.get(), L"icon"));
        ASSERT_NE(icon, nullptr);
        EXPECT_NE(icon->CurrentImage(), nullptr);
        EXPECT_EQ(close->Rect().right - close->Rect().left, 30);
        // A click on the close button reaches the host as its command.
        const POINT mid{(close->Rect().left + close->Rect().right) / 2, (close->Rect().top + close->Rect().bottom) / 2};
        ::SendMessageW(host.host, WM_MOUSEMOVE, 0, MAKELPARAM(mid.x, mid.y));
        ::SendMessageW(host.host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(mid.x, mid.y));
        ::SendMessageW(host.host, WM_LBUTTONUP, 0, MAKELPARAM(mid.x, mid.y));
        std::vector<UINT> commands;
        // The queue is drained in three rounds. Each WM_COMMAND aimed at the host is recorded
        // instead of dispatched, and everything else is dispatched, so messages posted in turn are
        // caught in a later round.
        for (int round = 0; round < 3; ++round) {
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.hwnd == host.host && msg.message == WM_COMMAND) commands.push_back(LOWORD(msg.wParam));
                else ::DispatchMessageW(&msg);
            }
        }
        // Exactly one command is expected, the button's own commandId, so a missing or repeated
        // click fails here.
        EXPECT_EQ(commands, std::vector<UINT>{close->Common().commandId});
    }
}

}  // namespace
