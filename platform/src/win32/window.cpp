#include <windows.h>

#include <string>

#include "zplat/window.h"

namespace zplat {

struct MessageWindow::Impl {
    HWND window = nullptr;
};

uint32_t registerWindowMessage(std::string_view name) {
    if (name.empty())
        return 0;
    std::string text(name);
    return RegisterWindowMessageA(text.c_str());
}

bool postMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return PostMessageA(static_cast<HWND>(window), message, wParam, lParam) != 0;
}

MessageWindow::~MessageWindow() {
    close();
}

bool MessageWindow::create() {
    close();
    HWND w = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    if (!w)
        return false;
    impl_ = new Impl{w};
    return true;
}

WindowHandle MessageWindow::handle() const {
    return impl_ ? impl_->window : nullptr;
}

bool MessageWindow::next(WindowMessage* message, uint32_t timeoutMs) {
    if (!impl_)
        return false;
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, impl_->window, 0, 0, PM_REMOVE)) {
            if (msg.message >= WM_USER) {
                message->message = msg.message;
                message->wParam = msg.wParam;
                message->lParam = msg.lParam;
                return true;
            }
            DispatchMessageA(&msg);
        }
        DWORD waited = GetTickCount() - start;
        if (timeoutMs != INFINITE && waited >= timeoutMs)
            return false;
        DWORD left = timeoutMs == INFINITE ? INFINITE : timeoutMs - waited;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, left, QS_POSTMESSAGE);
    }
}

void MessageWindow::close() {
    if (!impl_)
        return;
    DestroyWindow(impl_->window);
    delete impl_;
    impl_ = nullptr;
}

} // namespace zplat
