// Setup program: extraction of the ~100 MB benchmark package through the
// extraction thread (the window answering at once) against the bare LZMA SDK
// loop (SzArEx_Extract and plain file writes) into the same folder, and the
// package check against a bare read + CRC-32 loop over the same file.
// Make the package first: ninja setup_bench_package.
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "bench/BenchUtil.h"
#include "foundation/XFileUtil.h"
#include "setup/CSetupData.h"
#include "setup/SetupSeams.h"
#include "setup/XExtract.h"
#include "setup/SetupPath.h"

extern "C" {
#include "7z.h"
#include "7zAlloc.h"
#include "7zCrc.h"
#include "7zFile.h"
}

namespace {

// Set by AnswerAtOnce when the completed message arrives; Ours pumps messages until it becomes
// true.
bool g_done = false;
// Holds the completed message's wParam, and stays -1 until the first extraction completes.
int g_result = -1;
XHandover g_handover;  // as the setup window keeps it

// Answers every extraction-thread message at once without user interaction: a failed open is
// cancelled, and on completion the block in lParam is freed only when g_handover.Take reports that
// this side owns it.
LRESULT CALLBACK AnswerAtOnce(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    const SExtractMessages& m = ExtractMessages();
    if (msg == m.openFile) return 0;  // keep the proposal
    if (msg == m.cantOpenFile) return IDCANCEL;
    if (msg == m.completed) {
        g_result = static_cast<int>(wp);
        if (g_handover.Take(reinterpret_cast<void*>(lp))) std::free(reinterpret_cast<void*>(lp));
        g_done = true;
        return 0;
    }
    return ::DefWindowProcW(h, msg, wp, lp);
}

// Recursively empties and removes a folder, skipping the . and .. entries; attributes are cleared
// first so that read-only files can be deleted, and a missing folder just makes every call fail
// quietly.
void DeleteTree(const std::wstring& folder) {
    WIN32_FIND_DATAW fd;
    HANDLE f = ::FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (f != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring n = fd.cFileName;
            if (n == L"." || n == L"..") continue;
            const std::wstring p = folder + L"\\" + n;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) DeleteTree(p);
            else {
                ::SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(p.c_str());
            }
        } while (::FindNextFileW(f, &fd));
        ::FindClose(f);
    }
    ::RemoveDirectoryW(folder.c_str());
}

// Times from starting the thread until the completed message has been handled; GetMessageW
// returning 0 on WM_QUIT also ends the loop.
double Ours(HWND window, const std::wstring& pkg, const SPayloadInfo& info, const std::wstring& folder) {
    g_done = false;
    const double t0 = bench::Now();
    StartExtractThread(window, pkg, info.stub_size, info.archive_size, folder, &g_handover);
    MSG msg;
    while (!g_done && ::GetMessageW(&msg, nullptr, 0, 0)) ::DispatchMessageW(&msg);
    return bench::Now() - t0;
}

double Bare(const std::wstring& archive, const std::wstring& folder) {
    const double t0 = bench::Now();
    CFileInStream file;
    FileInStream_CreateVTable(&file);
    File_Construct(&file.file);
    // A nonzero result means the archive could not be opened, and the run reports -1.
    if (InFile_OpenW(&file.file, archive.c_str())) return -1;
    CLookToRead2 look;
    LookToRead2_CreateVTable(&look, False);
    look.buf = static_cast<Byte*>(std::malloc(16384));
    look.bufSize = 16384;
    look.realStream = &file.vt;
    LookToRead2_INIT(&look);
    ISzAlloc alloc = {SzAlloc, SzFree};
    CSzArEx db;
    SzArEx_Init(&db);
    if (SzArEx_Open(&db, &look.vt, &alloc, &alloc) != SZ_OK) return -1;
    // 0xFFFFFFFF means no block decoded yet; across calls SzArEx_Extract keeps the decoded block
    // in out and reuses it for files from the same block, so out is freed once, after the loop.
    UInt32 block = 0xFFFFFFFF;
    Byte* out = nullptr;
    size_t outSize = 0;
    std::vector<UInt16> name(1024);
    for (UInt32 i = 0; i < db.NumFiles; ++i) {
        // Called with nullptr, it returns the name length in UTF-16 units, so the buffer grows
        // only for a name longer than any before.
        const size_t len = SzArEx_GetFileNameUtf16(&db, i, nullptr);
        if (len > name.size()) name.resize(len);
        SzArEx_GetFileNameUtf16(&db, i, name.data());
        std::wstring path = folder + L"\\" + SlashesToBackslashes(reinterpret_cast<const wchar_t*>(name.data()));
        if (SzArEx_IsDir(&db, i)) {
            CreateDirectoryTree(path);
            continue;
        }
        size_t offset = 0, got = 0;
        if (SzArEx_Extract(&db, &look.vt, i, &block, &out, &outSize, &offset, &got, &alloc, &alloc) != SZ_OK) return -1;
        // The file's parent folder is created first, since a file can be listed without its folder
        // entry.
        CreateDirectoryTree(path.substr(0, path.rfind(L'\\')));
        HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        ::WriteFile(h, out + offset, static_cast<DWORD>(got), &written, nullptr);
        ::CloseHandle(h);
    }
    ISzAlloc_Free(&alloc, out);
    SzArEx_Free(&db, &alloc);
    File_Close(&file.file);
    std::free(look.buf);
    return bench::Now() - t0;
}

}  // namespace

