/*
 * Shows a dialog that lays a captured picture out on a printer page with margins, zoom, rotation
 * and fit-in, previews it and prints a number of copies. RunPrintDialog copies the picture into
 * the dialog, names the document after the saved file and seeds the page options from the
 * settings, writing them back only on IDOK. One DEVMODE block is kept for the process:
 * LoadPrinterSettings fills it when it is empty, EditPrinterSettings replaces it after the
 * driver's dialog, and a change of printer frees it. GetPageMetrics reads the page size from a
 * printer DC made with that block, and both the preview and the printed page go through
 * LayoutPrintImage.
 */
#include "app/CPrintDlg.h"

#include <algorithm>
#include <winspool.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "app/AppInit.h"
#include "app/AppSeams.h"
#include "app/Setting.h"
#include "app/WebResource.h"
#include "foundation/XLangTable.h"
#include "foundation/XSysUtil.h"

namespace {

// White fills the page and the margins, the light grey draws the preview's margin guides, and the
// mid grey is the canvas behind the preview page.
constexpr uint32_t kWhite = 0x00FFFFFF;  // colour bytes 255, alpha 0
constexpr uint32_t kGuide = 0x00E6E6E6;
constexpr uint32_t kGrey = 0x00808080;

// The process-wide DEVMODE block (the driver's DEVMODE with its private part).
std::unique_ptr<uint8_t[]>& DevModeBuffer() {
    // Static, so the block outlives each dialog and is kept between prints until FreeSharedDevMode
    // releases it.
    static std::unique_ptr<uint8_t[]> buffer;
    return buffer;
}

// The number at the start of a list's selected text ("15mm" is 15); false
// when nothing is selected.
bool ListNumber(HWND list, int* value) {
    const LRESULT sel = ::SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (sel == CB_ERR) return false;
    wchar_t text[64] = {};
    // A text of 64 characters or more would not fit with its terminator and is refused, leaving
    // *value unchanged; wcstol stops at the first non-digit, and text with no leading digits gives
    // 0.
    if (::SendMessageW(list, CB_GETLBTEXTLEN, sel, 0) >= 64) return false;
    ::SendMessageW(list, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(text));
    *value = static_cast<int>(std::wcstol(text, nullptr, 10));
    return true;
}

// The sign of step sets the direction: 100 down to 20 by -10 adds nine entries, 100% to 20%. The
// entry equal to select is chosen; when none matches, index stays -1 and the list has no
// selection.
void FillNumberList(HWND list, const wchar_t* format, int first, int last, int step, int select) {
    int index = -1;
    for (int v = first; step > 0 ? v <= last : v >= last; v += step) {
        wchar_t text[32];
        swprintf(text, 32, format, v);
        const LRESULT at = ::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (v == select) index = static_cast<int>(at);
    }
    ::SendMessageW(list, CB_SETCURSEL, index, 0);
}

}  // namespace

// Either all four sizes are positive or the metrics are reset to zeros and false is returned, so
// callers never see a partial set.
bool ValidatePageMetrics(PrintPageMetrics& m) {
    if (m.horzSizeMM > 0 && m.vertSizeMM > 0 && m.physicalWidth > 0 && m.physicalHeight > 0) return true;
    m = PrintPageMetrics{};
    return false;
}

