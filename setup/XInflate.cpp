// Raw DEFLATE decoder: a state machine that can stop between any two steps
// when the piece runs out, single-level Huffman tables, and a window that is
// brought up to date once per call from the call's own output.
#include "setup/XInflate.h"
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {
// Base match length for each length symbol 257 to 285, taken at index sym - 257, with the
// kLengthExtra bits added to it. Example: symbol 266 is index 9, base 13 with one extra bit, so it
// gives a length of 13 or 14.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Base distance for distance codes 0 to 29, with the kDistExtra bits added to it. Code 29 has base
// 24577 and 13 extra bits, so it reaches at most 24577 + 8191 = 32768.
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic header sends the three-bit lengths of the code-length alphabet;
// state 12 stores each length at this index of lengths_.
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
// Longest match: the fast path keeps this much room, plus 8 bytes, free in out_, and state 9
// reserves it before copying.
constexpr uint32_t kMaxMatch = 258;

// Used when the constructor gets no allocator; Free releases every block with std::free, so any
// allocator that is given must hand out blocks that free() accepts.
void* DefaultRealloc(void* p, size_t n) { return std::realloc(p, n); }

// The low n bits of a 64-bit word set (n up to 64).
constexpr uint64_t LowBits(int n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }
}  // namespace

XInflate::XInflate(Realloc allocator) : realloc_(allocator ? allocator : DefaultRealloc) { Init(); }

// Sets every field to its starting value without releasing any block. initialised_ ends false, so
// Reset must succeed before Inflate will decode.
void XInflate::Init() {
    state_ = 0;
    fixedLit_ = fixedDist_ = dynLit_ = dynDist_ = codeLen_ = XInflateTable{};
    lit_ = dist_ = nullptr;
    pendingLength_ = 0;
    pendingExtra_ = pendingDistCode_ = 0;
    out_ = nullptr;
    // out_ is allocated later, by Inflate, at this capacity; Reserve doubles it as needed.
    outCapacity_ = kInitialCapacity;
    outCount_ = 0;
    storedLeft_ = 0;
    final_ = finished_ = false;
    hlit_ = hdist_ = hclen_ = 0;
    std::memset(lengths_, 0, sizeof lengths_);
    lengthIndex_ = 0;
    repeatExtra_ = repeatBase_ = repeatValue_ = 0;
    initialised_ = false;
    bits_ = 0;
    bitCount_ = 0;
    window_ = nullptr;
    windowPos_ = 0;
    streamTotal_ = 0;
}

// Releases the tables, the window and the output, and leaves the decoder uninitialised, so Inflate
// returns kNotInitialised until Reset succeeds again.
void XInflate::Free() {
    // Everything was allocated through realloc_, whose blocks free() releases.
    for (XInflateTable* t : {&fixedLit_, &fixedDist_, &dynLit_, &dynDist_, &codeLen_}) {
        std::free(t->entries);
        *t = XInflateTable{};
    }
    std::free(window_);
    window_ = nullptr;
    std::free(out_);
    out_ = nullptr;
    outCount_ = 0;
    initialised_ = false;
}

// Readies the decoder for a new stream. It drops the dynamic and code-length tables but keeps the
// fixed tables and the window block. The window's old bytes stay, but streamTotal_ at zero makes
// any distance that reaches them fail.
bool XInflate::Reset() {
    std::free(dynLit_.entries);
    std::free(dynDist_.entries);
    std::free(codeLen_.entries);
    dynLit_ = dynDist_ = codeLen_ = XInflateTable{};
    lit_ = dist_ = nullptr;
    state_ = 0;
    bits_ = 0;
    bitCount_ = 0;
    finished_ = final_ = false;
    windowPos_ = 0;
    streamTotal_ = 0;
    outCount_ = 0;
    // The window is allocated once and reused; when that allocation fails, initialised_ stays
    // false and Inflate refuses to run.
    if (!window_) window_ = static_cast<uint8_t*>(realloc_(nullptr, kWindowSize));
    initialised_ = window_ != nullptr;
    return initialised_;
}

