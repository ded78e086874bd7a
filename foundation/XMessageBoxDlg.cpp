/*
 * Implements the program's own message box as a dialog created from an empty in-memory template.
 * DoModal makes it modal by disabling the owner and running its own message loop until EndBox sets
 * ended_. DlgProc reaches the object through the pointer stored in DWLP_USER. Build makes the font
 * and controls, Layout draws the icon, text and bottom line into a body bitmap that WM_PAINT
 * blits, and ArrangeButtons places the buttons along the bottom row. A DPI change resizes the
 * window and rebuilds everything from a one-shot timer.
 */
#include "foundation/XMessageBoxDlg.h"
#include "foundation/XDpiApi.h"
#include "foundation/XMessageBoxConfig.h"
#include "foundation/XSysUtil.h"
#include "foundation/XTextFit.h"
#include <algorithm>
#include <vector>

namespace {

// Sizes before scaling; each use passes them through Scale.
constexpr int kButtonHeight = 28;
constexpr int kGap = 5;
constexpr int kMargin = 25;  // around the text
constexpr int kIconMargin = 20;
// Colour of the one-pixel line along the body's bottom row.
constexpr COLORREF kBodyLine = RGB(223, 223, 223);

using LoadIconWithScaleDownFn = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);

// comctl32 exports it by ordinal only in some builds; the import library here lacks it.
LoadIconWithScaleDownFn GetLoadIconWithScaleDown() {
    // Resolved once, on the first call, and kept; when it is null, LoadBoxIcon falls back to
    // LoadIconW.
    static LoadIconWithScaleDownFn fn =
        GetProcAs<LoadIconWithScaleDownFn>(LoadSystemLibrary(L"comctl32.dll"), MAKEINTRESOURCEA(381));
    return fn;
}

// Splits on line feeds and drops every carriage return, so "a\r\nb" gives {"a","b"}. An empty text
// still gives one empty line, and a trailing "\n" gives an empty last line.
std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> lines(1);
    for (wchar_t c : text) {
        if (c == L'\r') continue;
        if (c == L'\n') lines.emplace_back();
        else lines.back() += c;
    }
    return lines;
}

// Letter shortcuts: the command a key posts for a box type, 0 for none.
int LetterCommand(UINT baseType, WPARAM key) {
    // key is a virtual-key code, so the upper-case letter matches with or without Shift. The ids
    // 101, 102 and 103 are the first, second and third choices that ResultForCommand maps. For
    // example, 'N' in MB_YESNOCANCEL gives 102, which becomes IDNO.
    switch (baseType) {
    case MB_OK: return key == 'O' ? 101 : 0;
    case MB_OKCANCEL: return key == 'O' ? 101 : key == 'C' ? 102 : 0;
    case MB_YESNOCANCEL: return key == 'Y' ? 101 : key == 'N' ? 102 : key == 'C' ? 103 : 0;
    case MB_YESNO: return key == 'Y' ? 101 : key == 'N' ? 102 : 0;
    case MB_RETRYCANCEL: return key == 'R' ? 101 : key == 'C' ? 102 : 0;
    case MB_CANCELTRYCONTINUE: return key == 'C' ? 101 : key == 'R' ? 102 : key == 'O' ? 103 : 0;
    default: return 0;
    }
}

}  // namespace

