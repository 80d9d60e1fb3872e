// Collects everything the compiler sends through callback_printf while alive;
// the message target and callback in place before are restored afterwards.
#pragma once
#include <string>

#include "ScMessages.h"

class MessageCapture {
  public:
    MessageCapture() {
        text().clear();
        previousTarget_ = ScGetMessageTarget();
        previousCallback_ = ScGetPrintfCallback();
        ScSetMessageTarget(ScMessageTarget::Callback);
        ScSetPrintfCallback(&collect);
    }
    ~MessageCapture() {
        ScSetPrintfCallback(previousCallback_);
        ScSetMessageTarget(previousTarget_);
    }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    const std::string& str() const { return text(); }
    void clear() { text().clear(); }
    // What was collected so far; the capture starts again empty.
    std::string take() {
        std::string out;
        out.swap(text());
        return out;
    }

  private:
    static std::string& text() {
        static std::string collected;
        return collected;
    }
    static void ZK_STDCALL collect(const char* piece) { text() += piece; }

    ScMessageTarget previousTarget_;
    ScPrintfCallback previousCallback_;
};
