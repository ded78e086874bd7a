// The skin's tooltip: the inline Static control or the top-most window.
#include "skin/ui/XSkinTooltip.h"

#include <algorithm>

#include "foundation/XDpiApi.h"
#include "foundation/XXmlDoc.h"
#include "skin/SkinSeams.h"
#include "skin/text/XFont.h"
#include "skin/layout/XLayout.h"
#include "skin/text/XSkinFontNames.h"
#include "skin/core/XXSkin.h"
#include "skin/BuildTraits.h"

namespace {

constexpr wchar_t kClassName[] = L"XSkinTooltip";

// The cursor position is read through SkinSeams rather than by calling GetCursorPos directly.
BOOL ReadCursor(POINT* point) { return SkinSeams().cursorPos(point); }

// All five XML special characters are replaced; for example, A&B becomes A&amp;B.
std::wstring XmlEscape(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        switch (c) {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'"': out += L"&quot;"; break;
        case L'\'': out += L"&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

RECT WorkAreaNear(POINT point) {
    RECT area{};
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    // The monitor nearest the point is used. If its info cannot be read, the fallback is
    // SystemParametersInfoW's work area.
    if (HMONITOR monitor = ::MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
        monitor && ::GetMonitorInfoW(monitor, &mi))
        return mi.rcWork;
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

// Moves (x, y, w, h) inside the area.
POINT KeepInside(int x, int y, int w, int h, const RECT& area) {
    // The right and bottom edges are fixed first, so a box larger than the area ends flush with
    // the left or top. For example, in 0..100, x 90 with w 30 moves to 70, and w 130 ends at 0.
    if (x + w > area.right) x = area.right - w;
    if (x < area.left) x = area.left;
    if (y + h > area.bottom) y = area.bottom - h;
    if (y < area.top) y = area.top;
    return POINT{x, y};
}

bool Covers(POINT origin, int w, int h, POINT point) {
    // Right and bottom are exclusive.
    return point.x >= origin.x && point.x < origin.x + w && point.y >= origin.y && point.y < origin.y + h;
}

}  // namespace

IXSkinTooltip* CreateSkinTooltip(XXSkin* skin, const XSkinTooltipSettings& settings) {
    // Style 0 builds the inline Static inside the skin, and style 1 creates the top-most window.
    // Any other style returns an object with neither. The caller owns the released pointer.
    auto tooltip = std::make_unique<XSkinTooltip>(settings, static_cast<int>(skin->Params().fontEngine));
    if (settings.style == 0 && !tooltip->BuildSkin(skin)) return nullptr;
    if (settings.style == 1 && !tooltip->Create()) return nullptr;
    return tooltip.release();
}

XSkinTooltip::XSkinTooltip(const XSkinTooltipSettings& settings, int fontEngine)
    : settings_(settings), fontEngine_(fontEngine) {}

XSkinTooltip::~XSkinTooltip() {
    if (window_) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        ::DestroyWindow(window_);
    }
    back_.Destroy();
}

// A DPI set in settings wins; otherwise the system DPI is used.
int XSkinTooltip::TooltipDpi() const { return settings_.dpi > 0 ? settings_.dpi : GetSystemDpi(); }

std::wstring XSkinTooltip::InlineSkinText(const std::wstring& faceName, int layered) {
    // The face goes into an attribute: escaped, so that "&", "<" or a quote
    // in a font name cannot break the tooltip.
    std::wstring text =
        L"<Body><Static ID=\"XSKIN_TOOLTIP_ID\" Name=\"ToolTip\" Text=\"tooltip\" Align=\"fixed\" Left=\"10\" "
        L"Top=\"10\" Width=\"100\" Height=\"100\" Color=\"#F1FFBC\" FontFace=\"" +
        XmlEscape(faceName) +
        L"\" FontSize=\"9\" FontColor=\"black\" Show=\"false\" TextFormat=\"center\" Alpha=\"255\" "
        L"BorderColor=\"gray\"";
    if (xbuild::kSkinLayerAttributes)
        text += L"  AlphaComposition=\"add\" TopLevelItem=\"" + std::to_wstring(layered ? 1 : 0) + L"\"";
    text += L"/></Body>";
    return text;
}

bool XSkinTooltip::BuildSkin(XXSkin* skin) {
    // The skin can be built only once per tooltip.
    if (skin_ || !skin) return false;
    skin_ = skin;
    XXmlDoc doc;
    if (!doc.ParseText(InlineSkinText(GetIconTitleFontName(), settings_.layered).c_str())) return false;
    // The ID name is registered before LoadBody so that the Static's ID attribute resolves to
    // kInlineId.
    skin->Ids().SetId(L"XSKIN_TOOLTIP_ID", kInlineId);
    if (!skin->LoadBody(skin, &doc)) return false;
    inline_ = skin->Ids().FindControl(kInlineId);
    if (!inline_) return false;
    inline_->SetTopmostLayer(true);
    return true;
}

bool XSkinTooltip::Create() {
    if (window_) return false;
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    ::RegisterClassExW(&wc);  // a second registration changes nothing
    window_ = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, instance, nullptr);
    if (!window_) return false;
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    const int dpi = TooltipDpi();
    std::wstring face;
    int height = 0;
    GetIconTitleFontForDpi(&face, &height, dpi);
    font_ = CreateXFont(fontEngine_);
    if (font_)
        font_->Create(face.c_str(), static_cast<float>(-height * 72) / static_cast<float>(dpi), false, false, false,
                      dpi);
    return window_ != nullptr;
}

void XSkinTooltip::Show(AControlBase* control, const wchar_t* text) {
    if (!control) return;
    text_ = text ? text : L"";
    if (inline_ && skin_) {
        if (inline_->IsVisible()) Hide();
        skin_->InvalidateAlign(inline_);
        inline_->SetText(text_);
        const SIZE extent = inline_->GetTextExtent();
        const int dpi = TooltipDpi();
        // The padding is 5 at 96 DPI. At 144 DPI, 144*5/96 gives 7, and 144*7/96 gives 10.
        const int p = dpi * (dpi * 5 / 96) / 96;
        const RECT r = skin_->Rect();
        int left = control->Rect().left;
        int right = control->Rect().left + extent.cx + p + 6;
        // The box starts at the control's left and is shifted left when it passes the skin's right
        // edge. It is then shifted right when it falls below 0.
        if (r.right < right) {
            left -= right - r.right;
            right = r.right;
        }
        if (left < 0) {
            right -= left;
            left = 0;
        }
        const int h = extent.cy + p;
        int top, bottom;
        // The box goes 3 pixels below the control when it fits in the skin, otherwise above. For
        // example, with a control bottom of 100 and h 20, it spans 103..127 when the skin reaches
        // 127.
        if (r.bottom >= control->Rect().bottom + h + 7) {
            top = control->Rect().bottom + 3;
            bottom = control->Rect().bottom + h + 7;
        } else {
            top = control->Rect().top - h - 7;
            bottom = control->Rect().top - 3;
        }
        inline_->MoveTo(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left),
                        static_cast<float>(bottom - top));
        skin_->SetControlVisible(inline_, true);
    }
    // If both an inline control and a window exist, both are shown.
    if (window_) Layout(text_.c_str());
}

