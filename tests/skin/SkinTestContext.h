#pragma once
// A skin context for tests: records every reported error, answers "$" keys
// from a table, and gives a settable DPI and creation parameters.
#include <map>
#include <string>
#include <vector>
#include "skin/source/XSkinContext.h"
#include "skin/source/XSkinCreateParam.h"

struct SkinTestError {
    DWORD code = 0;
    std::wstring detail;
    std::wstring second;
    int line = 0;
    int column = 0;
};

class SkinTestContext : public IXSkinContext {
public:
    void ReportError(DWORD code, const wchar_t* detail, const wchar_t* second, int line, int column) override {
        errors.push_back({code, detail ? detail : L"", second ? second : L"", line, column});
    }
    bool Localize(const wchar_t* key, std::wstring& text) override {
        auto it = texts.find(key ? key : L"");
        if (it == texts.end()) return false;
        text = it->second;
        return true;
    }
    int GetDpi() const override { return dpi; }
    const XSkinCreateParam& GetCreateParam() const override { return param; }
    const wchar_t* GetSkinFileName() const override { return fileName.c_str(); }

    // The last recorded error, or an empty one.
    SkinTestError Last() const { return errors.empty() ? SkinTestError{} : errors.back(); }

    std::vector<SkinTestError> errors;
    std::map<std::wstring, std::wstring> texts;  // "$" key -> text
    int dpi = 96;
    XSkinCreateParam param;
    std::wstring fileName = L"Skin.xml";  // the skin file being read
};
