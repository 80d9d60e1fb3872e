// Collects everything the compiler sends through callback_printf while alive.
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

  private:
    static std::string& text() {
        static std::string collected;
        return collected;
    }
    static void ZK_STDCALL collect(const char* piece) { text() += piece; }

    ScMessageTarget previousTarget_;
    ScPrintfCallback previousCallback_;
};
