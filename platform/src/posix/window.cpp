// Window messages without a window system: registered numbers derived from
// the name, and message windows that are queues of this process.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>

#include "zplat/lasterror.h"
#include "zplat/window.h"

namespace zplat {

namespace {
constexpr uint32_t kErrorInvalidWindowHandle = 1400;

std::mutex& registryLock() {
    static std::mutex m;
    return m;
}
// The message windows of the process, by handle.
std::set<void*>& windows() {
    static std::set<void*> w;
    return w;
}

// 32-bit FNV-1a of the upper-cased name.
uint32_t messageHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 'a' && u <= 'z')
            u = static_cast<unsigned char>(u - 'a' + 'A');
        h = (h ^ u) * 16777619u;
    }
    return h;
}
} // namespace

namespace {
// What a window handle points to.
struct WindowQueue {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<WindowMessage> queue;
};
}  // namespace

struct MessageWindow::Impl : WindowQueue {};

uint32_t registerWindowMessage(std::string_view name) {
    if (name.empty())
        return 0;
    return 0xC000u + messageHash(name) % 0x4000u;
}

bool postMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard<std::mutex> hold(registryLock());
    if (!window || windows().count(window) == 0) {
        setLastError(kErrorInvalidWindowHandle);
        return false;
    }
    auto* impl = static_cast<WindowQueue*>(window);
    {
        std::lock_guard<std::mutex> q(impl->lock);
        impl->queue.push_back({message, wParam, lParam});
    }
    impl->arrived.notify_all();
    return true;
}

MessageWindow::~MessageWindow() {
    close();
}

bool MessageWindow::create() {
    close();
    impl_ = new Impl();
    std::lock_guard<std::mutex> hold(registryLock());
    windows().insert(static_cast<WindowQueue*>(impl_));
    return true;
}

WindowHandle MessageWindow::handle() const {
    return impl_ ? static_cast<WindowQueue*>(impl_) : nullptr;
}

bool MessageWindow::next(WindowMessage* message, uint32_t timeoutMs) {
    if (!impl_)
        return false;
    std::unique_lock<std::mutex> q(impl_->lock);
    auto ready = [this] { return !impl_->queue.empty(); };
    if (timeoutMs == 0xFFFFFFFFu)
        impl_->arrived.wait(q, ready);
    else if (!impl_->arrived.wait_for(q, std::chrono::milliseconds(timeoutMs), ready))
        return false;
    *message = impl_->queue.front();
    impl_->queue.pop_front();
    return true;
}

void MessageWindow::close() {
    if (!impl_)
        return;
    {
        std::lock_guard<std::mutex> hold(registryLock());
        windows().erase(static_cast<WindowQueue*>(impl_));
    }
    delete impl_;
    impl_ = nullptr;
}

} // namespace zplat
