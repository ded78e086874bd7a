// The command handler of the main window, its popup menus with their live
// previews (size, monitor and window outlines), the size presets and the
// user-size dialog, the recent-file menus and starting the image editor.
#include <dwmapi.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "app/AppEndpoints.h"
#include "app/AppInit.h"
#include "app/CAutoBrowserDlg.h"
#include "app/CMainWnd.h"
#include "app/CUpdateCheck.h"
#include "app/Setting.h"
#include "app/resource.h"
#include "capture/CFrameWnd.h"
#include "capture/CUserSizeDlg.h"
#include "controls/XButton.h"
#include "foundation/XFileUtil.h"
#include "foundation/XLangTable.h"
#include "foundation/XOwners.h"
#include "foundation/XSysUtil.h"

namespace {

struct Preset {
    UINT id;
    int cx, cy;
};
// Each entry ties a menu command to a capture-area width and height. PresetSize resolves these
// commands to a size, and TrackCommandMenu checks the entry that matches the current area,
// stopping at the first match.
constexpr Preset kPresets[] = {
    {CMD_SIZE_300X200, 300, 200}, {CMD_SIZE_320X240, 320, 240}, {CMD_SIZE_400X300, 400, 300},
    {CMD_SIZE_480X360, 480, 360}, {CMD_SIZE_512X384, 512, 384}, {CMD_SIZE_576X432, 576, 432},
    {CMD_SIZE_640X360, 640, 360}, {CMD_SIZE_640X480, 640, 480}, {CMD_SIZE_800X480, 800, 480},
    {CMD_SIZE_800X600, 800, 600}, {CMD_SIZE_1024X768, 1024, 768}, {CMD_SIZE_1280X720, 1280, 720},
};

// Returns 0 for any command that has no popup menu, and TrackCommandMenu then shows nothing. The
// two recent-file commands share one resource and differ only in what their caller does with the
// chosen file.
UINT MenuResourceFor(UINT command) {
    switch (command) {
    case CMD_SET_SIZE: return IDR_MENU_SIZE;
    case CMD_ETC: return IDR_MENU_ETC;
    case CMD_MAIN_MENU: return IDR_MENU_MAIN;
    case CMD_OPEN_RECENT:
    case CMD_EDITOR_RECENT: return IDR_MENU_RECENT;
    case CMD_FIND_WINDOW: return IDR_MENU_FIND_WINDOW;
    default: return 0;
    }
}

// Collects every monitor handle into the vector passed through param; returning TRUE keeps the
// enumeration going to the last monitor.
BOOL CALLBACK MonitorListProc(HMONITOR monitor, HDC, LPRECT, LPARAM param) {
    reinterpret_cast<std::vector<HMONITOR>*>(param)->push_back(monitor);
    return TRUE;
}

// Prefers the DWM extended frame bounds, which leave out the invisible resize border, so the
// outline and the capture area match the visible window; falls back to GetWindowRect when DWM
// gives no answer.
bool FrameBoundsOf(HWND window, RECT* rect) {
    if (SUCCEEDED(::DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, rect, sizeof(*rect)))) return true;
    return ::GetWindowRect(window, rect) != FALSE;
}

// The program's own main windows: the whole class name is compared (a
// 16-character compare of the 16-character name would match any window
// whose class merely starts with it, and miss nothing of ours either).
bool IsMainWindowClass(HWND window) {
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, 256);
    return std::wcscmp(name, CMainWnd::kClassName) == 0;
}

// Skips our own main windows, hidden windows, no-activate or tool windows, cloaked windows and
// untitled windows. The rest are listed in Z order, greyed when they are maximized or their
// placement cannot be read.
BOOL CALLBACK FindWindowMenuProc(HWND window, LPARAM param) {
    auto* items = reinterpret_cast<std::vector<CMainWnd::FindWindowItem>*>(param);
    if (IsMainWindowClass(window) || !::IsWindowVisible(window)) return TRUE;
    const LONG_PTR ex = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (ex & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW)) return TRUE;
    DWORD cloaked = 0;
    if (SUCCEEDED(::DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof(cloaked))) && cloaked) return TRUE;
    wchar_t title[51] = {};
    ::GetWindowTextW(window, title, 51);  // cut at 50 characters
    if (!title[0]) return TRUE;
    WINDOWPLACEMENT placement{sizeof(placement)};
    // A greyed window still appears in the list, but OnMenuSelect draws no outline for it, and
    // ShowFindWindowMenu rejects it again through IsZoomed.
    const bool greyed = !::GetWindowPlacement(window, &placement) || placement.showCmd == SW_SHOWMAXIMIZED;
    items->push_back({window, title, greyed});
    return TRUE;
}

