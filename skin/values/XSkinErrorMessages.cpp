// The main program's skin error texts (English).
#include "foundation/XSysUtil.h"
#include "skin/values/XSkinError.h"

namespace {

// Searched front to back by FindSkinErrorText, so the first row with a code wins. kSkinErrXml has
// no row because GetSkinErrorText handles it before the search. The script and internal codes have
// none because FindSkinErrorText falls back to GetSkinScriptErrorText. kSkinErrAlign and
// kSkinErrAlignValue share one text.
const SkinErrorText kSkinErrorTexts[] = {
    {0, L"No error"},
    {kSkinErrOpenFile, L"Failed to open file"},
    {kSkinErrIdFile, L"Cannot Open Control ID File."},
    {kSkinErrNoMemory, L"Not Enough memory."},
    {kSkinErrNoSkinFile, L"The skin file does not exist."},
    {kSkinErrRootTag, L"Invalid root tag - top level tag must be <XSkin>"},
    {kSkinErrNoHead, L"<Head> tag not found."},
    {kSkinErrNoBody, L"<Body> tag not found."},
    {kSkinErrPlainText, L"There is a plain text element that is not a tag where a tag should be."},
    {kSkinErrAlign, L"The property value of the Align property is invalid."},
    {kSkinErrNoWindowHandle,
     L"There is no WindowHandle property. All <Window> tags must specify the WindowHandle property."},
    {kSkinErrInvalidTag, L"Invalid tag."},
    {kSkinErrNoThumbImage, L"There is no ThumbImage property. A Slider control must have a ThumbImage property."},
    {kSkinErrNoThumbImageLR,
     L"There are no ThumbImageLeft or ThumbImageRight properties. The SelectionSlider control must have this "
     L"property."},
    {kSkinErrNoWidth, L"There is no Width property. The WindowSize tag must have a Width property."},
    {kSkinErrNoHeight, L"There is no Height property. The WindowSize tag must have a Height property."},
    {kSkinErrTooltipStyle, L"The property value of the TooltipStyle property is not valid."},
    {kSkinErrTooltipPosition, L"The property value of the TooltipPosition property is incorrect."},
    {kSkinErrWindowClass, L"Cannot create a Window using a specified WindowClass"},
    {kSkinErrNoTopParent,
     L"This control does not have a top-level parent control. Every non-transparent contol must have a "
     L"top-level parent control."},
    {kSkinErrTopHasTopParent, L"This control is a top-level contorl has a top-level parent control."},
    {kSkinErrAlignValue, L"The property value of the Align property is invalid."},
    {kSkinErrFileOpen, L"The specified file could not be opened."},
    {kSkinErrPropertyValue, L"Invalid property value."},
    {kSkinErrImageSize3,
     L"The image has the wrong size. This image size must be a multiple of 3 in width/height dimensions."},
    {kSkinErrImageSize4, L"The image has the wrong size. This image size must be a multiple of 4 in width."},
    {kSkinErrBadId, L"ID attribute is invalid. The specified ID attribute value could not be found."},
    {kSkinErrBadCommand, L"The Command property is invalid. The corresponding Command value could not be found."},
    {kSkinErrBadWindowHandle,
     L"The WindowHandle property is invalid. The corresponding handle value could not be found."},
    {kSkinErrDuplicateId, L"A duplicate ID value was specified."},
};

}  // namespace

// Tries three sources in order: the XML format for kSkinErrXml, then this table together with the
// shared script texts, and last the formatted error pair for anything else, so every code yields
// some text.
std::wstring GetSkinErrorText(const XSkinErrorInfo& record) {
    const uint32_t code = record.error.code;
    // The parser's own text comes from GetXmlErrorTextKorean and is Korean in this build too; the
    // line and column filled in are the record's line and column, which ReportXml sets equal to
    // xmlLine and xmlColumn.
    if (code == kSkinErrXml) return FormatSkinXmlErrorText(L"XML parsing error(%ls, line:%d col:%d)", record);
    if (const wchar_t* text = FindSkinErrorText(kSkinErrorTexts, code)) return text;
    // Codes with no row reach this line, such as kSkinErrChildSkinFile, kSkinErrScriptSrc or a zip
    // reader's code stored in the record; the whole pair is passed, system error included.
    return FormatErrorCode(record.error);
}
