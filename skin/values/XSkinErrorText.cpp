// Texts both programs share: XML parser errors and script errors. The texts
// of the other skin errors are in XSkinErrorMessages.cpp (the main program)
// and XSkinErrorMessagesSetup.cpp (the setup program).
#include <cstdio>
#include <cwchar>

#include "foundation/XXmlNode.h"
#include "skin/values/XSkinError.h"

namespace {

// Indexed by the parser's code minus its base.
const wchar_t* const kXmlErrorTexts[] = {
    L"일반 오류",
    L"XML 파일 열기 실패",
    L"메모리 부족",
    L"파일 읽기 실패",
    L"지원하지 않는 코드페이지",
    L"태그가 제대로 닫히지 않음",
    L"태그가 제대로 닫히지 않음(?> 필요)",
    L"EOF 처리가 제대로 안됨",
    L"종료 태그가 나오지 않음",
    L"잘못된 토큰이 나옴",
    L"이퀄(=) 토큰이 필요함",
    L"속성값이 필요함",
    L"중복된 속성값",
    L"루트 태그 다음에 불필요한 토큰이 있음",
    L"시작과 종료태그가 다름",
    L"루트에 정상적인 태그가 아닌 토큰이 있음",
    L"</ 다음에는 태그 이름이 와야함",
    L"속성값 다음에는 공백이 필요함",
    L"주석 블럭이 닫히지 않음",
    L"CDATA block 이 파일이 끝날때까지 닫히지 않았음",
    L" <! 다음에 -- 이나 [CDATA[ 가 나오지 않았음",
    L"<? 가 ?> 로 닫히지 않았음",
    L"알수 없는 토큰",
    L"토큰 파싱 실패",
};

}  // namespace

std::wstring GetXmlErrorTextKorean(uint32_t code) {
    if (code == 0) return L"에러 없음";
    // The setup program's parser counts from its own base; its codes show the
    // same texts.
    const uint32_t index = code - kXmlErrBase;
    if (code >= kXmlErrBase && index < std::size(kXmlErrorTexts)) return kXmlErrorTexts[index];
    wchar_t text[64];
    // The text has no closing parenthesis.
    swprintf(text, std::size(text), L"지정되지 않은 에러(0x%x", code);
    return text;
}

// "%s, line:%d col:%d" with the XML error text; the caller's format holds the rest.
std::wstring FormatSkinXmlErrorText(const wchar_t* format, const XSkinErrorInfo& record) {
    const std::wstring xml = GetXmlErrorTextKorean(record.xmlError.code);
    const int length = _scwprintf(format, xml.c_str(), int(record.line), int(record.column));
    if (length < 0) return std::wstring();
    std::wstring text(size_t(length) + 1, L'\0');
    swprintf(text.data(), text.size(), format, xml.c_str(), int(record.line), int(record.column));
    text.resize(size_t(length));
    return text;
}

const wchar_t* GetSkinScriptErrorText(uint32_t code) {
    switch (code) {
    case kSkinErrScript: return L"Error At Do XScript";
    case kSkinErrInternal: return L"Internal error";
    case kSkinErrScriptCaller: return L"Error At XScript caller";
    case kSkinErrParameter: return L"Invalid parameter";
    case kSkinErrFont: return L"Font creation failed";
    case kSkinErrHtmlFont: return L"Html font creation failed";
    default: return nullptr;
    }
}

const wchar_t* FindSkinErrorText(std::span<const SkinErrorText> table, uint32_t code) {
    for (const SkinErrorText& e : table) {
        if (e.code == code) return e.text;
    }
    return GetSkinScriptErrorText(code);
}
