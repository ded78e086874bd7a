#pragma once
// XRichText: the markup renderer of skin texts. Turns the tree of
// XMarkupParser into runs of uniformly formatted text (B, I, U, BR, FONT),
// wraps them into lines for a width and draws the lines through XFont.
#include <windows.h>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "foundation/XOwners.h"
#include "skin/text/XFont.h"
#include "skin/text/XMarkupParser.h"
#include "skin/text/XSkinFontDesc.h"

class XRichText {
public:
    struct Run {
        int kind = 0;  // 0 text, 1 line break
        int width = 0;
        int height = 0;
        std::shared_ptr<XFont> font;
        COLORREF colour = 0;
        std::wstring text;
    };
    struct Segment {
        size_t run = 0;  // index into runs
        int first = 0;
        int count = 0;
        int width = 0;
    };
    struct Line {
        std::vector<Segment> segments;
        int width = 0;
        int height = 0;
        int advance = 0;
    };

    XRichText();
    XRichText(const XRichText&) = delete;
    XRichText& operator=(const XRichText&) = delete;

    // The font and colour of text outside any tag.
    void SetDefaultFont(const std::wstring& face, float points, bool bold, bool italic, bool underline);
    void SetDefaultColor(COLORREF colour) { defaultFont_.color = static_cast<int32_t>(colour); }
    void SetDpi(int dpi) { dpi_ = dpi; }
    void SetFontEngine(int engine) { engine_ = engine; }
    void SetSingleLine(bool single) { singleLine_ = single; }
    void SetRightToLeft(bool rtl) { rtl_ = rtl; }
    void SetAlpha(BYTE alpha) { alpha_ = alpha; }
    // Lays out again when the width changed and there are runs.
    void SetWrapWidth(int width);
    int GetWrapWidth() const { return wrapWidth_; }

    // The font of a description through the cache; null when it cannot be made.
    std::shared_ptr<XFont> GetFont(const XSkinFontDesc& font);

    // Parses, walks and lays out the text; false only when a non-empty text
    // gives no node.
    bool SetText(const std::wstring& text);
    void Layout();
    // Draws the lines into (x, y, width, height); `white` draws every run in
    // white (the mask of text effects). Always 1.
    int Draw(HDC dc, int x, int y, int width, int height, bool white, const RECT* clip);

    SIZE GetExtent() const { return extent_; }
    const std::vector<Run>& GetRuns() const { return runs_; }
    const std::vector<Line>& GetLines() const { return lines_; }
    int lineSpacing = 130;  // percent

    // Characters after which a line may not break; right to left adds the
    // letters of the right-to-left scripts.
    static bool IsWordChar(wchar_t c, bool rtl);

private:
    struct KeyHash {
        size_t operator()(const std::wstring& key) const {
            size_t h = 0;
            for (wchar_t c : key) h = h * 33 + c;
            return h;
        }
    };

    void Clear();
    void Walk(const XMarkupNode& node);
    void AddTextRun(std::wstring text);
    void PushState();
    void PopState();
    void ApplyFontAttributes(const XMarkupNode& element);
    HDC MeasureDC();

    std::unordered_map<std::wstring, std::shared_ptr<XFont>, KeyHash> fontCache_;
    int dpi_ = 96;
    XMarkupParser parser_;
    XSkinFontDesc defaultFont_;
    XSkinFontDesc current_;
    std::vector<XSkinFontDesc> stack_;  // font and colour of each open tag
    std::vector<Run> runs_;
    std::vector<Line> lines_;
    int wrapWidth_ = 65535;
    bool singleLine_ = false;
    bool rtl_ = false;
    int engine_ = XFONT_ENGINE_GDI;
    BYTE alpha_ = 255;
    SIZE extent_{0, 0};
    XMemDC measureDC_;
    bool stripLeading_ = false;
};

// A markup colour: "#rrggbb" or an exact lower-case colour keyword; black
// for anything else.
COLORREF ParseMarkupColor(const std::wstring& text);