// A file path or a window title as a menu item's text: each "&" doubled,
// so that it shows as written and makes no item of it a keyboard shortcut.
std::wstring PlainMenuText(const std::wstring& text) {
    // For example, "R&D notes" becomes "R&&D notes".
    std::wstring out;
    for (wchar_t c : text) {
        out += c;
        if (c == L'&') out += L'&';
    }
    return out;
}

// The small icon of the program that owns the window, as a menu item
// bitmap: its colour bitmap painted white wherever the icon's mask is set.
// Null when the process, its image path or its icon cannot be read.
HBITMAP ProgramIconBitmap(HWND window) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    // The handle is needed only to read the image path, so it is closed before the icon is
    // extracted.
    HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process) return nullptr;
    wchar_t path[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    const bool named = ::QueryFullProcessImageNameW(process, 0, path, &length) != FALSE;
    ::CloseHandle(process);
    HICON icon = nullptr;
    if (!named || ::ExtractIconExW(path, 0, nullptr, &icon, 1) == 0 || !icon) return nullptr;
    HBITMAP result = nullptr;
    ICONINFO info{};
    if (::GetIconInfo(icon, &info)) {
        BITMAP colour{};
        if (info.hbmColor && info.hbmMask && ::GetObjectW(info.hbmColor, sizeof(colour), &colour)) {
            HDC colourDc = ::CreateCompatibleDC(nullptr), maskDc = ::CreateCompatibleDC(nullptr);
            HGDIOBJ oldColour = ::SelectObject(colourDc, info.hbmColor);
            HGDIOBJ oldMask = ::SelectObject(maskDc, info.hbmMask);
            // The mask's set bits become the background colour (white), its
            // clear bits black: OR-ing whitens exactly the masked pixels.
            ::SetBkColor(colourDc, RGB(255, 255, 255));
            ::SetTextColor(colourDc, RGB(0, 0, 0));
            if (::BitBlt(colourDc, 0, 0, colour.bmWidth, colour.bmHeight, maskDc, 0, 0, SRCPAINT)) {
                // Ownership of the whitened colour bitmap passes to the caller, which must
                // DeleteObject it; clearing the field keeps the cleanup below from deleting it.
                result = info.hbmColor;
                info.hbmColor = nullptr;
            }
            ::SelectObject(maskDc, oldMask);
            ::SelectObject(colourDc, oldColour);
            ::DeleteDC(maskDc);
            ::DeleteDC(colourDc);
        }
        if (info.hbmColor) ::DeleteObject(info.hbmColor);
        if (info.hbmMask) ::DeleteObject(info.hbmMask);
    }
    ::DestroyIcon(icon);
    return result;
}

bool ShellOpenFile(const std::wstring& target) {
    // The result counts as success only above 32, the ShellExecute convention for error codes.
    return reinterpret_cast<INT_PTR>(AppShellOpen(target.c_str(), nullptr, SW_SHOWNORMAL)) > 32;
}

bool ActivatePackagedApp(const std::wstring& appId, const std::wstring& file) {
    // Uninitialised at the end only if this call succeeded. S_FALSE also counts as success, so an
    // apartment that was already open stays balanced, and a mode conflict leaves COM untouched.
    const HRESULT init = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool ok = false;
    IApplicationActivationManager* manager = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_ApplicationActivationManager, nullptr, CLSCTX_LOCAL_SERVER,
                                     IID_PPV_ARGS(&manager)))) {
        DWORD pid = 0;
        IShellItem* item = nullptr;
        IShellItemArray* array = nullptr;
        if (SUCCEEDED(::SHCreateItemFromParsingName(file.c_str(), nullptr, IID_PPV_ARGS(&item))) &&
            SUCCEEDED(::SHCreateShellItemArrayFromShellItem(item, IID_PPV_ARGS(&array))))
            ok = SUCCEEDED(manager->ActivateForFile(appId.c_str(), array, L"open", &pid));
        if (array) array->Release();
        if (item) item->Release();
        // When activating for the file fails, the app is started with the quoted path as its
        // argument instead.
        if (!ok) {
            const std::wstring argument = L"\"" + file + L"\"";
            // The real outcome: a failed activation is reported, never
            // passed off as a success.
            ok = SUCCEEDED(manager->ActivateApplication(appId.c_str(), argument.c_str(), AO_NONE, &pid));
        }
        manager->Release();
    }
    if (SUCCEEDED(init)) ::CoUninitialize();
    return ok;
}

}  // namespace