// Builds a single-level table indexed by the next maxLen input bits, least significant first. Each
// entry holds a symbol and its code length, and slots that no code covers keep length 0. It
// returns false for an oversubscribed or incomplete code, and when allocation fails.
bool XInflate::BuildTable(const uint8_t* lengths, int count, XInflateTable& table, bool oneBitCode) {
    std::free(table.entries);
    table = XInflateTable{};
    int perLength[16] = {};
    int codes = 0, maxLen = 0, minLen = 16;
    for (int i = 0; i < count; ++i) {
        const int len = lengths[i];
        if (!len) continue;
        ++perLength[len];
        ++codes;
        if (len > maxLen) maxLen = len;
        if (len < minLen) minLen = len;
    }
    // A complete prefix code; where a one-bit code is allowed, also no code
    // at all or a single code of one bit (RFC 1951 codes one distance code
    // in one bit, and a block of literals only may have no distance code).
    // Their table is one bit wide, the entries of the missing codes empty.
    if (codes == 0) {
        if (!oneBitCode) return false;
        maxLen = minLen = 1;
    }
    // Kraft check: left counts the unused codes of each length, and a negative value means the
    // code is oversubscribed. Lengths {1,1} leave 0. A single one-bit code, or no code at all,
    // leaves left nonzero, which only oneBitCode accepts.
    int left = 1;
    for (int len = 1; len <= 15; ++len) {
        left = left * 2 - perLength[len];
        if (left < 0) return false;
    }
    if (left != 0 && !(oneBitCode && maxLen == 1)) return false;

    // next[len] is the first canonical code of each length, built from the counts of the shorter
    // lengths. Example: lengths {2,1,3,3} give next[1]=0, next[2]=2 (binary 10) and next[3]=6
    // (binary 110).
    uint32_t next[16] = {};
    uint32_t code = 0;
    for (int len = 1; len <= 15; ++len) {
        code = (code + perLength[len - 1]) << 1;
        next[len] = code;
    }
    const uint32_t size = 1u << maxLen;
    auto* entries = static_cast<XInflateTable::Entry*>(realloc_(nullptr, size * sizeof(XInflateTable::Entry)));
    if (!entries) return false;
    for (uint32_t i = 0; i < size; ++i) entries[i] = {-1, 0};
    for (int sym = 0; sym < count; ++sym) {
        const int len = lengths[sym];
        if (!len) continue;
        // Codes are sent most significant bit first, but the bit buffer fills least significant
        // first, so each code is reversed. Its entry is then repeated every 2^len slots, so every
        // value of the higher, unused bits finds it.
        uint32_t c = next[len]++, rev = 0;
        for (int b = 0; b < len; ++b, c >>= 1) rev = (rev << 1) | (c & 1);
        for (uint32_t i = rev; i < size; i += 1u << len)
            entries[i] = {static_cast<int16_t>(sym), static_cast<uint8_t>(len)};
    }
    table.entries = entries;
    table.minLength = minLen;
    table.maxLength = maxLen;
    table.mask = size - 1;
    table.count = size;
    return true;
}

// Doubles the capacity until `more` bytes fit after outCount_, and also allocates when out_ is
// null. Example: capacity 4096 with 4000 bytes used and 258 asked for grows once, to 8192. On
// failure out_ and outCapacity_ are unchanged.
bool XInflate::Reserve(size_t more) {
    if (outCount_ + more <= outCapacity_ && out_) return true;
    size_t cap = outCapacity_;
    while (cap < outCount_ + more) cap *= 2;
    auto* grown = static_cast<uint8_t*>(realloc_(out_, cap));
    if (!grown) return false;  // the old block stays
    out_ = grown;
    outCapacity_ = cap;
    return true;
}

// Copies the last bytes of this call's output, up to kWindowSize of them, into the circular window
// at windowPos_, wrapping at its end, so that the next call's matches can reach back. Longer
// output copies only its tail, starting at the slot it would have reached. The masking relies on
// kWindowSize being a power of two.
void XInflate::CommitWindow() {
    if (!window_) return;
    size_t n = outCount_;
    const uint8_t* src = out_;
    uint32_t pos = windowPos_;
    if (n > kWindowSize) {
        pos = static_cast<uint32_t>((pos + (n - kWindowSize)) & (kWindowSize - 1));
        src += n - kWindowSize;
        n = kWindowSize;
    }
    const size_t first = n < kWindowSize - pos ? n : kWindowSize - pos;
    std::memcpy(window_ + pos, src, first);
    std::memcpy(window_, src + first, n - first);
    windowPos_ = static_cast<uint32_t>((windowPos_ + outCount_) & (kWindowSize - 1));
    streamTotal_ += outCount_;
}

