// XRichText: runs, line layout and drawing of skin markup.
#include "skin/text/XRichText.h"
#include <algorithm>
#include <cwchar>
#include "skin/text/XSkinFontNames.h"
#include "skin/values/XSkinValues.h"

namespace {

// Each run is measured and drawn as one line, with "&" shown as itself.
constexpr UINT kRunFormat = DT_SINGLELINE | DT_NOPREFIX;
// Point sizes for the markup size values 0 to 6 of a font tag.
constexpr int kMarkupSizes[7] = {8, 9, 10, 12, 16, 20, 30};

bool IsLayoutSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

bool InRange(wchar_t c, wchar_t low, wchar_t high) { return c >= low && c <= high; }

// A linear scan over inclusive code-point ranges; true when c lies in any of them.
bool IsRtlLetter(wchar_t c) {
    static const wchar_t kRanges[][2] = {
        {0x05BE, 0x05BE}, {0x05C0, 0x05C0}, {0x05C3, 0x05C3}, {0x05C6, 0x05C6}, {0x05D0, 0x05F4},
        {0x0608, 0x0608}, {0x060B, 0x060B}, {0x060D, 0x060D}, {0x061B, 0x064A}, {0x066D, 0x066F},
        {0x0671, 0x06D5}, {0x06E5, 0x06E6}, {0x06EE, 0x06EF}, {0x06FA, 0x0710}, {0x0712, 0x072F},
        {0x074D, 0x07A5}, {0x07B1, 0x07EA}, {0x07F4, 0x07F5}, {0x07FA, 0x0815}, {0x081A, 0x081A},
        {0x0824, 0x0824}, {0x0828, 0x0828}, {0x0830, 0x0858}, {0x085E, 0x08AC}, {0x200F, 0x200F},
        {0xFB1D, 0xFB1D}, {0xFB1F, 0xFB28}, {0xFB2A, 0xFD3D}, {0xFD50, 0xFDFC}, {0xFE70, 0xFEFC},
    };
    for (const auto& r : kRanges) {
        if (InRange(c, r[0], r[1])) return true;
    }
    return false;
}

// Case-insensitive check for a trailing "pt", as in "12pt" or "12PT".
bool EndsWithPt(const std::wstring& s) {
    if (s.size() < 2) return false;
    const wchar_t a = s[s.size() - 2];
    const wchar_t b = s[s.size() - 1];
    return (a == L'p' || a == L'P') && (b == L't' || b == L'T');
}

}  // namespace

// Characters that stay with their neighbours when a line breaks; a break may follow any other
// character, so "-" or "/" ends a breakable piece while "," or "." stays with its word.
// Right-to-left letters count only when rtl is set.
bool XRichText::IsWordChar(wchar_t c, bool rtl) {
    if (InRange(c, L'0', L'9') || InRange(c, L'A', L'Z') || InRange(c, L'a', L'z')) return true;
    if (c == L'!' || c == L'\'' || c == L',' || c == L'.' || c == L'?') return true;
    if (InRange(c, 0x00BF, 0x02B8)) return true;
    return rtl && IsRtlLetter(c);
}

COLORREF ParseMarkupColor(const std::wstring& text) {
    const std::wstring t = TrimWhiteSpace(text);
    // The # form reads up to three hex pairs; channels it cannot read stay 0, so "#FF" gives
    // RGB(255, 0, 0) and "#FF8000" gives RGB(255, 128, 0).
    if (!t.empty() && t[0] == L'#') {
        unsigned red = 0, green = 0, blue = 0;
        swscanf(t.c_str() + 1, L"%2x%2x%2x", &red, &green, &blue);
        return RGB(red & 0xFF, green & 0xFF, blue & 0xFF);
    }
    COLORREF colour = 0;
    // Otherwise a colour keyword; an unknown name gives 0, which is black.
    return LookupColorKeyword(t.c_str(), &colour) ? colour : 0;
}

XRichText::XRichText() {
    int height = 0;
    std::wstring face = GetDefaultGuiFontName(&height);
    defaultFont_.face = face.empty() ? L"System" : face;
    // The GUI font height is in negative pixels at 96 DPI: -16 becomes 16 x 72 / 96 = 12 pt.
    defaultFont_.size = static_cast<float>(-height) * 72.0f / 96.0f;
    current_ = defaultFont_;
}

