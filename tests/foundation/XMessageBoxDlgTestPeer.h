#pragma once
// What the message box tests read while the box runs: its controls, its
// DPI, the text as measured and drawn, the painted body and the font.
#include <cstdint>
#include <string>

#include "foundation/XMessageBoxDlg.h"

class XMessageBoxDlgTestPeer {
public:
    explicit XMessageBoxDlgTestPeer(const XMessageBoxDlg& d) : d_(d) {}

    HWND button(int index) const { return index >= 0 && index < 3 ? d_.buttons_[index] : nullptr; }
    HWND checkBox() const { return d_.check_; }
    int buttonCount() const { return d_.buttonCount_; }
    int dpi() const { return d_.dpi_; }
    SIZE textSize() const { return {d_.textWidth_, d_.textHeight_}; }
    // The text as drawn: over-long lines shortened in their middle.
    const std::wstring& shownText() const { return d_.shownText_; }
    SIZE bodySize() const { return d_.bodySize_; }
    const uint8_t* bodyBits() const { return d_.bodyBits_; }  // top-down BGR rows, stride 4-aligned
    HFONT font() const { return d_.font_.get(); }

private:
    const XMessageBoxDlg& d_;
};
