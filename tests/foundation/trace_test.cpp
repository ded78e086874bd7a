/*
 * Tests that XTrace and XTraceV send a formatted line by WM_COPYDATA to a dialog with the viewer's
 * title. A dialog built in memory plays the viewer and records each message it receives.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "foundation/XTrace.h"

namespace {

struct Received {
    ULONG_PTR dwData = 0;
    DWORD cbData = 0;
    std::wstring text;
};
std::vector<Received> g_received;

INT_PTR CALLBACK ViewerProc(HWND, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // The text is copied at once; lpData is valid only while WM_COPYDATA is handled.
        g_received.push_back({cds->dwData, cds->cbData, static_cast<const wchar_t*>(cds->lpData)});
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

// A dialog (class "#32770") titled as the trace viewer.
HWND CreateViewer(const wchar_t* title) {
    // A DLGTEMPLATE followed by zero menu and class words (no menu, the standard dialog class) and
    // the title; tpl{} zero-fills all the rest.
    struct {
        DLGTEMPLATE t;
        WORD menu, cls;
        wchar_t title[32];
    } tpl{};
    tpl.t.style = WS_POPUP;
    wcscpy(tpl.title, title);
    return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &tpl.t, nullptr, ViewerProc, 0);
}

void CallTraceV(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    XTraceV(format, args);
    va_end(args);
}

}  // namespace

TEST(XTrace, SendsFormattedLineToTheViewer) {
    g_received.clear();
    // No viewer exists here, and the size check below shows nothing arrived.
    XTrace(L"@@rno viewer %d", 1);  // nothing to receive it
    HWND other = CreateViewer(L"Someone else");
    XTrace(L"@@rstill none");
    DestroyWindow(other);

    HWND viewer = CreateViewer(L"Tamsorel");
    ASSERT_NE(viewer, nullptr);
    XTrace(L"@@rMemory %ls - err:%u", L"low", 8u);
    DestroyWindow(viewer);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].dwData, 1u);
    EXPECT_EQ(g_received[0].text, L"@@rMemory low - err:8");
    // cbData counts the terminating null, at two bytes per UTF-16 unit.
    EXPECT_EQ(g_received[0].cbData, (g_received[0].text.size() + 1) * 2);
}

TEST(XTrace, LongLines) {
    g_received.clear();
    HWND viewer = CreateViewer(L"Tamsorel");
    ASSERT_NE(viewer, nullptr);
    const std::wstring longText(6000, L'x');
    XTrace(L"%ls", longText.c_str());  // no limit
    CallTraceV(L"%ls", longText.c_str());  // cut to the 4096-character buffer
    DestroyWindow(viewer);
    ASSERT_EQ(g_received.size(), 2u);
    EXPECT_EQ(g_received[0].text, longText);
    // A 4096-character buffer holds 4095 characters and the null.
    EXPECT_EQ(g_received[1].text, std::wstring(4095, L'x'));
}
