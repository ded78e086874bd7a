#pragma once
// The page-setup-and-print dialog of the capture-and-print command: a
// preview of the page, the printer and its driver settings, margins, scale,
// rotation, fill mode and copies; prints the capture as one GDI job. The
// preview and the print use the same layout (LayoutPrintImage).
#include <windows.h>

#include <string>

#include "app/Setting.h"
#include "foundation/XWndBase.h"
#include "image/XBitmap.h"

// The printer's page: millimetres, device pixels, printable-area offset.
struct PrintPageMetrics {
    int horzSizeMM = 210;
    int vertSizeMM = 297;
    int physicalWidth = 2100;
    int physicalHeight = 2970;
    int offsetX = 0;
    int offsetY = 0;
};
// A printer that reports a page size or physical size of 0 or less gets the
// A4 defaults (a VERTSIZE of 0 would divide by zero in the preview).
// True when the metrics were kept.
bool ValidatePageMetrics(PrintPageMetrics& metrics);

struct PrintLayoutParams {
    int horzSizeMM = 210;
    int marginL = 15, marginT = 15, marginR = 15, marginB = 15;
    int rotate = 0;
    int fitIn = 0;
    int ratio = 100;
};

// Where the layout put things, in target pixels.
struct PrintPlacement {
    double k = 0;                        // pixels per millimetre
    int x0 = 0, y0 = 0, bw = 0, bh = 0;  // the box inside the margins at the ratio
    int dx = 0, dy = 0, dw = 0, dh = 0;  // the picture
};

// Draws `image` into `target`, which stands for the whole physical page:
// the box inside the margins scaled by the ratio, the picture centred in it
// (fit-in off) or covering it and cut at the margins (fit-in on), rotated
// 90 degrees clockwise first with rotate on; guides draws the margin lines
// 0xE6E6E6. False (nothing drawn) for a page width of 0 mm, an empty box or
// an empty image.
bool LayoutPrintImage(XBitmap& target, const XBitmap& image, const PrintLayoutParams& params, bool guides,
                      PrintPlacement* placement = nullptr);

class CPrintDlg : public XModalDialog {
public:
    CPrintDlg();
    ~CPrintDlg() override;

    // Modal with `owner` as parent: IDOK or IDCANCEL.
    INT_PTR DoModal(HWND owner) { return RunModal(134, owner); }

    XBitmap& printImage() { return printImage_; }
    bool FillPrinters();
    bool LoadPrinterSettings();
    bool GetPageMetrics();
    void DrawPreview(bool recreate);
    bool LayoutImage(XBitmap& target, bool guides, PrintPlacement* placement = nullptr);
    bool Print();
    // The job on a printer device context: the page bitmap first (a page
    // that cannot be allocated ends the print with a message), then the
    // document with `copies` pages.
    bool PrintToDC(HDC dc, int copies);
    const XBitmap& previewBitmap() const { return preview_; }
    PrintLayoutParams LayoutParams() const;

    // The process-wide printer settings (one DEVMODE for every dialog).
    static DEVMODEW* SharedDevMode();
    static void FreeSharedDevMode();
    // The driver's property sheet for the named printer, the shared settings
    // as its input when there are any; on OK its output (a block of the
    // size this driver asks for) becomes the shared settings. True then.
    static bool EditPrinterSettings(HWND owner, const std::wstring& name);

protected:
    INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    friend INT_PTR RunPrintDialog(HWND owner, const XBitmap& image, const std::wstring& savedPath);
    friend class CPrintDlgTestPeer;

    void OnInitDialog();
    void OnCommand(UINT id, UINT code);
    std::wstring PrinterName() const;
    void ReadMargins();

    HWND printers_ = nullptr, canvas_ = nullptr, zoom_ = nullptr;
    HWND marginLists_[4] = {};
    XBitmap preview_;
    XBitmap printImage_;
    std::wstring printerName_;
    bool initialised_ = false;
    // The page setup (from and back to Setting::printInfo) and the page.
    std::wstring documentName_;
    PrintInfo page_;  // margins (mm), rotation, fit and zoom as the user sets them
    PrintPageMetrics metrics_;
};

// Runs the print dialog for a saved capture (the print mode): a 32-bpp copy
// of the image, the file name after the last '\', '/' or '|' of the path,
// the page setup from Setting::printInfo, stored back on IDOK. Nothing
// without a path. Returns the dialog's result (0 when none opened).
INT_PTR RunPrintDialog(HWND owner, const XBitmap& image, const std::wstring& savedPath);
