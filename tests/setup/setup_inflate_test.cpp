// The setup program's DEFLATE decoder against zlib, in pieces of any size,
// and its error answers.
#include <gtest/gtest.h>
#include <zlib.h>
#include <cstdlib>
#include "setup/XInflate.h"
#include "tests/setup/SetupTestUtil.h"

using setuptest::BitWriter;

namespace {

std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& in, int level, int strategy) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(in.size())) + 64);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Feeds the stream in pieces; the first error code, or 0 with the output.
int InflateInPieces(XInflate& inf, const std::vector<uint8_t>& stream, size_t piece, std::vector<uint8_t>* out) {
    out->clear();
    inf.Reset();
    for (size_t at = 0; at < stream.size(); at += piece) {
        const size_t n = std::min(piece, stream.size() - at);
        const int r = inf.Inflate(stream.data() + at, n);
        out->insert(out->end(), inf.Output(), inf.Output() + inf.OutputSize());
        if (r != XInflate::kOk) return r;
    }
    return 0;
}

std::vector<uint8_t> Mixed(size_t n) {
    std::vector<uint8_t> v = setuptest::TextBytes(n / 2, 7);
    std::vector<uint8_t> r = setuptest::RandomBytes(n / 4, 8);
    v.insert(v.end(), r.begin(), r.end());
    v.insert(v.end(), n / 4, 'z');  // long runs: overlapping matches of distance 1
    return v;
}

TEST(SetupInflate, MatchesZlibAtEveryLevelAndStrategy) {
    const std::vector<uint8_t> data = Mixed(120000);
    XInflate inf;
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED}) {
        for (int level = 0; level <= 9; ++level) {
            const std::vector<uint8_t> z = RawDeflate(data, level, strategy);
            std::vector<uint8_t> out;
            ASSERT_EQ(InflateInPieces(inf, z, z.size(), &out), 0) << "level " << level << " strategy " << strategy;
            EXPECT_TRUE(inf.IsFinished());
            EXPECT_EQ(out, data) << "level " << level << " strategy " << strategy;
        }
    }
}

TEST(SetupInflate, AnyPieceSizeGivesTheSameOutput) {
    // Large enough that matches reach back into the window of earlier calls
    // and the output buffer has to grow in the one-piece run.
    const std::vector<uint8_t> data = Mixed(400000);
    const std::vector<uint8_t> z = RawDeflate(data, 6, Z_DEFAULT_STRATEGY);
    XInflate inf;
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{100}, size_t{4099}, z.size()}) {
        std::vector<uint8_t> out;
        ASSERT_EQ(InflateInPieces(inf, z, piece, &out), 0) << piece;
        EXPECT_TRUE(out == data) << "piece size " << piece;
    }
    // Every small piece size on a shorter stream: piece ends fall on every
    // kind of step (and bit count) of the decoder.
    const std::vector<uint8_t> small = Mixed(20000);
    const std::vector<uint8_t> zs = RawDeflate(small, 9, Z_DEFAULT_STRATEGY);
    for (size_t piece = 1; piece <= 80; ++piece) {
        std::vector<uint8_t> out;
        ASSERT_EQ(InflateInPieces(inf, zs, piece, &out), 0) << piece;
        EXPECT_TRUE(out == small) << "piece size " << piece;
    }
    // Stored blocks too, split inside LEN/NLEN and inside the data.
    const std::vector<uint8_t> stored = RawDeflate(data, 0, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out;
    ASSERT_EQ(InflateInPieces(inf, stored, 3, &out), 0);
    EXPECT_TRUE(out == data);
}

// A fixed-Huffman block: final flag, type 1.
BitWriter FixedBlock() {
    BitWriter w;
    w.Bits(1, 1);
    w.Bits(1, 2);
    return w;
}
void FixedLiteral(BitWriter& w, int sym) {
    if (sym < 144) w.Code(0x30 + sym, 8);
    else if (sym < 256) w.Code(0x190 + sym - 144, 9);
    else if (sym < 280) w.Code(sym - 256, 7);
    else w.Code(0xC0 + sym - 280, 8);
}

std::vector<uint8_t> SingleDistanceCodeBlock() {
    // Literal/length code {0, 256} and one single distance code.
    BitWriter w;
    w.Bits(1, 1);
    w.Bits(2, 2);
    w.Bits(0, 5);   // HLIT 257
    w.Bits(0, 5);   // HDIST 1
    w.Bits(14, 4);  // HCLEN 18: up to symbol 1 in the transmission order
    const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    for (int i = 0; i < 18; ++i) w.Bits(order[i] == 1 || order[i] == 18 ? 1 : 0, 3);
    // Code-length codes: symbol 1 -> "0", symbol 18 -> "1".
    w.Code(0, 1);               // literal 0 has length 1
    w.Code(1, 1), w.Bits(127, 7);  // 138 zeros
    w.Code(1, 1), w.Bits(106, 7);  // 117 zeros
    w.Code(0, 1);               // 256 has length 1
    w.Code(0, 1);               // the one distance code
    return w.Bytes();
}

