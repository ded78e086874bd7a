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

// zlib's verdict on a raw deflate stream: Z_STREAM_END with the output,
// Z_DATA_ERROR, or Z_OK while the stream has not ended.
int ZlibInflate(const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    out->clear();
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    int r = Z_OK;
    while (r == Z_OK) {
        uint8_t buffer[4096];
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        r = inflate(&z, Z_NO_FLUSH);
        out->insert(out->end(), buffer, buffer + (sizeof buffer - z.avail_out));
        if (r == Z_OK && z.avail_out != 0) break;  // all input taken, no end yet
    }
    inflateEnd(&z);
    return r == Z_BUF_ERROR ? Z_OK : r;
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

    XInflate inf;
    for (const Case& c : cases) {
        for (size_t piece : {size_t{1}, c.stream.size()}) {
            std::vector<uint8_t> out;
            EXPECT_EQ(InflateInPieces(inf, c.stream, piece, &out), c.expected) << c.what << ", piece " << piece;
        }
    }
}

// A dynamic block header. The code-length code gives symbols 0..12 four bits
// and 13..18 five (a complete code); `symbols` are the code-length symbols as
// sent, each with the value of its extra bits.
struct LengthSymbol {
    int symbol;
    uint32_t extra;
};
int CodeLengthBits(int symbol) { return symbol <= 12 ? 4 : 5; }
uint32_t CodeLengthCode(int symbol) { return symbol <= 12 ? symbol : 26 + (symbol - 13); }

BitWriter DynamicHeader(int hlit, int hdist, const std::vector<LengthSymbol>& symbols) {
    BitWriter w;
    w.Bits(1, 1);
    w.Bits(2, 2);
    w.Bits(static_cast<uint32_t>(hlit - 257), 5);
    w.Bits(static_cast<uint32_t>(hdist - 1), 5);
    w.Bits(15, 4);  // HCLEN 19
    const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    for (int symbol : order) w.Bits(static_cast<uint32_t>(CodeLengthBits(symbol)), 3);
    for (const LengthSymbol& s : symbols) {
        w.Code(CodeLengthCode(s.symbol), CodeLengthBits(s.symbol));
        if (s.symbol >= 16) w.Bits(s.extra, s.symbol == 16 ? 2 : s.symbol == 17 ? 3 : 7);
    }
    return w;
}

