// Format detection from the first bytes of a stream (and, for formats whose
// signature is weak, the file name's extension).
#include "image/BuildTraits.h"
#include "image/XBitmapCodec.h"
#include <cstring>
#include <string>

namespace {

// A bounds-checked view of the first bytes: every reader below returns false or 0 instead of
// reading past n, so a short buffer simply fails the test it is given.
struct Bytes {
    const uint8_t* p;
    size_t n;

    // Matches only when the whole signature lies inside the buffer; an offset near the end gives
    // false, never a partial compare.
    bool At(size_t offset, const void* sig, size_t len) const {
        return offset + len <= n && memcmp(p + offset, sig, len) == 0;
    }
    // Takes the length from strlen, so a signature holding a zero byte must use the three-argument
    // form, as the "\x00MRM" and "MM\x00\x2A" tests do.
    bool At(size_t offset, const char* sig) const { return At(offset, sig, strlen(sig)); }
    // Big-endian reads; a value that would pass the end reads as 0, which the format checks then
    // reject as a zero size or a wrong version.
    uint16_t Be16(size_t o) const { return o + 2 <= n ? static_cast<uint16_t>(p[o] << 8 | p[o + 1]) : 0; }
    uint32_t Be32(size_t o) const {
        return o + 4 <= n ? (uint32_t(p[o]) << 24 | uint32_t(p[o + 1]) << 16 | uint32_t(p[o + 2]) << 8 | p[o + 3]) : 0;
    }
    // Little-endian, used by the TGA header; 0 when out of range.
    uint16_t Le16(size_t o) const { return o + 2 <= n ? static_cast<uint16_t>(p[o] | p[o + 1] << 8) : 0; }
};

// The part of the name from its last '.', upper-cased (ASCII), or empty.
std::wstring Extension(const wchar_t* fileName) {
    if (!fileName) return {};
    const wchar_t* dot = wcsrchr(fileName, L'.');
    // Searches for a separator only after the last dot, so "C:\pics.v2\photo" yields empty: that
    // dot belongs to a folder, not to the file name.
    const wchar_t* slash = wcspbrk(dot ? dot : fileName, L"\\/");
    if (!dot || slash) return {};
    std::wstring e = dot;
    // Upper-cases only a to z, so the comparisons below ignore case for ASCII extensions only.
    for (auto& c : e)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
    return e;
}

// The whitespace that must follow a PNM magic number.
bool IsPnmSpace(uint8_t c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Maps a camera raw extension to its format code, or 0 when it is not listed; the caller asks only
// for files starting with "II" or "MM".
int RawByExtension(const std::wstring& ext) {
    static const struct {
        const wchar_t* ext;
        int code;
    } table[] = {
        {L".DNG", XIMG_RAW_DNG}, {L".CR2", XIMG_RAW_CR2}, {L".CRW", XIMG_RAW_CRW}, {L".NEF", XIMG_RAW_NEF},
        {L".NRW", XIMG_RAW_NRW}, {L".ORF", XIMG_RAW_ORF}, {L".RW2", XIMG_RAW_RW2}, {L".PEF", XIMG_RAW_PEF},
        {L".SR2", XIMG_RAW_SR2}, {L".SRW", XIMG_RAW_SRW}, {L".3FR", XIMG_RAW_3FR}, {L".ARW", XIMG_RAW_ARW},
        {L".ERF", XIMG_RAW_ERF}, {L".KDC", XIMG_RAW_KDC}, {L".MEF", XIMG_RAW_MEF}, {L".MOS", XIMG_RAW_MOS},
    };
    for (const auto& t : table)
        if (ext == t.ext) return t.code;
    return 0;
}

// Besides the four-byte signature, requires version 1 or 2, non-zero 32-bit values at offsets 14
// and 18, and a 16-bit value at offset 24 of at most 9.
bool IsPsd(const Bytes& b) {
    if (!b.At(0, "8BPS")) return false;
    uint16_t version = b.Be16(4);
    return (version == 1 || version == 2) && b.Be32(14) != 0 && b.Be32(18) != 0 && b.Be16(24) <= 9;
}

// Reads bytes 0 to 3 without checks; the caller's 26-byte minimum keeps them inside the buffer.
// Version 1 is refused, so 0, 2, 3, 4 and 5 pass.
bool IsPcx(const Bytes& b) {
    uint8_t version = b.p[1], encoding = b.p[2], bits = b.p[3];
    return b.p[0] == 0x0A && version < 6 && version != 1 && encoding < 2 &&
           (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

// There is no magic number, so the caller tries this only for a .TGA name; the unchecked reads up
// to offset 16 rely on the 26-byte minimum.
bool IsTga(const Bytes& b) {
    uint8_t type = b.p[2], depth = b.p[16];
    uint16_t mapLength = b.Le16(5), w = b.Le16(12), h = b.Le16(14);
    bool typeOk = (type >= 1 && type <= 3) || (type >= 9 && type <= 11);
    bool depthOk = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    return w != 0 && h != 0 && mapLength <= 256 && depthOk && typeOk;
}

bool IsPnmExtension(const std::wstring& ext) {
    return ext == L".PPM" || ext == L".PGM" || ext == L".PBM" || ext == L".PNM";
}

// ---- EBML (Matroska / WebM) ----

// Reads a variable-length integer; the marker bit is kept for ids and
// removed for sizes. False when it does not fit in the buffer.
bool ReadVint(const Bytes& b, size_t& pos, uint64_t& value, bool keepMarker) {
    if (pos >= b.n) return false;
    uint8_t first = b.p[pos];
    // The length is one plus the count of leading zero bits in the first byte: 0x42 has one, so
    // its value takes two bytes. A zero first byte gives len 9 and is rejected.
    int len = 1;
    while (len <= 8 && !(first & (0x80 >> (len - 1)))) ++len;
    if (len > 8 || pos + len > b.n) return false;
    // Example: bytes 42 82 read as an id keep the marker and give 0x4282; read as a size, 0x42 &
    // (0xFF >> 2) leaves 0x02.
    uint64_t v = keepMarker ? first : (first & (0xFF >> len));
    for (int i = 1; i < len; ++i) v = v << 8 | b.p[pos + i];
    pos += len;
    value = v;
    return true;
}

// Walks elements from offset 0, filling docType from element 0x4282 and codec from element 0x86,
// and classifies the file from those two strings.
int DetectEbml(const Bytes& b) {
    if (!b.At(0, "\x1A\x45\xDF\xA3", 4)) return 0;
    std::string docType;
    std::string codec;
    size_t pos = 0;
    // Master elements whose children we step into: EBML header, Segment,
    // Tracks and TrackEntry. Everything else is skipped by its size.
    while (pos < b.n && codec.empty()) {
        // The loop ends once a codec is found, so only the first track's codec decides the result.
        uint64_t id = 0, size = 0;
        if (!ReadVint(b, pos, id, true) || !ReadVint(b, pos, size, false)) break;
        bool master = id == 0x1A45DFA3 || id == 0x18538067 || id == 0x1654AE6B || id == 0xAE;
        // A master element's size is not skipped, so the next read lands on its first child.
        if (master) continue;
        if (size > b.n - pos) size = b.n - pos;  // unknown or truncated size: what the buffer holds
        if (id == 0x4282) docType.assign(reinterpret_cast<const char*>(b.p + pos), static_cast<size_t>(size));
        if (id == 0x86) codec.assign(reinterpret_cast<const char*>(b.p + pos), static_cast<size_t>(size));
        pos += static_cast<size_t>(size);
    }
    // A webm document with any other codec gives 0, not Matroska.
    if (docType.compare(0, 4, "webm") == 0 && docType.size() >= 4) {
        if (codec.compare(0, 4, "V_AV") == 0) return XIMG_WEBM_AV1;
        if (codec.compare(0, 5, "V_VP8") == 0 || codec.compare(0, 5, "V_VP9") == 0) return XIMG_WEBM_VP;
        return 0;
    }
    // A matroska document is reported whatever its codec.
    if (docType.compare(0, 8, "matroska") == 0 && docType.size() >= 8) return XIMG_MATROSKA;
    return 0;
}

// ---- ISO base media ("ftyp") ----

bool BrandIn(const uint8_t* brand, const char* const* list) {
    // The list ends at nullptr; each entry is compared on exactly four bytes, so brands padded
    // with spaces must keep their spaces.
    for (; *list; ++list)
        if (memcmp(brand, *list, 4) == 0) return true;
    return false;
}

int DetectFtyp(const Bytes& b) {
    if (!b.At(4, "ftyp")) return 0;
    static const char* const video[] = {"qt  ", "M4V ", "wmf ", "mp41", "mp42", "avc1", "k3g1", "mmp4",
                                        "iso5", "isom", "MSNV", "NDSC", "NDSH", "NDXH", "NDSM", "NDXM",
                                        "NDXP", "3gp1", "3gp2", "3gp3", "3gp4", "3gp5", "3gp6", "3gp7",
                                        "3ge6", "3ge7", "3gg6", "3gs7", "3g2a", "3g2b", "3g2c", nullptr};
    static const char* const heifMajor[] = {"msf1", "heic", "hevc", "heim", "hevm", "heis", "hevs", "heix", nullptr};
    static const char* const heifCompat[] = {"heic", "heix", "hevc", "heim", "heis", "hevm", "hevs", nullptr};
    static const char* const avif[] = {"avif", "avis", nullptr};
    if (b.n < 12) return 0;
    const uint8_t* major = b.p + 8;
    // The order of these tests settles ties: a major brand "isom" gives MP4 even when a HEIF or
    // AVIF brand is listed as compatible.
    if (BrandIn(major, video)) return XIMG_MP4;
    if (memcmp(major, "crx ", 4) == 0) return XIMG_RAW_CR3;
    if (BrandIn(major, heifMajor)) return XIMG_HEIF;
    if (memcmp(major, "XAVC", 4) == 0) return XIMG_XAVC;
    if (BrandIn(major, avif)) return XIMG_AVIF;
    // Compatible brands follow the minor version, up to the box's end.
    uint32_t boxSize = b.Be32(0);
    // A box size below 16 or beyond the buffer falls back to the buffer's end.
    size_t end = boxSize >= 16 && boxSize <= b.n ? boxSize : b.n;
    bool mif1 = memcmp(major, "mif1", 4) == 0;
    int count = 0;
    // At most ten compatible brands are looked at and the first HEIF or AVIF one wins: major
    // "mif1" with compatible "miaf", "avif" returns AVIF at offset 20.
    for (size_t o = 16; o + 4 <= end && count < 10; o += 4, ++count) {
        const uint8_t* brand = b.p + o;
        if (BrandIn(brand, heifCompat)) return XIMG_HEIF;
        if (BrandIn(brand, avif)) return XIMG_AVIF;
        if (memcmp(brand, "mif1", 4) == 0) mif1 = true;
    }
    // "mif1" without a more specific brand still counts as HEIF.
    return mif1 ? XIMG_HEIF : 0;
}

// Counts as text only when no byte is below 9, so any NUL or low control byte rules SVG out;
// "<svg" may then appear anywhere in the buffer.
bool IsSvg(const Bytes& b) {
    for (size_t i = 0; i < b.n; ++i)
        if (b.p[i] < 9) return false;
    for (size_t i = 0; i + 4 <= b.n; ++i)
        if (memcmp(b.p + i, "<svg", 4) == 0) return true;
    return false;
}

}  // namespace

int32_t DetectImageFormat(const uint8_t* bytes, size_t length, const wchar_t* fileName) {
    // The 26-byte minimum is what lets the helpers read fixed offsets such as p[16] without
    // checks.
    if (!bytes || length < 26) return XIMG_NONE;
    const Bytes b{bytes, length};
    const std::wstring ext = Extension(fileName);
    // With no name, PCX is tried, since there is no extension to contradict it.
    const bool hasName = fileName && *fileName;

    if (b.At(0, "\xFF\xD8\xFF", 3)) return XIMG_JPEG;
    // A PNG signature followed by neither chunk name falls through to the later tests.
    if (b.At(0, "\x89PNG\r\n\x1A\n", 8)) {
        if (b.At(12, "IHDR")) return XIMG_PNG;
        if (b.At(12, "CgBI")) return XIMG_PNG_CGBI;
    }
    if (b.At(0, "BM")) return XIMG_BMP;
    if (b.At(0, "II\xBC\x01", 4)) return XIMG_JXR;
    if (b.At(0, "GIF89a") || b.At(0, "GIF87a")) return XIMG_GIF;
    // Runs before the TIFF test because TIFF-based raw files share its header: "II*\0" named .NEF
    // gives XIMG_RAW_NEF.
    if (b.At(0, "II") || b.At(0, "MM")) {
        if (int raw = RawByExtension(ext)) return raw;
    }
    if (b.At(0, "MM\x00\x2A", 4) || b.At(0, "MM\x00\x2B", 4) || b.At(0, "II\x2A\x00", 4) || b.At(0, "II\x2B\x00", 4))
        return XIMG_TIFF;
    if (b.At(4, "jP  ")) return XIMG_JP2;
    if (b.At(0, "\xFF\x4F\xFF\x51", 4)) return XIMG_J2K;
    if (IsPsd(b)) return XIMG_PSD;
    // With a name, PCX needs the .PCX extension; a name without an extension never matches.
    if ((!hasName || ext == L".PCX") && IsPcx(b)) return XIMG_PCX;
    if (ext == L".TGA" && IsTga(b)) return XIMG_TGA;
    if (b.At(0, "RIFF") && b.At(8, "WEBP")) return XIMG_WEBP;
    if (b.At(0, "BPG\xFB", 4)) return XIMG_BPG;
    if (b.At(0, "DDS \x7C\x00\x00\x00", 8)) return XIMG_DDS;
    // PNM needs one of four extensions, then "P", a digit 1 to 7 and whitespace, as in "P6\n".
    if (IsPnmExtension(ext)) {
        if (b.p[0] == 'P' && b.p[1] >= '1' && b.p[1] <= '7' && IsPnmSpace(b.p[2])) return XIMG_PNM;
        // The same header in UTF-16LE after an FF FE byte-order mark, each character followed by a
        // zero byte.
        if (b.p[0] == 0xFF && b.p[1] == 0xFE && b.p[2] == 'P' && b.p[3] == 0 && b.p[4] >= '1' && b.p[4] <= '7' &&
            b.p[5] == 0 && IsPnmSpace(b.p[6]) && b.p[7] == 0)
            return XIMG_PNM_UTF16;
    }
    if (b.At(0, "FUJIFILMCCD-RAW ")) return XIMG_RAW_FUJI;
    if (b.At(0, "FOV") && ext == L".X3F") return XIMG_RAW_SIGMA;
    if (b.At(0, "\x00MRM", 4) && ext == L".MRW") return XIMG_RAW_MINOLTA;
    if (b.At(0, "CSFCHUNK") && b.At(16, "\x00\x00\x00\x00\x00\x00\x00\x18", 8)) return XIMG_CSF;
    if (b.At(0, "\x53\x80\xF6\x34", 4)) return XIMG_CODE20;
    if (b.At(0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11", 8)) return XIMG_ASF;
    if (b.At(0, "RIFF") && b.At(8, "AVI ")) return XIMG_AVI;
    // The first box of these files has one of these types at offset 4.
    if (b.At(4, "free") || b.At(4, "skip") || b.At(4, "mdat") || b.At(4, "moov")) return XIMG_QUICKTIME;
    if (b.At(0, "\x00\x00\x00", 3) && (b.At(4, "wide") || b.At(4, "pnot"))) return XIMG_QUICKTIME;
    if (int ebml = DetectEbml(b)) return ebml;
    if (int iso = DetectFtyp(b)) return iso;
    if (b.At(0, "qoif")) return XIMG_QOI;
    if (b.At(0, "\x76\x2F\x31\x01", 4) && b.p[4] == 2) return XIMG_EXR;
    // SVG is text, so it is tried last, only when the build enables it and the name has no
    // extension or .SVG.
    if (xbuild::kDetectSvg && (ext.empty() || ext == L".SVG") && IsSvg(b)) return XIMG_SVG;
    return XIMG_NONE;
}
