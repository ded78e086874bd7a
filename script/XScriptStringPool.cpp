/*
 * Add returns the earlier copy of an equal text, or appends a NUL-terminated copy to the last
 * block.
 */
#include "script/XScriptStringPool.h"

#include <algorithm>

const wchar_t* XScriptStringPool::Add(std::wstring_view text)
{
    if (auto found = texts_.find(text); found != texts_.end()) return found->data();
    const size_t need = text.size() + 1;
    // The old block's tail is left unused, and a text longer than a block gets its own block:
    // 20000 characters take a block of exactly 20001.
    if (blocks_.empty() || capacity_ - used_ < need) {
        capacity_ = std::max(kBlockChars, need);
        blocks_.push_back(std::make_unique<wchar_t[]>(capacity_));
        used_ = 0;
    }
    wchar_t* copy = blocks_.back().get() + used_;
    std::copy(text.begin(), text.end(), copy);
    copy[text.size()] = L'\0';
    used_ += need;
    ++count_;
    texts_.insert(std::wstring_view(copy, text.size()));
    return copy;
}

void XScriptStringPool::Clear()
{
    texts_.clear();
    blocks_.clear();
    used_ = 0;
    capacity_ = 0;
    count_ = 0;
}