bool LaunchEditor(const std::wstring& editor, const std::wstring& file) {
    if (editor.empty()) return false;
    // A name that is not an existing file and has a "!" after its first character is treated as a
    // packaged application id and activated through COM.
    if (!IsFileExist(editor) && editor.find(L'!', 1) != std::wstring::npos) return ActivatePackagedApp(editor, file);

    // A bare name ("mspaint.exe") is looked up first, never in the current
    // directory (a program planted there under an editor's name must not
    // start); the program then starts from its full path, quoted so that a
    // path with spaces cannot start a different program.
    const bool bare = editor.find_first_of(L"\\/:") == std::wstring::npos;
    std::wstring program = editor;
    if (bare) {
        std::vector<wchar_t> path(32767);
        // 32767 characters is the largest environment value. A result of 0 or of at least the
        // buffer size means PATH is missing or cut off, and then an empty search path is passed.
        const DWORD n = ::GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size()));
        program = FindProgramOnPath(editor, n && n < path.size() ? path.data() : L"");
    }
    if (!program.empty()) {
        // Both the program and the file are quoted, so a path such as C:\Program Files\X\x.exe
        // stays one argument.
        std::wstring line = L"\"" + program + L"\"";
        if (!file.empty()) line += L" \"" + file + L"\"";
        STARTUPINFOW si{sizeof(si)};
        PROCESS_INFORMATION pi{};
        // Passing the resolved path as the application name as well as in the command line keeps
        // CreateProcess from parsing the line to find the program.
        if (::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            ::CloseHandle(pi.hThread);
            ::CloseHandle(pi.hProcess);
            return true;
        }
    }
    // The shell's own lookup (its registered application paths); for a bare
    // name it starts in the system folder, so the current directory is not
    // searched there either.
    wchar_t system[MAX_PATH] = {};
    const UINT n = bare ? ::GetSystemDirectoryW(system, MAX_PATH) : 0;
    const std::wstring params = file.empty() ? L"" : L"\"" + file + L"\"";
    // This runs when PATH gave no match or CreateProcess failed. It falls back to the original
    // name if nothing was resolved.
    return reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"Open", program.empty() ? editor.c_str() : program.c_str(),
                                                     params.empty() ? nullptr : params.c_str(),
                                                     n && n < MAX_PATH ? system : nullptr, SW_SHOW)) > 32;
}

void CMainWnd::OpenInEditor(const std::wstring& path) {
    // An empty path means no recent file was picked, so nothing starts and no error shows.
    if (path.empty()) return;
    if (!LaunchEditor(GetSetting().sEditorPathName, path))
        SetStatusText(GetLangTable().GetText(L"TEXT_CANT_LAUNCH_EDITOR", L"TEXT"), 2);
}

// ---- Sizes ----

bool CMainWnd::PresetSize(UINT command, SIZE* size) {
    // The named presets are checked first, so their ids never reach the square formula below.
    for (const Preset& p : kPresets)
        if (p.id == command) {
            *size = {p.cx, p.cy};
            return true;
        }
    if (command >= CMD_SIZE_100 && command <= CMD_SIZE_1000) {
        // The ids from CMD_SIZE_100 to CMD_SIZE_1000 are taken as consecutive: CMD_SIZE_100 gives
        // 100x100, and the id four after it gives 500x500.
        const int side = static_cast<int>(command - CMD_SIZE_100 + 1) * 100;
        *size = {side, side};
        return true;
    }
    return false;
}

RECT CMainWnd::GetWindowRectForCaptureSize(int width, int height) const {
    RECT window{};
    ::GetWindowRect(hwnd(), &window);
    RECT area{};
    if (!GetCaptureAreaScreenRect(&area)) area = window;
    // The window grows or shrinks by the difference between the wanted and current area. Example:
    // a 700x500 window holding a 640x400 area, asked for 800x600, ends at right 860 and bottom
    // 700. The top-left stays before FitRectToWorkArea adjusts the rectangle.
    RECT next{window.left, window.top, window.right + (width - (area.right - area.left)),
              window.bottom + (height - (area.bottom - area.top))};
    return FitRectToWorkArea(next);
}