void XRichText::SetDefaultFont(const std::wstring& face, float points, bool bold, bool italic, bool underline) {
    // Takes effect at the next SetText or Clear, which copy it into current_; text already laid
    // out keeps its fonts.
    defaultFont_.face = face;
    defaultFont_.size = points;
    defaultFont_.bold = bold;
    defaultFont_.italic = italic;
    defaultFont_.underline = underline;
}

HDC XRichText::MeasureDC() {
    // A memory DC compatible with the screen, made on first use and reused for all later
    // measuring.
    if (!measureDC_) measureDC_.reset(::CreateCompatibleDC(nullptr));
    return measureDC_.get();
}

std::shared_ptr<XFont> XRichText::GetFont(const XSkinFontDesc& font) {
    wchar_t key[LF_FACESIZE + 64];
    // The key is the face, the whole points and the three style flags: face "Sans" at 12 pt bold
    // gives "Sans-12-1-0-0". The cache keeps one font per key.
    _snwprintf(key, _countof(key), L"%ls-%d-%d-%d-%d", font.face.c_str(), static_cast<int>(font.size),
               font.bold ? 1 : 0, font.italic ? 1 : 0, font.underline ? 1 : 0);
    key[_countof(key) - 1] = 0;
    auto found = fontCache_.find(key);
    if (found != fontCache_.end()) return found->second;
    std::shared_ptr<XFont> created = CreateXFont(engine_);
    // A font that cannot be created is not cached, so the next run with the same description tries
    // again; meanwhile its text is left out.
    if (!created || !created->Create(font.face.c_str(), font.size, font.bold != 0, font.italic != 0,
                                     font.underline != 0, dpi_))
        return nullptr;
    fontCache_.emplace(key, created);
    return created;
}

void XRichText::Clear() {
    // The font cache survives, so fonts are reused across texts.
    runs_.clear();
    stack_.clear();
    lines_.clear();
    extent_ = SIZE{0, 0};
    current_ = defaultFont_;
    stripLeading_ = false;
}

bool XRichText::SetText(const std::wstring& text) {
    Clear();
    // Empty text succeeds with no runs; text the parser turns into no node at all fails.
    if (text.empty()) return true;
    MeasureDC();
    if (!parser_.Parse(text)) return false;
    // Walk flattens the tree into runs; the nodes are then dropped, and only runs and lines
    // remain.
    for (const auto& node : parser_.topNodes) Walk(*node);
    parser_.topNodes.clear();
    // Layout makes no lines while the wrap width is zero or less; Draw or SetWrapWidth lays the
    // runs out again.
    Layout();
    return true;
}

void XRichText::PushState() { stack_.push_back(current_); }

// The stack's top is the style of the innermost open styled element, pushed after that element
// changed current_; popping returns to the parent's style, or to the default at the outermost
// level. In "<b><i>x</i>y</b>" x is bold italic and y bold.
void XRichText::PopState() {
    if (!stack_.empty()) stack_.pop_back();
    current_ = stack_.empty() ? defaultFont_ : stack_.back();
}

void XRichText::AddTextRun(std::wstring text) {
    // After a break, leading white space of the next text is dropped once; text made only of
    // spaces then adds no run but still uses up the flag.
    if (stripLeading_) {
        size_t first = 0;
        while (first < text.size() && IsLayoutSpace(text[first])) ++first;
        text.erase(0, first);
        stripLeading_ = false;
    }
    if (text.empty()) return;
    std::shared_ptr<XFont> font = GetFont(current_);
    if (!font) return;
    Run run;
    run.kind = 0;
    // The whole run is measured once here; Layout places a run that fits with this width and
    // measures characters only when it must split.
    const SIZE size = font->Measure(MeasureDC(), text.c_str(), static_cast<int>(text.size()), kRunFormat);
    run.width = size.cx;
    run.height = size.cy;
    run.font = std::move(font);
    // The colour comes from the style at the moment the text is met, so each run keeps its own.
    run.colour = static_cast<COLORREF>(current_.color);
    run.text = std::move(text);
    runs_.push_back(std::move(run));
}

