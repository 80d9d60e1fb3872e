// The output of the parameter tools: standard output, standard error and the
// pauses between tries, behind one interface so that a test can run a tool in
// its own process, read both streams and skip the waiting. All messages go
// through one print routine; debug messages only while the debug switch is
// on. Formatting is that of the C locale.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "zplat/cformat.h"

namespace paramtools {

class ToolStreams {
  public:
    virtual ~ToolStreams();
    virtual void out(std::string_view text) = 0;
    virtual void err(std::string_view text) = 0;
    virtual void sleep(uint32_t milliseconds) = 0;
};

// The process's standard output and error, and a real pause.
class ProcessStreams : public ToolStreams {
  public:
    void out(std::string_view text) override;
    void err(std::string_view text) override;
    void sleep(uint32_t milliseconds) override;
};

class Console {
  public:
    explicit Console(ToolStreams& streams) : streams_(streams) {}

    void print(const char* format, ...) ZPLAT_PRINTF_FORMAT(2, 3);
    void debug(const char* format, ...) ZPLAT_PRINTF_FORMAT(2, 3);
    void error(const char* format, ...) ZPLAT_PRINTF_FORMAT(2, 3);
    void write(std::string_view text) { streams_.out(text); }
    // Bytes as "%02X " (or "%02x " with lowerCase), one after the other.
    void hexBytes(const uint8_t* bytes, size_t count, bool lowerCase = false);
    void sleep(uint32_t milliseconds) { streams_.sleep(milliseconds); }

    bool debugOn = false;
    int verbosity = 0;

  private:
    ToolStreams& streams_;
};

// Ends a tool at once with the given exit code, where an operation ends the
// program directly. Caught by the tool's run function; never leaves it.
struct ProgramExit {
    int code;
};

} // namespace paramtools
