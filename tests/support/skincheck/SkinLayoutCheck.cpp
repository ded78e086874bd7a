// The skin checker: walks the laid-out control tree of a skin and measures
// what a user would see (see the header).
#include "tests/support/skincheck/SkinLayoutCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "foundation/XOwners.h"
#include "image/XBitmap.h"
#include "skin/core/AControlBase.h"
#include "skin/text/XFont.h"
#include "skin/layout/XLayout.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/text/XSkinText.h"
#include "skin/core/XXSkin.h"
#include "tests/support/StoredPng.h"
#include "tests/support/TestSupport.h"

namespace skincheck {

namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The edges count as inside, so a rectangle equal to the outer one is contained.
bool Contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Names are compared exactly, with case.
bool Listed(const std::vector<std::wstring>& names, const std::wstring& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// For example, (0,0)-(10,20) 10x20.
std::wstring RectText(const RECT& r) {
    wchar_t buffer[96];
    std::swprintf(buffer, 96, L"(%ld,%ld)-(%ld,%ld) %ldx%ld", r.left, r.top, r.right, r.bottom, r.right - r.left,
                  r.bottom - r.top);
    return buffer;
}

std::wstring Number(double value) {
    wchar_t buffer[32];
    std::swprintf(buffer, 32, L"%.2f", value);
    return buffer;
}

// Looks only at direct children. A child counts when it is visible and its rectangle is not empty,
// which lets Collect tell a leaf from a container.
bool HasVisibleChild(const AControlBase& control) {
    for (const AControlBase* child : control.Children())
        if (child->IsVisible() && !child->IsEmptyRect()) return true;
    return false;
}

// For a hosted window, the buffer gets one extra character for the terminator and is then cut to
// the count GetWindowTextW copied. A window with no handle, or a control with no text, gives an
// empty string.
std::wstring ShownText(AControlBase& control) {
    if (IXSkinWindow* window = control.AsWindow()) {
        HWND handle = window->GetWindowHandle();
        if (!handle) return L"";
        std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(handle)) + 1, L'\0');
        text.resize(static_cast<size_t>(::GetWindowTextW(handle, text.data(), static_cast<int>(text.size()))));
        return text;
    }
    return control.Text() ? control.Text()->GetStyle().text : std::wstring();
}

// Pre-order walk. A hidden, empty or skip-listed child is dropped with its whole subtree, because
// the continue comes before the recursion. A control is recorded when it is a drawn leaf or shows
// text, so a container with a caption is checked too. The walk then descends into it anyway.
void Collect(AControlBase& control, const LayoutRules& rules, std::vector<ControlBox>& out) {
    for (AControlBase* child : control.Children()) {
        if (!child->IsVisible() || child->IsEmptyRect() || Listed(rules.skip, child->Common().name)) continue;
        if (IXSkinWindow* window = child->AsWindow()) {
            // A hosted window the program hid is not on the screen.
            if (!window->GetWindowHandle() || !::IsWindowVisible(window->GetWindowHandle())) continue;
        }
        const std::wstring text = ShownText(*child);
        // A leaf that draws nothing (an empty slot or row) is not seen.
        const bool drawn = !child->DrawsNothing() || child->AsWindow();
        if ((!HasVisibleChild(*child) && drawn) || !text.empty())
            out.push_back(ControlBox{child, child->Common().name, child->Rect(), text});
        Collect(*child, rules, out);
    }
}

// A negative value is a negated system colour index, so -5 gives GetSysColor(5). Otherwise the top
// byte is dropped.
COLORREF ToColorRef(int32_t colour) {
    return colour < 0 ? ::GetSysColor(-colour) : static_cast<COLORREF>(colour & 0xFFFFFF);
}

// Relative luminance: each channel is linearised (divided by 12.92 near black, raised to the power
// 2.4 above that) and weighted. White gives 1 and black gives 0.
double Luminance(COLORREF c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) + 0.0722 * channel(GetBValue(c));
}

// The colour most pixels of the area have in the picture (0x00BBGGRR), or
// -1 when the area lies outside it.
int64_t DominantColour(const XBitmap& picture, const RECT& area) {
    // The area is clipped to the picture first. The result is int64_t so that -1 cannot be
    // mistaken for a 24-bit colour.
    RECT r{std::max(area.left, 0L), std::max(area.top, 0L), std::min<LONG>(area.right, picture.width),
           std::min<LONG>(area.bottom, picture.height)};
    if (r.right <= r.left || r.bottom <= r.top) return -1;
    std::unordered_map<uint32_t, int> counts;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) ++counts[picture.GetPixel(x, y) & 0xFFFFFF];
    // On a tie, the winner depends on the unordered map's iteration order.
    auto best = std::max_element(counts.begin(), counts.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    return best->first;
}

