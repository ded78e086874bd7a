#pragma once
// A scripted sequence of steps run from a thread timer while a modal loop
// (or PumpMessagesUntil) dispatches messages.
#include <windows.h>

#include <functional>
#include <vector>

namespace nftest {

// Runs `steps` one after another from a thread timer while a modal loop
// (or PumpMessagesUntil) dispatches messages; each step runs once. With
// `ready`, a tick runs the next step only when it returns true: a dialog box
// shows itself when its modal loop first goes idle, and a tick can come
// before that.
class TimerScript {
public:
    explicit TimerScript(std::vector<std::function<void()>> steps, UINT intervalMs = 30,
                         std::function<bool()> ready = {})
        : steps_(std::move(steps)), ready_(std::move(ready)) {
        current_ = this;
        timer_ = ::SetTimer(nullptr, 0, intervalMs, &TimerScript::Tick);
    }
    ~TimerScript() {
        ::KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    bool done() const { return next_ >= steps_.size(); }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        TimerScript* self = current_;
        if (!self || self->running_ || self->done()) return;
        if (self->ready_ && !self->ready_()) return;
        self->running_ = true;
        self->steps_[self->next_++]();
        self->running_ = false;
    }
    static inline TimerScript* current_ = nullptr;
    std::vector<std::function<void()>> steps_;
    std::function<bool()> ready_;
    size_t next_ = 0;
    bool running_ = false;
    UINT_PTR timer_ = 0;
};

}  // namespace nftest