// k is pixels per millimetre taken from the page width and used for both axes: with W 2480 and 210
// mm, k is about 11.81, so a 15 mm margin is 177 px. With 15 mm on each side, aw is 2480 - 354 =
// 2126, a ratio of 80 gives bw 1700, and x0 is 177 + 213 = 390.
bool LayoutPrintImage(XBitmap& target, const XBitmap& image, const PrintLayoutParams& p, bool guides,
                      PrintPlacement* placement) {
    if (p.horzSizeMM == 0) return false;
    const int W = target.width, H = target.height;
    const double k = static_cast<double>(W) / p.horzSizeMM;
    const int left = static_cast<int>(p.marginL * k), right = static_cast<int>(p.marginR * k);
    const int top = static_cast<int>(p.marginT * k), bottom = static_cast<int>(p.marginB * k);
    PrintPlacement pl;
    pl.k = k;
    const int aw = W - static_cast<int>((p.marginL + p.marginR) * k);
    pl.bw = aw * p.ratio / 100;
    pl.x0 = left + (aw - pl.bw) / 2;
    const int ah = H - static_cast<int>((p.marginT + p.marginB) * k);
    pl.bh = ah * p.ratio / 100;
    pl.y0 = top + (ah - pl.bh) / 2;

    // Rotation is done on a copy, so the dialog's picture stays as captured.
    XBitmap rotated;
    const XBitmap* source = &image;
    if (p.rotate) {
        if (!rotated.Copy(image) || !rotated.Rotate90()) return false;
        source = &rotated;
    }
    // The box is reported before the size checks, so a caller gets it even when no picture is
    // drawn.
    if (placement) *placement = pl;
    if (pl.bh <= 0 || source->height == 0) return false;
    const double a = static_cast<double>(source->width) / source->height;
    const double q = static_cast<double>(pl.bw) / pl.bh;
    // Without fit-in the picture fits inside the box and is centred on the other axis: box
    // 1700x2400 and picture 1920x1080 give 1700x956 at y0+722. With fit-in it covers the box on
    // both axes instead (4266x2400 at x0-1283), and the overflow is trimmed only where the margins
    // are painted white below.
    if ((p.fitIn != 0) == (a > q)) {
        pl.dh = pl.bh;
        pl.dw = static_cast<int>(pl.bh * a);
        pl.dx = pl.x0 + (pl.bw - pl.dw) / 2;
        pl.dy = pl.y0;
    } else {
        pl.dw = pl.bw;
        pl.dh = static_cast<int>(pl.bw / a);
        pl.dx = pl.x0;
        pl.dy = pl.y0 + (pl.bh - pl.dh) / 2;
    }
    if (placement) *placement = pl;
    if (pl.dw > 0 && pl.dh > 0 && q > 0)
        source->Resample(target, pl.dx, pl.dy, pl.dw, pl.dh, 0, 0, source->width, source->height);
    if (p.fitIn) {
        target.FillRect(RECT{0, 0, left, H}, kWhite);
        // The right and bottom strips start one pixel further in than the margin widths.
        target.FillRect(RECT{W - right - 1, 0, W, H}, kWhite);
        target.FillRect(RECT{0, 0, W, top}, kWhite);
        target.FillRect(RECT{0, H - bottom - 1, W, H}, kWhite);
    }
    // Each guide sits on the margin side of its edge and is drawn after the whitening so it stays
    // visible; only the preview asks for guides.
    if (guides) {
        target.VLine(left - 1, 0, H - 1, kGuide);
        target.VLine(W - right, 0, H - 1, kGuide);
        target.HLine(0, top - 1, W - 1, kGuide);
        target.HLine(0, H - bottom, W - 1, kGuide);
    }
    return true;
}

// ---- CPrintDlg ----

CPrintDlg::CPrintDlg() { printImage_.Create(100, 100, 32) && printImage_.Fill(kWhite); }
CPrintDlg::~CPrintDlg() = default;

DEVMODEW* CPrintDlg::SharedDevMode() { return reinterpret_cast<DEVMODEW*>(DevModeBuffer().get()); }
void CPrintDlg::FreeSharedDevMode() { DevModeBuffer().reset(); }

