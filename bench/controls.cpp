// The first controls: one cross-fade step of a small and of a wide button
// against a memcpy of the same bytes; a static's Render of a 1920 x 1080
// image with its opaque scan against a plain DrawTo; a skin of about 100 real
// controls: load time and a full repaint (RedrawAll, and the same with every
// control rendered again) against a bare BitBlt (inside WM_PAINT as the skin
// paints, and from GetDC); a hover
// storm over a row of 50 linked, fading buttons.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchBlit.h"
#include "bench/BenchUtil.h"
#include "controls/XButton.h"
#include "controls/XControlFactory.h"
#include "controls/XStatic.h"
#include "foundation/XMemoryWriteStream.h"
#include "image/XBitmapCodec.h"
#include "skin/core/XSkinMessages.h"
#include "skin/core/XXSkin.h"

namespace {

using bench::Utf8;

std::string Png(int w, int h, bool strip) {
    XBitmap b;
    b.Create(w, h, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, strip ? 0xFF000000u | static_cast<uint32_t>(x * 4 / w) * 0x404040u
                                   : 0xFF000000u | static_cast<uint32_t>((x ^ y) & 0xFF) << 8);
    XBitmapEncodeOptions options;
    options.format = XIMG_PNG;
    XMemoryWriteStream stream;
    XBitmap::EncodeWithCodec(b, stream, &options);
    return std::string(reinterpret_cast<const char*>(stream.Data()), static_cast<size_t>(stream.GetSize()));
}

HWND MakeHost(int w, int h) {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"NfBenchControlsHost";
    ::RegisterClassExW(&wc);
    return ::CreateWindowExW(0, L"NfBenchControlsHost", L"bench", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr,
                             wc.hInstance, nullptr);
}

bool Load(XXSkin& skin, HWND host, const std::wstring& folder, const std::wstring& body, int w, int h) {
    skin.Unload(false);
    bench::WriteBytes(folder + L"\\Skin.xml",
              Utf8(L"<XSkin><Head><Style TooltipStyle=\"hide\"/></Head><Body>" + body + L"</Body></XSkin>"));
    XSkinCreateParam params;
    params.dpi = 96;
    if (!skin.LoadFromFileMan(nullptr, host, folder.c_str(), L"Skin.xml", L"", params)) return false;
    skin.Resize(w, h, true);
    bench::DrainMessages();
    return true;
}

template <class T>
T* Find(AControlBase* root, const wchar_t* name) {
    for (AControlBase* child : root->Children()) {
        if (child->Common().name == name) return dynamic_cast<T*>(child);
        if (T* deeper = Find<T>(child, name)) return deeper;
    }
    return nullptr;
}

// Every control of the tree renders its look.
void RenderAll(AControlBase* root) {
    for (AControlBase* child : root->Children()) {
        child->Render(0);
        RenderAll(child);
    }
}

// 100 controls over 1920 x 1080: rows of buttons, statics, check boxes and a progress bar.
std::wstring HundredControls() {
    std::wstring body = L"<Static Align=\"client\" Color=\"#203040\">";
    for (int r = 0; r < 9; ++r) {
        body += L"<Static Align=\"top\" Height=\"110\" Image=\"tile.png\" ImageType=\"tile\">";
        for (int c = 0; c < 10; ++c) {
            if (c % 3 == 0)
                body += L"<Button Align=\"left\" Width=\"180\" Image=\"strip.png\" ImageType=\"fillframe\" Text=\"Item\"/>";
            else if (c % 3 == 1)
                body += L"<Static Align=\"left\" Width=\"180\" Color=\"#405060\" Text=\"Label\"/>";
            else
                body += L"<CheckBox Align=\"left\" Width=\"180\" Text=\"Option\"/>";
        }
        body += L"</Static>";
    }
    body += L"<Progress Align=\"top\" Height=\"20\" BackImage=\"tile.png\" FrontImage=\"strip.png\" ImageType=\"stretch\" "
            L"Max=\"100\" Pos=\"40\"/></Static>";
    return body;
}

}  // namespace

