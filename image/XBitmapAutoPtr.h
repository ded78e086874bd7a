#pragma once
// Owner of one C-heap block (calloc/malloc by its user), freed with free() in
// the destructor, so that every exit path of a codec frees its scratch
// buffers and metadata blobs.
#include <cstdlib>

template <typename T>
class XBitmapAutoPtr {
public:
    XBitmapAutoPtr() = default;
    explicit XBitmapAutoPtr(T* p) : p_(p) {}
    virtual ~XBitmapAutoPtr() { std::free(p_); }
    XBitmapAutoPtr(const XBitmapAutoPtr&) = delete;
    XBitmapAutoPtr& operator=(const XBitmapAutoPtr&) = delete;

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