void XRichText::ApplyFontAttributes(const XMarkupNode& element) {
    for (const auto& attribute : element.attributes) {
        if (MarkupNameEquals(attribute.first, L"size")) {
            const std::wstring value = TrimWhiteSpace(attribute.second);
            // "12pt" sets 12 points directly, limited by ClampFontPoints.
            if (EndsWithPt(value)) {
                current_.size = ClampFontPoints(static_cast<float>(wcstod(value.c_str(), nullptr)));
            } else {
                // Plain numbers (and "px", which is not converted) index the
                // table of HTML font sizes.
                const long index = std::clamp(wcstol(value.c_str(), nullptr, 10), 0L, 6L);
                // "3" gives kMarkupSizes[3] = 12 pt; "9" is clamped to index 6, 30 pt; a value
                // with no leading number reads as 0, 8 pt.
                current_.size = static_cast<float>(kMarkupSizes[index]);
            }
        } else if (MarkupNameEquals(attribute.first, L"color")) {
            current_.color = static_cast<int32_t>(ParseMarkupColor(attribute.second));
        } else if (MarkupNameEquals(attribute.first, L"face")) {
            current_.face = attribute.second;
        }
    }
}

void XRichText::Walk(const XMarkupNode& node) {
    if (node.kind == XMarkupNode::Text) {
        AddTextRun(node.name);
        return;
    }
    const std::wstring& name = node.name;
    // Only b, i, u and font change the style and get a stack entry; any other element's children
    // are walked in the style around it.
    bool styled = true;
    if (MarkupNameEquals(name, L"b")) {
        current_.bold = 1;
    } else if (MarkupNameEquals(name, L"i")) {
        current_.italic = 1;
    } else if (MarkupNameEquals(name, L"u")) {
        current_.underline = 1;
    } else if (MarkupNameEquals(name, L"font")) {
        ApplyFontAttributes(node);
    } else if (MarkupNameEquals(name, L"br")) {
        Run run;
        run.kind = 1;
        runs_.push_back(std::move(run));
        // A break becomes a run with no text, and the next text loses its leading white space.
        stripLeading_ = true;
        return;
    } else {
        styled = false;
    }
    if (styled) PushState();
    for (const auto& child : node.children) Walk(*child);
    if (styled) PopState();
}

void XRichText::SetWrapWidth(int width) {
    // Lays out again only when the width changes and there are runs to place.
    if (width == wrapWidth_) return;
    wrapWidth_ = width;
    if (!runs_.empty()) Layout();
}

