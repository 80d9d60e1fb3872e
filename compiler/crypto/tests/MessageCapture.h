// Collects what callback_printf prints, for checking messages byte for byte.
#pragma once
#include <string>

#include "ScMessages.h"

inline std::string& capturedMessages() {
    static std::string text;
    return text;
}

class MessageCapture {
  public:
    MessageCapture() {
        capturedMessages().clear();
        ScSetMessageTarget(ScMessageTarget::Callback);
        previous_ = ScSetPrintfCallback(&collect);
    }
    ~MessageCapture() { ScSetPrintfCallback(previous_); }
    std::string take() {
        std::string out;
        out.swap(capturedMessages());
        return out;
    }

  private:
    static void ZK_STDCALL collect(const char* text) { capturedMessages() += text; }
    ScPrintfCallback previous_ = nullptr;
};
