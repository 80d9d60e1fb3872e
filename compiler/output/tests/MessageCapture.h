// Collects the compiler's messages through the registered callback.
#pragma once
#include <string>

#include "ScMessages.h"

class MessageCapture {
  public:
    MessageCapture() {
        text().clear();
        ScSetMessageTarget(ScMessageTarget::Callback);
        ScSetPrintfCallback(&collect);
    }
    ~MessageCapture() { ScSetPrintfCallback(nullptr); }
    const std::string& str() const { return text(); }
    void clear() { text().clear(); }

  private:
    static std::string& text() {
        static std::string t;
        return t;
    }
    static void ZK_STDCALL collect(const char* line) { text() += line; }
};
