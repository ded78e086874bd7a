#pragma once
// Pointers a worker thread hands to a window in window messages. Any process
// on the desktop can send a registered message with any numbers in it, so
// the window reads or frees a pointer from such a message only when it finds
// it here: the worker records each pointer before it sends or posts it, and
// the window takes it out (or the worker takes it back once its sent message
// has been answered). Safe to use from both threads.
#include <algorithm>
#include <mutex>
#include <vector>

class XHandover {
public:
    void Give(const void* p) {
        std::lock_guard<std::mutex> hold(lock_);
        items_.push_back(p);
    }
    // True when `p` was given and not yet taken.
    bool Has(const void* p) const {
        std::lock_guard<std::mutex> hold(lock_);
        return p && std::find(items_.begin(), items_.end(), p) != items_.end();
    }
    // Removes `p`; true when it was there (the caller now owns what it points to).
    bool Take(const void* p) {
        std::lock_guard<std::mutex> hold(lock_);
        const auto at = p ? std::find(items_.begin(), items_.end(), p) : items_.end();
        if (at == items_.end()) return false;
        items_.erase(at);
        return true;
    }

    // Puts `now` in the place of `old`, without allocating; true when `old`
    // was there.
    bool Replace(const void* old, const void* now) {
        std::lock_guard<std::mutex> hold(lock_);
        const auto at = old ? std::find(items_.begin(), items_.end(), old) : items_.end();
        if (at == items_.end()) return false;
        *at = now;
        return true;
    }

private:
    mutable std::mutex lock_;
    std::vector<const void*> items_;
};
