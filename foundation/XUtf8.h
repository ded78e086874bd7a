#pragma once
// UTF-8 and UTF-16 conversion of whole texts, as file formats, headers and
// URLs need it. Invalid sequences become U+FFFD (UTF-8 to UTF-16) or the
// encoding of U+FFFD (a lone surrogate to UTF-8).
#include <string>
#include <string_view>

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
