#include "script/XScriptStringPool.h"

#include <algorithm>

const wchar_t* XScriptStringPool::Add(std::wstring_view text)
{
    auto copy = std::make_unique<wchar_t[]>(text.size() + 1);
    std::copy(text.begin(), text.end(), copy.get());
    copy[text.size()] = L'\0';
    texts_.push_back(std::move(copy));
    return texts_.back().get();
}

void XScriptStringPool::Clear()
{
    texts_.clear();
}
