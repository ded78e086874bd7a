#pragma once
// Owner of one C-heap block (calloc/malloc by its user), freed with free() in
// the destructor, so that every exit path of a codec frees its scratch
// buffers and metadata blobs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

template <typename T>
class XBitmapAutoPtr {
public:
    XBitmapAutoPtr() = default;
    explicit XBitmapAutoPtr(T* p) : p_(p) {}
    virtual ~XBitmapAutoPtr() { std::free(p_); }
    XBitmapAutoPtr(const XBitmapAutoPtr&) = delete;
    XBitmapAutoPtr& operator=(const XBitmapAutoPtr&) = delete;
    XBitmapAutoPtr(XBitmapAutoPtr&& other) noexcept : p_(other.release()) {}

    T* get() const { return p_; }
    T& operator[](size_t i) const { return p_[i]; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset(T* p = nullptr) {
        if (p != p_) std::free(p_);
        p_ = p;
    }
    T* release() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }

private:
    T* p_ = nullptr;
};

using XBitmapAutoByte = XBitmapAutoPtr<unsigned char>;

// The row-pointer table the C codecs take: `count` pointers, the first at
// `first`, each `stride` bytes after the one before. Empty when the table
// cannot be had.
inline XBitmapAutoPtr<unsigned char*> MakeRowTable(unsigned char* first, ptrdiff_t stride, int32_t count) {
    XBitmapAutoPtr<unsigned char*> rows(
        static_cast<unsigned char**>(std::calloc(count > 0 ? static_cast<size_t>(count) : 1, sizeof(unsigned char*))));
    if (rows)
        for (int32_t y = 0; y < count; ++y) rows[y] = first + static_cast<ptrdiff_t>(y) * stride;
    return rows;
}
