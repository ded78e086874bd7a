// Throughput of the buffered file streams with small and large operations,
// of ReadAll and of the text decoder. Prints MiB/s per case.
#include "foundation/XFileReadStream.h"
#include "foundation/XFileWriteStream.h"
#include "foundation/XMemoryWriteStream.h"
#include "foundation/XTextFile.h"
#include <windows.h>
#include <cstdio>
#include <string>
#include <vector>
#include "bench/BenchUtil.h"

namespace {

using bench::Now;
// MiB/s is bytes / 2^20 / seconds. For example, 64 MiB in 0.5 s prints 128.0.
void Report(const char* name, int64_t bytes, double seconds) {
    std::printf("%-34s %8.1f MiB/s  (%.3f s)\n", name, bytes / 1048576.0 / seconds, seconds);
}
}  // namespace

int main() {
    wchar_t tmp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, tmp);
    const std::wstring path = std::wstring(tmp) + L"nf_bench_streams.bin";
    // 64 MiB in total. The 1 MiB chunk is the source of every write and the destination of every
    // read, and no piece is larger than it.
    const int64_t total = 64ll << 20;
    std::vector<uint8_t> chunk(1 << 20, 'a');

    // Each size rewrites the same file. 64 MiB is a whole multiple of 16, 4,096 and 1 MiB, so
    // exactly total bytes are written. Close is inside the timing, so any final flush is counted.
    for (int piece : {16, 4096, 1 << 20}) {
        XFileWriteStream w;
        if (!w.Open(path.c_str())) return 1;
        const double t0 = Now();
        for (int64_t done = 0; done < total; done += piece) w.Write(chunk.data(), piece);
        w.Close();
        char name[64];
        std::snprintf(name, sizeof name, "file write, %d-byte writes", piece);
        Report(name, total, Now() - t0);
    }
    for (int piece : {16, 4096, 1 << 20}) {
        XFileReadStream r;
        if (!r.Open(path.c_str())) return 1;
        const double t0 = Now();
        int64_t got = 0;
        // Reads the file left by the last write pass until Read fails or returns 0 bytes. The
        // report uses total, not the count actually read.
        while (r.Read(chunk.data(), piece, &got) && got > 0) {}
        char name[64];
        std::snprintf(name, sizeof name, "file read, %d-byte reads", piece);
        Report(name, total, Now() - t0);
    }
    {
        XFileReadStream r;
        r.Open(path.c_str());
        XByteBuffer buf;
        const double t0 = Now();
        XReadStream::ReadAll(r, buf, 2);
        Report("ReadAll", total, Now() - t0);
    }
    {
        XMemoryWriteStream m;
        const double t0 = Now();
        // Writes into a growing memory stream, so the time includes its growth.
        for (int64_t done = 0; done < total; done += 4096) m.Write(chunk.data(), 4096);
        Report("memory write, 4096-byte writes", total, Now() - t0);
    }
    {
        std::string text;
        while (text.size() < (16u << 20)) text += "Zeile mit \xC3\xA4 und \xE2\x82\xAC, line of UTF-8 text\r\n";
        XTextFile t;
        const double t0 = Now();
        t.LoadMemory(text.data(), static_cast<int64_t>(text.size()), XTextFileOptions{});
        Report("text decode, UTF-8 without mark", static_cast<int64_t>(text.size()), Now() - t0);
    }
    {
        // The double-byte walk with a code page the system lacks, then refused.
        const std::string text(1u << 20, 'a');
        XTextFileOptions options;
        options.dbcsPreCheck = 1;
        options.fallbackCodePage = 12345;
        XTextFile t;
        const double t0 = Now();
        // The report counts the 1 MiB of input, however the load ends.
        t.LoadMemory(text.data(), static_cast<int64_t>(text.size()), options);
        Report("text pre-check, unknown code page", static_cast<int64_t>(text.size()), Now() - t0);
    }
    ::DeleteFileW(path.c_str());
    return 0;
}