// Appends `length` bytes from `distance` back; the caller has already reserved the room. When
// distance < length the copy runs byte by byte, so bytes written early are read again: distance 1
// and length 5 repeat the last byte five times.
bool XInflate::CopyMatch(uint32_t length, uint32_t distance) {
    uint8_t* dst = out_ + outCount_;
    if (distance <= outCount_) {
        const uint8_t* src = dst - distance;
        if (distance >= length) {
            std::memcpy(dst, src, length);
        } else {
            for (uint32_t i = 0; i < length; ++i) dst[i] = src[i];
        }
    } else {
        // The first bytes lie in the window, before this call's output.
        for (uint32_t i = 0; i < length; ++i) {
            // at is an offset into this call's output. Negative values count back from the
            // window's write position, so at = -1 is the last byte committed.
            const int64_t at = static_cast<int64_t>(outCount_) + i - distance;
            dst[i] = at < 0 ? window_[(windowPos_ + at) & (kWindowSize - 1)] : out_[at];
        }
    }
    outCount_ += length;
    return true;
}

// Each call starts with outCount_ at zero, so out_ holds only this call's output, and the caller
// must take it before calling again. The window is committed after every run, including one that
// ends in an error.
int XInflate::Inflate(const uint8_t* input, size_t length) {
    outCount_ = 0;
    if (!initialised_) return kNotInitialised;
    if (finished_) return kFinished;
    if (outCapacity_ < 2) return kNoCapacity;
    if (!out_) {
        out_ = static_cast<uint8_t*>(realloc_(nullptr, outCapacity_));
        if (!out_) return kNoMemory;
    }
    const int result = Run(input, length);
    CommitWindow();
    return result;
}