void XSkinTooltip::Hide() {
    if (inline_ && skin_ && inline_->IsVisible()) skin_->SetControlVisible(inline_, false);
    if (window_) ::ShowWindow(window_, SW_HIDE);
}

void XSkinTooltip::Layout(const wchar_t* text) {
    if (!window_) return;
    text_ = text ? text : L"";
    const int dpi = TooltipDpi();
    const SIZE extent = Measure(text_.c_str());
    const int w = extent.cx + dpi * 10 / 96;
    const int h = extent.cy + dpi * 10 / 96;
    // The back buffer only ever grows, so later fills cover the whole larger buffer.
    if (back_.width < w || back_.height < h) back_.Create(std::max(w, back_.width), std::max(h, back_.height), 24);

    POINT c{};
    ReadCursor(&c);
    cursor_ = c;
    const RECT area = WorkAreaNear(c);
    const int g = dpi * 20 / 96;
    POINT at;
    switch (settings_.position) {
    case 1: at = POINT{c.x, c.y - h - g}; break;
    case 2: at = POINT{c.x - w - g, c.y}; break;
    case 3: at = POINT{c.x + g, c.y}; break;
    default: at = POINT{c.x, c.y + g}; break;
    }
    // Position 1 places the box above the cursor, 2 to its left, 3 to its right and any other
    // value below. The gap is 20 pixels at 96 DPI, and the box is then kept inside the work area.
    at = KeepInside(at.x, at.y, w, h, area);
    if (Covers(at, w, h, c)) {
        at = KeepInside(at.x, c.y - h - 5, w, h, area);
        // If even the spot above the cursor covers it, Layout returns before moving, showing or
        // drawing anything, so the window stays as it was.
        if (Covers(at, w, h, c)) return;
    }
    ::SetWindowPos(window_, nullptr, at.x, at.y, w, h, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER);
    ::InvalidateRect(window_, nullptr, FALSE);

    HDC bdc = back_.GetDC();
    if (!bdc) return;
    HBRUSH background = ::CreateSolidBrush(settings_.color);
    const RECT all{0, 0, back_.width, back_.height};
    ::FillRect(bdc, &all, background);
    ::DeleteObject(background);
    ::SetBkMode(bdc, TRANSPARENT);
    ::SetTextColor(bdc, settings_.textColor);
    // The text is inset 5 pixels at 96 DPI, plus 1 pixel down.
    RECT textRect{dpi * 5 / 96, dpi * 5 / 96 + 1, w + dpi * 5 / 96, h + dpi * 5 / 96 + 1};
    if (font_) {
        font_->SetColor(settings_.textColor, 255);
        font_->Draw(bdc, text_.c_str(), -1, textRect, DT_SINGLELINE | DT_NOPREFIX, nullptr);
    }
    // The frame is drawn with whatever pen the buffer's DC currently holds.
    const POINT frame[] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}, {0, 0}};
    ::Polyline(bdc, frame, 5);
    ::GdiFlush();
    back_.ReleaseDC();
}