// A listed control may overflow only if its format also has an ellipsis flag; both are needed.
// Among hosted windows, only single-line Edit boxes are checked, by comparing the font height with
// the client height. For example, a 16 px font in a 14 px client is reported. Skin texts are
// measured against TextBox.
void CheckText(AControlBase& control, const ControlBox& box, const LayoutRules& rules,
               std::vector<Problem>& problems) {
    if (box.text.empty()) return;
    if (Listed(rules.mayShorten, box.name) && control.Text() &&
        (control.Text()->GetStyle().format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)))
        return;
    if (IXSkinWindow* window = control.AsWindow()) {
        // A single-line edit box shows its text in one row of its font.
        HWND handle = window->GetWindowHandle();
        wchar_t cls[64] = {};
        ::GetClassNameW(handle, cls, 64);
        if (_wcsicmp(cls, L"Edit") != 0 || (::GetWindowLongW(handle, GWL_STYLE) & ES_MULTILINE)) return;
        XMemDC dc(::CreateCompatibleDC(nullptr));
        HFONT font = reinterpret_cast<HFONT>(::SendMessageW(handle, WM_GETFONT, 0, 0));
        // With no font set through WM_SETFONT, WM_GETFONT returns null, and the stock system font
        // is measured instead. The old object is put back before the DC goes away.
        HGDIOBJ old = ::SelectObject(dc.get(), font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(SYSTEM_FONT));
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc.get(), &metrics);
        ::SelectObject(dc.get(), old);
        RECT client{};
        ::GetClientRect(handle, &client);
        if (metrics.tmHeight > Height(client))
            problems.push_back({box.name, L"edit box " + std::to_wstring(Height(client)) +
                                              L" px high shows text of " + std::to_wstring(metrics.tmHeight) +
                                              L" px"});
        return;
    }
    const RECT textBox = TextBox(control);
    const SIZE need = MeasureControlText(control, textBox);
    // Overflow in either direction is reported.
    if (need.cx > Width(textBox) || need.cy > Height(textBox)) {
        problems.push_back({box.name, L"text \"" + box.text + L"\" needs " + std::to_wstring(need.cx) + L"x" +
                                          std::to_wstring(need.cy) + L", its box is " + RectText(textBox)});
    }
}

// The text colour follows enabledLook: the font colour, or the disabled colour. The background is
// the most common colour under the text box in the rendered picture. For example, #777777 on white
// gives about 4.48:1, which falls below a 4.5 minimum.
void CheckContrast(AControlBase& control, const ControlBox& box, const XBitmap& picture, double minimum,
                   std::vector<Problem>& problems) {
    if (box.text.empty() || control.AsWindow() || !control.Text()) return;
    const XSkinText& text = *control.Text();
    const int32_t colour = control.Common().enabledLook ? text.GetFontDesc().color : text.GetStyle().disabledColor;
    const int64_t behind = DominantColour(picture, TextBox(control));
    if (behind < 0) return;
    const double ratio = ContrastRatio(ToColorRef(colour), static_cast<COLORREF>(behind));
    if (ratio < minimum) {
        wchar_t colours[64];
        // A COLORREF prints as BBGGRR, so pure red shows as #0000FF.
        std::swprintf(colours, 64, L"#%06X on #%06X", static_cast<unsigned>(ToColorRef(colour)),
                      static_cast<unsigned>(behind));
        problems.push_back({box.name, L"text contrast " + Number(ratio) + L":1 (" + colours + L"), below " +
                                          Number(minimum) + L":1"});
    }
}

}  // namespace

// Without a layout node the whole rectangle is used. Otherwise, margin and padding are both taken
// off each side: a left of 0 with margin 4 and padding 2 becomes 6. Fractions are cut toward zero.
RECT TextBox(const AControlBase& control) {
    RECT r = control.Rect();
    if (!control.LayoutNode()) return r;
    const XAlignSpec& s = control.LayoutNode()->spec;
    // As the control draws it: the text margin, then the padding inside it.
    r.left += static_cast<LONG>(s.textMargin.left) + static_cast<LONG>(s.textPadding.left);
    r.top += static_cast<LONG>(s.textMargin.top) + static_cast<LONG>(s.textPadding.top);
    r.right -= static_cast<LONG>(s.textMargin.right) + static_cast<LONG>(s.textPadding.right);
    r.bottom -= static_cast<LONG>(s.textMargin.bottom) + static_cast<LONG>(s.textPadding.bottom);
    return r;
}

