// The capture flow of the main window: a fresh engine per capture (DXGI only
// for rectangles that touch an HDR output), its retries and the GDI
// fallback, the cursor and the clipboard copy, then saving the HDR copy and
// the 8-bit picture under a new name, with the automatic choice between
// JPEG and PNG encoded at once on the thread pool.
#include <cstring>
#include <cwchar>

#include "app/CMainWnd.h"
#include "app/AppInit.h"
#include "app/AppSeams.h"
#include "app/Setting.h"
#include "app/resource.h"
#include "capture/Dxgi.h"
#include "capture/DxgiCapture.h"
#include "capture/GdiCapture.h"
#include "controls/XButton.h"
#include "foundation/XFileUtil.h"
#include "foundation/XLangTable.h"
#include "foundation/XMessageBox.h"
#include "foundation/XPathUtil.h"
#include "foundation/XTrace.h"
#include "image/XRowBands.h"

namespace {

std::wstring Text(const wchar_t* key) { return GetLangTable().GetText(key, L"TEXT"); }

// The JPEG of an automatic save, encoded on the thread pool while the UI
// thread writes the PNG: a view of the same pixels (both encoders only read
// them), with an error record of its own.
struct JpegJob {
    XBitmap view;
    std::wstring path;
    std::wstring message;  // the encoder's text, shown by the UI thread

    bool View(const XBitmap& bitmap) {
        XBitmapAllocSpec spec;
        spec.kind = XBMP_EXTERNAL;
        spec.externalPixels = bitmap.pixels;
        return view.CreateEx(bitmap.width, bitmap.height, bitmap.bpp, spec) && view.stride == bitmap.stride;
    }
    // A failed save leaves no file (the encoder writes a temporary file and
    // renames it), so nothing is deleted here: that could only remove an
    // older file of the same name.
    void Save() { view.SaveToFile(path.c_str(), 1, &message); }
};

int64_t SizeOrMissing(const std::wstring& path) {
    const int64_t size = GetFileSizeByPath(path);
    return size > 0 ? size : -1;  // an empty file counts as missing
}

}  // namespace

bool CopyBitmapToClipboard(HWND owner, const XBitmap& bitmap) {
    if (bitmap.IsEmpty() || bitmap.width <= 0 || bitmap.height <= 0) return false;
    const size_t rowBytes = static_cast<size_t>(bitmap.stride);
    const size_t imageSize = rowBytes * static_cast<size_t>(bitmap.height);
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, imageSize + 44);
    if (!block) return false;
    auto* header = static_cast<BITMAPINFOHEADER*>(::GlobalLock(block));
    if (!header) {
        ::GlobalFree(block);
        return false;
    }
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = bitmap.width;
    header->biHeight = bitmap.height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bitmap.bpp);
    header->biCompression = BI_RGB;
    header->biSizeImage = static_cast<DWORD>(imageSize);
    uint8_t* rows = reinterpret_cast<uint8_t*>(header + 1);
    for (int32_t y = 0; y < bitmap.height; ++y)
        std::memcpy(rows + static_cast<size_t>(y) * rowBytes, bitmap.Row(bitmap.height - 1 - y), rowBytes);
    ::GlobalUnlock(block);

    if (!::OpenClipboard(owner)) {
        ::GlobalFree(block);
        return false;
    }
    const bool ok = ::EmptyClipboard() && ::SetClipboardData(CF_DIB, block);
    ::CloseClipboard();
    if (!ok) ::GlobalFree(block);
    return ok;
}

CaptureError CMainWnd::InitCapture() {
    if (!GetSetting().dxgiCaptureWhenHDROn) return CAPTURE_E_UNAVAILABLE;
    if (dynamic_cast<DxgiCapture*>(engine_.get())) return CAPTURE_OK;
    auto dxgi = std::make_unique<DxgiCapture>(AppSeams().makeDxgi());
    const CaptureError code = dxgi->Init();
    if (code != CAPTURE_OK) return code;  // the engine's destructor releases it
    engine_ = std::move(dxgi);
    return CAPTURE_OK;
}