SIZE XSkinTooltip::Measure(const wchar_t* text) const {
    SIZE extent{0, 0};
    if (!window_ || !font_) return extent;
    HDC dc = ::GetDC(window_);
    extent = font_->Measure(dc, text ? text : L"", -1, DT_SINGLELINE | DT_NOPREFIX);
    ::ReleaseDC(window_, dc);
    return extent;
}

LRESULT XSkinTooltip::ProcessWindowMessage(UINT message, WPARAM, LPARAM, bool* handled) {
    // Painting copies the back buffer drawn by Layout, clipped to the client area.
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(window_, &ps);
        RECT client{};
        ::GetClientRect(window_, &client);
        if (!back_.IsEmpty()) back_.BltToDC(dc, 0, 0, 0, 0, client.right, client.bottom);
        ::EndPaint(window_, &ps);
        *handled = true;
        return 0;
    }
    if (message == WM_MOUSEMOVE) {
        // The mouse reaching the tooltip hides it.
        Hide();
        *handled = true;
        return 0;
    }
    return 0;
}

LRESULT CALLBACK XSkinTooltip::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto* self = reinterpret_cast<XSkinTooltip*>(::GetWindowLongPtrW(window, GWLP_USERDATA))) {
        bool handled = false;
        const LRESULT result = self->ProcessWindowMessage(message, wParam, lParam, &handled);
        if (handled) return result;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}
