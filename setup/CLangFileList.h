#pragma once
// The language files of the setup data: listed from the data zip's language
// folder, with the first choice by the user's UI language.
#include <windows.h>
#include <string>
#include <vector>

class XZipReader;

struct SLangFile {
    std::wstring displayName;
    std::wstring fileName;  // without folder
};

class CLangFileList {
public:
    // Lists every entry under the folder (any extension) and makes the
    // default choice.
    void AddFromZip(XZipReader& zip, const std::wstring& folder);
    // The first file named name + ".ini" or name + ".lang" (any case).
    bool SelectByName(const std::wstring& name);
    std::wstring GetSelectedFile() const;
    std::wstring GetSelectedTitle() const;

    std::vector<SLangFile> files;
    int selected = -1;
    bool hasKorean = false;
    bool hasEnglish = false;
    std::wstring englishFile;

private:
    void SetLangFolderCommon();
};