void XRichText::Layout() {
    lines_.clear();
    extent_ = SIZE{0, 0};
    if (wrapWidth_ <= 0) return;
    // In single-line mode the available width is 65535, so in practice only a br ends a line.
    const int fullWidth = singleLine_ ? 65535 : wrapWidth_;
    HDC dc = MeasureDC();
    int remaining = 0;
    int lastTextHeight = 0;

    auto openLine = [&]() {
        // A line that received no segment, as between two breaks in a row, takes the height of the
        // last text run, so an empty line still has height.
        if (!lines_.empty() && lines_.back().height == 0) lines_.back().height = lastTextHeight;
        lines_.emplace_back();
        remaining = fullWidth;
    };
    auto place = [&](size_t runIndex, int first, int count, int width) {
        Line& line = lines_.back();
        line.segments.push_back(Segment{runIndex, first, count, width});
        line.width += width;
        line.height = std::max(line.height, runs_[runIndex].height);
    };

    for (size_t i = 0; i < runs_.size(); ++i) {
        const Run& run = runs_[i];
        // remaining starts at 0, so the first run opens the first line; a break sets it to 0 so
        // the next run starts a new one.
        if (remaining < 1) openLine();
        if (run.kind == 1) {
            remaining = 0;
            continue;
        }
        lastTextHeight = run.height;
        const int length = static_cast<int>(run.text.size());
        // A run that fits whole is placed with its measured width; otherwise it is split character
        // by character.
        if (run.width <= remaining) {
            place(i, 0, length, run.width);
            remaining -= run.width;
        } else {
            int pos = 0;
            while (pos < length) {
                if (remaining < 1) openLine();
                const bool lineHolds = !lines_.back().segments.empty();
                int count = 0;
                int width = 0;
                int breakCount = -1;
                int breakWidth = 0;
                bool overflowed = false;
                while (pos + count < length) {
                    const wchar_t c = run.text[pos + count];
                    // Each character is measured alone, so the pieces' widths may add up
                    // differently from the whole run's width.
                    const int cw = run.font->Measure(dc, &c, 1, DT_NOPREFIX).cx;
                    // A character overflows only when it is not white space and the line already
                    // holds something or this piece has a character; spaces may hang past the
                    // edge, and an empty line always takes at least one character, so the loop
                    // keeps moving.
                    if (width + cw > remaining && !IsLayoutSpace(c) && (lineHolds || count > 0)) {
                        // At a word character the piece backs up to just after the last space or
                        // non-word character. Without one, a line that already holds text takes
                        // nothing and the word moves down, while an empty line keeps what it has,
                        // splitting the word. With remaining 50 and 10 px characters, "hello
                        // world" places "hello " at 60 px and moves "world" down.
                        if (IsWordChar(c, rtl_) && (lineHolds || breakCount >= 0)) {
                            count = std::max(breakCount, 0);
                            width = breakCount >= 0 ? breakWidth : 0;
                        }
                        overflowed = true;
                        break;
                    }
                    width += cw;
                    ++count;
                    if (IsLayoutSpace(c) || !IsWordChar(c, rtl_)) {
                        breakCount = count;
                        breakWidth = width;
                    }
                }
                if (count > 0) place(i, pos, count, width);
                pos += count;
                // An overflow ends the line; otherwise the piece used only part of the width and
                // the next run continues on the same line.
                if (overflowed) {
                    remaining = 0;
                } else {
                    remaining -= width;
                }
            }
        }
        // A text that filled its line exactly needs no further break.
        if (remaining == 0 && i + 1 < runs_.size() && runs_[i + 1].kind == 1) ++i;
    }

    for (size_t n = 0; n < lines_.size(); ++n) {
        Line& line = lines_[n];
        // lineSpacing is a percentage of the line height in integer arithmetic: height 16 at 120
        // gives 19.
        line.advance = lineSpacing * line.height / 100;
        extent_.cx = std::max<LONG>(extent_.cx, line.width);
        // The last line adds its height rather than its advance, so the extent has no spacing
        // below the text.
        extent_.cy += (n + 1 == lines_.size()) ? line.height : line.advance;
    }
}

int XRichText::Draw(HDC dc, int x, int y, int width, int height, bool white, const RECT* clip) {
    // Nothing is drawn for an empty area; the result is 1 on every path.
    if (width < 1 || height < 1) return 1;
    // Drawing at a new width lays the text out again at that width.
    if (width != wrapWidth_) {
        wrapWidth_ = width;
        if (!runs_.empty()) Layout();
    }
    // A transparent background keeps GDI text from filling a box behind each run; the old mode is
    // put back at the end.
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const UINT format = kRunFormat | (rtl_ ? DT_RIGHT | DT_RTLREADING : 0);
    int top = y;
    for (const Line& line : lines_) {
        // Lines that end above the origin are skipped but still advance top; drawing stops once
        // top passes the bottom of the area.
        if (top + line.advance >= 0) {
            int left = x;
            int right = x + width;
            for (const Segment& segment : line.segments) {
                const Run& run = runs_[segment.run];
                RECT rect;
                // Runs share the line's bottom edge: a run shorter than the line moves down by the
                // difference.
                rect.top = top + line.height - run.height;
                if (!rtl_) {
                    rect.left = left;
                    // Left to right, a run is cut at the right edge of the area and at the line's
                    // or the area's bottom, and the next segment starts after this one's width.
                    rect.right = std::min(left + run.width, x + width);
                    rect.bottom = std::min(y + height, top + line.height);
                    left += segment.width;
                } else {
                    // Right to left, segments are laid out from the right edge leftwards, each by
                    // its whole run width.
                    rect.left = right - run.width < 0 ? 0 : right - run.width;
                    rect.right = right - run.width < 0 ? run.width : right;
                    rect.bottom = y + height;
                    right -= run.width;
                }
                // white draws every run in white instead of its markup colour, with the same
                // alpha.
                run.font->SetColor(white ? 0xFFFFFF : run.colour, alpha_);
                // Each segment draws only its own slice of the run's text.
                run.font->Draw(dc, run.text.c_str() + segment.first, segment.count, rect, format, clip);
            }
        }
        top += line.advance;
        if (top > y + height) break;
    }
    ::SetBkMode(dc, oldMode);
    return 1;
}
