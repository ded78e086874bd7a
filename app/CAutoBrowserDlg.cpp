/*
 * A modeless web-page capture window built on a web view. DlgProc binds the object to its window
 * from WM_INITDIALOG to WM_NCDESTROY and routes messages to HandleMessage. The address box posts
 * GO on Enter. Go normalises the typed text with MakeTypedUrl, navigates and remembers the address
 * in the settings. CapturePage asks the view to write the page to a new capture file and lists it
 * among the recent files. ShowWebCapture keeps one dialog per slot: closing it only hides it, so
 * the view and its history survive until the slot's owner destroys it.
 */
#include "app/CAutoBrowserDlg.h"

#include "app/AppEndpoints.h"
#include "app/CUpdateDlg.h"
#include "app/Setting.h"
#include "app/WebResource.h"
#include "foundation/XDpiApi.h"
#include "foundation/XLangTable.h"
#include "foundation/XSysUtil.h"
#include "foundation/XTrace.h"
#include "webhost/XWebUrlRules.h"

namespace {

// Ignores case; false when the text is shorter than the prefix.
bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    const size_t n = wcslen(prefix);
    return text.size() >= n && _wcsnicmp(text.c_str(), prefix, n) == 0;
}

}  // namespace

// GO is posted rather than sent, so it runs after this key message returns. Returning true keeps
// Enter from the edit control.
bool XEdit::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
    if (msg == WM_KEYDOWN && wParam == VK_RETURN) {
        ::PostMessageW(dialog_, WM_COMMAND, IDC_BTN_GO, 0);
        result = 0;
        return true;
    }
    return false;
}

std::wstring MakeTypedUrl(const std::wstring& typed) {
    const std::wstring text(TrimBlanks(typed));
    if (text.empty()) return text;
    if (text.size() < 7 || !(StartsWithNoCase(text, L"http://") || StartsWithNoCase(text, L"https://")))
        return L"https://" + text;
    return text;
}

int ScreenshotFormatFor(const std::wstring& path) {
    // The test is case-sensitive: "a.png" gives 1, but "a.PNG" gives 0.
    return path.size() >= 4 && path.compare(path.size() - 4, 4, L".png") == 0 ? 1 : 0;
}

CAutoBrowserDlg::~CAutoBrowserDlg() { Destroy(); }

bool CAutoBrowserDlg::Create(HWND owner) {
    hwnd_ = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_AUTO_BROWSER), owner, DlgProc,
                                 reinterpret_cast<LPARAM>(this));
    return hwnd_ != nullptr;
}

void CAutoBrowserDlg::Destroy() {
    if (hwnd_) ::DestroyWindow(hwnd_);
    hwnd_ = nullptr;
}

// The object pointer comes from CreateDialogParamW's lParam at WM_INITDIALOG and is kept in
// GWLP_USERDATA. Messages before that find no object and return FALSE. After WM_NCDESTROY has been
// handled the link is cleared, so Destroy won't call DestroyWindow on a dead handle.
INT_PTR CALLBACK CAutoBrowserDlg::DlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CAutoBrowserDlg*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<CAutoBrowserDlg*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
        self->hwnd_ = hwnd;
    }
    if (!self) return FALSE;
    const INT_PTR result = self->HandleMessage(msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
    }
    return result;
}

void CAutoBrowserDlg::BuildLayout() {
    // Sizes in pixels at 96 DPI, scaled to the window's, so that the button
    // texts (drawn in a font of that DPI) keep fitting.
    const float scale = static_cast<float>(GetWindowDpi(hwnd_)) / 96.0f;
    auto item = [scale](int align, float w, float h) {
        XAlignSpec s;
        s.align = align;
        // Non-positive sizes such as -1 pass through unscaled. At 144 DPI the scale is 1.5, so a
        // width of 50 becomes 75 and the margin 4.5.
        s.width = w > 0 ? w * scale : w;
        s.height = h > 0 ? h * scale : h;
        const float m = 3 * scale;
        s.margin = XInsetF{m, m, m, m};
        return s;
    };
    auto target = [this](int id) { return new XAlignTargetWindow(::GetDlgItem(hwnd_, id)); };
    // Rebuilds the layout from empty.
    layout_.Init(0);
    XLayoutNode* row1 = layout_.AddItem(nullptr, item(kAlignTop, -1, 30), nullptr);
    layout_.AddItem(row1, item(kAlignLeft, 50, -1), target(IDC_BTN_BACK));
    layout_.AddItem(row1, item(kAlignLeft, 50, -1), target(IDC_BTN_FORWARD));
    layout_.AddItem(row1, item(kAlignLeft, 70, -1), target(IDC_BTN_CAPTURE_PAGE));
    layout_.AddItem(row1, item(kAlignLeft, 84, -1), target(IDC_BTN_OPEN_FOLDER));  // its text is the longest
    XLayoutNode* row2 = layout_.AddItem(nullptr, item(kAlignTop, -1, 30), nullptr);
    layout_.AddItem(row2, item(kAlignRight, 80, -1), target(IDC_BTN_GO));
    // Added after GO, so the address box fills what is left of the second row.
    layout_.AddItem(row2, item(kAlignClient, -1, -1), target(IDC_EDIT_URL));
    layout_.AddItem(nullptr, item(kAlignBottom, -1, 20), target(IDC_STATIC_STATUS));
    // The page area is laid out only when the web view has a content window.
    if (HWND content = view_.ContentWindow())
        layout_.AddItem(nullptr, item(kAlignClient, -1, -1), new XAlignTargetWindow(content));
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    layout_.Arrange(client.right, client.bottom);
}

