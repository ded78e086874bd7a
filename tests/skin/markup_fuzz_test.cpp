// Bounded fuzz of the markup renderer: mutated markup texts (unbalanced tags,
// long attributes, huge font sizes, entities, control characters,
// right-to-left letters) are parsed, laid out and drawn with a real GDI
// font; every run must end. NF_FUZZ_COUNT and NF_FUZZ_SEED run it longer.
#include <gtest/gtest.h>
#include <random>
#include <string>
#include "FuzzRun.h"
#include "image/XBitmap.h"
#include "skin/text/XRichText.h"

namespace {

// Applies random mutations to well-formed seed markups and feeds each result to one reused
// XRichText. Each input picks a seed, lets Mutate stack one to eight random edits on it, and then
// sets, draws and measures the result in a 120x40 32-bit bitmap. FuzzRun supplies the count and
// the seed and wraps each input. The only checks are that every run ends and that the extent is
// never negative. The seeds cover tags, font attributes, entities, declarations and right-to-left
// letters, so mutations start from text the parser accepts.
const wchar_t* const kSeeds[] = {
    L"plain text that wraps over a few lines",
    L"<b>bold</b> and <i>italic <u>under</u></i><br>next line",
    L"<font size=5 color=#ff8800 face='Arial'>big</font> <font size=12pt color=navy>pt</font>",
    L"x &amp;lt; y &gt; z &quot;q&quot; &apos;a&apos; &nbsp;n",
    L"<!DOCTYPE html><!-- c --><?pi x?><p>para</p>",
    L"\u05E9\u05DC\u05D5\u05DD <b>\u0645\u0631\u062D\u0628\u0627</b> mixed",
};

// Fragments that Mutate splices in: partial tags, quotes, entities, comment and declaration
// openers, extreme or malformed size values, control characters, direction marks and a byte-order
// mark.
const wchar_t* const kPieces[] = {
    L"<", L">", L"</", L"/>", L"<b>", L"</b>", L"<i>", L"</u>", L"<br>", L"<br/>", L"<font", L" size=",
    L" color=", L"'", L"\"", L"=", L"&amp;", L"&lt;", L"&", L";", L"<!--", L"-->", L"<!DOCTYPE", L"<?",
    L"?>", L"\t", L"\r\n", L" size=20000pt", L" size='1e30pt'", L" size=-500pt", L" size=99", L" ", L"\x01", L"\x1F", L"\u200F", L"\u0627", L"\u05D0", L"\uFEFF", L"pt",
};

// Each step picks an insert point in 0..size, so appending is possible, and one of seven
// operations. Inserting a piece is twice as likely as any other operation because cases 0 and 1
// share it. An erase at the end position removes nothing, because erase clamps its count.
std::wstring Mutate(std::mt19937& rng, std::wstring text) {
    std::uniform_int_distribution<int> op(0, 6);
    const int steps = 1 + static_cast<int>(rng() % 8);
    for (int s = 0; s < steps; ++s) {
        const size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
        switch (op(rng)) {
            case 0:
            case 1:
                text.insert(at, kPieces[rng() % std::size(kPieces)]);
                break;
            case 2:
                if (!text.empty()) text.erase(at, 1 + rng() % 6);
                break;
            case 3:
                // A single raw code unit below 0x700, which can be NUL, a control character or a
                // letter from a right-to-left script.
                text.insert(at, 1, static_cast<wchar_t>(rng() % 0x700));
                break;
            case 4:  // a long attribute value
                text.insert(at, L"<font face='" + std::wstring(200 + rng() % 800, L'x') + L"'>");
                break;
            case 5:  // unbalanced nesting
                // From zero to 39 opening underline tags, all inserted at the same point and never
                // closed.
                for (int i = static_cast<int>(rng() % 40); i > 0; --i) text.insert(at, L"<u>");
                break;
            default:
                // Copies up to 20 characters of the text into itself, which can cut a tag or an
                // entity in half. substr clamps the length at the end of the text.
                if (!text.empty()) {
                    const size_t from = rng() % text.size();
                    text.insert(at, text.substr(from, 1 + rng() % 20));
                }
                break;
        }
    }
    return text;
}

}  // namespace

// The seed is fixed, so a failing input i can be replayed. One rng drives both the mutations and
// the draw arguments, so each input's parameters depend on the whole sequence before it.
TEST(MarkupFuzz, MutatedTextsParseLayOutAndDraw) {
    fuzztest::FuzzRun run("markup", 3000, 20261212);
    std::mt19937 rng(run.seed);
    XBitmap bmp;
    ASSERT_TRUE(bmp.Create(120, 40, 32));
    HDC dc = bmp.GetDC();
    XRichText rich;
    for (int i = 0; i < run.count; ++i) {
        const std::wstring text = Mutate(rng, kSeeds[rng() % std::size(kSeeds)]);
        SIZE extent{};
        run.Input(i, [&] {
            // Odd inputs are right-to-left, every fifth input is single-line, and every seventh is
            // drawn white. The width is 1..160 and the offsets are -10..9, so drawing often starts
            // or reaches outside the bitmap.
            rich.SetRightToLeft((i & 1) != 0);
            rich.SetSingleLine(i % 5 == 0);
            rich.SetText(text);
            const int width = 1 + static_cast<int>(rng() % 160);
            rich.Draw(dc, static_cast<int>(rng() % 20) - 10, static_cast<int>(rng() % 20) - 10, width, 40,
                      i % 7 == 0, nullptr);
            extent = rich.GetExtent();
        });
        ASSERT_GE(extent.cx, 0) << i;
        ASSERT_GE(extent.cy, 0) << i;
    }
    // The same DC serves every draw and is released only once, after the loop.
    bmp.ReleaseDC();
}
