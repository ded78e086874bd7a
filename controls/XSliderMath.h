#pragma once
// Exact a * b / c for the sliders' ranges: the product is formed in 128 bits,
// so full 32-bit ranges never overflow. Results outside the int64 range
// saturate.
#include <cstdint>

// Windows' MulDiv rounding (halves away from zero); -1 when c is 0.
int64_t MulDivRound64(int64_t a, int64_t b, int64_t c);
// Truncated toward zero; 0 when c is 0.
int64_t MulDivTrunc64(int64_t a, int64_t b, int64_t c);
// The value clamped into the int range.
int ClampToInt(int64_t value);
