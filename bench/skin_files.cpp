// Skin sources: opening a 10 MiB stored zip of 2,000 members, the first and
// the second read of a member (the data offset is found once), and loading a
// 1920 x 1080 PNG skin image from a folder, from a zip and from the cache.
#include <cstdio>
#include <string>

#include "bench/BenchUtil.h"
#include "foundation/XByteBuffer.h"
#include "foundation/XMemoryWriteStream.h"
#include "image/XBitmapCodec.h"
#include "image/XCodecConfig.h"
#include "skin/image/XSkinBitmap.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/image/XSkinFileMan.h"
#include "tests/skin/SkinZipWriter.h"

namespace {

bool WriteAll(const std::wstring& path, const std::string& bytes) {
    HANDLE f = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    ::CloseHandle(f);
    return ok;
}

std::string Png1080p() {
    XBitmap b;
    b.Create(1920, 1080, 32);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            b.SetPixel(x, y, 0xFF000000u | ((x * 7 + y) & 0xFF) << 16 | ((x ^ y) & 0xFF) << 8 | (y & 0xFF));
    XBitmapEncodeOptions options;
    options.format = XIMG_PNG;
    options.pngCompression = 6;
    XMemoryWriteStream stream;
    XBitmap::EncodeWithCodec(b, stream, &options);
    return std::string(reinterpret_cast<const char*>(stream.Data()), static_cast<size_t>(stream.GetSize()));
}

}  // namespace

int main() {
    XCodecInstallDefaultAllocator();
    const std::wstring folder = bench::TempFolder(L"nf-bench-skin");

    // 2,000 members filling 10 MiB.
    std::vector<skintest::ZipMember> members;
    const size_t memberSize = (0xA00000 - 2000 * 140) / 2000;
    for (int i = 0; i < 2000; ++i)
        members.push_back({"images/member" + std::to_string(i) + ".bin", std::string(memberSize, char('a' + i % 26))});
    const std::string zip = skintest::BuildZip(members).bytes;
    const std::wstring zipPath = folder + L"\\members.zip";
    WriteAll(zipPath, zip);

    XSkinCreateParam param;
    XSkinFileMan files(&param);
    const double open = bench::BestOf(10, [&] { files.Open(nullptr, zipPath.c_str(), L""); });
    std::printf("open a %.1f MiB zip of 2,000 members: %.2f ms\n", zip.size() / 1048576.0, open * 1e3);

    // First reads find each local header; second reads use the cached offset.
    XByteBuffer buffer;
    files.Open(nullptr, zipPath.c_str(), L"");
    const double t0 = bench::Now();
    for (int i = 0; i < 2000; ++i) files.ReadFile((L"images/member" + std::to_wstring(i) + L".bin").c_str(), buffer, 2);
    const double first = bench::Now() - t0;
    const double t1 = bench::Now();
    for (int i = 0; i < 2000; ++i) files.ReadFile((L"images/member" + std::to_wstring(i) + L".bin").c_str(), buffer, 2);
    const double second = bench::Now() - t1;
    std::printf("read a %zu-byte member: first %.2f us, second %.2f us\n", memberSize, first / 2000 * 1e6,
                second / 2000 * 1e6);

    // A 1920 x 1080 PNG from a folder, from a zip and from the cache.
    const std::string png = Png1080p();
    WriteAll(folder + L"\\big.png", png);
    WriteAll(folder + L"\\big.zip", skintest::BuildZip({{"big.png", png}}).bytes);
    const XBitmapDecodeParam defaults = GetSkinBitmapDecodeOptions();
    files.Open(nullptr, folder.c_str(), L"");
    const double fromFolder = bench::BestOf(5, [&] {
        files.ClearCache();
        files.LoadBitmap(L"big.png", 0, 0, 0, defaults);
    });
    const double fromCache = bench::BestOf(5, [&] { files.LoadBitmap(L"big.png", 0, 0, 0, defaults); });
    files.Open(nullptr, (folder + L"\\big.zip").c_str(), L"");
    const double fromZip = bench::BestOf(5, [&] {
        files.ClearCache();
        files.LoadBitmap(L"big.png", 0, 0, 0, defaults);
    });
    std::printf("LoadBitmap of a 1920x1080 PNG (%zu bytes): folder %.2f ms, zip %.2f ms, cache %.4f ms\n",
                png.size(), fromFolder * 1e3, fromZip * 1e3, fromCache * 1e3);

    files.Open(nullptr, folder.c_str(), L"");  // closes the zips before they are deleted
    ::DeleteFileW(zipPath.c_str());
    ::DeleteFileW((folder + L"\\big.zip").c_str());
    ::DeleteFileW((folder + L"\\big.png").c_str());
    files.Open(nullptr, folder.substr(0, folder.find_last_of(L'\\')).c_str(), L"");  // lets the folder go
    ::RemoveDirectoryW(folder.c_str());
    return 0;
}
