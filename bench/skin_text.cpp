// Speed of skin text: Measure and Draw per call with GDI and GDI+ fonts
// (GDI+ makes a graphics object per call), markup layout of a wrapped
// 2,000-character paragraph against DrawTextW with DT_WORDBREAK, 45 KB of
// unclosed nested markup tags (parse and two draws), and text shadows: the
// first render with blur 8 and 16 on 300x40 against a cached redraw and one
// blend of the same area.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/BenchUtil.h"
#include "foundation/XXmlNode.h"
#include "image/XBitmap.h"
#include "image/XCodecConfig.h"
#include "skin/text/XFont.h"
#include "skin/text/XRichText.h"
#include "skin/text/XSkinText.h"

namespace {

using bench::BestOf;

// Times 2,000 Measure calls and 2,000 Draw calls of one string with the given font engine on the
// canvas DC. The volatile sink keeps the Measure results in use. Times are best of 3, printed in
// microseconds per call.
void FontCalls(int engine, const char* name, XBitmap& canvas) {
    auto font = CreateXFont(engine);
    font->Create(L"Arial", 9, false, false, false, 96);
    font->SetColor(0, 255);
    // One DC is held across both loops and released only after them.
    HDC dc = canvas.GetDC();
    const wchar_t* text = L"Capture the whole screen";
    const int n = 2000;
    volatile LONG sink = 0;
    const double measure = BestOf(3, [&] {
        for (int i = 0; i < n; ++i) sink = sink + font->Measure(dc, text, -1, DT_SINGLELINE).cx;
    });
    const double draw = BestOf(3, [&] {
        for (int i = 0; i < n; ++i) font->Draw(dc, text, -1, RECT{0, 0, 300, 40}, DT_SINGLELINE | DT_VCENTER, nullptr);
    });
    canvas.ReleaseDC();
    std::printf("%-5s Measure %7.1f us/call   Draw %7.1f us/call\n", name, measure / n * 1e6, draw / n * 1e6);
}

// Cycles the word list in steps of 7 modulo 12. Since 7 and 12 share no factor, all 12 words come
// before any repeats: index 0 "capture", then 7 "selection", then 2 "screen". The text is cut to
// exactly length characters, possibly mid-word.
std::wstring Paragraph(size_t length) {
    const wchar_t* words[] = {L"capture", L"the", L"screen", L"region", L"window", L"clipboard",
                              L"a", L"selection", L"monitor", L"countdown", L"interval,", L"saved."};
    std::wstring text;
    for (size_t i = 0; text.size() < length; ++i) {
        text += words[(i * 7) % std::size(words)];
        text += L' ';
    }
    text.resize(length);
    return text;
}

void MarkupLayout() {
    const std::wstring text = Paragraph(2000);
    XRichText rich;
    rich.SetDefaultFont(L"Arial", 9, false, false, false);
    rich.SetWrapWidth(300);
    // The wrap width is already 300, so this times parsing plus one layout.
    const double setText = BestOf(5, [&] { rich.SetText(text); });
    int width = 300;
    // width ^= 1 alternates between 301 and 300. Every call gets a width different from the last
    // one, which forces a relayout.
    const double relayout = BestOf(5, [&] { rich.SetWrapWidth(width ^= 1); });

    HDC dc = ::CreateCompatibleDC(nullptr);
    HFONT font = ::CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, L"Arial");
    HGDIOBJ old = ::SelectObject(dc, font);
    const double gdi = BestOf(5, [&] {
        // DT_CALCRECT only measures: the bottom of r grows to the wrapped height and nothing is
        // drawn. That makes it the counterpart of the markup layout.
        RECT r{0, 0, 300, 0};
        ::DrawTextW(dc, text.c_str(), -1, &r, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
    });
    ::SelectObject(dc, old);
    ::DeleteObject(font);
    ::DeleteDC(dc);
    std::printf("markup 2000 chars at 300 px: SetText %.2f ms, layout at a new width %.2f ms (%zu lines); "
                "DrawTextW DT_WORDBREAK %.2f ms\n",
                setText * 1e3, relayout * 1e3, rich.GetLines().size(), gdi * 1e3);
}

// A skin or language text of 45 KB of start tags that never close: parsing,
// then drawing at two widths as a control does when it first shows.
void NestedMarkup() {
    // A label, the repeated unit (a format string), and the font engine.
    struct Shape {
        const char* what;
        std::wstring unit;
        int engine;
    } shapes[] = {
        {"[b], GDI", L"[b]", XFONT_ENGINE_GDI},
        {"[b], GDI+", L"[b]", XFONT_ENGINE_GDIPLUS},
        {"[b]x, GDI", L"[b]x", XFONT_ENGINE_GDI},
        {"[b]x, GDI+", L"[b]x", XFONT_ENGINE_GDIPLUS},
        {"[b][i][u][font size=3]word, GDI", L"[b][i][u][font size=3]word ", XFONT_ENGINE_GDI},
        {"[font size=Npt]x, GDI+", L"[font size=%dpt]x", XFONT_ENGINE_GDIPLUS},
    };
    XBitmap canvas;
    canvas.Create(300, 200, 32);
    for (const Shape& shape : shapes) {
        std::wstring text;
        // Appends units until there are at least 45,000 characters. The argument n % 256 + 1 runs
        // 1..256 and is used only by the unit with %d, so its point sizes cycle from 1 to 256. The
        // other units ignore it.
        for (int n = 1; text.size() < 45000; ++n) {
            wchar_t unit[64];
            _snwprintf(unit, 64, shape.unit.c_str(), n % 256 + 1);
            text += unit;
        }
        XXmlNode element;
        element.AddAttribute(L"Text", text.c_str());
        element.AddAttribute(L"HtmlText", L"1");
        XSkinText skinText(nullptr);
        // Parse time is LoadAttributes alone; the two draws at widths 300 and 280 are timed
        // separately after it.
        const double t0 = bench::Now();
        skinText.LoadAttributes(nullptr, &element, shape.engine);
        const double t1 = bench::Now();
        skinText.Draw(canvas, RECT{0, 0, 300, 200}, nullptr, RECT{0, 0, 0, 0}, true, false, 255, false);
        skinText.Draw(canvas, RECT{0, 0, 280, 200}, nullptr, RECT{0, 0, 0, 0}, true, false, 255, false);
        const double t2 = bench::Now();
        std::printf("45 KB of unclosed %-34s parse %7.1f ms, two draws %6.1f ms\n", shape.what, (t1 - t0) * 1e3,
                    (t2 - t1) * 1e3);
    }
}

void Effects() {
    XBitmap canvas;
    canvas.Create(300, 40, 32);
    for (int blur : {8, 16}) {
        XXmlNode element;
        element.AddAttribute(L"Text", L"Shadowed caption text");
        element.AddAttribute(L"FontSize", L"14");
        // For blur 8 this builds "2 2 8 #000000".
        const std::wstring shadow = L"2 2 " + std::to_wstring(blur) + L" #000000";
        element.AddAttribute(L"TextShadow", shadow.c_str());
        XSkinText text(nullptr);
        text.LoadAttributes(nullptr, &element, 0);
        int flip = 0;
        // flip alternates between two strings, so every Draw sees changed text and pays the
        // first-render cost.
        const double first = BestOf(5, [&] {
            // A new text each time: the mask, the ink box and the layers are made again.
            text.SetText(flip++ & 1 ? L"Shadowed caption text" : L"Shadowed caption text!");
            text.Draw(canvas, RECT{0, 0, 300, 40}, nullptr, RECT{0, 0, 0, 0}, true, false, 255, false);
        });
        // The same text drawn again, measuring the redraw from cached results.
        const double cached = BestOf(20, [&] {
            text.Draw(canvas, RECT{0, 0, 300, 40}, nullptr, RECT{0, 0, 0, 0}, true, false, 255, false);
        });
        // at(0) throws if the text has no effect layers.
        const XBitmap& layer = *text.GetEffects()->Layers().at(0);
        // Blending the first shadow layer alone is the reference for the cost of the cached
        // redraw.
        const double blend = BestOf(20, [&] { layer.BlendOver(canvas, 0, 0); });
        std::printf("shadow blur %2d on 300x40: first render %.3f ms, cached redraw %.3f ms, one blend %.3f ms\n",
                    blur, first * 1e3, cached * 1e3, blend * 1e3);
    }
}

}  // namespace

int main() {
    // The codec allocator is installed before any bitmap work. Both engines then share one 300 x
    // 40 canvas.
    XCodecInstallDefaultAllocator();
    XBitmap canvas;
    canvas.Create(300, 40, 32);
    FontCalls(XFONT_ENGINE_GDI, "GDI", canvas);
    FontCalls(XFONT_ENGINE_GDIPLUS, "GDI+", canvas);
    MarkupLayout();
    NestedMarkup();
    Effects();
    return 0;
}
