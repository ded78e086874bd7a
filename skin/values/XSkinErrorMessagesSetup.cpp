// The setup program's skin error texts: Korean, with English for "no error"
// and the window-class failure when the user interface is not Korean.
#include <windows.h>

#include "skin/values/XSkinError.h"

namespace {

// Compared for exact equality with GetUserDefaultUILanguage, so any other language identifier
// takes the English branch below.
constexpr LANGID kLangKorean = 1042;

// In this build the codes keep only their low 12 bits, so kSkinErrRootTag matches 0x100 here.
// Codes such as kSkinErrNoMemory, kSkinErrNoSkinFile and kSkinErrNoTopParent have no row and, not
// being script codes, end at the fixed text at the end of GetSkinErrorText.
const SkinErrorText kSkinErrorTexts[] = {
    {0, L"에러 없음"},
    {kSkinErrOpenFile, L"파일 열기 실패"},
    {kSkinErrIdFile, L"Control ID 파일을 열 수 없습니다"},
    {kSkinErrRootTag, L"잘못된 루트 태그 - 최상위 태그는 <XSkin> 이어야 합니다."},
    {kSkinErrNoHead, L"<Head>태그를 찾을 수 없습니다."},
    {kSkinErrNoBody, L"<Body>태그를 찾을 수 없습니다."},
    {kSkinErrPlainText, L"'태그가 있어야 할 곳에 태그가 아닌 일반 텍스트 엘리먼트가 있습니다."},
    {kSkinErrAlign, L"Align 속성의 속성값이 잘못되었습니다."},
    {kSkinErrNoWindowHandle,
     L"WindowHandle 속성이 없습니다. 모든 <Window> 태그는 WindowHandle 속성을 지정해야 합니다."},
    {kSkinErrInvalidTag, L"잘못된 태그입니다."},
    {kSkinErrNoThumbImage, L"ThumbImage 속성이 없습니다. Slider 컨트롤은 ThumbImage 속성이 있어야만 합니다."},
    {kSkinErrNoThumbImageLR,
     L"ThumbImageLeft 혹은 ThumbImageRight 속성이 없습니다. SelectionSlider 컨트롤은 이 속성이 있어야만 합니다."},
    {kSkinErrNoWidth, L"Width 속성이 없습니다. WindowSize 태그에는 Width 속성이 있어야만 합니다."},
    {kSkinErrNoHeight, L"Height 속성이 없습니다. WindowSize 태그에는 Height 속성이 있어야만 합니다."},
    {kSkinErrTooltipStyle, L"TooltipStyle 속성의 속성값이 바르지 않습니다."},
    {kSkinErrTooltipPosition, L"TooltipPosition 속성의 속성값이 바르지 않습니다."},
    {kSkinErrWindowClass, L"WindowClass 속성으로 지정된 윈도우를 생성하는데 실패하였습니다."},
    {kSkinErrAlignValue, L"Align 속성의 속성값이 잘못되었습니다."},
    {kSkinErrFileOpen, L"지정된 파일을 열 수 없습니다."},
    {kSkinErrPropertyValue, L"잘못된 속성값입니다."},
    {kSkinErrImageSize3, L"이미지의 크기가 잘못되었습니다. 이 이미지는 가로/세로 크기가 3의 배수이어야 합니다."},
    {kSkinErrImageSize4, L"이미지의 크기가 잘못되었습니다. 이 이미지는 가로 크기가 4의 배수이어야 합니다."},
    {kSkinErrBadId, L"ID 속성이 잘못되었습니다. 지정된 ID 속성값을 찾을 수 없습니다."},
    {kSkinErrBadCommand, L"Command 속성이 잘못되었습니다. 해당 Command 값을 찾을 수 없습니다."},
    {kSkinErrBadWindowHandle, L"WindowHandle 속성이 잘못되었습니다. 해당 핸들값을 찾을 수 없습니다."},
    {kSkinErrDuplicateId, L"중복된 ID값이 지정되었습니다."},
};

}  // namespace

std::wstring GetSkinErrorText(const XSkinErrorInfo& record) {
    const uint32_t code = record.error.code;
    // Outside a Korean user interface only code 0 and kSkinErrWindowClass switch to English; every
    // other code, the XML format included, keeps its Korean text.
    if (GetUserDefaultUILanguage() != kLangKorean) {
        if (code == 0) return L"No error";
        if (code == kSkinErrWindowClass) return L"Cannot create a Window using a specified WindowClass";
    }
    if (code == kSkinErrXml) return FormatSkinXmlErrorText(L"XML 파싱 에러(%ls, line:%d col:%d)", record);
    if (const wchar_t* text = FindSkinErrorText(kSkinErrorTexts, code)) return text;
    // Reached when neither this table nor GetSkinScriptErrorText knows the code; unlike the main
    // program's version, the code's number is not shown.
    return L"지정되지 않은 에러입니다.";
}