void CMainWnd::SetCaptureSize(int width, int height) {
    const RECT rc = GetWindowRectForCaptureSize(width, height);
    ::MoveWindow(hwnd(), rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}

void CMainWnd::ApplySizePreset(UINT command) {
    SIZE size{};
    if (PresetSize(command, &size)) SetCaptureSize(size.cx, size.cy);
}

void CMainWnd::ShowUserSizeDialog() {
    // The outline frame may already exist; it is created only if absent and released once the
    // dialog closes.
    if (!previewFrame_) {
        previewFrame_ = std::make_unique<CFrameWnd>();
        previewFrame_->Create(hwnd());
    }
    RECT area{};
    GetCaptureAreaScreenRect(&area);
    CUserSizeDlg dlg(hwnd());  // it posts its previews to the owner
    // The dialog starts from the current area size, packed into one value by PackSize.
    if (dlg.DoModal(CUserSizeDlg::PackSize(area.right - area.left, area.bottom - area.top)) == IDOK) {
        SetCaptureSize(dlg.width, dlg.height);
        // Remembered, so that CMD_SIZE_USER and the label on the size menu reuse it.
        GetSetting().userInpuSize = {dlg.width, dlg.height};
    }
    previewFrame_.reset();
}

// ---- Menus ----

UINT CMainWnd::TrackCommandMenu(UINT command, const std::vector<MenuItem>& extraItems) {
    const UINT resource = MenuResourceFor(command);
    if (!resource) return 0;
    HMENU menu = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resource));
    if (!menu) return 0;
    HMENU popup = ::GetSubMenu(menu, 0);
    if (!popup) {
        ::DestroyMenu(menu);
        return 0;
    }
    GetLangTable().TranslateMenu(popup);
    for (size_t i = 0; i < extraItems.size(); ++i) {
        const MenuItem& item = extraItems[i];
        MENUITEMINFOW info{sizeof(info)};
        info.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | (item.bitmap ? MIIM_BITMAP | MIIM_DATA : 0);
        info.fState = item.greyed ? MFS_GRAYED : MFS_ENABLED;
        // Extra items take ids from 1 upwards in order, so a chosen id minus one indexes the
        // caller's vectors. The callers treat larger ids as the resource's own commands.
        info.wID = static_cast<UINT>(i + 1);
        info.dwTypeData = const_cast<wchar_t*>(item.text.c_str());
        // The window measures and draws the bitmap, with a gap before the text.
        info.hbmpItem = item.bitmap ? HBMMENU_CALLBACK : nullptr;
        // The bitmap is only borrowed here: the menu is destroyed below, and the caller frees the
        // bitmap.
        info.dwItemData = reinterpret_cast<ULONG_PTR>(item.bitmap);
        ::InsertMenuItemW(popup, ::GetMenuItemCount(popup), TRUE, &info);
    }
    // In the recent-file and find-window menus, the resource's first item is rebuilt greyed with
    // the same text and id, so it cannot be chosen.
    if ((resource == IDR_MENU_RECENT || resource == IDR_MENU_FIND_WINDOW) && ::GetMenuItemCount(popup) > 0) {
        wchar_t text[1025] = {};
        ::GetMenuStringW(popup, 0, text, 1025, MF_BYPOSITION);
        const UINT id = ::GetMenuItemID(popup, 0);
        ::ModifyMenuW(popup, 0, MF_BYPOSITION | MF_STRING | MF_GRAYED, id, text);
    }
    if (command == CMD_SET_SIZE) {
        RECT area{};
        if (GetCaptureAreaScreenRect(&area))
            for (const Preset& p : kPresets)
                if (p.cx == area.right - area.left && p.cy == area.bottom - area.top) {
                    ::CheckMenuItem(popup, p.id, MF_BYCOMMAND | MF_CHECKED);
                    break;
                }
        wchar_t text[32];
        // The user-size item's label shows the remembered size, e.g. "1000x750".
        swprintf(text, 32, L"%dx%d", GetSetting().userInpuSize.cx, GetSetting().userInpuSize.cy);
        ::ModifyMenuW(popup, CMD_SIZE_USER, MF_BYCOMMAND | MF_STRING, CMD_SIZE_USER, text);
    }
    // In full skin mode the menu opens at the button linked to the command's button, if there is
    // one; otherwise it opens at the command's own id.
    UINT anchor = command;
    if (!GetSetting().bMiniMode && skin_.IsLoaded())
        if (auto* button = dynamic_cast<XButton*>(skin_.Ids().FindControl(command)))
            if (XButton* linked = button->GetLinkedButton()) anchor = linked->Common().id;

    // Set only while the menu is open. OnMenuSelect and the owner-draw handlers use it to tell
    // which menu is being previewed; when it is 0 they do nothing.
    trackedMenu_ = resource;
    UINT chosen = 0;
    // Without a loaded skin no menu is shown, and 0 is returned as if nothing was chosen.
    if (skin_.IsLoaded()) chosen = static_cast<UINT>(skin_.TrackPopupMenu(anchor, hwnd(), nullptr, popup));
    ::DestroyMenu(menu);
    trackedMenu_ = 0;
    return chosen;
}