bool CPrintDlg::EditPrinterSettings(HWND owner, const std::wstring& name) {
    HANDLE printer = nullptr;
    if (name.empty() || !AppSeams().printer.open(name.c_str(), &printer)) return false;
    // The driver writes a whole DEVMODE of its own size: the output buffer is
    // never the null of a printer whose settings were not loaded, nor the
    // smaller block of another printer (that one is only the input).
    std::unique_ptr<uint8_t[]>& shared = DevModeBuffer();
    // A first call with no buffers and mode 0 returns the size the driver needs.
    const LONG size = AppSeams().printer.documentProperties(owner, printer, name.c_str(), nullptr, nullptr, 0);
    bool changed = false;
    if (size >= static_cast<LONG>(sizeof(DEVMODEW))) {
        std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[size]());
        if (out) {
            auto* in = reinterpret_cast<DEVMODEW*>(shared.get());
            // The current block is passed in only when one exists; only IDOK replaces it, while a
            // cancel or a failure keeps the old one and returns false.
            const DWORD mode = (in ? DM_IN_BUFFER : 0) | DM_PROMPT | DM_OUT_BUFFER;
            if (AppSeams().printer.documentProperties(owner, printer, name.c_str(), reinterpret_cast<DEVMODEW*>(out.get()),
                                                in, mode) == IDOK) {
                shared = std::move(out);
                changed = true;
            }
        }
    }
    AppSeams().printer.close(printer);
    return changed;
}

// Only the page width in millimetres is passed, since the layout scales both axes by the width.
PrintLayoutParams CPrintDlg::LayoutParams() const {
    PrintLayoutParams p;
    p.horzSizeMM = metrics_.horzSizeMM;
    p.marginL = page_.nMarginLMM;
    p.marginT = page_.nMarginTMM;
    p.marginR = page_.nMarginRMM;
    p.marginB = page_.nMarginBMM;
    p.rotate = page_.bRotate;
    p.fitIn = page_.bFitIn;
    p.ratio = page_.nRatioPercent;
    return p;
}

// The printer is whatever text the combo box currently shows; empty when there is none.
std::wstring CPrintDlg::PrinterName() const {
    wchar_t name[1024] = {};
    ::GetWindowTextW(printers_, name, 1024);
    return name;
}