// The code-length symbols of `count` lengths, all 0 but those given ({symbol,
// length}); runs of zeros go as repeats.
std::vector<LengthSymbol> Lengths(int count, std::initializer_list<std::pair<int, int>> given) {
    std::vector<int> lengths(static_cast<size_t>(count), 0);
    for (const auto& [symbol, length] : given) lengths[static_cast<size_t>(symbol)] = length;
    std::vector<LengthSymbol> out;
    for (size_t i = 0; i < lengths.size();) {
        size_t run = 0;
        while (i + run < lengths.size() && lengths[i + run] == 0 && run < 138) ++run;
        if (run >= 11) {
            out.push_back({18, static_cast<uint32_t>(run - 11)});
        } else if (run >= 3) {
            out.push_back({17, static_cast<uint32_t>(run - 3)});
        } else {
            out.push_back({lengths[i], 0});
            run = 1;
        }
        i += run;
    }
    return out;
}
std::vector<LengthSymbol> operator+(std::vector<LengthSymbol> a, const std::vector<LengthSymbol>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SetupInflate, DynamicCodesAreTakenAndRefusedAsZlibDoes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
        int expected;  // 0: the stream ends with `output`
        std::string output;
    };
    std::vector<Case> cases;
    {
        // One distance code, sent in one bit: literal/length codes 'a' "0",
        // end of block "10", length 3 "11"; distance 1 "0".
        BitWriter w = DynamicHeader(258, 1, Lengths(258, {{'a', 1}, {256, 2}, {257, 2}}) + Lengths(1, {{0, 1}}));
        w.Code(0, 1), w.Code(3, 2), w.Code(0, 1), w.Code(2, 2);
        cases.push_back({"one distance code of one bit", w.Bytes(), 0, "aaaa"});
    }
    {
        BitWriter w = DynamicHeader(258, 1, Lengths(258, {{'a', 1}, {256, 2}, {257, 2}}) + Lengths(1, {{0, 1}}));
        w.Code(0, 1), w.Code(3, 2), w.Code(1, 1);
        cases.push_back({"the distance code that one bit leaves out", w.Bytes(), XInflate::kBadDistance, ""});
    }
    {
        // Literals only: no distance code at all.
        BitWriter w = DynamicHeader(257, 1, Lengths(257, {{'a', 1}, {256, 1}}) + Lengths(1, {}));
        w.Code(0, 1), w.Code(0, 1), w.Code(1, 1);
        cases.push_back({"no distance code", w.Bytes(), 0, "aa"});
    }
    {
        BitWriter w = DynamicHeader(258, 1, Lengths(258, {{'a', 1}, {256, 2}, {257, 2}}) + Lengths(1, {}));
        w.Code(0, 1), w.Code(3, 2), w.Code(0, 1);
        cases.push_back({"a match without a distance code", w.Bytes(), XInflate::kBadDistance, ""});
    }
    {
        // The end of the block as the one literal/length code.
        BitWriter w = DynamicHeader(257, 1, Lengths(257, {{256, 1}}) + Lengths(1, {}));
        w.Code(0, 1);
        cases.push_back({"one literal/length code of one bit", w.Bytes(), 0, ""});
    }
    {
        BitWriter w = DynamicHeader(257, 1, Lengths(257, {{256, 1}}) + Lengths(1, {}));
        w.Code(1, 1);
        cases.push_back({"the literal/length code that one bit leaves out", w.Bytes(), XInflate::kBadSymbol, ""});
    }
    cases.push_back({"one distance code of two bits",
                     DynamicHeader(257, 1, Lengths(257, {{0, 1}, {256, 1}}) + Lengths(1, {{0, 2}})).Bytes(),
                     XInflate::kBadCodeLengths, ""});
    cases.push_back({"two distance codes of one and two bits",
                     DynamicHeader(257, 2, Lengths(257, {{0, 1}, {256, 1}}) + Lengths(2, {{0, 1}, {1, 2}})).Bytes(),
                     XInflate::kBadCodeLengths, ""});
    cases.push_back(
        {"three distance codes of one bit",
         DynamicHeader(257, 3, Lengths(257, {{0, 1}, {256, 1}}) + Lengths(3, {{0, 1}, {1, 1}, {2, 1}})).Bytes(),
         XInflate::kBadCodeLengths, ""});
    cases.push_back({"no end-of-block code",
                     DynamicHeader(257, 2, Lengths(257, {{0, 1}, {1, 1}}) + Lengths(2, {{0, 1}, {1, 1}})).Bytes(),
                     XInflate::kBadCodeLengths, ""});
    {
        // The code-length code itself: one code of one bit.
        BitWriter w;
        w.Bits(1, 1), w.Bits(2, 2), w.Bits(0, 5), w.Bits(0, 5), w.Bits(0, 4);  // HCLEN 4: 16, 17, 18, 0
        w.Bits(0, 3), w.Bits(0, 3), w.Bits(0, 3), w.Bits(1, 3);
        for (int i = 0; i < 258; ++i) w.Code(0, 1);
        cases.push_back({"one code-length code of one bit", w.Bytes(), XInflate::kBadCodeLengths, ""});
    }
    // Repeats that run past the last length (each would end in a valid block
    // if cut short), and a copy of a previous length that is not there.
    const std::vector<LengthSymbol> literals = Lengths(257, {{0, 1}, {256, 1}});
    const std::vector<LengthSymbol> twoDistances = {{1, 0}, {1, 0}};
    for (const auto& [what, symbols] : std::initializer_list<std::pair<const char*, std::vector<LengthSymbol>>>{
             {"a copy of the previous length past the end",
              literals + twoDistances + std::vector<LengthSymbol>{{0, 0}, {16, 0}}},
             {"3-10 zeros past the end", literals + twoDistances + std::vector<LengthSymbol>{{17, 0}}},
             {"11-138 zeros past the end", literals + twoDistances + std::vector<LengthSymbol>{{18, 0}}},
             {"a copy of the previous length first",
              std::vector<LengthSymbol>{{16, 0}} + Lengths(254, {{0, 1}, {253, 1}}) + twoDistances + Lengths(2, {})},
         }) {
        BitWriter w = DynamicHeader(257, 4, symbols);
        w.Code(0, 1), w.Code(1, 1);  // a literal, the end of the block
        cases.push_back({what, w.Bytes(), XInflate::kBadCodeLengths, ""});
    }

    XInflate inf;
    for (const Case& c : cases) {
        const std::vector<uint8_t> expected(c.output.begin(), c.output.end());
        std::vector<uint8_t> zout;
        const int zlib = ZlibInflate(c.stream, &zout);
        if (c.expected == 0) {
            EXPECT_EQ(zlib, Z_STREAM_END) << c.what;
            EXPECT_TRUE(zout == expected) << c.what;
        } else {
            EXPECT_EQ(zlib, Z_DATA_ERROR) << c.what;
        }
        for (size_t piece : {size_t{1}, c.stream.size()}) {
            std::vector<uint8_t> out;
            EXPECT_EQ(InflateInPieces(inf, c.stream, piece, &out), c.expected) << c.what << ", piece " << piece;
            if (c.expected == 0) {
                EXPECT_TRUE(inf.IsFinished()) << c.what;
                EXPECT_TRUE(out == expected) << c.what << ", piece " << piece;
            }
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

TEST(SetupInflate, MutatedStreamsGetZlibsVerdict) {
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
        EXPECT_TRUE(code == 0 || code == 2 || code == 3 || code == 5 || code == 6 || code == 7 || code == 9 ||
                    code == 10)
            << code;
        // zlib's verdict on the same bytes: a stream it inflates whole ends
        // here with the same bytes (what follows its end is refused with 7),
        // and one it refuses is refused.
        std::vector<uint8_t> zout;
        const int zlib = ZlibInflate(stream, &zout);
        const bool ended = (code == 0 || code == XInflate::kFinished) && inf.IsFinished();
        EXPECT_EQ(ended, zlib == Z_STREAM_END) << "mutation " << i << ", code " << code << ", zlib " << zlib;
        if (ended && zlib == Z_STREAM_END) {
            EXPECT_TRUE(out == zout) << "mutation " << i;
        }
        if (zlib == Z_DATA_ERROR) {
            EXPECT_TRUE(code != 0 && code != XInflate::kFinished) << "mutation " << i;
        }
    }
}

}  // namespace
