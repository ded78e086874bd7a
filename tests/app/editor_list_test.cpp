// Editor detection against the real folders of the test prefix: files are
// created under Program Files, Program Files (x86), the system folder and
// %LOCALAPPDATA%\Programs, and removed afterwards.
#include "app/EditorList.h"
#include "foundation/XFileUtil.h"
#include "foundation/XPathUtil.h"
#include "foundation/XWinVersion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace {

// Creates a file (and its folders) and removes both again.
class TempFile {
public:
    // Creates each missing folder between base and the file, one level at a time, then the file.
    // For base C:\B and relative a\b\f.exe the folder is C:\B\a\b, so the loop tries C:\B\a, then
    // C:\B\a\b, and stops when no backslash follows.
    TempFile(const std::wstring& base, const std::wstring& relative) : base_(base) {
        path_ = CombinePath(base, relative);
        std::wstring folder = path_.substr(0, path_.rfind(L'\\'));
        for (size_t pos = base.size(); pos < folder.size();) {
            size_t next = folder.find(L'\\', pos + 1);
            std::wstring part = folder.substr(0, next);
            // A folder is recorded only when this call made it, so folders that already existed
            // outlive the object.
            if (::CreateDirectoryW(part.c_str(), nullptr)) made_.push_back(part);
            if (next == std::wstring::npos) break;
            pos = next;
        }
        // CREATE_NEW fails on an existing file and leaves ok_ false, so the destructor never
        // deletes a file the test did not make.
        HANDLE h = ::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ok_ = h != INVALID_HANDLE_VALUE;
        if (ok_) ::CloseHandle(h);
    }
    ~TempFile() {
        if (ok_) ::DeleteFileW(path_.c_str());
        // Reverse order removes the deepest folder first. RemoveDirectoryW removes only empty
        // folders, so a folder still holding other files stays.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) ::RemoveDirectoryW(it->c_str());
    }
    const std::wstring& path() const { return path_; }
    bool ok() const { return ok_; }

private:
    std::wstring base_, path_;
    std::vector<std::wstring> made_;
    bool ok_ = false;
};

// Keeps the list's entries whose target equals any of the targets, ignoring case. They stay in the
// list's order, not the targets' order, and the row-order check below relies on that.
std::vector<EditorEntry> Only(const EditorList& list, const std::vector<std::wstring>& targets) {
    std::vector<EditorEntry> out;
    for (const auto& e : list)
        for (const auto& t : targets)
            if (_wcsicmp(e.target.c_str(), t.c_str()) == 0) out.push_back(e);
    return out;
}

}  // namespace

// Each path part ending in " Files" gains " (x86)". A path with no such part, one with
// "ProgramFiles" written as one word, or an empty path comes back unchanged.
TEST(EditorListTest, ProgramFilesTwinReplacesEveryFilesWord) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"C:\\Program Files", L"C:\\Program Files (x86)"},
        {L"D:\\Apps", L"D:\\Apps"},  // no " Files": the same folder twice
        {L"C:\\My Files\\Program Files", L"C:\\My Files (x86)\\Program Files (x86)"},
        {L"C:\\ProgramFiles", L"C:\\ProgramFiles"},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(ProgramFilesX86Of(c.in), c.out) << c.in;
}

// Only the table's exact package names give a target: the family name, then "!", then the app id.
// Other case or a longer name gives an empty string.
TEST(EditorListTest, StoreTargetsFollowThePackageRuleAndCompareExactly) {
    EXPECT_EQ(StoreEditorTarget(L"Microsoft.Paint", L"Microsoft.Paint_8wekyb3d8bbwe"),
              L"Microsoft.Paint_8wekyb3d8bbwe!App");
    EXPECT_EQ(StoreEditorTarget(L"MooiiTech.PhotoScapeX", L"MooiiTech.PhotoScapeX_abc"),
              L"MooiiTech.PhotoScapeX_abc!MooiiTech.PhotoScapeX");
    EXPECT_EQ(StoreEditorTarget(L"microsoft.paint", L"x"), L"");
    EXPECT_EQ(StoreEditorTarget(L"Microsoft.Paint2", L"x"), L"");
    // The next test counts rows from one, so index 2 is row 3, Paint.Net, and index 29 is row 30.
    ASSERT_EQ(KnownEditors().size(), 32u);
    EXPECT_STREQ(KnownEditors()[2].name, L"Paint.Net");
    EXPECT_STREQ(KnownEditors()[29].name, L"GIMP 2.1");
}