UINT CMainWnd::TrackMenuWithFrame(UINT command, const std::vector<MenuItem>& extraItems,
                                  const std::vector<RECT>& previews) {
    // The guard lasts for the whole menu. The frame and previewList_ exist only until the menu
    // returns, and previewList_[i] is the outline for extra item id i+1.
    CaptureGuard picking(*this);  // a size, monitor or window is being picked
    previewFrame_ = std::make_unique<CFrameWnd>();
    previewFrame_->Create(hwnd());
    previewList_ = previews;
    const UINT chosen = TrackCommandMenu(command, extraItems);
    previewList_.clear();
    previewFrame_.reset();
    return chosen;
}

void CMainWnd::PreviewSizeMenuItem(HMENU menu, UINT item) {
    wchar_t text[256] = {};
    ::GetMenuStringW(menu, item, text, 256, MF_BYCOMMAND);
    int w = 0, h = 0;
    // The label is parsed as width, "x", height: "640x480" gives 640 and 480. A label without "x",
    // or with a zero or negative part, posts 0, and OnSetSizeFrame then shrinks the outline to
    // nothing.
    const wchar_t* x = std::wcschr(text, L'x');
    if (x) {
        w = _wtoi(text);
        h = _wtoi(x + 1);
    }
    // Width goes in the low word and height in the high word, which is how OnSetSizeFrame unpacks
    // them.
    const LPARAM size = (w > 0 && h > 0) ? static_cast<LPARAM>(MAKELONG(w, h)) : 0;
    ::PostMessageW(hwnd(), WM_COMMAND, CMD_SETSIZE_FRAME, size);
}

