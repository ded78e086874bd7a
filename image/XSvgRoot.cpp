/*
 * Decides whether a text begins with an <svg> root element and reads its size from the start tag
 * without a full XML parse. ReadSvgRoot skips a byte-order mark and the prolog, scans the tag's
 * attributes and keeps width, height and viewBox. It then converts the two lengths through
 * ParseSvgAbsoluteLength and falls back to the viewBox size for either one.
 */
#include "image/XSvgRoot.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool StartsWith(const char* p, const char* end, const char* prefix) {
    const size_t n = std::strlen(prefix);
    // Checks the remaining length first, so memcmp never reads past end.
    return static_cast<size_t>(end - p) >= n && std::memcmp(p, prefix, n) == 0;
}

// Position just after the first occurrence of the marker, or null.
const char* SkipPast(const char* p, const char* end, const char* marker) {
    const size_t n = std::strlen(marker);
    // Stops once fewer than n bytes remain, so an unterminated comment or processing instruction
    // gives null and the caller rejects the text.
    for (; static_cast<size_t>(end - p) >= n; ++p)
        if (std::memcmp(p, marker, n) == 0) return p + n;
    return nullptr;
}

// "<!DOCTYPE ...>" may hold an internal subset in brackets that contains ">".
const char* SkipDoctype(const char* p, const char* end) {
    // Bracket depth; in "<!DOCTYPE svg [<!ENTITY a '>'>]>" only the last '>' ends it, and an
    // unmatched ']' is ignored.
    int brackets = 0;
    for (; p < end; ++p) {
        if (*p == '[') ++brackets;
        else if (*p == ']' && brackets > 0) --brackets;
        else if (*p == '>' && brackets == 0) return p + 1;
    }
    return nullptr;
}

const char* SkipSpaces(const char* p, const char* end) {
    while (p < end && IsSpace(*p)) ++p;
    return p;
}

bool ParseNumber(const char*& p, const char* end, float& value) {
    if (p < end && *p == '+') ++p;  // from_chars takes no plus sign
    auto [next, ec] = std::from_chars(p, end, value);
    // Out-of-range numbers fail through ec, and "inf" or "nan", which from_chars reads, fail
    // through isfinite.
    if (ec != std::errc() || !std::isfinite(value)) return false;
    p = next;
    return true;
}

// viewBox="min-x min-y width height", separated by spaces and/or commas.
bool ParseViewBoxSize(const std::string& text, float& width, float& height) {
    const char* p = text.data();
    const char* end = p + text.size();
    float v[4];
    for (int i = 0; i < 4; ++i) {
        p = SkipSpaces(p, end);
        // One comma may sit between numbers, so "0,0 100,50" gives 100 by 50.
        if (i > 0 && p < end && *p == ',') p = SkipSpaces(p + 1, end);
        if (!ParseNumber(p, end, v[i])) return false;
    }
    // Zero or negative sizes are rejected; text after the fourth number is not checked.
    if (v[2] <= 0 || v[3] <= 0) return false;
    width = v[2];
    height = v[3];
    return true;
}

}  // namespace

bool ParseSvgAbsoluteLength(const std::string& value, float& pixels) {
    const char* p = SkipSpaces(value.data(), value.data() + value.size());
    const char* end = value.data() + value.size();
    while (end > p && IsSpace(end[-1])) --end;
    float number = 0;
    if (!ParseNumber(p, end, number)) return false;
    // The unit is all text after the number and must match exactly, so "PX" or "%" fail; "12pt"
    // gives 12 × 96 / 72 = 16 pixels.
    const std::string unit(p, end);
    static const struct {
        const char* name;
        float factor;
    } kUnits[] = {
        {"", 1.0f},    {"px", 1.0f}, {"pt", 96.0f / 72.0f}, {"pc", 16.0f}, {"mm", 96.0f / 25.4f}, {"cm", 96.0f / 2.54f},
        {"in", 96.0f},
    };
    for (const auto& u : kUnits) {
        if (unit == u.name) {
            pixels = number * u.factor;
            // A finite number can still overflow once scaled; that case is rejected here.
            return std::isfinite(pixels);
        }
    }
    return false;
}

bool ReadSvgRoot(const char* text, size_t length, XSvgRootSize& size) {
    // Cleared first so every failed return leaves both sizes at zero.
    size = {};
    if (!text) return false;
    const char* p = text;
    const char* end = text + length;
    if (StartsWith(p, end, "\xEF\xBB\xBF")) p += 3;

    // Prolog: declaration, processing instructions, comments, DOCTYPE.
    for (;;) {
        p = SkipSpaces(p, end);
        if (p >= end || *p != '<') return false;
        if (StartsWith(p, end, "<?")) p = SkipPast(p + 2, end, "?>");
        else if (StartsWith(p, end, "<!--")) p = SkipPast(p + 4, end, "-->");
        else if (StartsWith(p, end, "<!")) p = SkipDoctype(p + 2, end);
        else break;
        if (!p) return false;
    }

    // The root's name must be exactly "svg" (the parser knows no prefixes).
    ++p;
    if (!StartsWith(p, end, "svg")) return false;
    p += 3;
    // The name must end here, so "<svgx" and "<svg:a" are rejected.
    if (p >= end || !(IsSpace(*p) || *p == '>' || *p == '/')) return false;

    std::string width, height, viewBox;
    bool hasWidth = false, hasHeight = false, hasViewBox = false;
    for (;;) {
        p = SkipSpaces(p, end);
        if (p >= end) return false;  // the start tag never ends
        if (*p == '>' || StartsWith(p, end, "/>")) break;
        const char* nameStart = p;
        while (p < end && !IsSpace(*p) && *p != '=' && *p != '>' && *p != '/') ++p;
        const std::string name(nameStart, p);
        p = SkipSpaces(p, end);
        if (p >= end || *p != '=') {
            // Without this step a lone '/' would never be consumed and the loop would not advance.
            if (name.empty()) ++p;  // a stray "/" inside the tag
            continue;               // an attribute without a value
        }
        p = SkipSpaces(p + 1, end);
        if (p >= end || (*p != '"' && *p != '\'')) return false;
        const char quote = *p++;
        const char* valueStart = p;
        while (p < end && *p != quote) ++p;
        if (p >= end) return false;
        const std::string value(valueStart, p);
        ++p;
        // Names match case-sensitively, and a repeated attribute overwrites the earlier value.
        if (name == "width") {
            width = value;
            hasWidth = true;
        } else if (name == "height") {
            height = value;
            hasHeight = true;
        } else if (name == "viewBox") {
            viewBox = value;
            hasViewBox = true;
        }
    }

    float boxWidth = 0, boxHeight = 0;
    // An unreadable viewBox leaves both box sizes at zero, since its result is ignored.
    if (hasViewBox) ParseViewBoxSize(viewBox, boxWidth, boxHeight);
    // An absolute length is the size; a relative, missing or unreadable one
    // falls back to the viewBox, the only thing it could be resolved against.
    if (!hasWidth || !ParseSvgAbsoluteLength(width, size.width)) size.width = boxWidth;
    if (!hasHeight || !ParseSvgAbsoluteLength(height, size.height)) size.height = boxHeight;
    return true;
}