int main() {
    const std::wstring dir = GetModuleFolder() + L"setup_bench\\";
    const std::wstring pkg = dir + L"pkg.exe", archive = dir + L"product.7z";
    if (::GetFileAttributesW(pkg.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::printf("no package: run 'ninja setup_bench_package' first\n");
        return 1;
    }
    // Fills the SDK's CRC table, which the CRC routines used here depend on.
    CrcGenerateTable();

    // Package check: the whole check (tail, layout, CRC, data zip) against a
    // bare ReadFile + CRC-32 loop over the same bytes.
    SPayloadInfo info;
    SetupSeamsOverride seams;
    // Replaces message boxes with one that returns 0, so a failed check never waits on a dialog
    // while it is being timed.
    seams->messageBox = [](HWND, const wchar_t*, const wchar_t*, UINT) { return 0; };
    const double check = bench::BestOf(3, [&] {
        CSetupData data;
        if (!data.CheckIntegrity(pkg.c_str())) std::printf("check failed\n");
        // The payload sizes from the check are used later, both for the MiB figure and to start
        // the extraction thread.
        info = data.payload();
    });
    const double bareCrc = bench::BestOf(3, [&] {
        HANDLE h = ::CreateFileW(pkg.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        std::vector<uint8_t> buf(16384);
        uint32_t crc = 0;
        DWORD got = 0;
        while (::ReadFile(h, buf.data(), 16384, &got, nullptr) && got) crc = Crc32Update(crc, buf.data(), got);
        ::CloseHandle(h);
    });
    // Both rates use this same byte count, so the ratio compares times alone; a ratio above 1
    // means the full check is slower.
    const double mb = (info.stub_size + info.archive_size + info.data_size) / 1048576.0;
    std::printf("package check      %7.3f s  (%.0f MiB/s)\n", check, mb / check);
    std::printf("bare read + CRC    %7.3f s  (%.0f MiB/s)   ratio %.3f\n", bareCrc, mb / bareCrc, check / bareCrc);

    WNDCLASSW wc{};
    wc.lpfnWndProc = AnswerAtOnce;
    wc.lpszClassName = L"SetupBenchWindow";
    ::RegisterClassW(&wc);
    // HWND_MESSAGE makes a message-only window, never shown, which gives the extraction thread a
    // target for its messages.
    HWND window = ::CreateWindowW(L"SetupBenchWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const std::wstring out = GetTempFolder() + L"nf_setup_bench_out";
    double ours = 1e30, bare = 1e30;
    // Each approach runs twice into an emptied folder, and the faster run is kept; the bare loop
    // goes first in each round.
    for (int run = 0; run < 2; ++run) {
        DeleteTree(out);
        bare = std::min(bare, Bare(archive, out));
        DeleteTree(out);
        ours = std::min(ours, Ours(window, pkg, info, out));
        if (g_result != 0) std::printf("extraction result %d\n", g_result);
    }
    DeleteTree(out);
    std::printf("extraction (thread) %6.3f s\n", ours);
    std::printf("bare SDK loop       %6.3f s   ratio %.3f\n", bare, ours / bare);
    return 0;
}
