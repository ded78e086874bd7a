#pragma once
// The skin's error record, read by a host after a failed load, and the codes
// the skin reports. The setup program's build stores the codes as their low
// 12 bits (1 for "failed to open file", 0x100 for "invalid root tag", ...).
#include <cstdint>
#include <span>
#include <string>
#include "foundation/XErrorPair.h"
#include "skin/BuildTraits.h"

#define NF_SKIN_ERR(n) (xbuild::kSkinErrorFamily | uint32_t(n))

enum XSkinErrorCode : uint32_t {
    kSkinErrOpenFile = NF_SKIN_ERR(0x001),
    kSkinErrXml = NF_SKIN_ERR(0x002),
    kSkinErrIdFile = NF_SKIN_ERR(0x003),
    kSkinErrNoMemory = NF_SKIN_ERR(0x004),
    kSkinErrNoSkinFile = NF_SKIN_ERR(0x005),
    kSkinErrRootTag = NF_SKIN_ERR(0x100),
    kSkinErrNoHead = NF_SKIN_ERR(0x101),
    kSkinErrNoBody = NF_SKIN_ERR(0x102),
    kSkinErrPlainText = NF_SKIN_ERR(0x200),
    kSkinErrAlign = NF_SKIN_ERR(0x201),
    kSkinErrNoWindowHandle = NF_SKIN_ERR(0x202),
    kSkinErrInvalidTag = NF_SKIN_ERR(0x203),
    kSkinErrNoThumbImage = NF_SKIN_ERR(0x204),
    kSkinErrNoThumbImageLR = NF_SKIN_ERR(0x205),
    kSkinErrNoWidth = NF_SKIN_ERR(0x206),
    kSkinErrNoHeight = NF_SKIN_ERR(0x207),
    kSkinErrTooltipStyle = NF_SKIN_ERR(0x208),
    kSkinErrTooltipPosition = NF_SKIN_ERR(0x209),
    kSkinErrWindowClass = NF_SKIN_ERR(0x20C),
    kSkinErrChildSkinFile = NF_SKIN_ERR(0x20D),
    kSkinErrScriptSrc = NF_SKIN_ERR(0x210),
    kSkinErrNoTopParent = NF_SKIN_ERR(0x211),
    kSkinErrTopHasTopParent = NF_SKIN_ERR(0x212),
    kSkinErrAlignValue = NF_SKIN_ERR(0x301),
    kSkinErrFileOpen = NF_SKIN_ERR(0x302),
    kSkinErrPropertyValue = NF_SKIN_ERR(0x303),
    kSkinErrImageSize3 = NF_SKIN_ERR(0x304),
    kSkinErrImageSize4 = NF_SKIN_ERR(0x305),
    kSkinErrBadId = NF_SKIN_ERR(0x306),
    kSkinErrBadCommand = NF_SKIN_ERR(0x307),
    kSkinErrBadWindowHandle = NF_SKIN_ERR(0x308),
    kSkinErrDuplicateId = NF_SKIN_ERR(0x309),
    kSkinErrScript = NF_SKIN_ERR(0x400),
    kSkinErrInternal = NF_SKIN_ERR(0x500),
    kSkinErrScriptCaller = NF_SKIN_ERR(0x501),
    kSkinErrParameter = NF_SKIN_ERR(0x502),
    kSkinErrFont = NF_SKIN_ERR(0x503),
    kSkinErrHtmlFont = NF_SKIN_ERR(0x504),
};

struct XSkinErrorInfo {
    // The skin code with system error 0; when the skin's source (a zip, the
    // setup archive, a zip in memory) cannot be opened, the source's own
    // error instead (a zip: the reader's code and the system error).
    XErrorPair error;
    // What failed: a file name (the skin file, a script's or a child skin's
    // file, the source's path, "MemoryBuffer"), a tag's name (an unknown tag,
    // "script" without src), an attribute's name (for an image: "Image"), a
    // font's face, a window class, the limit reached ("control depth",
    // "controls", "child skins"), the skin file for a bad Align; empty where
    // the code says it all.
    std::wstring detail;
    // The offending value (an attribute's value, an image's path, the Align
    // text, the limit's number), a script error's message with an excerpt of
    // the script; empty otherwise (also for XML errors: see xmlError).
    std::wstring second;
    // The element's (or the script token's) line and column; 0 when not
    // known or not tied to an element.
    int32_t line = 0;
    int32_t column = 0;
    // The XML parser's error and where it stopped, only with kSkinErrXml
    // (the same line and column as above).
    XErrorPair xmlError;
    int32_t xmlLine = 0;
    int32_t xmlColumn = 0;

    void Clear() { *this = XSkinErrorInfo(); }

    // The body of XXSkin::ReportError: the whole record is replaced.
    void Report(const XErrorPair& code, const wchar_t* detailText, const wchar_t* secondText, int32_t atLine,
                int32_t atColumn) {
        Clear();
        error = code;
        detail = detailText ? detailText : L"";
        second = secondText ? secondText : L"";
        line = atLine;
        column = atColumn;
    }
    // The body of XXSkin::ReportXmlError: kSkinErrXml for the file, with the
    // parser's error at its line and column.
    void ReportXml(const wchar_t* fileName, const XErrorPair& parserError, int32_t atLine, int32_t atColumn) {
        Report(XErrorPair(kSkinErrXml), fileName, L"", atLine, atColumn);
        xmlError = parserError;
        xmlLine = atLine;
        xmlColumn = atColumn;
    }
};

// The text that explains a skin error record (English, XSkinErrorMessages.cpp;
// Korean in the setup program's build, XSkinErrorMessagesSetup.cpp). An XML
// error shows the parser's text, line and column.
std::wstring GetSkinErrorText(const XSkinErrorInfo& record);

// The Korean text of an XML parser error code; unknown codes show the code.
std::wstring GetXmlErrorTextKorean(uint32_t code);

// Fills "<text> (%ls, line:%d col:%d)"-style formats with the record's XML
// error text, line and column (shared by both builds' error texts).
std::wstring FormatSkinXmlErrorText(const wchar_t* format, const XSkinErrorInfo& record);

// The English texts of the script and internal errors (both builds); null
// for other codes.
const wchar_t* GetSkinScriptErrorText(uint32_t code);

// One line of a program's table of skin error texts.
struct SkinErrorText {
    uint32_t code;
    const wchar_t* text;
};

// The text of `code` in the table, else its script or internal error text;
// null when neither has it.
const wchar_t* FindSkinErrorText(std::span<const SkinErrorText> table, uint32_t code);
