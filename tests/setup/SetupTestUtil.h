#pragma once
// Helpers of the setup tests: the fixture folder made by make_fixtures.py,
// test data and a little-endian bit writer for hand-made deflate streams.
#include <windows.h>
#include <cstdint>
#include <random>
#include <string>
#include <vector>
#include "foundation/XOwners.h"
#include "setup/SetupPath.h"
#include "setup/SetupSafeFiles.h"
#include "tests/support/TestSupport.h"

namespace setuptest {

#ifdef NF_SETUP_FIXTURES
inline std::wstring Fixture(const wchar_t* name) { return SlashesToBackslashes(L"" NF_SETUP_FIXTURES L"\\" + std::wstring(name)); }
#else
inline std::wstring Fixture(const wchar_t* name) { return SlashesToBackslashes(L".\\" + std::wstring(name)); }
#endif

inline std::vector<uint8_t> ReadFixture(const wchar_t* name) { return nftest::ReadFileBytes(Fixture(name)); }

// A case folder of make_link_fixtures.py (folders holding links that lead
// out of them), by its final path: the build folder may lie below a link.
inline std::wstring LinkFixture(const wchar_t* name) {
#ifdef NF_SETUP_LINK_FIXTURES
    const std::wstring base = SlashesToBackslashes(L"" NF_SETUP_LINK_FIXTURES);
#else
    const std::wstring base = L".";
#endif
    XHandle dir(::CreateFileW(base.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return (dir ? FinalPathOfHandle(dir) : base) + L"\\" + name;
}

// Text-like bytes (words and line breaks) and random bytes, fixed seeds.
inline std::vector<uint8_t> TextBytes(size_t n, uint32_t seed) {
    static const char* words[] = {"capture ", "window ", "region ", "setup ", "image\r\n", "folder ", "nimbra ", "focus "};
    std::mt19937 r(seed);
    std::vector<uint8_t> out;
    while (out.size() < n) {
        const char* w = words[r() % 8];
        out.insert(out.end(), w, w + strlen(w));
    }
    out.resize(n);
    return out;
}
inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 r(seed);
    std::vector<uint8_t> out(n);
    for (auto& b : out) b = static_cast<uint8_t>(r());
    return out;
}

// Writes deflate bit fields, least significant bit first.
class BitWriter {
public:
    void Bits(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
    }
    // A Huffman code goes out most significant bit first.
    void Code(uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
    }
    void AlignToByte() {
        while (used_) Bit(0);
    }
    const std::vector<uint8_t>& Bytes() {
        if (used_) {
            bytes_.push_back(cur_);
            cur_ = 0;
            used_ = 0;
        }
        return bytes_;
    }

private:
    void Bit(uint32_t b) {
        cur_ |= static_cast<uint8_t>(b << used_);
        if (++used_ == 8) {
            bytes_.push_back(cur_);
            cur_ = 0;
            used_ = 0;
        }
    }
    std::vector<uint8_t> bytes_;
    uint8_t cur_ = 0;
    int used_ = 0;
};

}  // namespace setuptest

namespace setuptest {

// One mutation of a valid input: flipped bits, overwritten bytes, a cut or a
// duplicated span, chosen by the generator (fixed seed in the callers).
inline std::vector<uint8_t> Mutate(const std::vector<uint8_t>& in, std::mt19937& r) {
    std::vector<uint8_t> out = in;
    if (out.empty()) return out;
    switch (r() % 4) {
    case 0:
        for (int i = 0, n = 1 + static_cast<int>(r() % 4); i < n; ++i) out[r() % out.size()] ^= static_cast<uint8_t>(1u << (r() % 8));
        break;
    case 1:
        for (int i = 0, n = 1 + static_cast<int>(r() % 3); i < n; ++i) out[r() % out.size()] = static_cast<uint8_t>(r());
        break;
    case 2:
        out.resize(r() % out.size());
        break;
    default: {
        const size_t at = r() % out.size(), n = std::min<size_t>(1 + r() % 16, out.size() - at);
        out.insert(out.begin() + static_cast<ptrdiff_t>(r() % out.size()), in.begin() + static_cast<ptrdiff_t>(at),
                   in.begin() + static_cast<ptrdiff_t>(at + n));
        break;
    }
    }
    return out;
}

}  // namespace setuptest