TEST(SetupInflate, ErrorTable) {
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
        int expected;
    };
    std::vector<Case> cases;
    cases.push_back({"stored NLEN not the complement", {0x01, 0x05, 0x00, 0x00, 0x00}, XInflate::kBadStoredLength});
    cases.push_back({"block type 3", {0x07}, XInflate::kBadBlockType});
    {
        BitWriter w;
        w.Bits(1, 1), w.Bits(2, 2), w.Bits(30, 5), w.Bits(0, 5), w.Bits(0, 4);
        cases.push_back({"HLIT 287", w.Bytes(), XInflate::kBadHeader});
    }
    {
        BitWriter w;
        w.Bits(1, 1), w.Bits(2, 2), w.Bits(0, 5), w.Bits(30, 5), w.Bits(0, 4);
        cases.push_back({"HDIST 31", w.Bytes(), XInflate::kBadHeader});
    }
    for (int sym : {286, 287}) {
        BitWriter w = FixedBlock();
        FixedLiteral(w, sym);
        cases.push_back({"fixed symbol 286/287", w.Bytes(), XInflate::kBadSymbol});
    }
    for (int dist : {30, 31}) {
        BitWriter w = FixedBlock();
        FixedLiteral(w, 'a');
        FixedLiteral(w, 257);
        w.Code(static_cast<uint32_t>(dist), 5);
        cases.push_back({"distance code 30/31", w.Bytes(), XInflate::kBadDistance});
    }
    {
        // A match reaching before the first byte of the stream.
        BitWriter w = FixedBlock();
        FixedLiteral(w, 'a');
        FixedLiteral(w, 257);  // length 3
        w.Code(1, 5);          // distance 2
        cases.push_back({"distance before the stream", w.Bytes(), XInflate::kBadDistance});
    }
    cases.push_back({"a single distance code", SingleDistanceCodeBlock(), XInflate::kBadCodeLengths});

    XInflate inf;
    for (const Case& c : cases) {
        for (size_t piece : {size_t{1}, c.stream.size()}) {
            std::vector<uint8_t> out;
            EXPECT_EQ(InflateInPieces(inf, c.stream, piece, &out), c.expected) << c.what << ", piece " << piece;
        }
    }
}

TEST(SetupInflate, RefusesCallsBeforeResetAndAfterTheEnd) {
    const std::vector<uint8_t> z = RawDeflate(setuptest::TextBytes(1000, 1), 6, Z_DEFAULT_STRATEGY);
    XInflate inf;
    EXPECT_EQ(inf.Inflate(z.data(), z.size()), XInflate::kNotInitialised);
    inf.Reset();
    EXPECT_EQ(inf.Inflate(z.data(), z.size()), XInflate::kOk);
    EXPECT_TRUE(inf.IsFinished());
    EXPECT_EQ(inf.Inflate(z.data(), 1), XInflate::kFinished);
    inf.Reset();
    EXPECT_EQ(inf.Inflate(z.data(), z.size()), XInflate::kOk);
}

TEST(SetupInflate, ANewStreamCannotReachTheWindowOfTheLastOne) {
    XInflate inf;
    const std::vector<uint8_t> first = RawDeflate(setuptest::TextBytes(5000, 2), 6, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out;
    ASSERT_EQ(InflateInPieces(inf, first, first.size(), &out), 0);
    // The next stream opens with a match of distance 1: valid bits, but its
    // byte would come from the previous member.
    BitWriter w = FixedBlock();
    FixedLiteral(w, 257);
    w.Code(0, 5);
    EXPECT_EQ(InflateInPieces(inf, w.Bytes(), 1, &out), XInflate::kBadDistance);
    EXPECT_TRUE(out.empty());
}

int g_allocations = 0;
int g_failFrom = 0;
void* CountingRealloc(void* p, size_t n) {
    if (++g_allocations >= g_failFrom) return nullptr;
    return std::realloc(p, n);
}

TEST(SetupInflate, MemoryFailures) {
    {
        // No window: the decoder stays unusable.
        g_allocations = 0, g_failFrom = 1;
        XInflate inf(CountingRealloc);
        EXPECT_FALSE(inf.Reset());
        const uint8_t stored[] = {0x01, 0x01, 0x00, 0xFE, 0xFF, 'x'};
        EXPECT_EQ(inf.Inflate(stored, sizeof stored), XInflate::kNotInitialised);
    }
    {
        // The output buffer cannot grow past its first 256 KB: 4, nothing delivered.
        const std::vector<uint8_t> data(600000, 'q');
        const std::vector<uint8_t> z = RawDeflate(data, 9, Z_DEFAULT_STRATEGY);
        XInflate inf([](void* p, size_t n) { return n > XInflate::kInitialCapacity ? nullptr : std::realloc(p, n); });
        ASSERT_TRUE(inf.Reset());
        EXPECT_EQ(inf.Inflate(z.data(), z.size()), XInflate::kNoMemory);
        EXPECT_EQ(inf.OutputSize(), 0u);
    }
}

}  // namespace

namespace {

TEST(SetupInflate, MutatedStreamsEndInSuccessOrACode) {
    std::mt19937 r(20261212);
    std::vector<std::vector<uint8_t>> seeds;
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY})
        seeds.push_back(RawDeflate(setuptest::TextBytes(3000, 9), 6, strategy));
    seeds.push_back(RawDeflate(setuptest::RandomBytes(500, 9), 0, Z_DEFAULT_STRATEGY));
    XInflate inf;
    for (int i = 0; i < 4000; ++i) {
        const std::vector<uint8_t> stream = setuptest::Mutate(seeds[static_cast<size_t>(i) % seeds.size()], r);
        std::vector<uint8_t> out;
        const int code = InflateInPieces(inf, stream, 1 + r() % 64, &out);
        EXPECT_TRUE(code == 0 || code == 2 || code == 3 || code == 5 || code == 6 || code == 7 || code == 9 || code == 10)
            << code;
    }
}

}  // namespace