// The order matters: printers are listed before the settings load, because LoadPrinterSettings
// reads the selected name; the settings load before the metrics, because the DC is made from them;
// the metrics come before the preview. initialised_ is set last, and until then the zoom and
// margin handlers ignore notifications.
void CPrintDlg::OnInitDialog() {
    CenterWindowOnOwner(hwnd(), ::GetWindow(hwnd(), GW_OWNER));
    GetLangTable().TranslateDialog(hwnd(), IDD_PRINT);
    printers_ = ::GetDlgItem(hwnd(), IDC_COMBO_PRINTERS);
    canvas_ = ::GetDlgItem(hwnd(), IDC_STATIC_CANVAS);
    zoom_ = ::GetDlgItem(hwnd(), IDC_COMBO_ZOOM);
    const int marginIds[4] = {IDC_COMBO_MARGIN_L, IDC_COMBO_MARGIN_T, IDC_COMBO_MARGIN_R, IDC_COMBO_MARGIN_B};
    const int margins[4] = {page_.nMarginLMM, page_.nMarginTMM, page_.nMarginRMM, page_.nMarginBMM};

    FillNumberList(zoom_, L"%d%%", 100, 20, -10, page_.nRatioPercent);
    // A ratio that is not among the entries leaves no selection, so the first entry, 100%, is
    // selected; the stored ratio is then clamped to 10 to 100.
    if (::SendMessageW(zoom_, CB_GETCURSEL, 0, 0) == CB_ERR) ::SendMessageW(zoom_, CB_SETCURSEL, 0, 0);
    page_.nRatioPercent = std::clamp(page_.nRatioPercent, 10, 100);
    for (int i = 0; i < 4; ++i) {
        marginLists_[i] = ::GetDlgItem(hwnd(), marginIds[i]);
        // Margins run from 0 to 200 mm in steps of 5, which is 41 entries; a stored margin that is
        // not a multiple of 5 leaves that list unselected.
        FillNumberList(marginLists_[i], L"%dmm", 0, 200, 5, margins[i]);
    }
    ::CheckDlgButton(hwnd(), IDC_CHK_ROTATE, page_.bRotate ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(hwnd(), IDC_CHK_FIT_IN, page_.bFitIn ? BST_CHECKED : BST_UNCHECKED);
    // Copies range from 1 to 10, with 1 selected.
    FillNumberList(::GetDlgItem(hwnd(), IDC_COMBO_COPIES), L"%d", 1, 10, 1, 1);
    FillPrinters();
    LoadPrinterSettings();
    GetPageMetrics();
    DrawPreview(false);
    initialised_ = true;
}

// Local printers are read at level 2 and connections at level 1, each with a first call that only
// asks for the buffer size. The default printer's entry is selected, or the first entry when it is
// not found; if either enumeration fails, nothing is selected.
bool CPrintDlg::FillPrinters() {
    wchar_t defaultName[1024] = {};
    DWORD size = 1024;
    if (!::GetDefaultPrinterW(defaultName, &size)) defaultName[0] = 0;
    int selected = -1;
    auto enumerate = [&](DWORD flags, DWORD level) -> bool {
        DWORD needed = 0, count = 0;
        ::EnumPrintersW(flags, nullptr, level, nullptr, 0, &needed, &count);
        // The buffer has at least one byte, even when nothing is needed.
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[needed ? needed : 1]);
        if (!::EnumPrintersW(flags, nullptr, level, buffer.get(), needed, &needed, &count)) return false;
        for (DWORD i = 0; i < count; ++i) {
            const wchar_t* name = level == 2 ? reinterpret_cast<PRINTER_INFO_2W*>(buffer.get())[i].pPrinterName
                                             : reinterpret_cast<PRINTER_INFO_1W*>(buffer.get())[i].pName;
            if (!name) continue;
            const LRESULT at = ::SendMessageW(printers_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
            if (selected < 0 && wcscmp(name, defaultName) == 0) selected = static_cast<int>(at);
        }
        return true;
    };
    if (!enumerate(PRINTER_ENUM_LOCAL, 2) || !enumerate(PRINTER_ENUM_CONNECTIONS, 1)) return false;
    ::SendMessageW(printers_, CB_SETCURSEL, selected < 0 ? 0 : selected, 0);
    return true;
}

bool CPrintDlg::LoadPrinterSettings() {
    // An existing block is kept, so settings chosen earlier survive into later dialogs until the
    // printer changes.
    if (SharedDevMode()) return true;
    std::wstring name = PrinterName();
    HANDLE printer = nullptr;
    if (name.empty() || !::OpenPrinterW(name.data(), &printer, nullptr)) return false;
    const LONG size = ::DocumentPropertiesW(hwnd(), printer, name.data(), nullptr, nullptr, 0);
    if (size > 219) {
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]());
        // The block is kept only when the driver fills it; otherwise none is stored, and CreateDCW
        // gets null and uses the driver's defaults.
        if (::DocumentPropertiesW(hwnd(), printer, name.data(), reinterpret_cast<DEVMODEW*>(buffer.get()), nullptr,
                                  DM_OUT_BUFFER) >= 0)
            DevModeBuffer() = std::move(buffer);
    }
    ::ClosePrinter(printer);
    return true;
}

bool CPrintDlg::GetPageMetrics() {
    // The name recorded here is the one Print later uses. The metrics are zeroed first, so any
    // failure leaves zeros.
    printerName_ = PrinterName();
    metrics_ = PrintPageMetrics{};
    if (printerName_.empty()) return false;
    HDC dc = ::CreateDCW(nullptr, printerName_.c_str(), nullptr, SharedDevMode());
    if (!dc) return false;
    metrics_.horzSizeMM = ::GetDeviceCaps(dc, HORZSIZE);
    metrics_.vertSizeMM = ::GetDeviceCaps(dc, VERTSIZE);
    metrics_.physicalWidth = ::GetDeviceCaps(dc, PHYSICALWIDTH);
    metrics_.physicalHeight = ::GetDeviceCaps(dc, PHYSICALHEIGHT);
    metrics_.offsetX = ::GetDeviceCaps(dc, PHYSICALOFFSETX);
    metrics_.offsetY = ::GetDeviceCaps(dc, PHYSICALOFFSETY);
    ::DeleteDC(dc);
    return ValidatePageMetrics(metrics_);
}