// The state machine works on local copies of bits_ and bitCount_ and stores them back at suspend.
// A step that cannot finish leaves state_ unchanged, so the next call resumes that step with the
// bits it had gathered.
int XInflate::Run(const uint8_t* input, size_t length) {
    const uint8_t* in = input;
    const uint8_t* const end = input + length;
    uint64_t bits = bits_;
    int count = bitCount_;
    int result = kOk;

    // Appends whole input bytes while at least 8 bits of room remain, so count never exceeds 64.
    auto refill = [&] {
        while (count <= 56 && in < end) {
            bits |= static_cast<uint64_t>(*in++) << count;
            count += 8;
        }
    };
    auto drop = [&](int n) {
        bits >>= n;
        count -= n;
    };
    // Takes n bits (n <= 16); false when the piece cannot supply them yet.
    auto take = [&](int n, uint32_t* value) {
        if (count < n) {
            refill();
            if (count < n) return false;
        }
        *value = static_cast<uint32_t>(bits & ((1u << n) - 1));
        drop(n);
        return true;
    };
    // Decodes one symbol: kDecoded, kNeedInput, or kNoCode for bits that are
    // no code of the table (only a one-bit code leaves such bits).
    enum { kNeedInput, kDecoded, kNoCode };
    // An entry whose length fits within count is exact, because the unread high bits take no part
    // in its code. An empty entry only means "no code" once maxLength bits are present; before
    // that, more input could still complete a code.
    auto decode = [&](const XInflateTable& t, int* symbol) {
        if (count < 57) refill();
        if (count < t.minLength) return kNeedInput;
        const XInflateTable::Entry e = t.entries[bits & t.mask];
        if (e.length == 0) return count < t.maxLength ? kNeedInput : kNoCode;
        if (e.length > count) return kNeedInput;
        *symbol = e.symbol;
        drop(e.length);
        return kDecoded;
    };

    for (;;) {
        switch (state_) {
        case 0: {  // block header
            uint32_t v;
            if (!take(3, &v)) goto suspend;
            final_ = v & 1;
            switch (v >> 1) {
            case 0: state_ = 1; break;
            case 1: state_ = 5; break;
            case 2: state_ = 11; break;
            default:
                // With state_ still 0 and the bits pushed back, a further call reads the same type
                // and fails again.
                bits = (bits << 3) | v, count += 3;  // keep the failing step as it was
                result = kBadBlockType;
                goto suspend;
            }
            break;
        }
        case 1:  // stored: to the byte boundary
            // Whole bytes are loaded into the buffer, so count & 7 is the number of bits left in
            // the current byte. Example: after 3 header bits from a fresh byte, 5 bits are
            // dropped.
            drop(count & 7);
            state_ = 2;
            break;
        case 2: {
            uint32_t v;
            if (!take(16, &v)) goto suspend;
            storedLeft_ = v;
            state_ = 3;
            break;
        }
        case 3: {
            uint32_t v;
            if (!take(16, &v)) goto suspend;
            // NLEN must be the ones' complement of LEN: LEN 0x0005 needs NLEN 0xFFFA.
            if (v != (~storedLeft_ & 0xFFFF)) {
                result = kBadStoredLength;
                goto suspend;
            }
            state_ = 4;
            break;
        }
        case 4:
            // count is a multiple of 8 here, so bytes already loaded into the buffer are taken one
            // by one first. The remaining bytes are then copied straight from the input.
            while (storedLeft_ > 0) {
                if (count >= 8) {
                    if (!Reserve(1)) goto nomem;
                    out_[outCount_++] = static_cast<uint8_t>(bits);
                    drop(8);
                    --storedLeft_;
                    continue;
                }
                if (in == end) goto suspend;
                size_t n = static_cast<size_t>(end - in);
                if (n > storedLeft_) n = storedLeft_;
                if (!Reserve(n)) goto nomem;
                std::memcpy(out_ + outCount_, in, n);
                outCount_ += n;
                in += n;
                storedLeft_ -= static_cast<uint32_t>(n);
            }
            state_ = final_ ? 15 : 0;
            break;
        case 5:
            // The fixed tables are built on first use and survive Reset. Their lengths are the
            // fixed code of RFC 1951: 8, 9, 7 and 8 bits for literal/length ranges 0-143, 144-255,
            // 256-279 and 280-287, and 5 bits for all 32 distance codes.
            if (!fixedLit_.entries) {
                uint8_t l[288];
                std::memset(l, 8, 144);
                std::memset(l + 144, 9, 112);
                std::memset(l + 256, 7, 24);
                std::memset(l + 280, 8, 8);
                uint8_t d[32];
                std::memset(d, 5, sizeof d);
                if (!BuildTable(l, 288, fixedLit_) || !BuildTable(d, 32, fixedDist_)) goto nomem;
            }
            lit_ = &fixedLit_;
            dist_ = &fixedDist_;
            state_ = 10;
            break;
        // States 7 to 9 fall through, so a whole length/distance pair completes in one pass when
        // input suffices; each state can still resume on its own.
        case 7: {
            uint32_t v = 0;
            if (pendingExtra_ && !take(pendingExtra_, &v)) goto suspend;
            pendingLength_ += v;
            state_ = 8;
            [[fallthrough]];
        }
        case 8: {
            int sym = 0;
            const int decoded = decode(*dist_, &sym);
            if (decoded == kNeedInput) goto suspend;
            // Distance codes 30 and 31 can appear in the fixed table but are not valid distances.
            if (decoded == kNoCode || sym > 29) {
                result = kBadDistance;
                goto suspend;
            }
            pendingDistCode_ = sym;
            state_ = 9;
            [[fallthrough]];
        }
        case 9: {
            uint32_t v = 0;
            const int extra = kDistExtra[pendingDistCode_];
            if (extra && !take(extra, &v)) goto suspend;
            const uint32_t distance = kDistBase[pendingDistCode_] + v;
            // Nothing before this stream's first byte may be copied.
            if (distance > streamTotal_ + outCount_) {
                // With state_ still 9 and the extra bits pushed back, a further call computes the
                // same distance and fails again.
                bits = (bits << extra) | v, count += extra;
                result = kBadDistance;
                goto suspend;
            }
            // pendingLength_ is at most 258 (base 227 plus five extra bits, or symbol 285's 258),
            // so kMaxMatch of room always covers it.
            if (!Reserve(kMaxMatch)) goto nomem;
            CopyMatch(pendingLength_, distance);
            state_ = 10;
            break;
        }
        case 10:
            for (;;) {
                // Fast path while 8 input bytes and room for a whole match
                // remain: one 8-byte load gives the 48 bits a length and
                // distance can need. Bits above `count` are then the next
                // input bytes themselves, so the next load ORs in the same
                // values; they are cleared before the careful path runs.
                while (end - in >= 8 && outCapacity_ - outCount_ >= kMaxMatch + 8) {
                    if (count <= 56) {
                        uint64_t v;
                        std::memcpy(&v, in, 8);
                        // in advances by the whole bytes that fit above count. With count 13,
                        // (63-13)>>3 = 6 bytes are taken, and count becomes 13|56 = 61 = 13 + 48.
                        bits |= v << count;
                        in += (63 - count) >> 3;
                        count |= 56;
                    }
                    const XInflateTable::Entry e = lit_->entries[bits & lit_->mask];
                    // The end of the block, invalid symbols and bits that are
                    // no code are left to the careful path below.
                    if (e.length == 0 || (e.symbol >= 256 && (e.symbol == 256 || e.symbol > 285))) break;
                    drop(e.length);
                    const int sym = e.symbol;
                    if (sym < 256) {
                        out_[outCount_++] = static_cast<uint8_t>(sym);
                        continue;
                    }
                    const int le = kLengthExtra[sym - 257];
                    const uint32_t length = kLengthBase[sym - 257] + static_cast<uint32_t>(bits & ((1u << le) - 1));
                    drop(le);
                    const XInflateTable::Entry d = dist_->entries[bits & dist_->mask];
                    drop(d.length);
                    if (d.length == 0 || d.symbol > 29) {
                        result = kBadDistance;
                        goto fastExit;
                    }
                    const int de = kDistExtra[d.symbol];
                    const uint32_t distance = kDistBase[d.symbol] + static_cast<uint32_t>(bits & ((1u << de) - 1));
                    drop(de);
                    if (distance > streamTotal_ + outCount_) {
                        result = kBadDistance;
                        goto fastExit;
                    }
                    if (distance >= 8 && distance <= outCount_) {
                        // Whole 8-byte words; each reads only bytes already
                        // written, and the slack after the match absorbs the
                        // last word's overrun.
                        uint8_t* dst = out_ + outCount_;
                        const uint8_t* src = dst - distance;
                        uint8_t* const stop = dst + length;
                        // Example: a 3-byte match at distance 8 still copies 8 bytes, writing 5
                        // past the match into the slack, where the next output overwrites them.
                        do {
                            std::memcpy(dst, src, 8);
                            dst += 8;
                            src += 8;
                        } while (dst < stop);
                        outCount_ += length;
                    } else {
                        CopyMatch(length, distance);
                    }
                }
                // refill ORs new bytes in at position count, which needs the bits above count to
                // be zero.
                bits &= LowBits(count);
                int sym = 0;
                const int decoded = decode(*lit_, &sym);
                if (decoded == kNeedInput) goto suspend;
                if (decoded == kNoCode) {
                    result = kBadSymbol;
                    goto suspend;
                }
                if (sym < 256) {
                    // Literals reserve room only when out_ is full.
                    if (outCount_ >= outCapacity_ && !Reserve(1)) goto nomem;
                    out_[outCount_++] = static_cast<uint8_t>(sym);
                    continue;
                }
                if (sym == 256) {
                    state_ = final_ ? 15 : 0;
                    break;
                }
                if (sym > 285) {
                    result = kBadSymbol;
                    goto suspend;
                }
                // The length is parked in pendingLength_ and pendingExtra_ for state 7, which may
                // have to wait for its extra bits.
                pendingLength_ = kLengthBase[sym - 257];
                pendingExtra_ = kLengthExtra[sym - 257];
                state_ = 7;
                break;
            }
            break;
        case 11: {
            uint32_t v;
            if (!take(14, &v)) goto suspend;
            // HLIT, HDIST and HCLEN take 5, 5 and 4 bits; fourteen zero bits give 257, 1 and 4.
            hlit_ = static_cast<int>(v & 31) + 257;
            hdist_ = static_cast<int>((v >> 5) & 31) + 1;
            hclen_ = static_cast<int>(v >> 10) + 4;
            // Values up to 288 and 32 fit in the fields but exceed the valid symbol counts.
            if (hlit_ > 286 || hdist_ > 30) {
                result = kBadHeader;
                goto suspend;
            }
            std::free(dynLit_.entries);
            std::free(dynDist_.entries);
            dynLit_ = dynDist_ = XInflateTable{};
            std::memset(lengths_, 0, sizeof lengths_);
            lengthIndex_ = 0;
            state_ = 12;
            break;
        }
        case 12:
            // Lengths that the header does not send stay zero from the memset in state 11.
            while (lengthIndex_ < hclen_) {
                uint32_t v;
                if (!take(3, &v)) goto suspend;
                lengths_[kCodeLengthOrder[lengthIndex_++]] = static_cast<uint8_t>(v);
            }
            // Built without oneBitCode, so this code must be complete; that is why kNoCode cannot
            // occur in state 13.
            if (!BuildTable(lengths_, 19, codeLen_)) {
                result = kBadCodeLengths;
                goto suspend;
            }
            std::memset(lengths_, 0, sizeof lengths_);
            lengthIndex_ = 0;
            state_ = 13;
            break;
        case 13:
            // Literal/length and distance lengths share one array because a repeat may cross from
            // one to the other; they are split at hlit_ when the tables are built.
            while (lengthIndex_ < hlit_ + hdist_) {
                int sym = 0;
                const int decoded = decode(codeLen_, &sym);
                if (decoded == kNeedInput) goto suspend;
                if (decoded == kNoCode) {  // not met: the code-length code is complete
                    result = kBadCodeLengths;
                    goto suspend;
                }
                if (sym < 16) {
                    lengths_[lengthIndex_++] = static_cast<uint8_t>(sym);
                    continue;
                }
                if (sym == 16) {
                    // Copying the previous length needs one.
                    if (lengthIndex_ == 0) {
                        result = kBadCodeLengths;
                        goto suspend;
                    }
                    repeatExtra_ = 2, repeatBase_ = 3;
                    // Example: previous length 8, symbol 16 and extra bits 1 repeat the 8 four
                    // times.
                    repeatValue_ = lengths_[lengthIndex_ - 1];
                } else if (sym == 17) {
                    repeatExtra_ = 3, repeatBase_ = 3, repeatValue_ = 0;
                } else {
                    // Symbol 18 repeats zero 11 to 138 times.
                    repeatExtra_ = 7, repeatBase_ = 11, repeatValue_ = 0;
                }
                state_ = 14;
                break;
            }
            // A repeat code leaves the loop with state 14 set; the tables are built only after
            // every length has arrived.
            if (state_ == 14) break;
            // A block without an end-of-block code could never end.
            if (lengths_[256] == 0 || !BuildTable(lengths_, hlit_, dynLit_, true) ||
                !BuildTable(lengths_ + hlit_, hdist_, dynDist_, true)) {
                result = kBadCodeLengths;
                goto suspend;
            }
            std::free(codeLen_.entries);
            codeLen_ = XInflateTable{};
            lit_ = &dynLit_;
            dist_ = &dynDist_;
            state_ = 10;
            break;
        case 14: {
            uint32_t v;
            if (!take(repeatExtra_, &v)) goto suspend;
            int n = repeatBase_ + static_cast<int>(v);
            // A repeat ends at the last length at most.
            if (lengthIndex_ + n > hlit_ + hdist_) {
                bits = (bits << repeatExtra_) | v, count += repeatExtra_;  // keep the failing step as it was
                result = kBadCodeLengths;
                goto suspend;
            }
            while (n-- > 0) lengths_[lengthIndex_++] = static_cast<uint8_t>(repeatValue_);
            state_ = 13;
            break;
        }
        // Once finished_ is set, Inflate returns kFinished until Reset; bits left over after the
        // final block are not read.
        case 15: finished_ = true; goto suspend;
        default: result = kNotInitialised; goto suspend;
        }
    }

fastExit:
    // Clears the high bits that the fast path's loads may have set, as the careful path does.
    bits &= LowBits(count);
    goto suspend;
nomem:
    // Dropping this call's output also keeps CommitWindow from advancing the window or
    // streamTotal_.
    outCount_ = 0;  // this call's bytes are dropped
    result = kNoMemory;
suspend:
    bits_ = bits;
    bitCount_ = count;
    return result;
}
