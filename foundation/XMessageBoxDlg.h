#pragma once
// The dialog behind XMessageBox: built from an in-memory template, its body
// (icon and text) painted from one image, up to three push buttons with the
// configured captions, its own modal loop with the owner disabled. Rebuilds
// itself in place when its DPI changes.
#ifndef NF_SETUP_BUILD
#include <windows.h>
#include <cstdint>
#include <string>
#include "foundation/XOwners.h"

// Whole-value types (not bit flags): no buttons and commands ignored, or no
// buttons and the box closes itself when its countdown runs out.
constexpr UINT MB_XNOBUTTONS = 0x10000000;
constexpr UINT MB_XCOUNTDOWN = 0x20000000;

class XMessageBoxDlg {
public:
    enum : int { kButton1 = 101, kButton2 = 102, kButton3 = 103, kCheckBox = 112 };
    enum : UINT_PTR { kTimerTick = 1, kTimerRebuild = 2 };

    XMessageBoxDlg(const wchar_t* text) : text_(text ? text : L"") {}
    ~XMessageBoxDlg();
    XMessageBoxDlg(const XMessageBoxDlg&) = delete;
    XMessageBoxDlg& operator=(const XMessageBoxDlg&) = delete;

    // Result: 0 when the box could not be created, else the button's result.
    int DoModal(HWND owner, const wchar_t* caption, UINT type);

    // Optional parts no caller of XMessageBox uses yet.
    void SetCountdown(int ms) { countdown_ = ms; }
    void ShowCheckBox(bool show, int state = 0, const wchar_t* text = nullptr) {
        checkShown_ = show; checkState_ = state; checkText_ = text ? text : L"";
    }
    int checkState() const { return checkState_; }

    // The result of a command id for a box type.
    static int ResultForCommand(UINT type, int id);

private:
    friend class XMessageBoxDlgTestPeer;

    static INT_PTR CALLBACK DlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    INT_PTR OnInitDialog(HWND hwnd);
    void OnPaint();
    void OnActivate(bool active);
    void OnCommand(int id);
    void OnTimer(UINT_PTR id);
    void OnDpiChanged(int dpi, const RECT* suggested);

    bool PreTranslateKey(MSG& msg);
    void Build();
    void CreateControls();
    void Layout();
    bool ArrangeButtons();
    int ButtonWidth(const wchar_t* caption) const;
    void CenterOnOwner();
    void LoadBoxIcon(int size);
    void EndBox(int result);
    int Scale(int n) const { return ::MulDiv(n, dpi_, 96); }
    UINT BaseType() const { return type_ & 0xF; }
    bool IsSpecialType() const { return type_ == MB_XNOBUTTONS || type_ == MB_XCOUNTDOWN; }

    std::wstring caption_;
    std::wstring text_;
    std::wstring shownText_;
    const std::wstring* captions_ = nullptr;
    int countdown_ = 0;
    bool checkShown_ = false;
    int checkState_ = 0;
    std::wstring checkText_;
    HGLOBAL template_ = nullptr;
    HWND hwnd_ = nullptr;
    HWND owner_ = nullptr;
    bool active_ = false;
    UINT type_ = 0;
    HWND buttons_[3] = {};
    HWND check_ = nullptr;
    XFontHandle font_;
    int textWidth_ = 0, textHeight_ = 0;
    int minBodyWidth_ = 0;
    XBitmapHandle body_;
    uint8_t* bodyBits_ = nullptr;
    SIZE bodySize_ = {0, 0};
    bool ended_ = false;
    int result_ = 0;
    int buttonCount_ = 0;
    int dpi_ = 96;
};

#endif  // NF_SETUP_BUILD
