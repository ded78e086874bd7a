#pragma once
// The record a host fills before it loads a skin: thread, DPI, text direction,
// window frame, keyboard behaviour and drawing mode. The skin keeps its own copy.
#include <windows.h>
#include <cstdint>
#include <string>

class IXSkinCallback;
class XXmlNode;

struct XSkinCreateParam {
    uint32_t threadId;               // the UI thread that owns the skin
    uint8_t debugMode;               // the load shows a message box
    uint32_t dpi;                    // 0: the host window's DPI, or the system DPI
    uint8_t rtl;                     // mirrored layout and right-to-left text
    uint8_t darkMode;                // attributes are read with "D" appended first
    uint32_t keepSourceOpen;         // 0: a top skin closes its source after loading
    uint32_t resizableFrame;         // the hit test reports borders and corners
    uint32_t frameWidth;             // left, right, bottom border at 96 DPI; 0: system sizes
    uint32_t frameHeight;            // top border at 96 DPI, used when frameWidth is set
    uint32_t cornerSize;             // corner extent at 96 DPI; 0: 16
    uint32_t postCommands;           // commands are posted to the host as WM_COMMAND
    uint32_t fullscreenHandler;      // install the full-screen handler on the host
    uint32_t alphaTransition;        // buttons cross-fade their state images
    uint32_t alphaTransitionSpeed;   // default cross-fade speed
    uint32_t noAlphaTransition;      // no button cross-fades at all
    IXSkinCallback* callback;        // not owned
    std::wstring langSection;        // language-file section of "$" texts
    std::wstring langSection2;       // looked up when the first gives nothing
    uint32_t clearRegionOnUnload;    // unloading removes the host's window region
    uint32_t customFrame;            // frameless host style, WM_NCCALCSIZE answered
    uint32_t dropShadow;             // a top skin extends the DWM frame by one pixel
    uint32_t styleBits;              // added to the host's style under a custom frame
    uint32_t fontEngine;             // 0 GDI fonts, 1 GDI+ fonts, other: no font
    uint32_t scriptSetting;          // non-zero: backslash escapes in script strings
    uint32_t keyboardMode;           // 0 none, 1 arrow-key focus, 2 dialog buttons
    uint8_t visualStyles;            // "button_default" drawn with the Button theme
    uint8_t layeredComposition;      // top-level items get their own buffers
    uint8_t rootAsLayer;             // the root is a top-level item too
    uint8_t paint;                   // the skin paints the host on WM_PAINT
    uint8_t followDpiChanges;        // the skin handles WM_DPICHANGED
    uint8_t fullscreenBehaviour[4];  // the full-screen handler's four flags
    std::wstring idFile;             // control-ID file name
    uint32_t fontZoom;               // percent applied to the fonts' DPI; 0: none

    // Empty strings, the last two full-screen bytes cleared, then the defaults.
    XSkinCreateParam();
    ~XSkinCreateParam();
    XSkinCreateParam(const XSkinCreateParam&) = default;
    XSkinCreateParam& operator=(const XSkinCreateParam&) = default;

    // The defaults of every field; keeps the second language section and the
    // last two full-screen behaviour bytes.
    void SetDefaults();

    // The attribute lookup of the skin and its controls. In dark mode the name
    // with "D" appended wins when present. False for a null node or when
    // neither is present (text untouched then).
    bool ReadAttribute(const XXmlNode* node, const wchar_t* name, std::wstring* text) const;
};