int main() {
    RegisterXSkinMessages();
    InstallSkinControls();
    const std::wstring folder = bench::TempFolder(L"nf_bench_controls");
    bench::WriteBytes(folder + L"\\strip.png", Png(240, 60, true));
    bench::WriteBytes(folder + L"\\tile.png", Png(64, 64, false));
    bench::WriteBytes(folder + L"\\big.png", Png(1920, 1080, false));
    HWND host = MakeHost(1920, 1080);
    XXSkin skin;

    // One fade step: clear, CrossFade, invalidate.
    for (const auto& [w, h] : {std::pair{200, 60}, std::pair{1920, 200}}) {
        Load(skin, host, folder,
             L"<Button Name=\"b\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"" + std::to_wstring(w) + L"\" Height=\"" +
                 std::to_wstring(h) + L"\" Image=\"strip.png\" ImageType=\"fillframe\" AlphaTransition=\"true\" "
                 L"AlphaTransitionSpeed=\"1\"/>",
             1920, 1080);
        XButton* b = Find<XButton>(&skin, L"b");
        const int steps = 200;
        const double fade = bench::BestOf(5, [&] {
            b->SetVisualState(b->DisplayState(), b->LogicalState() == 1 ? 0 : 1, 0);
            for (int i = 0; i < steps; ++i) b->OnTimer();
            skin.InvalidateControl();
            bench::DrainMessages();
        });
        std::vector<uint8_t> from(static_cast<size_t>(w) * h * 4, 1), to(from.size());
        const double copy = bench::BestOf(5, [&] {
            for (int i = 0; i < steps; ++i) std::memcpy(to.data(), from.data(), from.size());
        });
        std::printf("fade step %dx%d: %.1f us (memcpy of the same bytes %.1f us), %.2f%% of a 30 ms frame\n", w, h,
                    fade / steps * 1e6, copy / steps * 1e6, fade / steps / 0.030 * 100);
    }

    // Static Render of a 1920 x 1080 image (with the opaque scan) against DrawTo.
    Load(skin, host, folder, L"<Static Name=\"s\" Align=\"client\" Image=\"big.png\"/>", 1920, 1080);
    XStatic* s = Find<XStatic>(&skin, L"s");
    const double render = bench::BestOf(10, [&] { s->Render(0); });
    XBitmap target;
    target.Create(1920, 1080, 32);
    const double draw = bench::BestOf(10, [&] { s->CurrentImage()->DrawTo(target, 0, 0); });
    std::printf("static render 1920x1080 with opaque scan: %.2f ms, plain DrawTo %.2f ms\n", render * 1e3, draw * 1e3);

    // About 100 real controls: load and a full repaint.
    const std::wstring hundred = HundredControls();
    const double load = bench::BestOf(5, [&] { Load(skin, host, folder, hundred, 1920, 1080); });
    const bench::Figure redraw = bench::Rounds(21, [&] {
        skin.RedrawAll();
        ::UpdateWindow(host);
    });
    // The same with every control rendering its look again first, as after
    // a change of every control.
    const bench::Figure rendered = bench::Rounds(21, [&] {
        RenderAll(&skin);
        skin.RedrawAll();
        ::UpdateWindow(host);
    });
    const bench::Figure blit = bench::GetDcBlit(host, 1920, 1080, 21);
    const bench::Figure painted = bench::PaintedBlit(1920, 1080, 21);
    std::printf("skin of ~100 controls: load %.2f ms\n", load * 1e3);
    bench::PrintAgainstBlits("  full repaint (RedrawAll)", redraw, blit, painted, 12);
    bench::PrintAgainstBlits("  full repaint with every control rendered again", rendered, blit, painted, 12);

    // Hover storm over 50 linked buttons with fades.
    std::wstring row;
    for (int i = 0; i < 50; ++i)
        row += L"<Button ID=\"b" + std::to_wstring(i) + L"\" Link=\"b" + std::to_wstring(i % 2 ? i - 1 : i + 1) +
               L"\" Align=\"left\" Width=\"38\" Image=\"strip.png\" ImageType=\"fillframe\" AlphaTransition=\"true\"/>";
    Load(skin, host, folder, L"<Static Align=\"top\" Height=\"40\">" + row + L"</Static>", 1920, 1080);
    const double storm = bench::BestOf(3, [&] {
        for (int i = 0; i < 1000; ++i) ::SendMessageW(host, WM_MOUSEMOVE, 0, MAKELPARAM((i * 37) % 1900, 20));
        bench::DrainMessages();
    });
    std::printf("hover storm, 1,000 moves over 50 linked fading buttons: %.1f us per move\n", storm / 1000 * 1e6);

    skin.Unload(false);
    ::DestroyWindow(host);
    for (const wchar_t* f : {L"Skin.xml", L"strip.png", L"tile.png", L"big.png"}) ::DeleteFileW((folder + L"\\" + f).c_str());
    ::RemoveDirectoryW(folder.c_str());
    return 0;
}
