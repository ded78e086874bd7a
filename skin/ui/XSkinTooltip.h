#pragma once
// XSkinTooltip: the tooltip of a skin. Style "control" is a hidden Static
// control inside the skin, built from an inline skin text; style "window" is
// a separate top-most window placed near the cursor. UI thread only.
#include <windows.h>
#include <memory>
#include <string>

#include "image/XBitmap.h"
#include "skin/core/XSkinControlInterfaces.h"

class XFont;

class XSkinTooltip final : public IXSkinTooltip {
public:
    // The id the inline control is registered under ("XSKIN_TOOLTIP_ID").
    static constexpr UINT kInlineId = 0xFFFFFFFFu;

    XSkinTooltip(const XSkinTooltipSettings& settings, int fontEngine);
    ~XSkinTooltip() override;
    XSkinTooltip(const XSkinTooltip&) = delete;
    XSkinTooltip& operator=(const XSkinTooltip&) = delete;

    // "control" style: builds the inline control in the skin (once).
    bool BuildSkin(XXSkin* skin);
    // "window" style: creates the window and its font.
    bool Create();
    void Show(AControlBase* control, const wchar_t* text) override;
    void Hide() override;
    const wchar_t* GetText() const override { return text_.c_str(); }
    int Style() const override { return settings_.style; }
    // Sizes, places and paints the window for a text.
    void Layout(const wchar_t* text);
    // The text's extent in the window's font.
    SIZE Measure(const wchar_t* text) const;
    LRESULT ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled);

    HWND Handle() const { return window_; }
    AControlBase* InlineControl() const { return inline_; }
    const XBitmap& BackBuffer() const { return back_; }
    // The skin text the inline control is built from.
    static std::wstring InlineSkinText(const std::wstring& faceName, int layered);

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    int TooltipDpi() const;

    XSkinTooltipSettings settings_;
    int fontEngine_;
    HWND window_ = nullptr;
    std::shared_ptr<XFont> font_;
    std::wstring text_;
    XBitmap back_;
    POINT cursor_{-1, -1};
    AControlBase* inline_ = nullptr;
    XXSkin* skin_ = nullptr;
};

// The tooltip factory the skin uses: builds or creates the tooltip for the
// style (null when that fails).
IXSkinTooltip* CreateSkinTooltip(XXSkin* skin, const XSkinTooltipSettings& settings);
