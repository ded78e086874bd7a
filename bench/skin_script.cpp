// Script host and fades of a skin: one script-timer tick ("OnTimer(%d);"
// parsed and run), DoScript of a 2,000-line script file at load, and one
// 20 ms fade step of 50 controls including their repaint.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchUtil.h"
#include "skin/core/XSkinTimeMan.h"
#include "skin/core/XXSkin.h"

namespace {

// Factory registered for the Box tag. It builds a plain AControlBase on the skin's params and
// ignores the user-data pointer, which is registered as nullptr.
AControlBase* MakeBox(void*, XXSkin* skin) { return new AControlBase(&skin->Params()); }

LRESULT CALLBACK HostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ::DefWindowProcW(w, m, wp, lp); }

// Binary mode writes the text byte for byte. Open or write failures are ignored.
void Write(const std::wstring& path, const std::string& text) {
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out << text;
}

}  // namespace

int main() {
    wchar_t base[MAX_PATH];
    ::GetTempPathW(MAX_PATH, base);
    const std::wstring folder = std::wstring(base) + L"bench-skin-script";
    std::filesystem::create_directories(folder);
    std::string body, ids;
    // Lays out 50 fixed 50 x 50 boxes, 10 per row at 60 px steps. For example, i = 13 gives Left
    // 180, Top 60. Their IDs IDC_B0..IDC_B49 are defined in ids.h as 2000..2049, and the timing
    // code addresses them by those numbers.
    for (int i = 0; i < 50; ++i) {
        body += "<Box ID='IDC_B" + std::to_string(i) + "' Align='fixed' Left='" + std::to_string(i % 10 * 60) +
                "' Top='" + std::to_string(i / 10 * 60) + "' Width='50' Height='50'/>";
        ids += "#define IDC_B" + std::to_string(i) + " " + std::to_string(2000 + i) + "\n";
    }
    std::string script = "int ticks = 0;\nvoid OnTimer(int id) { ticks = ticks + id; }\n";
    // Two lines of header plus v2..v1999 (1,998 declarations) make the 2,000-line script.
    for (int i = 2; i < 2000; ++i) script += "int v" + std::to_string(i) + " = " + std::to_string(i) + " * 2 + ticks;\n";
    Write(folder + L"\\big.xs", script);
    Write(folder + L"\\ids.h", ids);
    Write(folder + L"\\Skin.xml", "<XSkin><script src='big.xs'/><Head><Style TooltipStyle='hide'/></Head><Body>" + body +
                                      "</Body></XSkin>");

    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"BenchSkinScriptHost";
    ::RegisterClassW(&wc);
    HWND host = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 640, 400, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    XXSkin skin;
    XSkinCreateParam params;
    params.dpi = 96;
    // Each round unloads, registers Box again and loads afresh, so all 5 rounds time a full load.
    // A failed load ends the process, since every later step needs the loaded controls.
    auto load = [&] {
        skin.Unload(false);
        skin.RegisterCustomTag(L"Box", MakeBox, nullptr);
        if (!skin.LoadFromFileMan(wc.hInstance, host, folder.c_str(), L"Skin.xml", L"ids.h", params)) {
            std::printf("load failed\n");
            std::exit(1);
        }
    };
    const double loadTime = bench::BestOf(5, load);
    skin.Resize(640, 400, true);
    std::printf("load with a 2,000-line script file: %.2f ms\n", loadTime * 1e3);

    // The 100,000 ms interval keeps the real timer from firing during timing. Ticks are sent by
    // hand as WM_TIMER with id 1.
    skin.DoScript(L"SetTimer(1, 100000);");
    // 1,000 ticks per round, so seconds / 1000 * 1e6 equals tick2 * 1e3 microseconds per tick.
    const double tick2 = bench::BestOf(5, [&] {
        for (int i = 0; i < 1000; ++i) ::SendMessageW(skin.TimeMan().ScriptWindow(), WM_TIMER, 1, 0);
    });
    std::printf("script-timer tick (OnTimer parsed and run): %.2f us\n", tick2 * 1e3);

    // Each round starts 50 fades on IDs 2000..2049 and runs ten steps with a repaint after each.
    // It then sets alpha back to 255 and clears the time manager, so the next round starts from
    // the same state. The print divides by 10 to give the cost per tick.
    const double step = bench::BestOf(5, [&] {
        for (int i = 0; i < 50; ++i) skin.TimeMan().AlphaTransition(2000 + i, 0, 5);
        for (int k = 0; k < 10; ++k) {
            skin.TimeMan().StepTransitions();
            skin.InvalidateControl();
        }
        for (int i = 0; i < 50; ++i) skin.Ids().FindControl(2000 + i)->ApplyAlpha(255);
        skin.TimeMan().Clear();
    });
    std::printf("StepTransitions of 50 fading controls with repaint: %.3f ms per 20 ms tick\n", step * 1e3 / 10);
    skin.Unload(true);
    ::DestroyWindow(host);
    std::error_code ec;
    // The error_code overload reports failure instead of throwing at exit.
    std::filesystem::remove_all(folder, ec);
    return 0;
}
