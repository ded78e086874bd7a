#pragma once
// Freed blocks are filled with a pattern, so a use after free reads garbage
// and crashes deterministically instead of finding the old values. This
// replaces the global operator delete: include it in one file of a test
// executable only.
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <new>

void operator delete(void* block) noexcept {
    if (!block) return;
    std::memset(block, 0xDD, _msize(block));
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
