// Mutated JPEG, PNG, palette PNG and SVG files through the loading front end:
// every input must end in success or an error code.
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "foundation/XMemoryWriteStream.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "image/XPng8Writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 24 x 16 picture: the left half is one opaque colour, and the right half has 0x80 in the top
// byte, x * 10 (at most 230) in the next byte and y * 15 (at most 225) in the lowest. This gives
// the encoders flat areas and gradients.
void MakePicture(XBitmap& b, uint32_t bpp) {
    ASSERT_TRUE(b.Create(24, 16, bpp));
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            b.SetPixel(x, y, (x < 12 ? 0xFF3070F0u : 0x80000000u | (x * 10) << 8 | y * 15));
}

// Copies the bytes out, because the stream is destroyed when the caller's scope ends.
Bytes Take(XMemoryWriteStream& stream) {
    const uint8_t* data = stream.Data();
    return Bytes(data, data + stream.GetSize());
}

Bytes Encode(uint32_t bpp, int32_t format) {
    XBitmap picture;
    MakePicture(picture, bpp);
    XBitmapEncodeOptions options;
    options.format = format;
    XMemoryWriteStream stream;
    // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(XBitmap::EncodeWithCodec(picture, stream, &options));
    return Take(stream);
}

Bytes EncodePalettePng() {
    XBitmap picture;
    MakePicture(picture, 32);
    Png8WriteState state;
    XMemoryWriteStream stream;
    EXPECT_TRUE(WritePng8(state, picture, stream, XPng8Options{}));
    return Take(stream);
}

// One drawing with gradients, stops with opacity, a transformed group, rounded and stroked
// rectangles, dashes, curves under an even-odd fill, polylines, polygons and lines, so mutations
// reach many parsers.
const char kSvg[] =
    "<?xml version='1.0'?><svg xmlns='http://www.w3.org/2000/svg' width='40' height='30' viewBox='0 0 40 30'>"
    "<defs><linearGradient id='g' x1='0%' x2='100%'><stop offset='0' stop-color='#f00'/>"
    "<stop offset='1' stop-color='blue' stop-opacity='0.5'/></linearGradient>"
    "<radialGradient id='r' cx='50%' cy='50%' r='40%'><stop offset='0.2' stop-color='rgb(10,200,30)'/>"
    "<stop offset='1' stop-color='#fff'/></radialGradient></defs>"
    "<g transform='translate(2,1) scale(0.9)' opacity='0.8'>"
    "<rect x='1' y='1' width='20' height='12' rx='3' fill='url(#g)' stroke='#000' stroke-width='1.5'/>"
    "<circle cx='30' cy='20' r='7' fill='url(#r)'/><ellipse cx='10' cy='22' rx='6' ry='3' fill='none' "
    "stroke='teal' stroke-dasharray='2 1'/><path d='M2 28 C10 20 20 35 38 26 Q30 10 25 5 L 38 2 z' "
    "fill-rule='evenodd' fill='#8a2be2'/><polyline points='0,0 5,5 10,0 15,5' stroke='red' fill='none'/>"
    "<polygon points='30,1 39,9 21,9'/><line x1='0' y1='29' x2='39' y2='0' stroke='#123456'/></g></svg>";

// Gradients at the edge of float range and a fine dash: mutations turn them
// into infinite transforms, positions and offsets, and into long strokes.
const char kSvgGradients[] =
    "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'>"
    "<linearGradient id='a' gradientUnits='userSpaceOnUse' x1='0' y1='0' x2='3e38' y2='1'>"
    "<stop offset='0' stop-color='#f00'/><stop offset='1' stop-color='#00f'/></linearGradient>"
    "<radialGradient id='b' gradientUnits='userSpaceOnUse' cx='20' cy='15' r='1e38' fx='1e37'>"
    "<stop offset='0.5' stop-color='#0f0'/><stop offset='1' stop-color='#000'/></radialGradient>"
    "<linearGradient id='c' gradientTransform='matrix(1e37 0 0 1e37 1e37 0)' href='#a'/>"
    "<rect width='20' height='30' fill='url(#a)' stroke='url(#c)' stroke-width='3e37'/>"
    "<circle cx='30' cy='15' r='9' fill='url(#b)' stroke='#000' stroke-dasharray='0.01 0.02'/></svg>";