// Covers a box destroyed while its window or template still exists; DoModal normally frees both
// and clears the members itself.
XMessageBoxDlg::~XMessageBoxDlg() {
    if (hwnd_ && ::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    if (template_) ::GlobalFree(template_);
}

// The two special types give back the raw command id; for the others the low four bits pick the
// button set. Any id but the first choice falls through to the last mapping, so for MB_RETRYCANCEL
// id 102 gives IDCANCEL, and MB_OK gives IDOK for every id.
int XMessageBoxDlg::ResultForCommand(UINT type, int id) {
    if (type == MB_XNOBUTTONS || type == MB_XCOUNTDOWN) return id;
    switch (type & 0xF) {
    case MB_OK: return IDOK;
    case MB_OKCANCEL: return id == 101 ? IDOK : IDCANCEL;
    case MB_YESNOCANCEL: return id == 101 ? IDYES : id == 102 ? IDNO : IDCANCEL;
    case MB_YESNO: return id == 101 ? IDYES : IDNO;
    case MB_RETRYCANCEL: return id == 101 ? IDRETRY : IDCANCEL;
    case MB_CANCELTRYCONTINUE: return id == 101 ? IDCANCEL : id == 102 ? IDRETRY : IDCONTINUE;
    default: return id;
    }
}

int XMessageBoxDlg::DoModal(HWND owner, const wchar_t* caption, UINT type) {
    XMessageBoxConfig& cfg = GetXMessageBoxConfig();
    // A null caption takes the configured default caption.
    caption_ = caption ? caption : cfg.defaultCaption;
    captions_ = cfg.captions;
    type_ = type;
    owner_ = owner;
    // Both are reset so that a second DoModal on the same object runs its loop again and starts
    // from result 0.
    ended_ = false;
    result_ = 0;

    template_ = ::GlobalAlloc(GMEM_ZEROINIT, 1024);  // fixed and zeroed: no controls, menu, class or title
    if (!template_) return 0;
    auto* dt = static_cast<DLGTEMPLATE*>(template_);
    dt->style = (type & 0x30000000) ? 0x80C40080 : 0x80CC0080;
    // In right-to-left mode the whole dialog layout is mirrored; OnPaint blits the body with
    // NOMIRRORBITMAP so the image is not mirrored a second time.
    dt->dwExtendedStyle = cfg.rightToLeft ? WS_EX_LAYOUTRTL : 0;
    dt->x = 10;
    dt->y = 10;
    dt->cx = 100;
    dt->cy = 70;

    // WM_INITDIALOG runs OnInitDialog inside this call, so hwnd_ is already set when it returns;
    // the object passes itself as the init parameter.
    HWND created = ::CreateDialogIndirectParamW(cfg.module, dt, owner, &XMessageBoxDlg::DlgProc,
                                                reinterpret_cast<LPARAM>(this));
    // On failure the box returns 0 before the owner is touched.
    if (!created) {
        ::GlobalFree(template_);
        template_ = nullptr;
        hwnd_ = nullptr;
        return 0;
    }
    // Ends any mouse capture held by another window, so a press or drag there does not keep taking
    // input while the box runs.
    HWND capture = ::GetCapture();
    if (capture && capture != hwnd_) ::SendMessageW(capture, WM_CANCELMODE, 0, 0);
    // The owner is enabled again after the loop only if it was disabled here.
    bool disabledOwner = owner && ::IsWindow(owner);
    if (disabledOwner) ::EnableWindow(owner, FALSE);

    bool quit = false;
    int quitCode = 0;
    MSG msg;
    // ended_ is set only by EndBox, which a button command or the countdown calls.
    while (!ended_) {
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        // GetMessageW returned 0 for WM_QUIT; its exit code is kept so the message can be posted
        // again after the loop.
        if (got == 0) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        // -1 is a GetMessageW error; the box closes with result_ still 0 unless a command already
        // set it.
        if (got == -1) break;
        // Only key-down messages go through the box's own keys and then IsDialogMessageW; all
        // other messages are dispatched directly.
        if (msg.message == WM_KEYDOWN) {
            // PreTranslateKey may rewrite an arrow key into Tab before IsDialogMessageW sees it.
            if (PreTranslateKey(msg)) continue;
            if (::IsDialogMessageW(hwnd_, &msg)) continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    // The caller's loop must still see the quit request.
    if (quit) ::PostQuitMessage(quitCode);

    ::DestroyWindow(hwnd_);
    hwnd_ = nullptr;
    if (disabledOwner) ::EnableWindow(owner, TRUE);
    ::GlobalFree(template_);
    template_ = nullptr;
    // The value EndBox stored, or 0 when the loop ended on WM_QUIT or an error.
    return result_;
}

INT_PTR CALLBACK XMessageBoxDlg::DlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // WM_INITDIALOG carries the object pointer; it is stored in DWLP_USER before OnInitDialog, so
    // every later message finds it.
    if (msg == WM_INITDIALOG) {
        ::SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        return reinterpret_cast<XMessageBoxDlg*>(lParam)->OnInitDialog(hwnd);
    }
    auto* self = reinterpret_cast<XMessageBoxDlg*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    // Messages that arrive before WM_INITDIALOG find no pointer and get the default handling.
    if (!self) return FALSE;
    switch (msg) {
    case WM_PAINT:
        self->OnPaint();
        return TRUE;
    case WM_NCHITTEST: {
        // The body drags the box; frame and caption buttons keep their meaning.
        LRESULT hit = ::DefWindowProcW(hwnd, msg, wParam, lParam);
        ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, hit == HTCLIENT ? HTCAPTION : hit);
        // A dialog procedure returns the hit-test value through DWLP_MSGRESULT; TRUE tells the
        // dialog manager to use it.
        return TRUE;
    }
    case WM_ACTIVATE:
        // Both activation messages only record whether the box is active; returning FALSE lets the
        // default activation handling still run.
        self->OnActivate(LOWORD(wParam) == WA_ACTIVE || LOWORD(wParam) == WA_CLICKACTIVE);
        return FALSE;
    case WM_NCACTIVATE:
        self->OnActivate(wParam != 0);
        return FALSE;
    case WM_COMMAND:
        self->OnCommand(LOWORD(wParam));
        return TRUE;
    case WM_TIMER:
        self->OnTimer(wParam);
        return TRUE;
    case WM_DPICHANGED:
        // The low word of wParam is the new DPI, and lParam points to the rectangle the system
        // suggests.
        self->OnDpiChanged(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR XMessageBoxDlg::OnInitDialog(HWND hwnd) {
    hwnd_ = hwnd;
    ::SetWindowTextW(hwnd, caption_.c_str());
    // Read before Build, so the font, icon and sizes follow the DPI of the monitor the box opened
    // on.
    dpi_ = GetWindowDpi(hwnd);
    Build();
    CenterOnOwner();
    ::ShowWindow(hwnd, SW_SHOW);
    ::SetTimer(hwnd, kTimerTick, 100, nullptr);
    return FALSE;  // the focus was set on the default button
}

void XMessageBoxDlg::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd_, &ps);
    // With no body image, only BeginPaint and EndPaint run, which validates the area.
    if (body_) {
        XMemDC mem(::CreateCompatibleDC(dc));
        XSelectObject sel(mem, body_.get());
        // The body image is already laid out for the reading direction.
        DWORD rop = SRCCOPY | (GetXMessageBoxConfig().rightToLeft ? NOMIRRORBITMAP : 0);
        ::BitBlt(dc, 0, 0, bodySize_.cx, bodySize_.cy, mem, 0, 0, rop);
    }
    ::EndPaint(hwnd_, &ps);
}

void XMessageBoxDlg::OnActivate(bool active) {
    // Invalidates only when the state changes, and does not erase the background.
    if (active != active_) {
        active_ = active;
        ::InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

void XMessageBoxDlg::OnCommand(int id) {
    // The special types have no buttons, so their commands are ignored and only the countdown ends
    // the box.
    if (IsSpecialType()) return;
    if (id == kCheckBox) {
        // The state is kept in checkState_, so a DPI rebuild recreates the check box with its
        // tick.
        checkState_ = ::IsDlgButtonChecked(hwnd_, kCheckBox);
        return;
    }
    // Every other id, including one that IsDialogMessageW sends for Esc or Enter, ends the box
    // through ResultForCommand.
    EndBox(ResultForCommand(type_, id));
}

void XMessageBoxDlg::EndBox(int result) {
    result_ = result;
    // ended_ stops DoModal's loop after the current message; DoModal then destroys the window.
    ended_ = true;
    ::EndDialog(hwnd_, result);
}

void XMessageBoxDlg::OnTimer(UINT_PTR id) {
    if (id == kTimerTick) {
        if (type_ != MB_XCOUNTDOWN || ended_) return;
        // countdown_ counts milliseconds, 100 per tick. For example, 3000 ends the box with IDOK
        // on the 30th tick, when the value reaches 0.
        countdown_ -= 100;
        if (countdown_ < 1) EndBox(IDOK);
    } else if (id == kTimerRebuild) {
        ::KillTimer(hwnd_, kTimerRebuild);
        // The timer runs once and is killed first. The buttons and the check box are destroyed so
        // that CreateControls makes them again with the font for the new DPI.
        for (HWND& b : buttons_) {
            if (b) ::DestroyWindow(b);
            b = nullptr;
        }
        if (check_) ::DestroyWindow(check_);
        check_ = nullptr;
        font_.reset();
        // Cleared so that the first Layout of the rebuild sizes the body from the text alone,
        // before ArrangeButtons measures the row again.
        minBodyWidth_ = 0;
        Build();
        ::InvalidateRect(hwnd_, nullptr, TRUE);
    }
}

void XMessageBoxDlg::OnDpiChanged(int dpi, const RECT* suggested) {
    // A repeat of the current DPI or a value of 0 or less is ignored.
    if (dpi == dpi_ || dpi <= 0) return;
    dpi_ = dpi;
    // The window takes the suggested rectangle at once, while the rebuild runs from a 1 ms timer
    // after this message returns.
    if (suggested)
        ::SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetTimer(hwnd_, kTimerRebuild, 1, nullptr);
}

void XMessageBoxDlg::Build() {
    LOGFONTW lf{};
    bool got = false;
    XDpiApi& api = GetDpiApi();
    // Asks for the icon-title font at the box's DPI where the per-DPI call exists, then at the
    // system DPI, and last falls back to the stock GUI font.
    if (api.pfnSystemParametersInfoForDpi)
        got = api.pfnSystemParametersInfoForDpi(SPI_GETICONTITLELOGFONT, sizeof(lf), &lf, 0, dpi_) != FALSE;
    if (!got) got = ::SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(lf), &lf, 0) != FALSE;
    if (!got) ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    font_.reset(::CreateFontIndirectW(&lf));

    CreateControls();
    Layout();
    // Layout sizes the body from the text. ArrangeButtons returns false when the buttons and check
    // box need more width, and the minBodyWidth_ it set makes the second Layout widen the body
    // before the buttons are placed again.
    if (!ArrangeButtons()) {
        Layout();
        ArrangeButtons();
    }
    active_ = ::GetForegroundWindow() == hwnd_;
}

void XMessageBoxDlg::CreateControls() {
    HINSTANCE module = GetXMessageBoxConfig().module;
    // ArrangeButtons replaces these texts and shows only as many buttons as the type needs.
    static const wchar_t* const names[3] = {L"BTN1", L"BTN2", L"BTN3"};
    for (int i = 0; i < 3; ++i) {
        // The buttons are created hidden, with the consecutive ids kButton1 + i that the
        // default-button index and PreTranslateKey rely on.
        buttons_[i] = ::CreateWindowExW(WS_EX_NOPARENTNOTIFY, L"BUTTON", names[i], WS_CHILD | WS_GROUP | WS_TABSTOP,
                                        0, 0, 0, 0, hwnd_, reinterpret_cast<HMENU>(INT_PTR(kButton1 + i)), module,
                                        nullptr);
    }
    if (checkShown_) {
        // The check box is visible at once; ArrangeButtons sets its text, size and place.
        check_ = ::CreateWindowExW(WS_EX_NOPARENTNOTIFY, L"Button", L"check",
                                   WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 0, 0, 0, hwnd_,
                                   reinterpret_cast<HMENU>(INT_PTR(kCheckBox)), module, nullptr);
        if (check_) ::SendMessageW(check_, BM_SETCHECK, checkState_ ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    // One font goes to the dialog and to every control; WM_SETFONT does not hand over ownership,
    // so font_ must outlive them.
    WPARAM f = reinterpret_cast<WPARAM>(font_.get());
    ::SendMessageW(hwnd_, WM_SETFONT, f, FALSE);
    for (HWND b : buttons_)
        if (b) ::SendMessageW(b, WM_SETFONT, f, FALSE);
    if (check_) ::SendMessageW(check_, WM_SETFONT, f, FALSE);
}

void XMessageBoxDlg::LoadBoxIcon(int size) {
    XMessageBoxConfig& cfg = GetXMessageBoxConfig();
    // The icon lives in the shared configuration, so boxes of the same size reuse it, and a
    // different size destroys it and loads it again.
    if (!cfg.iconId || (cfg.icon && size == cfg.iconSize)) return;
    if (cfg.icon) ::DestroyIcon(cfg.icon);
    cfg.icon = nullptr;
    // The size is recorded even when both loads fail; the next box still tries again, because the
    // check above also needs a non-null icon.
    cfg.iconSize = size;
    if (auto scaleDown = GetLoadIconWithScaleDown())
        scaleDown(cfg.module, MAKEINTRESOURCEW(cfg.iconId), size, size, &cfg.icon);
    // The scaled loader is tried first; LoadIconW gives the module's icon at the system's default
    // icon size.
    if (!cfg.icon) cfg.icon = ::LoadIconW(cfg.module, MAKEINTRESOURCEW(cfg.iconId));
}

void XMessageBoxDlg::Layout() {
    XMessageBoxConfig& cfg = GetXMessageBoxConfig();
    const bool rtl = cfg.rightToLeft != 0;

    // 2. Icon, scaled from the system DPI to the box's.
    int iconSize = ::MulDiv(::GetSystemMetrics(SM_CYICON), dpi_, std::max(GetSystemDpi(), 1));
    LoadBoxIcon(iconSize);
    HICON icon = cfg.iconId ? cfg.icon : nullptr;
    // With an icon, the text starts after a margin on each side of the icon, 20 + 20 + 32 = 72
    // before scaling; without one, it starts after the plain margin.
    int textLeft = icon ? Scale(kIconMargin) + Scale(kIconMargin) + iconSize : Scale(kMargin);
    RECT work = GetWorkAreaOf(hwnd_);

    // 1. Text size; a line wider than the work area allows is shortened in
    // its middle (a long path keeps its file name), so the box fits.
    {
        XWindowDC dc(hwnd_);
        XSelectObject sel(dc, font_.get());
        TEXTMETRICW tm{};
        ::GetTextMetricsW(dc, &tm);
        // Room for one line: the work-area width less 30, the text's left edge and the right
        // margin, but at least 50. For example, a 1920-pixel area with no icon gives 1920 - 30 -
        // 25 - 25 = 1840 before scaling.
        const int maxLine = std::max<int>((work.right - work.left) - Scale(30) - textLeft - Scale(kMargin), Scale(50));
        auto lines = SplitLines(text_);
        int width = 0;
        shownText_.clear();
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::wstring line = ShortenInTheMiddle(dc, lines[i], maxLine);
            // A shortened line takes all the room there is.
            width = std::max(width, line.size() < lines[i].size() ? maxLine : TextLineWidth(dc, line));
            shownText_ += (i ? L"\n" : L"") + line;
        }
        textWidth_ = width;
        // Every line counts at the font height plus external leading, which matches
        // DT_EXTERNALLEADING in DrawTextW.
        textHeight_ = int(lines.size()) * (tm.tmHeight + tm.tmExternalLeading);
    }

    // 3.-4. Body size within the work area.
    int textWidth = std::max(textWidth_, minBodyWidth_ - textLeft);
    int bodyW = textLeft + textWidth + Scale(kMargin);
    int bodyH = Scale(kMargin) + textHeight_ + Scale(kMargin);
    // The body is at least 300 wide and at most the work area less 30; the upper limit comes last,
    // so it wins on narrow screens.
    bodyW = std::max(bodyW, Scale(300));
    bodyW = std::min<int>(bodyW, (work.right - work.left) - Scale(30));
    // The body height leaves room for the frame, the caption, a 30-pixel margin, the button row
    // and its three gaps.
    int maxH = (work.bottom - work.top) - 2 * ::GetSystemMetrics(SM_CYFRAME) - ::GetSystemMetrics(SM_CYCAPTION) -
               Scale(30) - Scale(kGap) * 3 - Scale(kButtonHeight);
    bodyH = std::min(bodyH, maxH);
    // Kept at 1 or more, so CreateDIBSection gets a valid size even when the work area is tiny.
    bodyW = std::max(bodyW, 1);
    bodyH = std::max(bodyH, 1);

    // 5. Body image: a top-down 24-bpp DIB section.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = bodyW;
    // A negative height makes the DIB top-down, so row 0 is the top row.
    bi.bmiHeader.biHeight = -bodyH;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // bodyBits_ points at the section's own pixels, which stay valid only as long as body_ holds
    // the bitmap.
    body_.reset(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    bodyBits_ = body_ ? static_cast<uint8_t*>(bits) : nullptr;
    bodySize_ = body_ ? SIZE{bodyW, bodyH} : SIZE{0, 0};
    if (body_) {
        XMemDC mem(::CreateCompatibleDC(nullptr));
        XSelectObject selBitmap(mem, body_.get());
        RECT all{0, 0, bodyW, bodyH};
        ::FillRect(mem, &all, ::GetSysColorBrush(COLOR_WINDOW));
        {
            XSelectObject selFont(mem, font_.get());
            ::SetTextColor(mem, ::GetSysColor(COLOR_WINDOWTEXT));
            ::SetBkMode(mem, TRANSPARENT);
            // Not clipped: glyphs may reach a pixel or two past the measured
            // extent, which the box was sized to, and a clipped text lost
            // most of its last character (into the margin it goes).
            UINT flags = DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXTERNALLEADING | DT_VCENTER | DT_NOCLIP;
            // Right to left: the image itself is mirrored (icon right, text
            // right-aligned), since it is blitted without mirroring.
            RECT textRect{textLeft, Scale(kMargin), bodyW - Scale(kMargin), bodyH - Scale(kMargin)};
            // Right to left swaps the margins: the text ends at the icon's side on the right and
            // starts at the plain left margin.
            if (rtl) {
                flags |= DT_RTLREADING | DT_RIGHT;
                textRect.left = Scale(kMargin);
                textRect.right = bodyW - textLeft;
            }
            ::DrawTextW(mem, shownText_.c_str(), int(shownText_.size()), &textRect, flags);
        }
        {
            XPenHandle pen(::CreatePen(PS_SOLID, 1, kBodyLine));
            XSelectObject selPen(mem, pen.get());
            ::MoveToEx(mem, 0, bodyH - 1, nullptr);
            ::LineTo(mem, bodyW, bodyH - 1);
        }
        if (icon) {
            // The icon sits on the reading side and is centred vertically; for example, a body
            // height of 100 and an icon of 32 give y = 34.
            int x = rtl ? bodyW - Scale(kIconMargin) - iconSize : Scale(kIconMargin);
            ::DrawIconEx(mem, x, (bodyH - iconSize) / 2, icon, iconSize, iconSize, 0, nullptr, DI_NORMAL);
        }
        ::GdiFlush();
    }

    // 6. Window size around the body and the button row; the position stays.
    RECT wr{}, cr{};
    ::GetWindowRect(hwnd_, &wr);
    ::GetClientRect(hwnd_, &cr);
    // The frame size is the window rectangle less the client rectangle, so the new client area is
    // exactly the body plus the button row.
    int ncW = (wr.right - wr.left) - (cr.right - cr.left);
    int ncH = (wr.bottom - wr.top) - (cr.bottom - cr.top);
    ::SetWindowPos(hwnd_, nullptr, 0, 0, bodyW + ncW,
                   bodyH + Scale(kButtonHeight) + Scale(kGap) * 3 + ncH,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int XMessageBoxDlg::ButtonWidth(const wchar_t* caption) const {
    XWindowDC dc(hwnd_);
    XSelectObject sel(dc, font_.get());
    SIZE sz{};
    ::GetTextExtentPoint32W(dc, caption, int(wcslen(caption)), &sz);
    // The width is the text plus 20, but never less than 70, both scaled. Before scaling, a
    // 30-pixel caption gives 70 and a 60-pixel caption gives 80.
    if (sz.cx + Scale(kGap) * 4 < Scale(70)) return Scale(70);
    return sz.cx + Scale(20);
}

bool XMessageBoxDlg::ArrangeButtons() {
    using C = XMessageBoxConfig;
    const wchar_t* caps[3] = {};
    int n = 0;
    // Captions go in button order, so caps[0] is the first button, which ResultForCommand and
    // LetterCommand treat as the first choice.
    auto add = [&](int which) { caps[n++] = captions_[which].c_str(); };
    if (!IsSpecialType()) {
        switch (BaseType()) {
        case MB_OK: add(C::kOk); break;
        case MB_OKCANCEL: add(C::kOk); add(C::kCancel); break;
        case MB_YESNOCANCEL: add(C::kYes); add(C::kNo); add(C::kCancel); break;
        case MB_YESNO: add(C::kYes); add(C::kNo); break;
        case MB_RETRYCANCEL: add(C::kRetry); add(C::kCancel); break;
        case MB_CANCELTRYCONTINUE: add(C::kCancel); add(C::kRetry); add(C::kContinue); break;
        default: break;
        }
    }
    buttonCount_ = n;

    RECT rc{};
    ::GetClientRect(hwnd_, &rc);
    // Buttons are placed leftwards from the right edge, last button first, with a gap between
    // each, along the bottom row.
    int x = rc.right - Scale(kGap);
    int y = rc.bottom - Scale(kGap) - Scale(kButtonHeight);
    for (int i = n - 1; i >= 0; --i) {
        int w = ButtonWidth(caps[i]);
        x -= w;
        ::SetWindowTextW(buttons_[i], caps[i]);
        ::SetWindowPos(buttons_[i], nullptr, x, y, w, Scale(kButtonHeight),
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        x -= Scale(kGap);
    }
    // Unused buttons stay hidden, including all three for the special types.
    for (int i = n; i < 3; ++i) ::ShowWindow(buttons_[i], SW_HIDE);
    // The width the row takes from the right edge. Before scaling, a client width of 400 and two
    // 70-wide buttons leave x at 400 - 5 - 70 - 5 - 70 - 5 = 245, so minBodyWidth_ is 155.
    minBodyWidth_ = rc.right - x;

    if (check_) {
        // A text set for this box overrides the configured one.
        const std::wstring& text = checkText_.empty() ? GetXMessageBoxConfig().checkText : checkText_;
        ::SetWindowTextW(check_, text.c_str());
        SIZE sz{};
        {
            XWindowDC dc(hwnd_);
            XSelectObject sel(dc, font_.get());
            ::GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &sz);
        }
        // The width is two edges, the check mark, a gap, one pixel and the text; the check box
        // sits at the left of the row, and its width adds to minBodyWidth_.
        int w = 2 * ::GetSystemMetrics(SM_CXEDGE) + ::GetSystemMetrics(SM_CXMENUCHECK) + Scale(kGap) + Scale(1) + sz.cx;
        ::SetWindowPos(check_, nullptr, Scale(kGap) * 2, y, w, Scale(kButtonHeight), SWP_NOZORDER | SWP_NOACTIVATE);
        minBodyWidth_ += w;
    }

    // The default button is the MB_DEFBUTTONn index from bits 8 to 11, so MB_DEFBUTTON2 gives 1;
    // an index past the shown buttons leaves the dialog's default alone.
    int def = int((type_ >> 8) & 0xF);
    if (def < n) {
        ::PostMessageW(hwnd_, DM_SETDEFID, kButton1 + def, 0);
        ::SetFocus(buttons_[def]);
    }
    // False when the client area is narrower than the buttons and check box need, which makes
    // Build lay out again with the wider minimum.
    return rc.right - minBodyWidth_ >= 0;
}

bool XMessageBoxDlg::PreTranslateKey(MSG& msg) {
    WPARAM key = msg.wParam;
    // Right and Down become Tab, so IsDialogMessageW moves the focus forward.
    if (key == VK_RIGHT || key == VK_DOWN) {
        msg.wParam = VK_TAB;
        return false;
    }
    if (key == VK_LEFT || key == VK_UP) {
        // With three buttons, Left and Up move the focus back by hand, wrapping from the first
        // button to the third, and make that button the default. A focus outside the buttons
        // counts as the first. With fewer buttons, they act like Tab.
        if (buttonCount_ > 2) {
            HWND focus = ::GetFocus();
            int current = 0;
            for (int i = 0; i < 3; ++i)
                if (buttons_[i] == focus) current = i;
            int previous = current == 0 ? 2 : current - 1;
            ::SetFocus(buttons_[previous]);
            ::PostMessageW(hwnd_, DM_SETDEFID, kButton1 + previous, 0);
            return true;
        }
        msg.wParam = VK_TAB;
        return false;
    }
    if (!IsSpecialType()) {
        // A letter shortcut posts the button's command and still returns false, so the key also
        // goes on to IsDialogMessageW.
        if (int id = LetterCommand(BaseType(), key)) ::PostMessageW(hwnd_, WM_COMMAND, id, 0);
    }
    return false;
}

// Called after Build, so the centring uses the final window size.
void XMessageBoxDlg::CenterOnOwner() { CenterWindowOnOwner(hwnd_, owner_); }
