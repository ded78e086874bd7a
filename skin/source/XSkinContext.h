// What the skin's value readers, image loader and layout ask of the skin that owns them.
#pragma once
#include <windows.h>
#include <string>

struct XSkinCreateParam;  // skin/source/XSkinCreateParam.h
struct XSkinFontDesc;     // skin/text/XSkinFontDesc.h

// The skin root implements this interface; the readers below it (attribute
// values, skin images, layout) reach their skin only through it, so they can be
// driven by a small recording context in tests.
struct IXSkinContext {
    // Records a load error: the error code, the detail text (an attribute value,
    // a file name), a second text (an attribute name, an inner code), and the
    // line and column in the skin file (0 when there are none).
    virtual void ReportError(DWORD code, const wchar_t* detail, const wchar_t* second, int line, int column) = 0;
    // Looks a "$" key up in the skin's language texts; false when there is none.
    virtual bool Localize(const wchar_t* key, std::wstring& text) = 0;
    // The DPI the skin is laid out and drawn at.
    virtual int GetDpi() const = 0;
    // The creation parameters the host handed to the skin.
    virtual const XSkinCreateParam& GetCreateParam() const = 0;
    // The name of the skin file being read (the detail text of attribute errors).
    virtual const wchar_t* GetSkinFileName() const = 0;
    // The skin's default font (the Head's DefaultFont), the starting point of
    // every control's text font; null when the skin has none.
    virtual const XSkinFontDesc* GetDefaultFont() const { return nullptr; }

protected:
    ~IXSkinContext() = default;
};
