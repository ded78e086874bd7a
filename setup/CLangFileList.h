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

    const std::vector<SLangFile>& files() const { return files_; }
    // The index of the chosen file, -1 while none.
    int selected() const { return selected_; }
    // Chooses the file at `index`; an index outside the list is ignored.
    void Select(int index) {
        if (index >= 0 && index < static_cast<int>(files_.size())) selected_ = index;
    }
    // The menu name of the file at `index` (its LANG_NAME).
    void SetDisplayName(size_t index, const std::wstring& name) {
        if (index < files_.size()) files_[index].displayName = name;
    }
    bool hasKorean() const { return hasKorean_; }
    bool hasEnglish() const { return hasEnglish_; }
    // The English file's name, empty when there is none.
    const std::wstring& englishFile() const { return englishFile_; }

private:
    void SetLangFolderCommon();

    std::vector<SLangFile> files_;
    int selected_ = -1;
    bool hasKorean_ = false;
    bool hasEnglish_ = false;
    std::wstring englishFile_;
};
