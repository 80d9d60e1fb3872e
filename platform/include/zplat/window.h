// Window messages to host windows (RegisterWindowMessage, PostMessage): the
// way a library notifies a host application that gave it a window handle.
// POSIX has no window system: message numbers come from the name (in
// 0xC000..0xFFFF, equal in every process, as registered messages are on
// Windows), and the windows that can receive messages are the MessageWindow
// objects of the process.
#pragma once
#include <cstdint>
#include <string_view>

#include "zplat/api.h"

namespace zplat {

using WindowHandle = void*;

// The message number registered for the name (case-insensitive); 0 for an
// empty name or on failure.
ZPLAT_API uint32_t registerWindowMessage(std::string_view name);
// Posts a message to the window's queue; false with the last error set
// (ERROR_INVALID_WINDOW_HANDLE, 1400) when there is no such window.
ZPLAT_API bool postMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam);

struct WindowMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// A window that only receives posted messages (a message-only window on
// Windows), for a program that has no window of its own to hand to a
// library. On Windows its messages arrive in the queue of the thread that
// created it, so that thread calls next().
class ZPLAT_API MessageWindow {
  public:
    MessageWindow() = default;
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    bool create();
    WindowHandle handle() const;
    // Takes the next posted message, waiting up to timeoutMs; false on time-out.
    bool next(WindowMessage* message, uint32_t timeoutMs);
    void close();

  private:
    struct Impl;
    Impl* impl_ = nullptr;
};

} // namespace zplat