SIZE MeasureControlText(AControlBase& control, const RECT& textBox) {
    XSkinText* text = control.Text();
    if (!text || text->GetStyle().text.empty()) return SIZE{0, 0};
    const XSkinTextStyle& style = text->GetStyle();
    // The wrap width is set to the text box only while the extent is measured, then restored so
    // that the control's own drawing does not change.
    if (style.markup && text->GetRichText()) {
        XRichText* rich = text->GetRichText();
        const int saved = rich->GetWrapWidth();
        rich->SetWrapWidth(std::max(0, Width(textBox)));
        const SIZE extent = rich->GetExtent();
        rich->SetWrapWidth(saved);
        return extent;
    }
    const XSkinFontDesc& desc = text->GetFontDesc();
    // Uses the control's font engine, or GDI when it has no create parameters. A font that cannot
    // be made gives 0x0, and CheckText then reports nothing.
    const int engine = control.CreateParams() ? static_cast<int>(control.CreateParams()->fontEngine) : XFONT_ENGINE_GDI;
    std::shared_ptr<XFont> font = CreateXFont(engine);
    if (!font || !font->Create(desc.face.c_str(), desc.size, desc.bold != 0, desc.italic != 0, desc.underline != 0,
                               text->GetTextDpi()))
        return SIZE{0, 0};
    // Without the ellipsis flags (a text that only fits cut short does not
    // fit) and measured from the top of an open-ended box.
    const UINT format = (style.format & ~(XDT_VCENTERMULTI | DT_VCENTER | DT_BOTTOM | DT_END_ELLIPSIS |
                                          DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS | DT_NOCLIP)) |
                        DT_CALCRECT;
    RECT start = textBox;
    // Setting the height to 0x7FFF means only the width limits the text: wrapping text wraps where
    // it would when drawn, and its full height is measured.
    start.bottom = start.top + 0x7FFF;
    XMemDC dc(::CreateCompatibleDC(nullptr));
    const RECT need = font->CalcRect(dc.get(), style.text.c_str(), -1, start, format);
    return SIZE{need.right - need.left, need.bottom - need.top};
}

std::vector<ControlBox> CheckedControls(XXSkin& skin, const LayoutRules& rules) {
    std::vector<ControlBox> out;
    // The queued layout must run first, or the walk would read stale rectangles. The skin itself
    // is not recorded, only what lies below it.
    skin.ProcessAlignQueue();
    Collect(skin, rules, out);
    return out;
}

std::vector<Problem> CheckSkin(XXSkin& skin, const LayoutRules& rules, const XBitmap* picture) {
    std::vector<Problem> problems;
    const std::vector<ControlBox> boxes = CheckedControls(skin, rules);
    // The window starts at the origin with the skin's size. For example, 200x100 with a margin of
    // 4 gives (4,4)-(196,96), and a box whose right edge is 198 is reported.
    const RECT window{0, 0, Width(skin.Rect()), Height(skin.Rect())};
    for (const ControlBox& box : boxes) {
        const auto marginAt = rules.marginOf.find(box.name);
        const int margin = marginAt != rules.marginOf.end() ? marginAt->second : rules.margin;
        const RECT inner{window.left + margin, window.top + margin, window.right - margin, window.bottom - margin};
        if (!Contains(inner, box.rect))
            problems.push_back({box.name, L"at " + RectText(box.rect) + L", not " + std::to_wstring(margin) +
                                              L" px inside the window " + RectText(window)});

        const auto minAt = rules.minSizeOf.find(box.name);
        const SIZE minimum = minAt != rules.minSizeOf.end() ? minAt->second : rules.minSize;
        if (Width(box.rect) < minimum.cx || Height(box.rect) < minimum.cy)
            problems.push_back({box.name, L"size " + RectText(box.rect) + L" below the minimum " +
                                              std::to_wstring(minimum.cx) + L"x" + std::to_wstring(minimum.cy)});
        if (Listed(rules.fullSize, box.name) && box.control->LayoutNode()) {
            const XAlignSpec& s = box.control->LayoutNode()->spec;
            // A requested size of 0 or less is not checked; float sizes are cut to int.
            const int askedW = static_cast<int>(s.width), askedH = static_cast<int>(s.height);
            if ((askedW > 0 && Width(box.rect) < askedW) || (askedH > 0 && Height(box.rect) < askedH))
                problems.push_back({box.name, L"squeezed to " + RectText(box.rect) + L", the skin asks " +
                                                  std::to_wstring(std::max(askedW, 0)) + L"x" +
                                                  std::to_wstring(std::max(askedH, 0))});
        }
        CheckText(*box.control, box, rules, problems);
        // Contrast is checked only when a picture was rendered and a minimum above zero is set.
        if (picture && rules.minContrast > 0.0) CheckContrast(*box.control, box, *picture, rules.minContrast, problems);
    }
    // Each unordered pair is compared once. Touching edges give an empty intersection, which
    // IntersectRect reports as false. Nested boxes are excused, and a mayOverlap pair matches in
    // either order.
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const ControlBox &a = boxes[i], &b = boxes[j];
            RECT common{};
            if (!::IntersectRect(&common, &a.rect, &b.rect)) continue;
            if (Contains(a.rect, b.rect) || Contains(b.rect, a.rect)) continue;
            const bool allowed = std::any_of(rules.mayOverlap.begin(), rules.mayOverlap.end(), [&](const auto& pair) {
                return (pair.first == a.name && pair.second == b.name) ||
                       (pair.first == b.name && pair.second == a.name);
            });
            if (!allowed)
                problems.push_back({a.name, L"overlaps " + b.name + L": " + RectText(a.rect) + L" and " +
                                                RectText(b.rect)});
        }
    }
    return problems;
}