void CMainWnd::OnMenuSelect(WPARAM wParam, LPARAM lParam) {
    const UINT item = LOWORD(wParam);
    const UINT flags = HIWORD(wParam);
    HMENU menu = reinterpret_cast<HMENU>(lParam);
    // A null rectangle moves the frame to a zero-size rectangle, which hides the outline between
    // items.
    auto outline = [&](const RECT* rc) {
        if (!previewFrame_ || !previewFrame_->hwnd()) return;
        const RECT r = rc ? *rc : RECT{0, 0, 0, 0};
        ::MoveWindow(previewFrame_->hwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    };
    switch (trackedMenu_) {
    case IDR_MENU_SIZE: PreviewSizeMenuItem(menu, item); break;
    case IDR_MENU_ETC:
        // Resource items have ids above the list size, so they clear the outline.
        if (item >= 1 && item <= previewList_.size()) outline(&previewList_[item - 1]);
        else outline(nullptr);
        break;
    case IDR_MENU_FIND_WINDOW:
        // Greyed (maximized) windows get no outline, even though they have a rectangle.
        if (!(flags & MF_GRAYED) && item >= 1 && item <= previewList_.size()) outline(&previewList_[item - 1]);
        else outline(nullptr);
        break;
    default: break;
    }
}

// The area is the icon plus a gap of 5 pixels at 96 DPI, scaled to the window's DPI: a 16-pixel
// icon at 192 DPI takes 26 pixels.
SIZE MenuIconArea(SIZE icon, int dpi) { return SIZE{icon.cx + ::MulDiv(5, dpi, 96), icon.cy}; }

// Only the window's own menus carry an item bitmap in the item data.
bool CMainWnd::OnMeasureMenuIcon(MEASUREITEMSTRUCT* item) const {
    // itemData is non-zero only for extra items carrying a bitmap, so other owner-drawn menus fall
    // through to their own handlers.
    if (item->CtlType != ODT_MENU || !trackedMenu_ || !item->itemData) return false;
    BITMAP bitmap{};
    if (!::GetObjectW(reinterpret_cast<HBITMAP>(item->itemData), sizeof(bitmap), &bitmap)) return false;
    const SIZE area = MenuIconArea(SIZE{bitmap.bmWidth, bitmap.bmHeight}, dpi_);
    item->itemWidth = static_cast<UINT>(area.cx);
    item->itemHeight = static_cast<UINT>(area.cy);
    return true;
}

// The bitmap as it is, in every state, at the left of its area and
// centred in its height.
bool CMainWnd::OnDrawMenuIcon(const DRAWITEMSTRUCT* item) const {
    if (item->CtlType != ODT_MENU || !trackedMenu_ || !item->itemData) return false;
    HBITMAP icon = reinterpret_cast<HBITMAP>(item->itemData);
    BITMAP bitmap{};
    if (!::GetObjectW(icon, sizeof(bitmap), &bitmap)) return false;
    XMemDC source(::CreateCompatibleDC(item->hDC));
    if (!source) return false;
    XSelectObject selected(source, icon);
    // Centred vertically: a 24-pixel row with a 16-pixel bitmap starts it 4 pixels below the top.
    const int top = item->rcItem.top + (item->rcItem.bottom - item->rcItem.top - bitmap.bmHeight) / 2;
    ::BitBlt(item->hDC, item->rcItem.left, top, bitmap.bmWidth, bitmap.bmHeight, source, 0, 0, SRCCOPY);
    return true;
}

void CMainWnd::OnSetSizeFrame(LPARAM size) {
    if (!previewFrame_ || !previewFrame_->hwnd()) return;
    // A size of 0 in either part leaves the zero rectangle, hiding the frame.
    const int w = LOWORD(size), h = HIWORD(size);
    RECT r{0, 0, 0, 0};
    RECT area{}, window{};
    if (w && h && GetCaptureAreaScreenRect(&area) && ::GetWindowRect(hwnd(), &window)) {
        const RECT next = GetWindowRectForCaptureSize(w, h);
        // The area's edges move by the same amounts the window's edges would, so the outline shows
        // where the capture area would land after the resize without moving the window.
        r = RECT{area.left + (next.left - window.left), area.top + (next.top - window.top),
                 area.right + (next.right - window.right), area.bottom + (next.bottom - window.bottom)};
    }
    ::MoveWindow(previewFrame_->hwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void CMainWnd::ShowSizeMenu() {
    const UINT chosen = TrackMenuWithFrame(CMD_SET_SIZE, {}, {});
    SIZE size{};
    bool preset = false;
    // Only kPresets ids are applied here. Square sizes and other commands are posted back to
    // OnCommand, which handles the CMD_SIZE_100 range through ApplySizePreset.
    for (const Preset& p : kPresets) preset = preset || p.id == chosen;
    if (preset && PresetSize(chosen, &size)) SetCaptureSize(size.cx, size.cy);
    else if (chosen) ::PostMessageW(hwnd(), WM_COMMAND, chosen, 0);
}

void CMainWnd::ShowEtcMenu() {
    std::vector<HMONITOR> monitors;
    ::EnumDisplayMonitors(nullptr, nullptr, MonitorListProc, reinterpret_cast<LPARAM>(&monitors));
    std::vector<MenuItem> items;
    std::vector<RECT> rects;
    for (size_t i = 0; i < monitors.size(); ++i) {
        wchar_t index[16];
        // Monitors are numbered from 1 in enumeration order, matching their extra item ids.
        swprintf(index, 16, L"%d", static_cast<int>(i + 1));
        std::wstring text = GetLangTable().GetText(L"TEXT_MONITOR_MENU", L"TEXT");
        // Every "${index}" in the translated text is replaced; 8 is the length of that marker.
        for (size_t at; (at = text.find(L"${index}")) != std::wstring::npos;) text.replace(at, 8, index);
        items.push_back({text});
        MONITORINFO info{sizeof(info)};
        ::GetMonitorInfoW(monitors[i], &info);
        rects.push_back(info.rcMonitor);
    }
    const UINT chosen = TrackMenuWithFrame(CMD_ETC, items, rects);
    // Ids above the monitor count belong to the menu resource and are re-dispatched as commands; 0
    // means nothing was chosen.
    if (chosen > monitors.size()) ::PostMessageW(hwnd(), WM_COMMAND, chosen, 0);
    else if (chosen >= 1) CaptureMonitor(rects[chosen - 1]);
}

std::vector<CMainWnd::FindWindowItem> CMainWnd::ListFindWindowItems() {
    std::vector<FindWindowItem> items;
    ::EnumWindows(FindWindowMenuProc, reinterpret_cast<LPARAM>(&items));
    return items;
}

void CMainWnd::ShowFindWindowMenu() {
    const std::vector<FindWindowItem> windows = ListFindWindowItems();
    std::vector<MenuItem> items;
    std::vector<RECT> rects;
    for (const FindWindowItem& w : windows) {
        items.push_back({PlainMenuText(w.title), w.greyed, ProgramIconBitmap(w.window)});
        RECT r{};
        FrameBoundsOf(w.window, &r);
        rects.push_back(r);
    }
    const UINT chosen = TrackMenuWithFrame(CMD_FIND_WINDOW, items, rects);
    // The bitmaps are freed only after the menu is gone, because the owner-draw handlers read them
    // while it is open.
    for (const MenuItem& item : items)
        if (item.bitmap) ::DeleteObject(item.bitmap);
    if (chosen < 1 || chosen > windows.size()) return;
    HWND target = windows[chosen - 1].window;
    // The window may have closed or been maximized while the menu was open; in that case nothing
    // is captured.
    if (!::IsWindow(target) || ::IsZoomed(target)) return;
    // A minimized window is restored first, so that its frame bounds describe a visible window.
    if (::IsIconic(target)) ::ShowWindow(target, SW_SHOWNORMAL);
    RECT r{};
    if (!FrameBoundsOf(target, &r)) return;
    ::SetForegroundWindow(target);
    // The capture area is fitted to the window's visible frame. With bCaptureWhenFind, a repaint
    // is requested and a capture is queued after it.
    FitCaptureArea(r);
    if (GetSetting().bCaptureWhenFind) {
        ::InvalidateRect(hwnd(), nullptr, FALSE);
        ::PostMessageW(hwnd(), WM_COMMAND, CMD_CAPTURE, 0);
    }
}

std::wstring CMainWnd::TrackRecentMenu(UINT command) {
    const std::vector<std::wstring> files = LoadRecentFiles();
    std::vector<MenuItem> items;
    // Files that can no longer be found are listed greyed, so they cannot be picked.
    for (const std::wstring& file : files) items.push_back({PlainMenuText(file), !IsFileExistByFind(file)});
    const UINT chosen = TrackCommandMenu(command, items);
    // An empty string means nothing was chosen or a resource item was chosen; OpenInEditor and the
    // CMD_OPEN_RECENT case both ignore it.
    return chosen >= 1 && chosen <= files.size() ? files[chosen - 1] : std::wstring();
}

// ---- The command table ----

bool CMainWnd::IsCaptureCommand(UINT id) {
    // OnCommand drops these commands while a capture is running.
    switch (id) {
    case CMD_CAPTURE:
    case CMD_EDITOR:
    case CMD_CLIPBOARD:
    case CMD_KEY_CAPTURE:
    case CMD_KEY_EDITOR:
    case CMD_KEY_CLIPBOARD:
    case CMD_CAP_FULLSCREEN:
    case CMD_PRINT:
    case CMD_SEL_CAP:
    case CMD_COUNTDOWN:
    case CMD_CONT_CAP:
    case CMD_CONT_CAP_START: return true;
    default: return false;
    }
}

LRESULT CMainWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT code = HIWORD(wParam);
    // Code 0 comes from menus and 1 from accelerators; any other code is a control notification
    // and is ignored.
    if (code != 0 && code != 1) return 0;  // notifications such as EN_CHANGE
    const UINT id = LOWORD(wParam);
    if (CaptureBusy() && IsCaptureCommand(id)) return 0;  // one capture at a time
    SIZE size{};
    // Square presets are handled before the switch, so the switch needs no case for each of them.
    if (id >= CMD_SIZE_100 && id <= CMD_SIZE_1000) {
        ApplySizePreset(id);
        return 0;
    }
    switch (id) {
    case CMD_CAPTURE:
    case CMD_EDITOR:
    case CMD_CLIPBOARD:
    case CMD_KEY_CAPTURE:
    case CMD_KEY_EDITOR: AreaCapture(id); break;
    case CMD_KEY_CLIPBOARD: CaptureToClipboard(); break;
    case CMD_CLOSE: Close(); break;
    case CMD_MAX:
        ::ShowWindow(hwnd(), maximized_ ? SW_RESTORE : SW_SHOWMAXIMIZED);
        // maximized_ is toggled on every press, and the max button's state is set to match it.
        maximized_ = maximized_ ? 0 : 1;
        SetButtonState(CMD_MAX, maximized_);
        break;
    case CMD_MIN: ::ShowWindow(hwnd(), SW_MINIMIZE); break;
    case CMD_OPEN_FOLDER: OpenRecentFolder(); break;
    case CMD_ABOUT:
    case CMD_SETTING: ::PostMessageW(trayWnd_, WM_COMMAND, id, 0); break;
    case CMD_SET_SIZE: ShowSizeMenu(); break;
    case CMD_FIND_TARGET: StartFinder(); break;
    case CMD_ETC: ShowEtcMenu(); break;
    case CMD_CAP_FULLSCREEN: {
        RECT window{};
        ::GetWindowRect(hwnd(), &window);
        MONITORINFO info{sizeof(info)};
        HMONITOR monitor = ::MonitorFromRect(&window, MONITOR_DEFAULTTONEAREST);
        // The monitor nearest the main window is used. If its information cannot be read, the
        // rectangle falls back to the primary screen's full-screen metrics.
        const RECT rc = monitor && ::GetMonitorInfoW(monitor, &info)
                            ? info.rcMonitor
                            : RECT{0, 0, ::GetSystemMetrics(SM_CXFULLSCREEN), ::GetSystemMetrics(SM_CYFULLSCREEN)};
        CaptureMonitor(rc);
        break;
    }
    case CMD_CAP_WEBPAGE: ShowWebCapture(hwnd(), webCapture_); break;
    case CMD_HOMEPAGE: {
        ShellOpenFile(ProductPageUrl());
        break;
    }
    case CMD_MAIN_MENU:
        // A choice from the main menu is posted back as a new command, so it runs through this
        // same switch after the menu closes.
        if (const UINT chosen = TrackCommandMenu(CMD_MAIN_MENU, {})) ::PostMessageW(hwnd(), WM_COMMAND, chosen, 0);
        break;
    case CMD_PIN:
        // Only a command with lParam 0 flips the setting; any other lParam just re-applies the
        // current setting.
        if (lParam == 0) GetSetting().bAlwaysOnTop = !GetSetting().bAlwaysOnTop;
        ApplyAlwaysOnTop();
        break;
    case CMD_COUNTDOWN: StartCountdown(); break;
    case CMD_PRINT: PrintCapture(); break;
    case CMD_CONT_CAP: StartContinuousCapture(); break;
    case CMD_STOP_CONT_CAP: StopContinuousCapture(); break;
    case CMD_CONT_CAP_DEC: ChangeContinuousInterval(0); break;
    case CMD_CONT_CAP_INC: ChangeContinuousInterval(1); break;
    case CMD_CONT_CAP_START: OnContinuousCaptureStart(); break;
    case CMD_SEL_CAP: StartSelectionCapture(); break;
    case CMD_RELOAD_SKIN: ReloadSkin(static_cast<int>(lParam)); break;
    case CMD_TOGGLE_SKIN_MODE:
    case CMD_TOGGLE_SKIN_MODE_R:
        GetSetting().bMiniMode = !GetSetting().bMiniMode;
        ::PostMessageW(hwnd(), WM_COMMAND, CMD_RELOAD_SKIN, id == CMD_TOGGLE_SKIN_MODE_R ? 1 : 0);
        break;
    case CMD_SIZE_USER_INPUT: ShowUserSizeDialog(); break;
    case CMD_SIZE_USER: SetCaptureSize(GetSetting().userInpuSize.cx, GetSetting().userInpuSize.cy); break;
    case CMD_VERSION_INFO: updateCheck().RequestVersionInfo(); break;
    case CMD_FORCE_UPDATE_CHECK: updateCheck().CheckUpdate(true); break;
    case CMD_OPEN_RECENT: {
        const std::wstring path = TrackRecentMenu(CMD_OPEN_RECENT);
        if (path.empty()) break;
        if (!ShellOpenFile(path)) SetStatusText(GetLangTable().GetText(L"TEXT_CANT_LAUNCH_EDITOR", L"TEXT"), 2);
        break;
    }
    case CMD_EDITOR_RECENT: OpenInEditor(TrackRecentMenu(CMD_EDITOR_RECENT)); break;
    case CMD_FIND_WINDOW: ShowFindWindowMenu(); break;
    case CMD_SETSIZE_FRAME: OnSetSizeFrame(lParam); break;
    default:
        // Named presets such as 640x480 arrive here; ids that are not presets leave the size
        // unchanged.
        if (PresetSize(id, &size)) SetCaptureSize(size.cx, size.cy);
        break;
    }
    return 0;
}