BOOL CAutoBrowserDlg::OnInitDialog() {
    // LR_SHARED lets the system own the icon, so it is never destroyed here.
    icon_ = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(128), IMAGE_ICON, 0, 0,
                                            LR_DEFAULTSIZE | LR_SHARED));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    CenterWindowOnOwner(hwnd_, ::GetWindow(hwnd_, GW_OWNER));
    GetLangTable().TranslateDialog(hwnd_, IDD_AUTO_BROWSER);
    view_.Create(GetWebHostDllPath(), MakeWebViewParams(hwnd_, RECT{100, 100, 500, 500}), this);
    // Reopens the last address visited, if there is one.
    if (!GetSetting().sLastUrl.empty()) view_.Navigate(GetSetting().sLastUrl);
    BuildLayout();
    // The report window is set before attaching, so Enter always has a target.
    edit_.SetReportWindow(hwnd_);
    edit_.Attach(::GetDlgItem(hwnd_, IDC_EDIT_URL));
    return TRUE;
}

void CAutoBrowserDlg::Go() {
    wchar_t text[4096] = {};
    ::GetDlgItemTextW(hwnd_, IDC_EDIT_URL, text, 4096);
    const std::wstring url = MakeTypedUrl(text);
    if (url.empty()) return;
    view_.Navigate(url);
    // Only non-empty addresses are remembered.
    GetSetting().sLastUrl = url;
}

void CAutoBrowserDlg::CapturePage() {
    GetSetting().MakeTargetFolder();  // removed since start-up: made again
    const std::wstring path = MakeCaptureFileName(GetSetting().format);
    // When there is no view or the capture call fails, the file name made for it is deleted.
    if (view_.view() && view_.view()->CaptureScreenshot(path.c_str(), ScreenshotFormatFor(path),
                                                        GetSetting().jpegQuality)) {
        AddRecentFile(path);  // heads the list although the browser writes it a moment later
        return;
    }
    ::DeleteFileW(path.c_str());
}

void CAutoBrowserDlg::OnOpenUrl(const wchar_t* url) {
    // Pages ask for any scheme; only web addresses go to the browser.
    if (!url || !IsShellOpenableUrl(url)) {
        XTrace(L"web capture - not a web URL, not opened: %ls", url ? url : L"");
        return;
    }
    AppShellOpen(url, nullptr, SW_SHOW);
}

void CAutoBrowserDlg::OnTitleChanged(const wchar_t*) {}

// Mirrors every navigation in the address box, including those started from links in the page.
void CAutoBrowserDlg::OnNavigationStarting(const wchar_t* url) {
    ::SetDlgItemTextW(hwnd_, IDC_EDIT_URL, url ? url : L"");
}

void CAutoBrowserDlg::OnNavigationCompleted(const wchar_t*, BOOL) {}

INT_PTR CAutoBrowserDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_COMMAND:
        if (HIWORD(wParam) != 0) return FALSE;
        switch (LOWORD(wParam)) {
        // IDOK is swallowed so Enter never closes the dialog. IDCANCEL hides it, keeping the view
        // and its history.
        case IDOK: return TRUE;
        case IDCANCEL: ::ShowWindow(hwnd_, SW_HIDE); return TRUE;
        case IDC_BTN_BACK:
            if (view_.view()) view_.view()->GoBack();
            return TRUE;
        case IDC_BTN_FORWARD:
            if (view_.view()) view_.view()->GoForward();
            return TRUE;
        case IDC_BTN_CAPTURE_PAGE: CapturePage(); return TRUE;
        case IDC_BTN_OPEN_FOLDER: OpenRecentFolder(); return TRUE;
        case IDC_BTN_GO: Go(); return TRUE;
        default: return FALSE;
        }
    case WM_SIZE:
        // The root exists only after BuildLayout, so any WM_SIZE before that is ignored.
        if (layout_.Root()) layout_.Arrange(LOWORD(lParam), HIWORD(lParam));
        return FALSE;
    // Only the texts are retranslated here; sizes are redone at the next WM_SIZE.
    case WM_DPICHANGED: GetLangTable().TranslateDialog(hwnd_, IDD_AUTO_BROWSER); return TRUE;
    case WM_DESTROY:
        // The subclass is removed before the edit control goes away with the dialog.
        if (edit_.IsAttached()) edit_.Detach();
        view_.DestroyView();
        return FALSE;
    default: return FALSE;
    }
}

void ShowWebCapture(HWND mainWnd, std::unique_ptr<CAutoBrowserDlg>& slot) {
    // An existing window is shown again and brought to the front, not recreated.
    if (slot && slot->hwnd()) {
        ::ShowWindow(slot->hwnd(), SW_SHOW);
        ::SetForegroundWindow(slot->hwnd());
        return;
    }
    if (!CheckWebHostLibrary(mainWnd)) return;
    auto dlg = std::make_unique<CAutoBrowserDlg>();
    // If creation fails, the new dialog is freed here and the slot keeps what it had.
    if (!dlg->Create(mainWnd)) return;
    ::ShowWindow(dlg->hwnd(), SW_SHOW);
    slot = std::move(dlg);
}