bool CPrintDlg::LayoutImage(XBitmap& target, bool guides, PrintPlacement* placement) {
    return LayoutPrintImage(target, printImage_, LayoutParams(), guides, placement);
}

// The canvas bitmap is recreated only when it is empty, when its size changed, or when recreate
// asks for it, as after a DPI change.
void CPrintDlg::DrawPreview(bool recreate) {
    RECT client{};
    ::GetClientRect(canvas_, &client);
    const int cw = client.right, ch = client.bottom;
    if (cw <= 0 || ch <= 0) return;
    if (preview_.IsEmpty() || recreate || preview_.width != cw || preview_.height != ch) {
        if (!preview_.Create(cw, ch, 32)) return;
    }
    preview_.Fill(kGrey);
    // The page keeps the printer's proportions: a 210x297 mm page on a canvas 300 px high gets ph
    // 290 and pw 205, centred with a grey rim.
    const double p = static_cast<double>(metrics_.horzSizeMM) / metrics_.vertSizeMM;
    int pw, ph;
    if (p >= 1) {
        pw = cw - 10;
        ph = static_cast<int>(pw / p);
    } else {
        ph = ch - 10;
        pw = static_cast<int>(ph * p);
    }
    XBitmap page;
    if (pw > 0 && ph > 0 && page.Create(pw, ph, 32)) {
        page.Fill(kWhite);
        LayoutImage(page, true);
        page.DrawTo(preview_, (cw - pw) / 2, (ch - ph) / 2);
    }
    preview_.PaintToWindow(canvas_, 0, 0, 0, 0);
}

bool CPrintDlg::Print() {
    HDC dc = ::CreateDCW(nullptr, printerName_.c_str(), nullptr, SharedDevMode());
    if (!dc) return false;
    int copies = 1;
    // Prints one copy when no count is selected.
    ListNumber(::GetDlgItem(hwnd(), IDC_COMBO_COPIES), &copies);
    const bool result = PrintToDC(dc, copies);
    ::DeleteDC(dc);
    return result;
}

// The page bitmap has the full physical page size, and each copy is laid out afresh on its own
// page. Printer coordinates start at the printable area, so the blit reads the bitmap from the
// physical offset.
bool CPrintDlg::PrintToDC(HDC dc, int copies) {
    XBitmap page;
    // A page at printer resolution is large (an A4 page at 1200 dpi is
    // 557 MB): without it there is nothing to print.
    if (!page.Create(metrics_.physicalWidth, metrics_.physicalHeight, 32)) {
        const wchar_t* text = GetLangTable().GetText(L"TEXT_PRINT_NO_MEMORY", L"TEXT");
        ::MessageBoxW(hwnd(), text ? text : L"Not enough memory to print this page.", GetProductName().c_str(),
                      MB_OK | MB_ICONERROR);
        return false;
    }
    DOCINFOW doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = documentName_.c_str();
    if (::StartDocW(dc, &doc) <= 0) return false;
    HDC pageDC = page.GetDC();
    for (int i = 0; i < copies; ++i) {
        ::StartPage(dc);
        page.Fill(kWhite);
        LayoutImage(page, false);
        ::BitBlt(dc, 0, 0, page.width, page.height, pageDC, metrics_.offsetX, metrics_.offsetY, SRCCOPY);
        ::EndPage(dc);
    }
    page.ReleaseDC();
    ::EndDoc(dc);
    return true;
}

void CPrintDlg::ReadMargins() {
    int* margins[4] = {&page_.nMarginLMM, &page_.nMarginTMM, &page_.nMarginRMM, &page_.nMarginBMM};
    // All four margins are read again whenever any one of them changes.
    for (int i = 0; i < 4; ++i) ListNumber(marginLists_[i], margins[i]);  // no selection keeps the value
}

