// Setup program: XInflate against zlib's raw inflate on the same 16 MB text
// and binary deflate streams, both fed in 32 KB pieces.
// Make the streams first: ninja setup_bench_package.
#include <windows.h>
#include <zlib.h>
#include <cstdio>
#include <string>
#include <vector>
#include "bench/BenchUtil.h"
#include "foundation/XPathUtil.h"
#include "setup/XInflate.h"

namespace {

// Returns an empty vector when the file cannot be opened, which main reports as missing streams;
// the whole file is read in a single ReadFile call.
std::vector<uint8_t> ReadAll(const std::wstring& path) {
    std::vector<uint8_t> v;
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return v;
    LARGE_INTEGER size;
    ::GetFileSizeEx(h, &size);
    v.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    ::ReadFile(h, v.data(), static_cast<DWORD>(v.size()), &got, nullptr);
    ::CloseHandle(h);
    return v;
}

constexpr size_t kPiece = 32768;

// Feeds the stream in 32 KB pieces after a reset, adding the output size after each piece; any
// nonzero status returns 0, so the size check in main flags it.
size_t Ours(XInflate& inf, const std::vector<uint8_t>& in) {
    size_t total = 0;
    inf.Reset();
    for (size_t at = 0; at < in.size(); at += kPiece) {
        if (inf.Inflate(in.data() + at, std::min(kPiece, in.size() - at)) != 0) return 0;
        total += inf.OutputSize();
    }
    return total;
}

size_t Zlib(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    z_stream z{};
    // A window-bits value of -15 selects raw deflate with a 32 KB window and no zlib header.
    inflateInit2(&z, -15);
    size_t total = 0;
    for (size_t at = 0; at < in.size(); at += kPiece) {
        z.next_in = const_cast<Bytef*>(in.data() + at);
        z.avail_in = static_cast<uInt>(std::min(kPiece, in.size() - at));
        // A completely filled output buffer may mean more output is pending, so inflate is called
        // again on the same input until space remains or the stream ends.
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            const int r = inflate(&z, Z_NO_FLUSH);
            // out is overwritten on every call; only the number of bytes produced is counted.
            total += out.size() - z.avail_out;
            if (r == Z_STREAM_END) break;
        } while (z.avail_out == 0);
    }
    inflateEnd(&z);
    return total;
}

}  // namespace

int main() {
    const std::wstring dir = GetModuleFolder() + L"setup_bench\\";
    XInflate inf;
    std::vector<uint8_t> out(1 << 20);
    for (const wchar_t* name : {L"text", L"binary"}) {
        const std::vector<uint8_t> in = ReadAll(dir + name + L".deflate");
        if (in.empty()) {
            std::printf("no streams: run 'ninja setup_bench_package' first\n");
            return 1;
        }
        size_t a = 0, b = 0;
        const double ours = bench::BestOf(5, [&] { a = Ours(inf, in); });
        const double zlib = bench::BestOf(5, [&] { b = Zlib(in, out); });
        // The time ratio is XInflate over zlib, so a value above 1 means XInflate is slower;
        // differing sizes are flagged.
        std::printf("%-6ls XInflate %7.1f MiB/s   zlib %7.1f MiB/s   time ratio %.2f%s\n", name, a / 1048576.0 / ours,
                    b / 1048576.0 / zlib, ours / zlib, a == b ? "" : "  (sizes differ!)");
    }
    return 0;
}