CaptureResult CMainWnd::Capture(const RECT& rect, int drawCursor, int toClipboard, int quiet) {
    CaptureResult result;
    const Setting& s = GetSetting();
    auto noDxgiNotice = [&] {
        if (quiet) return;
        const std::wstring title = _wcsicmp(s.language.c_str(), L"korean") == 0 ? L"님브라포커스" : L"Nimbrafocus";
        ++inCaptureMessage_;
        AppSeams().messageBox(hwnd(), Text(L"ERR_CANT_INIT_DXGI").c_str(), title.c_str(), MB_OK);
        --inCaptureMessage_;
    };

    engine_.reset();
    const CaptureError init = InitCapture();
    if (init != CAPTURE_OK) {
        if (init == CAPTURE_E_NO_OUTPUT && !quiet) {
            noDxgiNotice();
            ::Sleep(1000);
            if (skin_.IsLoaded())
                if (AControlBase* button = skin_.Ids().FindControl(CMD_CAPTURE)) button->OnMouseLeave();
            if (skin_.IsLoaded()) skin_.RedrawAll();
        }
        engine_ = std::make_unique<GdiCapture>();
    }
    if (auto* dxgi = dynamic_cast<DxgiCapture*>(engine_.get())) {
        if (!dxgi->TouchesHdrOutput(rect)) engine_ = std::make_unique<GdiCapture>();
        else if (s.saveHDRImageWhenHDROn) result.flags |= 2;
    }

    CapturedImage& image = *capturedImage_;
    CaptureError code = engine_->Capture(rect, image);
    if (code == CAPTURE_E_ACCESS_LOST) {
        engine_->Release();
        if (engine_->Init() == CAPTURE_E_NO_OUTPUT) noDxgiNotice();
        code = engine_->Capture(rect, image);
    }
    if (code != CAPTURE_OK) {
        XTrace(L"[님브라포커스] HDR 캡처 오류, SDR로 재시도");
        engine_ = std::make_unique<GdiCapture>();
        code = engine_->Capture(rect, image);
        if (code != CAPTURE_OK) return CaptureResult{};
    }
    if (dynamic_cast<GdiCapture*>(engine_.get())) {
        // GDI writes only the 8-bit picture: an HDR bitmap left from an
        // earlier DXGI capture must never be saved as this one's copy.
        result.flags &= ~2;
        if (image.hdr) image.hdr->Destroy();
    }
    if (image.sdr) XTrace(L"capture done %dx%d", static_cast<int>(image.sdr->width), static_cast<int>(image.sdr->height));

    if (drawCursor == 1 && image.sdr && !image.sdr->IsEmpty()) {
        POINT pt{};
        ::GetCursorPos(&pt);
        XBitmap& b = *image.sdr;
        cursorDrawer_.Draw(b.pixels, pt.x - rect.left, pt.y - rect.top, b.width, b.height, b.bytesPerPixel,
                           b.stride);
    }
    if (toClipboard == 1 && image.sdr) {
        if (CopyBitmapToClipboard(hwnd(), *image.sdr)) SetStatusText(Text(L"TEXT_COPIED_TO_CLIPBOARD"), 1);
        else SetStatusText(Text(L"TEXT_COPIED_TO_CLIPBOARD_FAIL"), 2);
    }
    FlashFrameColour();
    result.status = 1;
    result.image = capturedImage_;
    result.rect = rect;
    return result;
}

std::wstring CMainWnd::OnCaptured(const CaptureResult& result) {
    const Setting& s = GetSetting();
    if (!result.image) return {};
    CapturedImage& image = *result.image;
    if (s.saveHDRImageWhenHDROn && (result.flags & 2) && image.hdr && !image.hdr->IsEmpty())
        SaveImage(*image.hdr, s.hdrCaptureFormat);
    if ((result.flags & 1) && image.sdr && !image.sdr->IsEmpty()) return SaveImage(*image.sdr, s.format);
    return {};
}

