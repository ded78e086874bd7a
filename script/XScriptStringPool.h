#pragma once
#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

// Copies of identifier and string-literal texts of every run of one script
// object. Tokens and syntax trees point into it instead of owning their
// texts, so it lives as long as the loaded program: a copy's address never
// changes until Clear. Equal texts share one copy, so running the same text
// again and again adds nothing.
class XScriptStringPool {
public:
    XScriptStringPool() = default;
    XScriptStringPool(const XScriptStringPool&) = delete;
    XScriptStringPool& operator=(const XScriptStringPool&) = delete;

    // A NUL-terminated copy of the text: the one made earlier, or a new one.
    const wchar_t* Add(std::wstring_view text);
    void Clear();
    size_t Count() const { return count_; }

private:
    // Copies are packed into blocks; a block is never moved or resized.
    static constexpr size_t kBlockChars = 16 * 1024;
    std::vector<std::unique_ptr<wchar_t[]>> blocks_;
    size_t used_ = 0;     // characters used in the last block
    size_t capacity_ = 0; // characters in the last block
    size_t count_ = 0;
    std::unordered_set<std::wstring_view> texts_;  // views of the copies
};
