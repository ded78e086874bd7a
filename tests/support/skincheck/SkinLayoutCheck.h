#pragma once
// Layout, text and contrast checks of a loaded skin, and a picture of its
// window, for tests that look at a whole skin the way a user would. Built
// twice: nf_skincheck (the program's skin engine) and nf_skincheck_setup
// (the setup program's build); link the one that matches the skin.
//
//   skincheck::LayoutRules rules;
//   rules.margin = 12;                                  // device pixels
//   rules.mayOverlap = {{L"label", L"badge"}};
//   rules.fullSize = {L"install"};                      // as large as the skin asks
//   rules.minContrast = 4.5;                            // needs a picture
//   XBitmap picture;
//   skincheck::RenderSkinWindow(*skin, picture);
//   const auto problems = skincheck::CheckSkin(*skin, rules, &picture);
//   EXPECT_TRUE(problems.empty()) << skincheck::Describe(problems);
//   skincheck::SavePng(picture, L"page-96.png");
//
// Which controls are checked: every visible control with a non-empty
// rectangle that has no visible child and draws something (a colour, an
// image, a border, a hosted window), and every visible control with a text
// (containers such as panels, rows and pages only hold the others).
// A control and its whole subtree drop out when its name is in `skip`.
// Rectangles are the skin's own (the host window's client coordinates; a
// skin with a custom frame covers the whole window), in device pixels of
// the skin's current DPI.
#include <windows.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

class AControlBase;
class XBitmap;
class XXSkin;

namespace skincheck {

struct LayoutRules {
    // Every checked control lies at least this far inside the window.
    int margin = 0;
    // Per control name: another margin (window chrome at the edge: 0).
    std::map<std::wstring, int> marginOf;
    // Every checked control is at least this large.
    SIZE minSize{1, 1};
    // Per control name: another minimum size.
    std::map<std::wstring, SIZE> minSizeOf;
    // Controls that must be at least as large as the skin asks (the Width
    // and Height of their element, DPI-scaled), not squeezed by the layout.
    std::vector<std::wstring> fullSize;
    // Pairs of names (either order) that may overlap without one holding
    // the other.
    std::vector<std::pair<std::wstring, std::wstring>> mayOverlap;
    // Names left out with their subtrees.
    std::vector<std::wstring> skip;
    // Controls whose text may be cut short with an ellipsis (a path or file
    // name whose format asks for "pathellipsis" or "endellipsis").
    std::vector<std::wstring> mayShorten;
    // Minimum contrast ratio of text colour against the colour behind it
    // (WCAG: 4.5 for normal text); 0 checks nothing. Needs the picture.
    double minContrast = 0.0;
};

struct Problem {
    std::wstring control;  // the control's name
    std::wstring what;     // what is wrong, with the numbers
};

// One checked control as the checker saw it.
struct ControlBox {
    AControlBase* control = nullptr;
    std::wstring name;
    RECT rect{};
    std::wstring text;  // empty without a text
};

// The checked controls in tree order (see above).
std::vector<ControlBox> CheckedControls(XXSkin& skin, const LayoutRules& rules);

// Every rule the skin breaks; `picture` (from RenderSkinWindow) is needed
// for the contrast check only.
std::vector<Problem> CheckSkin(XXSkin& skin, const LayoutRules& rules, const XBitmap* picture = nullptr);

// One line per problem, UTF-8, for a test's failure message.
std::string Describe(const std::vector<Problem>& problems);

// The window as the user sees it: the skin laid out and composed anew, and
// the hosted native windows (edit boxes, rich edits) drawn in at their
// places: copied from the screen while the host window is shown (so a
// window in front of it shows in the picture), printed otherwise. 32 bpp,
// the size of the skin.
bool RenderSkinWindow(XXSkin& skin, XBitmap& picture);

// A 32-bpp picture as an RGBA PNG file; the folder must exist.
bool SavePng(const XBitmap& picture, const std::wstring& path);

// WCAG contrast ratio of two colours (0x00BBGGRR), 1 to 21.
double ContrastRatio(COLORREF a, COLORREF b);

// The measured size a text needs with the control's own font and format
// (its single line or its wrapped lines at the width of its text box).
SIZE MeasureControlText(AControlBase& control, const RECT& textBox);

// The rectangle the control draws its text in: its rectangle less its
// text margin and text padding.
RECT TextBox(const AControlBase& control);

}  // namespace skincheck