// One random change: bit flips, special bytes, a cut, a repeated piece, an
// inserted piece, or (text formats) a longer number.
Bytes Mutate(const Bytes& source, std::mt19937& rng) {
    Bytes b = source;
    // pick(0) returns 0, so an empty range never takes a modulo by zero.
    auto pick = [&](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
    const int rounds = 1 + static_cast<int>(rng() % 4);
    // One to four changes; the loop stops once a cut has emptied the buffer, since every case
    // indexes into it.
    for (int r = 0; r < rounds && !b.empty(); ++r) {
        // Cases 0 and 1 share the bit flip, making it twice as likely as each other change.
        switch (rng() % 7) {
        case 0:
        case 1:
            b[pick(b.size())] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 2: {
            static const uint8_t kSpecial[] = {0x00, 0xFF, 0x7F, 0x80, 0x01, 0xFE};
            b[pick(b.size())] = kSpecial[pick(sizeof(kSpecial))];
            break;
        }
        case 3:
            b.resize(pick(b.size()));
            break;
        case 4: {
            // from < size, so length is 1..64 and never runs past the end; the copied piece is
            // inserted at a random spot.
            const size_t from = pick(b.size()), length = std::min<size_t>(pick(64) + 1, b.size() - from);
            const Bytes piece(b.begin() + from, b.begin() + from + length);
            b.insert(b.begin() + pick(b.size()), piece.begin(), piece.end());
            break;
        }
        case 5: {
            Bytes piece(pick(16) + 1);
            for (uint8_t& v : piece) v = static_cast<uint8_t>(rng());
            b.insert(b.begin() + pick(b.size()), piece.begin(), piece.end());
            break;
        }
        case 6: {
            // Grow a number: sizes, coordinates and chunk lengths get large.
            for (size_t tries = 0; tries < 16; ++tries) {
                // Up to 16 random positions are tried. The first digit found gets a random digit
                // put before it, so "40" may become "340". If every try misses, this round changes
                // nothing.
                const size_t at = pick(b.size());
                if (b[at] >= '0' && b[at] <= '9') {
                    b.insert(b.begin() + at, static_cast<uint8_t>('0' + rng() % 10));
                    break;
                }
            }
            break;
        }
        }
    }
    return b;
}

}  // namespace

TEST(CodecFuzz, MutatedFilesEndInSuccessOrAnErrorCode) {
    struct Seed {
        const char* what;
        Bytes bytes;
    };
    std::vector<Seed> seeds = {
        {"jpeg", Encode(24, XIMG_JPEG)},
        {"png rgba", Encode(32, XIMG_PNG)},
        {"png rgb", Encode(24, XIMG_PNG)},
        {"palette png", EncodePalettePng()},
        {"svg", Bytes(kSvg, kSvg + sizeof(kSvg) - 1)},
        {"svg gradients", Bytes(kSvgGradients, kSvgGradients + sizeof(kSvgGradients) - 1)},
    };
    for (const Seed& s : seeds) {
        // Each seed loads as it is.
        XBitmapLoadOptions options;
        XBitmap bitmap;
        ASSERT_TRUE(bitmap.LoadFromMemory(options, s.bytes.data(), s.bytes.size())) << s.what;
    }

    // A fixed seed repeats the same inputs on every run, so a reported index can be reproduced.
    std::mt19937 rng(20261212);
    constexpr int kPerSeed = 800;
    int loaded = 0, failed = 0;
    for (const Seed& s : seeds) {
        for (int i = 0; i < kPerSeed; ++i) {
            const Bytes input = Mutate(s.bytes, rng);
            XBitmapLoadOptions options;
            options.allocSpec.maxWidth = 4096;  // keeps a grown size from eating the machine
            options.allocSpec.maxHeight = 4096;
            // The requested depth cycles 0, 24, 32, and every fifth input also asks for 33 x 17,
            // so conversion and scaling see damaged data.
            static const int32_t kDepths[] = {0, 24, 32};
            options.requestedBpp = kDepths[i % 3];
            if (i % 5 == 0) {
                options.requestedWidth = 33;
                options.requestedHeight = 17;
            }
            XBitmap bitmap;
            const bool ok = bitmap.LoadFromMemory(options, input.data(), input.size());
            // A success must yield a non-empty bitmap within the 4096 limit. A failure must leave
            // a nonzero error code rather than a bare false.
            if (ok) {
                ++loaded;
                ASSERT_FALSE(bitmap.IsEmpty()) << s.what << " #" << i;
                ASSERT_GT(bitmap.width, 0);
                ASSERT_LE(bitmap.width, 4096);
            } else {
                ++failed;
                ASSERT_NE(bitmap.error.code, 0u) << s.what << " #" << i;
            }
        }
    }
    // Both outcomes occur, so the mutations reach the decoders.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(failed, 0);
}
