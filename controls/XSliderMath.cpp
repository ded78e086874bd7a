/*
 * Computes a * b / c exactly for signed 64-bit inputs. The magnitudes are multiplied into a
 * 128-bit (hi, lo) pair built from four 32-bit partial products, half the divisor is optionally
 * added for rounding, the pair is divided one bit at a time, and the sign is put back with
 * saturation at the int64 limits. The two public entry points differ only in their rounding and in
 * what they return for a zero divisor.
 */
#include "controls/XSliderMath.h"

#include <climits>

namespace {

// The negation is done in unsigned arithmetic, so INT64_MIN still works: its magnitude 2^63 fits
// in uint64_t.
uint64_t Magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

// (hi, lo) = a * b
void Multiply(uint64_t a, uint64_t b, uint64_t& hi, uint64_t& lo) {
    const uint64_t aLo = a & 0xFFFFFFFFu, aHi = a >> 32, bLo = b & 0xFFFFFFFFu, bHi = b >> 32;
    const uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
    // This sums three terms, each below 2^32, so it cannot overflow; its upper half is the carry
    // into hi.
    const uint64_t middle = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
    lo = (ll & 0xFFFFFFFFu) | (middle << 32);
    hi = hh + (lh >> 32) + (hl >> 32) + (middle >> 32);
}

// Quotient of (hi, lo) / d, saturated to UINT64_MAX; d != 0.
uint64_t Divide(uint64_t hi, uint64_t lo, uint64_t d) {
    // When hi >= d the quotient needs more than 64 bits, so it saturates.
    if (hi >= d) return UINT64_MAX;
    uint64_t remainder = hi, quotient = 0;
    for (int bit = 63; bit >= 0; --bit) {
        const bool carry = (remainder >> 63) != 0;
        remainder = (remainder << 1) | ((lo >> bit) & 1u);
        quotient <<= 1;
        // The carry means the shifted remainder passed 2^64 and is certainly at least d; the
        // unsigned subtraction then wraps to the right value.
        if (carry || remainder >= d) {
            remainder -= d;
            quotient |= 1u;
        }
    }
    return quotient;
}

int64_t Signed(uint64_t magnitude, bool negative) {
    if (negative) return magnitude >= static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(magnitude);
    return magnitude > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(magnitude);
}

int64_t MulDivWide(int64_t a, int64_t b, int64_t c, bool round) {
    const bool negative = ((a < 0) != (b < 0)) != (c < 0);
    uint64_t hi = 0, lo = 0;
    Multiply(Magnitude(a), Magnitude(b), hi, lo);
    const uint64_t d = Magnitude(c);
    if (round) {
        const uint64_t half = d / 2;
        // Adding d/2 to the magnitude rounds halves away from zero: 7 * 1 / 2 becomes (7 + 1) / 2
        // = 4, and -7 * 1 / 2 gives -4.
        lo += half;
        if (lo < half) ++hi;
    }
    const uint64_t q = Divide(hi, lo, d);
    // A zero quotient is never negated.
    return Signed(q, negative && q != 0);
}

}  // namespace

int64_t MulDivRound64(int64_t a, int64_t b, int64_t c) { return c == 0 ? -1 : MulDivWide(a, b, c, true); }

int64_t MulDivTrunc64(int64_t a, int64_t b, int64_t c) { return c == 0 ? 0 : MulDivWide(a, b, c, false); }

int ClampToInt(int64_t value) {
    if (value < INT_MIN) return INT_MIN;
    if (value > INT_MAX) return INT_MAX;
    return static_cast<int>(value);
}