void CPrintDlg::OnCommand(UINT id, UINT code) {
    switch (id) {
    case IDOK:
        if (code == BN_CLICKED) ::EndDialog(hwnd(), IDOK);
        break;
    case IDCANCEL:
        if (code == BN_CLICKED) ::EndDialog(hwnd(), IDCANCEL);
        break;
    case IDC_BTN_PRINTER_PROPERTY: {
        if (code != BN_CLICKED) break;
        if (!EditPrinterSettings(hwnd(), PrinterName())) break;
        GetPageMetrics();
        DrawPreview(false);
        break;
    }
    case IDC_BTN_PRINT:
        if (code != BN_CLICKED) break;
        // The dialog ends with IDOK even when printing fails, so the page options are still saved;
        // Close saves them too, and only Cancel discards them.
        Print();
        ::EndDialog(hwnd(), IDOK);
        break;
    case IDC_BTN_CLOSE:
        if (code == BN_CLICKED) ::EndDialog(hwnd(), IDOK);
        break;
    case IDC_CHK_ROTATE:
        if (code != BN_CLICKED) break;
        page_.bRotate = ::IsDlgButtonChecked(hwnd(), IDC_CHK_ROTATE) == BST_CHECKED;
        DrawPreview(false);
        break;
    case IDC_CHK_FIT_IN:
        if (code != BN_CLICKED) break;
        page_.bFitIn = ::IsDlgButtonChecked(hwnd(), IDC_CHK_FIT_IN) == BST_CHECKED;
        DrawPreview(false);
        break;
    case IDC_COMBO_ZOOM:
        if ((code == CBN_SELCHANGE || code == CBN_EDITCHANGE) && initialised_) {
            ListNumber(zoom_, &page_.nRatioPercent);
            DrawPreview(false);
        }
        break;
    case IDC_COMBO_PRINTERS:
        if (code != CBN_SELCHANGE) break;
        // The new printer's settings load, its page size is read and the preview is redrawn.
        FreeSharedDevMode();  // the settings belonged to the previous printer
        LoadPrinterSettings();
        GetPageMetrics();
        DrawPreview(false);
        break;
    case IDC_COMBO_MARGIN_L:
    case IDC_COMBO_MARGIN_T:
    case IDC_COMBO_MARGIN_R:
    case IDC_COMBO_MARGIN_B:
        if (code == CBN_SELCHANGE && initialised_) {
            ReadMargins();
            DrawPreview(false);
        }
        break;
    default: break;
    }
}

INT_PTR CPrintDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: OnInitDialog(); return TRUE;
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Repaints the cached preview without laying the page out again.
        if (item->CtlID == IDC_STATIC_CANVAS && !preview_.IsEmpty()) preview_.PaintToWindow(canvas_, 0, 0, 0, 0);
        return TRUE;
    }
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return TRUE;
    // A DPI change translates the dialog again and forces a new canvas bitmap at the new size.
    case WM_DPICHANGED:
        GetLangTable().TranslateDialog(hwnd(), IDD_PRINT);
        DrawPreview(true);
        return TRUE;
    default: return FALSE;
    }
}

INT_PTR RunPrintDialog(HWND owner, const XBitmap& image, const std::wstring& savedPath) {
    // Returns 0 without opening the dialog when there is no saved path or the picture cannot be
    // copied and converted to 32 bits per pixel.
    if (savedPath.empty()) return 0;
    CPrintDlg dlg;
    if (!dlg.printImage().Copy(image) || !dlg.printImage().ConvertTo32Bpp()) return 0;
    // The document name is the text after the last backslash, slash or '|': "shots\a.png" gives
    // "a.png".
    const size_t cut = savedPath.find_last_of(L"\\/|");
    dlg.documentName_ = cut == std::wstring::npos ? savedPath : savedPath.substr(cut + 1);
    PrintInfo& info = GetSetting().printInfo;
    dlg.page_ = info;
    const INT_PTR result = dlg.DoModal(owner);
    // The settings are written back only on IDOK, which the Print and Close buttons also return.
    if (result == IDOK) info = dlg.page_;
    return result;
}
