/*
 * Exercises XBitmap::SaveToFile, where the type argument picks the format. The file is written
 * under a temporary name and then takes the target's place. A fixture loads a small language table
 * for the failure texts, installs a settings provider that returns g_settings, and records message
 * boxes in place of showing them. Failing writes, refused deletes and Windows' plain-path length
 * limit are staged by swapping entries in FoundationSeamsOverride for the span of a save.
 * Afterwards the folder is listed to prove that no temporary file was left. EncodeWithCodec's
 * choice of encoder by format code is checked on a memory stream.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "foundation/FoundationSeams.h"
#include "foundation/XLangTable.h"
#include "foundation/XMemoryWriteStream.h"
#include "foundation/XSysUtil.h"
#include "image/XBitmap.h"
#include "image/ImageSeams.h"
#include "image/XBitmapCodec.h"
#include "image/XSaveSettings.h"
#include "tests/support/TestSupport.h"

namespace {

// Tests edit this before a save. TestSettings returns a copy, so each save sees the values current
// at its call.
XSaveSettings g_settings;
XSaveSettings TestSettings() { return g_settings; }

// Collects each text and caption that would have been shown. Answering IDOK at once keeps the test
// from waiting on a dialog.
std::vector<std::pair<std::wstring, std::wstring>> g_notices;
int WINAPI RecordNotice(HWND, const wchar_t* text, const wchar_t* caption, UINT) {
    g_notices.emplace_back(text, caption);
    return IDOK;
}

// A span over the characters without the terminating zero.
std::span<const uint8_t> Bytes(const char* text) {
    return {reinterpret_cast<const uint8_t*>(text), strlen(text)};
}

// ${str1} and ${str2} receive the path and the formatted error, as the expected messages below
// show.
const char kLanguage[] =
    "[TEXT]\n"
    "TEXT_CANT_OPEN_FILE=Can't open the file ${str1} : ${str2}\n"
    "TEXT_CANT_SAVE_FILE=Failed to save file ${str1}\n";

// A small screenshot-like picture: flat areas, a colour ramp and a few
// distinct colours; opaque.
void MakePicture(XBitmap& b, int w, int h, int distinctColours = 0) {
    // A failed ASSERT in a void helper leaves only the helper, and the calling test goes on.
    ASSERT_TRUE(b.Create(w, h, 32));
    for (int y = 0; y < h; ++y) {
        uint8_t* p = b.Row(y);
        for (int x = 0; x < w; ++x, p += 4) {
            if (distinctColours > 0) {
                // The 8 × 8 tiles cycle diagonally through distinctColours colours. With 10, tile
                // (3,9) gives k = 12 % 10 = 2: B 50, G 215, R 140.
                const int k = (x / 8 + y / 8) % distinctColours;
                p[0] = static_cast<uint8_t>(k * 25);
                p[1] = static_cast<uint8_t>(255 - k * 20);
                p[2] = static_cast<uint8_t>((k * 70) & 0xFF);
            } else if (x < w / 2) {
                p[0] = 0xF0; p[1] = 0xE0; p[2] = 0x30;  // flat
            } else {
                // x * 4 wraps at 256, giving a repeating ramp.
                p[0] = static_cast<uint8_t>(x * 4); p[1] = static_cast<uint8_t>(y * 4); p[2] = 0x80;
            }
            p[3] = 0xFF;
        }
    }
}

// Largest difference of the colour bytes (the loaded image may be 24 bpp).
int MaxColourDifference(const XBitmap& a, const XBitmap& b) {
    // Reads each image with its own bytesPerPixel and only bytes 0 to 2, so a 32-bpp picture
    // compares with a 24-bpp load. Sizes are taken from a.
    int worst = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(a.Row(y)[x * a.bytesPerPixel + c] - b.Row(y)[x * b.bytesPerPixel + c]));
    return worst;
}

bool LoadFile(const std::wstring& path, XBitmap& out) {
    XBitmapLoadOptions options;
    return out.LoadFromFile(path.c_str(), options);
}

// Every name in the folder (to see that no temporary file stays behind).
std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    // A missing folder yields an empty list.
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (wcscmp(data.cFileName, L".") && wcscmp(data.cFileName, L"..")) names.push_back(data.cFileName);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return names;
}

class SaveToFile : public ::testing::Test {
protected:
    // The language table must be loaded before a save composes a failure text. The former provider
    // is kept for TearDown to put back.
    void SetUp() override {
        ASSERT_TRUE(GetLangTable().LoadFromMemory(Bytes(kLanguage), {}, {}));
        g_settings = {};
        g_notices.clear();
        previousProvider_ = SetSaveSettingsProvider(TestSettings);
        seams_->messageBox = RecordNotice;
    }
    void TearDown() override {
        SetSaveSettingsProvider(previousProvider_);
        GetLangTable().Clear();
    }
    // Each test saves into this folder of its own, so FolderEntries sees only its files.
    nftest::TempDir dir;
    XSaveSettingsProvider previousProvider_ = nullptr;
    ImageSeamsOverride seams_;
};

}  // namespace

TEST_F(SaveToFile, RoundTripsJpegPngAndPalettePng) {
    struct Case {
        const char* what;
        int type;
        int32_t pngQuant;
        int distinctColours;
        int tolerance;
        uint32_t loadedBpp;
        int pngColourType;  // IHDR byte 25; 0 = not a PNG
    } cases[] = {
        {"jpeg", 1, 0, 0, 12, 24, 0},
        {"png", 2, 0, 0, 0, 24, 2},
        {"palette png", 2, 1, 10, 0, 24, 3},  // opaque palette: no tRNS, loads as RGB
    };
    for (const Case& c : cases) {
        XBitmap picture;
        MakePicture(picture, 96, 64, c.distinctColours);
        g_settings.pngQuant = c.pngQuant;
        // The .out extension matches no format, so only the type argument decides between JPEG (1)
        // and PNG (2).
        const std::wstring path = dir.file(L"picture.out");
        // An older, longer file under the name is replaced whole.
        ASSERT_TRUE(nftest::WriteFileBytes(path, std::string(300000, 'x')));
        // A successful save must clear the message, not leave the "stale" text.
        std::wstring message = L"stale";
        ASSERT_TRUE(picture.SaveToFile(path.c_str(), c.type, &message)) << c.what;
        EXPECT_EQ(message, L"") << c.what;

        const std::vector<uint8_t> file = nftest::ReadFileBytes(path);
        ASSERT_GT(file.size(), 26u);
        EXPECT_LT(file.size(), 300000u) << c.what;
        // 2 is RGB and 3 is palette. Ten colours fit a palette, so its tolerance is 0 like plain
        // PNG.
        if (c.pngColourType) { EXPECT_EQ(file[25], c.pngColourType) << c.what; }
        XBitmap loaded;
        ASSERT_TRUE(LoadFile(path, loaded)) << c.what << std::hex << " 0x" << loaded.error.code;
        EXPECT_EQ(loaded.width, 96);
        EXPECT_EQ(loaded.height, 64);
        EXPECT_EQ(loaded.bpp, c.loadedBpp) << c.what;
        EXPECT_LE(MaxColourDifference(picture, loaded), c.tolerance) << c.what;
        // Exactly one entry: the target, with no temporary file beside it.
        EXPECT_EQ(FolderEntries(dir.path()).size(), 1u) << c.what;
    }
}

TEST_F(SaveToFile, JpegQualityIsReadWhenSaving) {
    XBitmap picture;
    MakePicture(picture, 96, 64);
    // The quality is read at each save, so 20 must give a smaller file than 98 from the same
    // picture.
    g_settings.jpegQuality = 20;
    ASSERT_TRUE(picture.SaveToFile(dir.file(L"low.jpg").c_str(), 1, nullptr));
    g_settings.jpegQuality = 98;
    ASSERT_TRUE(picture.SaveToFile(dir.file(L"high.jpg").c_str(), 1, nullptr));
    EXPECT_LT(nftest::ReadFileBytes(dir.file(L"low.jpg")).size(), nftest::ReadFileBytes(dir.file(L"high.jpg")).size());
}

TEST_F(SaveToFile, PngOfAnImageWithAlphaIsLaidOverBlack) {
    XBitmap picture;
    ASSERT_TRUE(picture.Create(4, 1, 32));
    // In byte order B, G, R the load puts red of pixel 0 at p[2], red of pixel 1 at p[5], pixel 2
    // at p[6..8] and green of pixel 3 at p[10].
    const uint32_t colours[4] = {0xFF0000FF, 0x800000FF, 0x00FFFFFF, 0xFF00FF00};  // 0xAABBGGRR
    for (int x = 0; x < 4; ++x) picture.SetPixel(x, 0, colours[x]);
    const std::wstring path = dir.file(L"alpha.png");
    ASSERT_TRUE(picture.SaveToFile(path.c_str(), 2, nullptr));
    XBitmap loaded;
    ASSERT_TRUE(LoadFile(path, loaded));
    // Alpha is dropped: each colour is scaled by its alpha over black, so red at alpha 0x80
    // becomes about 128.
    ASSERT_EQ(loaded.bpp, 24u);
    const uint8_t* p = loaded.Row(0);
    EXPECT_EQ(p[2], 255);            // opaque red
    EXPECT_NEAR(p[5], 128, 1);       // half-transparent red over black
    EXPECT_EQ(p[6] | p[7] | p[8], 0);  // transparent white is black
    EXPECT_EQ(p[10], 255);           // green
}

TEST_F(SaveToFile, FailuresComposeTheLanguageTextAndLeaveNoFile) {
    XBitmap picture;
    MakePicture(picture, 16, 16);
    struct Case {
        const char* what;
        int type;
        std::wstring expected;
    } cases[] = {
        {"unknown type", 7, L"Failed to save file 0xbad2000a"},
        {"no type", 0, L"Failed to save file 0xbad2000a"},
    };
    const std::wstring path = dir.file(L"out.bin");
    for (const Case& c : cases) {
        std::wstring message;
        EXPECT_FALSE(picture.SaveToFile(path.c_str(), c.type, &message)) << c.what;
        EXPECT_EQ(message, c.expected) << c.what;
        EXPECT_TRUE(FolderEntries(dir.path()).empty()) << c.what;
    }

    // A folder that does not exist: the open-file text with the path and the
    // system's reason.
    const std::wstring missing = dir.file(L"no such folder\\a.png");
    std::wstring message;
    EXPECT_FALSE(picture.SaveToFile(missing.c_str(), 2, &message));
    // Opening fails with 0xBAD10000 and the system's ERROR_PATH_NOT_FOUND. The open-file text
    // carries the path and FormatErrorCode of both.
    EXPECT_EQ(picture.error.code, 0xBAD10000u);
    EXPECT_EQ(picture.error.sysError, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(message, L"Can't open the file " + missing + L" : " + FormatErrorCode({0xBAD10000, ERROR_PATH_NOT_FOUND}));
}

TEST_F(SaveToFile, MissingAvifLibraryIsToldOnceWithoutBlocking) {
    XBitmap picture;
    MakePicture(picture, 16, 16);
    const std::wstring path = dir.file(L"hdr.avif");
    // Type 4 needs an encoder library that this test run lacks.
    const std::wstring notice = L"Error. Cannot loadlibavif.enc.x64.dll. Exit.";

    std::wstring message;
    EXPECT_FALSE(picture.SaveToFile(path.c_str(), 4, &message));
    EXPECT_EQ(message, notice);       // the caller asked for the text: no notice
    EXPECT_TRUE(g_notices.empty());

    // Without a message pointer the same text goes to the message box, once for this one save,
    // captioned with the program name.
    EXPECT_FALSE(picture.SaveToFile(path.c_str(), 4, nullptr));
    ASSERT_EQ(g_notices.size(), 1u);  // no text wanted: the notice shows it
    EXPECT_EQ(g_notices[0].first, notice);
    EXPECT_EQ(g_notices[0].second, L"Nimbrafocus");
    EXPECT_TRUE(FolderEntries(dir.path()).empty());
}

namespace {
// A count of writes to let through. With 2, the first two calls reach WriteFile and the third
// fails with ERROR_DISK_FULL, as does every later one.
int g_writesLeft = 0;
BOOL WINAPI FailingWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
    if (g_writesLeft-- > 0) return ::WriteFile(file, data, size, written, overlapped);
    ::SetLastError(ERROR_DISK_FULL);
    return FALSE;
}
}  // namespace

TEST_F(SaveToFile, FailedWriteKeepsTheEarlierFileAndLeavesNoPartialOne) {
    XBitmap small, noisy;
    // The small picture's bytes are buffered until the stream is closed, so the failure comes
    // there as a file error (0xBAD10000). The noisy ones fail mid-encoding as 0xBAD20014.
    MakePicture(small, 16, 16);  // fits the stream buffer: fails only when the stream is closed
    ASSERT_TRUE(noisy.Create(300, 200, 32));
    srand(7);
    for (int y = 0; y < noisy.height; ++y)
        for (int x = 0; x < noisy.width * 4; ++x) noisy.Row(y)[x] = static_cast<uint8_t>(rand());
    struct Case {
        const char* what;
        XBitmap* picture;
        int type;
        int writesBeforeFailure;
        uint32_t code;
    } cases[] = {
        {"jpeg failing at close", &small, 1, 0, 0xBAD10000},
        {"png failing while encoding", &noisy, 2, 2, 0xBAD20014},
        {"palette png failing while encoding", &noisy, 2, 0, 0xBAD20014},
    };
    const std::wstring path = dir.file(L"keep.png");
    for (const Case& c : cases) {
        ASSERT_TRUE(nftest::WriteFileBytes(path, std::string("the earlier file")));
        // pngQuant becomes 1 only for the case whose name starts with "palette".
        g_settings.pngQuant = std::string(c.what).find("palette") == 0;
        std::wstring message;
        {
            // The override lives only for the save, so the earlier file for the next case is
            // written normally.
            FoundationSeamsOverride api;
            api->writeFile = FailingWriteFile;
            g_writesLeft = c.writesBeforeFailure;
            EXPECT_FALSE(c.picture->SaveToFile(path.c_str(), c.type, &message)) << c.what;
        }
        EXPECT_EQ(c.picture->error.code, c.code) << c.what;
        const std::wstring reason = FormatErrorCode(c.picture->error);
        EXPECT_EQ(message, L"Failed to save file " + reason) << c.what;
        const std::vector<uint8_t> kept = nftest::ReadFileBytes(path);
        // The earlier content survives whole, and no partial temporary file sits beside it.
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "the earlier file") << c.what;
        EXPECT_EQ(FolderEntries(dir.path()).size(), 1u) << c.what;
    }
}

namespace {
// Windows without long-path support: a plain path of MAX_PATH characters or
// more is refused (Wine takes them, so the refusal is made here).
bool TooLongForThePlainForm(const wchar_t* path) {
    return wcslen(path) >= MAX_PATH && wcsncmp(path, L"\\\\?\\", 4) != 0;
}
HANDLE WINAPI PlainCreateFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                              DWORD flags, HANDLE templateFile) {
    if (TooLongForThePlainForm(path)) {
        ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(path, access, share, sa, disposition, flags, templateFile);
}
BOOL WINAPI PlainMoveFileEx(LPCWSTR from, LPCWSTR to, DWORD flags) {
    if (TooLongForThePlainForm(from) || TooLongForThePlainForm(to)) {
        ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    return ::MoveFileExW(from, to, flags);
}
// RefusedDelete counts its calls and always fails with ERROR_ACCESS_DENIED.
int g_deleteCalls = 0;
BOOL WINAPI RefusedDelete(LPCWSTR) {
    ++g_deleteCalls;
    ::SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}
}  // namespace

TEST_F(SaveToFile, ATargetWhoseTemporaryNamePassesMaxPathStillSaves) {
    XBitmap picture;
    MakePicture(picture, 16, 16);
    // The target itself fits in MAX_PATH; with the temporary suffix it does not.
    const std::wstring folder = dir.path() + L"\\";
    // The name is MAX_PATH − 10 − folder length of 'n' plus ".png", so the whole path is MAX_PATH
    // − 6 long. The target fits, but a temporary suffix of six or more characters does not.
    const std::wstring path = folder + std::wstring(MAX_PATH - 10 - folder.size(), L'n') + L".png";
    ASSERT_LT(path.size(), size_t(MAX_PATH));
    std::wstring message;
    {
        FoundationSeamsOverride api;
        api->createFile = PlainCreateFile;
        api->moveFileEx = PlainMoveFileEx;
        // Success here means the temporary name reached the file system in a form that
        // PlainCreateFile and PlainMoveFileEx accept.
        EXPECT_TRUE(picture.SaveToFile(path.c_str(), 2, &message)) << std::hex << picture.error.code << " " << message;
    }
    XBitmap loaded;
    EXPECT_TRUE(LoadFile(path, loaded));
    EXPECT_EQ(FolderEntries(dir.path()).size(), 1u);
}

TEST_F(SaveToFile, ATemporaryFileThatCannotBeDeletedIsRetriedAndNamed) {
    XBitmap picture;
    MakePicture(picture, 16, 16);
    const std::wstring path = dir.file(L"held.jpg");
    std::wstring message;
    {
        FoundationSeamsOverride api;
        api->writeFile = FailingWriteFile;
        api->deleteFile = RefusedDelete;
        // No write succeeds, so the save fails and then has to delete its temporary file, which
        // never goes.
        g_writesLeft = 0;
        g_deleteCalls = 0;
        EXPECT_FALSE(picture.SaveToFile(path.c_str(), 1, &message));
    }
    // More than one call shows that the delete was retried.
    EXPECT_GT(g_deleteCalls, 1);
    const std::vector<std::wstring> left = FolderEntries(dir.path());
    ASSERT_EQ(left.size(), 1u);
    const std::wstring temporary = dir.file(left[0]);
    // The save text gains a line naming the temporary file left behind. It is removed here with
    // the real DeleteFileW.
    EXPECT_EQ(message, L"Failed to save file " + FormatErrorCode(picture.error) + L"\n" + temporary);
    EXPECT_TRUE(::DeleteFileW(temporary.c_str()));
}

TEST_F(SaveToFile, ReadOnlyTargetIsReplacedButAFolderIsNot) {
    XBitmap picture;
    MakePicture(picture, 16, 16);
    const std::wstring path = dir.file(L"ro.png");
    ASSERT_TRUE(nftest::WriteFileBytes(path, std::string("old")));
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    std::wstring message;
    // A read-only file under the name is still replaced by the new picture.
    EXPECT_TRUE(picture.SaveToFile(path.c_str(), 2, &message)) << std::hex << picture.error.sysError;
    XBitmap loaded;
    EXPECT_TRUE(LoadFile(path, loaded));

    const std::wstring folder = dir.file(L"folder.png");
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    // A folder under the name fails at opening (0xBAD10000) and stays, so the folder lists two
    // entries.
    EXPECT_FALSE(picture.SaveToFile(folder.c_str(), 2, &message));
    EXPECT_EQ(picture.error.code, 0xBAD10000u);
    EXPECT_EQ(message.rfind(L"Can't open the file " + folder + L" : ", 0), 0u) << message;
    EXPECT_EQ(FolderEntries(dir.path()).size(), 2u);  // ro.png and the folder
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(SaveToFile, ConcurrentSavesToOneNameLeaveOneWholeFile) {
    XBitmap first, second;
    MakePicture(first, 64, 48);
    MakePicture(second, 64, 48, 5);
    const std::wstring path = dir.file(L"shared.png");
    // Each thread saves its own picture 20 times to the same name, and every save must succeed.
    auto run = [&](XBitmap* picture, int* saved) {
        for (int i = 0; i < 20; ++i) {
            if (picture->SaveToFile(path.c_str(), 2, nullptr)) ++*saved;
        }
    };
    int savedA = 0, savedB = 0;
    std::thread worker(run, &second, &savedB);
    run(&first, &savedA);
    worker.join();
    EXPECT_EQ(savedA, 20);
    EXPECT_EQ(savedB, 20);
    XBitmap loaded;
    ASSERT_TRUE(LoadFile(path, loaded));
    // The final file is wholly one picture or the other, never a mix, and no temporary file is
    // left.
    EXPECT_TRUE(MaxColourDifference(first, loaded) == 0 || MaxColourDifference(second, loaded) == 0);
    EXPECT_EQ(FolderEntries(dir.path()).size(), 1u);
}

TEST(EncodeWithCodec, CreatesTheEncoderByFormatCode) {
    XBitmap picture;
    MakePicture(picture, 8, 8);
    XMemoryWriteStream stream;
    // The error is preset to {1, 2}, so a call without options is seen to change nothing.
    picture.error = {1, 2};
    EXPECT_FALSE(XBitmap::EncodeWithCodec(picture, stream, nullptr));
    EXPECT_EQ(picture.error.code, 1u);  // no options: nothing touched

    struct Case {
        int32_t format;
        bool ok;
        uint32_t code;
    } cases[] = {{XIMG_JPEG, true, 0}, {XIMG_PNG, true, 0}, {0, false, 0xBAD2000B}, {XIMG_GIF, false, 0xBAD2000A}};
    for (const Case& c : cases) {
        XBitmapEncodeOptions options;
        options.format = c.format;
        XMemoryWriteStream out;
        EXPECT_EQ(XBitmap::EncodeWithCodec(picture, out, &options), c.ok) << c.format;
        EXPECT_EQ(picture.error.code, c.code) << c.format;
        EXPECT_EQ(out.GetSize() > 0, c.ok) << c.format;
    }
}