// Each problem becomes one "name: what" line, converted to UTF-8 in two passes: first the size,
// then the bytes. An empty list gives an empty string.
std::string Describe(const std::vector<Problem>& problems) {
    std::wstring all;
    for (const Problem& p : problems) all += p.control + L": " + p.what + L"\n";
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, all.c_str(), static_cast<int>(all.size()), nullptr, 0, nullptr,
                                        nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, all.c_str(), static_cast<int>(all.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Lays out, redraws, fills an opaque white picture of the skin's size, composes the control tree
// into it, and then pastes each hosted window in its place. Returns false for an empty size or a
// bitmap that cannot be made.
bool RenderSkinWindow(XXSkin& skin, XBitmap& picture) {
    skin.ProcessAlignQueue();
    skin.RedrawAll();
    const int w = Width(skin.Rect()), h = Height(skin.Rect());
    if (w <= 0 || h <= 0 || !picture.Create(w, h, 32)) return false;
    picture.Fill(0xFFFFFFFFu);
    // Composed as the skin composes its window (one buffer for the tree).
    int counter = 0;
    const RECT whole = skin.Rect();
    AControlBase::Compose(&skin, &counter, &whole, &picture, &whole, &whole);
    // The hosted windows draw themselves. On the screen they are copied as
    // they are shown (with their scroll bars, which printing leaves out
    // here); otherwise each is printed into its place.
    const HWND host = skin.HostWindow();
    // A hidden or minimised host has no pixels on the screen to copy.
    const bool onScreen = host && ::IsWindowVisible(host) && !::IsIconic(host);
    std::vector<ControlBox> windows;
    // Default rules mean no name is skipped; Collect still leaves out hosted windows that have no
    // handle or are not visible.
    Collect(skin, LayoutRules{}, windows);
    for (const ControlBox& box : windows) {
        IXSkinWindow* hosted = box.control->AsWindow();
        if (!hosted) continue;
        HWND handle = hosted->GetWindowHandle();
        RECT placed{};
        ::GetWindowRect(handle, &placed);
        const RECT onDesktop = placed;
        ::MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&placed), 2);
        XBitmap part;
        if (!part.Create(Width(placed), Height(placed), 32)) continue;
        part.Fill(0xFFFFFFFFu);
        if (HDC dc = part.GetDC()) {
            const RECT desktop{::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                               ::GetSystemMetrics(SM_XVIRTUALSCREEN) + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                               ::GetSystemMetrics(SM_YVIRTUALSCREEN) + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
            // The screen is copied only when the whole window lies on the virtual desktop;
            // otherwise PrintWindow draws it.
            if (onScreen && Contains(desktop, onDesktop)) {
                ::RedrawWindow(handle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                HDC screen = ::GetDC(nullptr);
                ::BitBlt(dc, 0, 0, part.width, part.height, screen, onDesktop.left, onDesktop.top, SRCCOPY);
                ::ReleaseDC(nullptr, screen);
            } else {
                ::PrintWindow(handle, dc, 0);
            }
            ::GdiFlush();
            part.ReleaseDC();
        }
        for (int y = 0; y < part.height; ++y) {
            // Byte 3 of each 4-byte pixel is its alpha.
            uint8_t* p = part.Row(y) + 3;
            for (int x = 0; x < part.width; ++x, p += 4) *p = 255;  // GDI leaves alpha 0
        }
        part.DrawTo(picture, placed.left, placed.top, 0, 0, part.width, part.height);
    }
    return true;
}

// Only a non-empty 32-bpp picture is written, through the uncompressed PNG writer.
bool SavePng(const XBitmap& picture, const std::wstring& path) {
    if (picture.IsEmpty() || picture.bpp != 32) return false;
    return nftest::WriteFileBytes(path, nftest::PngOf(picture));
}

// The ratio does not depend on argument order and ranges from 1 to 21; black on white gives 1.05 /
// 0.05 = 21.
double ContrastRatio(COLORREF a, COLORREF b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace skincheck