TEST(EditorListTest, EditorsAreFoundRowByRowOverTheFourFoldersWithDuplicates) {
    std::vector<std::wstring> bases = EditorBaseFolders();
    ASSERT_EQ(bases.size(), 4u);
    EXPECT_EQ(bases[1], ProgramFilesX86Of(bases[0]));

    // The user's programs folder is created by every search.
    std::wstring programs = bases[3];
    // Dropping the trailing backslash makes the calls below name the folder itself. The remove
    // works only on an empty folder, so the search has to create it again.
    if (!programs.empty() && programs.back() == L'\\') programs.pop_back();
    ::RemoveDirectoryW(programs.c_str());  // only when empty
    // Entries the machine already has are counted here, so the last size check sees only the files
    // added below.
    EditorList baseline = FindInstalledEditors();
    EXPECT_TRUE(IsDirectory(programs));

    // Rows 3 (two Program Files folders), 1 and 2 (system folder), 7 (system
    // folder) and 31 (user's programs) created out of row order.
    TempFile gimp(bases[3], L"GIMP 3\\bin\\gimp.exe");
    TempFile imagine(bases[2], L"Imagine\\Imagine.exe");
    TempFile net86(bases[1], L"Paint.NET\\PaintDotNet.exe");
    TempFile net(bases[0], L"Paint.NET\\PaintDotNet.exe");
    TempFile pbrush(bases[2], L"pbrush.exe");
    TempFile mspaint(bases[2], L"mspaint.exe");
    TempFile folderOnly(bases[0], L"Adobe\\Adobe Photoshop CS2\\Photoshop.exe\\x.txt");  // a folder, not a file
    // Only these four must exist. mspaint.exe and pbrush.exe may already be in the system folder,
    // where CREATE_NEW fails, so they are left out of the targets and counted in the baseline.
    for (const TempFile* f : {&gimp, &imagine, &net86, &net}) ASSERT_TRUE(f->ok()) << f->path().size();

    auto start = std::chrono::steady_clock::now();
    EditorList list = FindInstalledEditors();
    auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("FindInstalledEditors: %.1f ms, %zu entries\n", ms, list.size());

    std::vector<std::wstring> targets = {gimp.path(), imagine.path(), net86.path(), net.path()};
    if (mspaint.ok()) targets.push_back(mspaint.path());
    if (pbrush.ok()) targets.push_back(pbrush.path());
    auto found = Only(list, targets);
    // The expected order follows the table rows, not creation order: PaintBrush (rows 1 and 2),
    // then Paint.Net from Program Files before its x86 twin, then Imagine (row 7), then GIMP 3
    // (row 31).
    std::vector<std::pair<std::wstring, std::wstring>> expected;
    if (mspaint.ok()) expected.push_back({L"PaintBrush", mspaint.path()});
    if (pbrush.ok()) expected.push_back({L"PaintBrush", pbrush.path()});
    expected.push_back({L"Paint.Net", net.path()});
    expected.push_back({L"Paint.Net", net86.path()});
    expected.push_back({L"Imagine", imagine.path()});
    expected.push_back({L"GIMP 3", gimp.path()});
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(found[i].name, expected[i].first) << i;
        EXPECT_EQ(found[i].target, expected[i].second) << i;
    }
    // The two Paint.Net finds stand together.
    for (size_t i = 0; i + 1 < list.size(); ++i)
        if (list[i].target == net.path()) EXPECT_EQ(list[i + 1].target, net86.path());
    for (const auto& e : list) EXPECT_EQ(e.target.find(L"Photoshop.exe"), std::wstring::npos);
    // There is one new entry per created file, so the folder named Photoshop.exe adds nothing.
    EXPECT_EQ(list.size(), baseline.size() + expected.size());

    // The package manager is not registered here: on Windows 10 and later the
    // query fails, and the desktop list above is still returned.
    if (xwin::GetWindowsVersion() >= xwin::WinVer10) {
        EXPECT_TRUE(FAILED(LastStoreEditorQueryResult())) << std::hex << LastStoreEditorQueryResult();
    } else {
        EXPECT_EQ(LastStoreEditorQueryResult(), S_OK);
    }
}