std::wstring CMainWnd::SaveImage(XBitmap& bitmap, int type) {
    // A target folder removed since start-up is made again; one that cannot
    // be made fails the save below with the encoder's message.
    GetSetting().MakeTargetFolder();
    // One time names every format: the JPEG and the PNG of an automatic
    // save are one picture and share their name.
    const SYSTEMTIME now = NewCaptureFileTime();
    const std::wstring pngPath = MakeCaptureFileName(2, &now);
    const std::wstring jpgPath = MakeCaptureFileName(1, &now);
    const std::wstring jxrPath = MakeCaptureFileName(3, &now);
    const std::wstring avifPath = MakeCaptureFileName(4, &now);

    if (bitmap.bpp == 32 && !bitmap.IsEmpty())
        for (int32_t y = 0; y < bitmap.height; ++y) {
            uint8_t* row = bitmap.Row(y);
            for (int32_t x = 0; x < bitmap.width; ++x) row[x * 4 + 3] = 255;
        }

    std::vector<std::wstring> messages;
    auto save = [&](XBitmap& b, const std::wstring& path, int t) {
        std::wstring message;
        const bool ok = b.SaveToFile(path.c_str(), t, &message);
        if (!message.empty()) messages.push_back(message);
        return ok;
    };

    std::wstring result;
    bool saved = false;
    switch (type) {
    case 1: result = jpgPath; saved = save(bitmap, jpgPath, 1); break;
    case 2: result = pngPath; saved = save(bitmap, pngPath, 2); break;
    case 3: result = jxrPath; saved = save(bitmap, jxrPath, 3); break;
    case 4: result = avifPath; saved = save(bitmap, avifPath, 4); break;
    case 0: {
        // The JPEG is one more task on the pool the PNG writer spreads its
        // rows over, which then leaves it a thread.
        JpegJob job;
        job.path = jpgPath;
        if (job.View(bitmap)) {
            PoolTask jpeg([&job] { job.Save(); });
            save(bitmap, pngPath, 2);
            jpeg.Wait();
            if (!job.message.empty()) messages.push_back(job.message);
        } else {
            save(bitmap, jpgPath, 1);
            save(bitmap, pngPath, 2);
        }
        const int64_t png = SizeOrMissing(pngPath);
        const int64_t jpg = SizeOrMissing(jpgPath);
        if (png <= 0 && jpg <= 0) break;
        if (png <= 0) {
            // An empty file of this save is no picture: it goes, so that
            // only the kept one remains.
            if (GetFileSizeByPath(pngPath) == 0) ::DeleteFileW(pngPath.c_str());
            result = jpgPath;
        } else if (jpg <= 0) {
            if (GetFileSizeByPath(jpgPath) == 0) ::DeleteFileW(jpgPath.c_str());
            result = pngPath;
        } else {
            XTrace(L"png:%dk  jpg:%dk", static_cast<int>(png / 1024), static_cast<int>(jpg / 1024));
            if (static_cast<double>(jpg) * 1.3 <= static_cast<double>(png)) {
                XTrace(L"jpg 선택");
                ::DeleteFileW(pngPath.c_str());
                result = jpgPath;
            } else {
                XTrace(L"png 선택");
                ::DeleteFileW(jpgPath.c_str());
                result = pngPath;
            }
        }
        saved = true;
        break;
    }
    default: break;
    }

    for (const std::wstring& m : messages) {
        ++inCaptureMessage_;
        AppSeams().messageBox(hwnd(), m.c_str(), nullptr, MB_OK);
        --inCaptureMessage_;
    }
    if (saved && !result.empty())
        SetStatusText(GetLangTable().GetTextWithArg(L"TEXT_FILE_SAVED", result.substr(result.find_last_of(L"\\/") + 1).c_str()), 1);
    else
        SetStatusText(L"", 2);
    if (!result.empty()) AddRecentFile(result);
    return result;
}
