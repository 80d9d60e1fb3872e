#include "ScriptGenerator.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Functions per group; each group has its own globals, a timer and its hook.
constexpr int kGroupSize = 8;

// A fixed pseudo-random sequence (a 32-bit LCG), the same on every platform.
class Sequence {
  public:
    explicit Sequence(uint32_t seed) : state_(seed) {}
    // A number in 0 .. bound-1 (bound > 0).
    int below(int bound) {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<int>((state_ >> 8) % static_cast<uint32_t>(bound));
    }
    int between(int low, int high) { return low + below(high - low + 1); }

  private:
    uint32_t state_;
};

// Writes the script and its C twin side by side.
class TwinWriter {
  public:
    explicit TwinWriter(GeneratedProgram& out) : out_(out) {}

    // One line for both programs.
    void both(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        format_(format, args);
        va_end(args);
        add(out_.script, out_.scriptLines);
        add(out_.c, out_.cLines);
    }
    void script(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        format_(format, args);
        va_end(args);
        add(out_.script, out_.scriptLines);
    }
    void c(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        format_(format, args);
        va_end(args);
        add(out_.c, out_.cLines);
    }

    void blank() {
        length_ = 0;
        add(out_.script, out_.scriptLines);
        add(out_.c, out_.cLines);
    }

    size_t scriptLines() const { return out_.scriptLines; }

  private:
    void format_(const char* format, va_list args) {
        int n = std::vsnprintf(line_, sizeof line_, format, args);
        length_ = n < 0 ? 0 : n < static_cast<int>(sizeof line_) ? n : sizeof line_ - 1;
    }
    void add(std::string& text, size_t& lines) {
        text.append(line_, length_).push_back('\n');
        ++lines;
    }

    GeneratedProgram& out_;
    char line_[256];
    size_t length_ = 0;
};

class Generator {
  public:
    Generator(GeneratedProgram& out, uint32_t seed) : w_(out), rnd_(seed), out_(out) {}

    void run(size_t targetLines) {
        prelude();
        // The closing hooks take two lines per timer and a few more.
        while (w_.scriptLines() + 2 * static_cast<size_t>(groups_) + 12 < targetLines) {
            group();
        }
        startAndStop();
    }

  private:
    void prelude() {
        w_.both("// Generated for the compiler benchmark: functions, hooks, loops, arithmetic");
        w_.both("// and calls. Every function calls only functions defined before it.");
        w_.c("typedef struct Timer {");
        w_.c("  int timeout;");
        w_.c("} Timer;");
        w_.c("enum { FOREVER = -1 };");
        w_.c("int printf(const char *format, ...);");
        w_.c("void timerStart(Timer *timer, int count);");
        w_.c("void timerCancel(Timer *timer);");
        w_.blank();
    }

    void group() {
        const int g = groups_++;
        w_.script("variables {");
        w_.both("  int g%d = %d;", g, rnd_.between(0, 999));
        w_.both("  int tab%d[16];", g);
        w_.both("  float level%d = %d.5;", g, rnd_.between(0, 99));
        w_.both("  Timer t%d;", g);
        w_.script("}");
        w_.blank();
        for (int i = 0; i < kGroupSize; ++i)
            function(g);
        timerHook(g);
    }

    // A global group at or before g.
    int someGroup(int g) { return rnd_.below(4) == 0 ? rnd_.below(g + 1) : g; }

    void function(int g) {
        const int k = out_.functions++;
        w_.both("int f%d(int a, int b) {", k);
        w_.both("  int i;");
        w_.both("  int s = a + %d;", rnd_.between(1, 99));
        w_.both("  int t = b;");
        w_.both("  float x = %d.5;", rnd_.between(0, 9));
        const int blocks = rnd_.between(3, 5);
        for (int n = 0; n < blocks; ++n) {
            switch (rnd_.below(k > 0 ? 7 : 6)) {
            case 0:
                forLoop();
                break;
            case 1:
                whileLoop();
                break;
            case 2:
                doLoop();
                break;
            case 3:
                switchBlock();
                break;
            case 4:
                globals(someGroup(g));
                break;
            case 5:
                floats(someGroup(g));
                break;
            default:
                calls(k);
                break;
            }
        }
        w_.both("  return s + t * %d;", rnd_.between(1, 9));
        w_.both("}");
        w_.blank();
    }

    void forLoop() {
        w_.both("  for (i = 0; i < b %% %d; i++) {", rnd_.between(2, 50));
        w_.both("    s = s + i * %d - (a ^ i) / %d;", rnd_.between(2, 9), rnd_.between(2, 9));
        w_.both("    if (s > %d) {", rnd_.between(100, 10000));
        w_.both("      s = s %% %d;", rnd_.between(3, 97));
        w_.both("    } else {");
        w_.both("      t = t + (s & 0x%X);", rnd_.between(1, 255));
        w_.both("    }");
        w_.both("  }");
    }

    void whileLoop() {
        w_.both("  while (s > %d) {", rnd_.between(10, 500));
        w_.both("    s = s - %d;", rnd_.between(1, 30));
        w_.both("    t++;");
        w_.both("  }");
    }

    void doLoop() {
        w_.both("  i = 0;");
        w_.both("  do {");
        w_.both("    t = t * 3 + i;");
        w_.both("    i += %d;", rnd_.between(1, 4));
        w_.both("  } while (i < %d);", rnd_.between(5, 40));
    }

    void switchBlock() {
        w_.both("  switch (a & 3) {");
        w_.both("  case 0:");
        w_.both("    s = s + %d;", rnd_.between(1, 99));
        w_.both("    break;");
        w_.both("  case 1:");
        w_.both("    s = s << %d;", rnd_.between(1, 4));
        w_.both("    break;");
        w_.both("  case 2:");
        w_.both("    t = t - s;");
        w_.both("    break;");
        w_.both("  default:");
        w_.both("    s = s | %d;", rnd_.between(1, 99));
        w_.both("    break;");
        w_.both("  }");
    }

    void globals(int g) {
        w_.both("  g%d = g%d + s;", g, g);
        w_.both("  tab%d[s & 15] = t;", g);
        w_.both("  t = tab%d[(a + %d) & 15] - g%d;", g, rnd_.between(1, 15), g);
    }

    void floats(int g) {
        w_.both("  x = x * %d.25 + (float) s / %d.0 - level%d;", rnd_.between(1, 9),
                rnd_.between(2, 9), g);
        w_.both("  if (x > %d.0 && t != 0 || !s) {", rnd_.between(1, 99));
        w_.both("    s = (int) x;");
        w_.both("  }");
    }

    void calls(int k) {
        w_.both("  s = s + f%d(a - 1, t & %d);", rnd_.below(k), rnd_.between(1, 63));
        w_.both("  t = t ^ f%d(s, b + %d);", rnd_.below(k), rnd_.between(1, 9));
    }

    void timerHook(int g) {
        ++out_.hooks;
        const int last = out_.functions - 1;
        w_.script("on Timer t%d {", g);
        w_.c("void on_Timer_t%d(void) {", g);
        w_.both("  g%d = f%d(g%d, %d);", g, last, g, rnd_.between(1, 9));
        w_.both("  if (g%d > %d) {", g, rnd_.between(1000, 99999));
        w_.script("    timerCancel(t%d);", g);
        w_.c("    timerCancel(&t%d);", g);
        w_.both("  }");
        w_.both("  printf(\"t%d %%d\\n\", g%d);", g, g);
        w_.both("}");
        w_.blank();
    }

    void startAndStop() {
        out_.hooks += 2;
        w_.script("on start {");
        w_.c("void on_start(void) {");
        for (int g = 0; g < groups_; ++g) {
            w_.both("  t%d.timeout = %d;", g, 10 * rnd_.between(1, 100));
            w_.script("  timerStart(t%d, FOREVER);", g);
            w_.c("  timerStart(&t%d, FOREVER);", g);
        }
        w_.both("}");
        w_.blank();
        w_.script("on stop {");
        w_.c("void on_stop(void) {");
        w_.both("  printf(\"stopped after %%d\\n\", g0);");
        w_.both("}");
    }

    TwinWriter w_;
    Sequence rnd_;
    GeneratedProgram& out_;
    int groups_ = 0;
};

} // namespace

GeneratedProgram generateProgram(size_t targetLines, uint32_t seed) {
    GeneratedProgram program;
    program.script.reserve(targetLines * 24);
    program.c.reserve(targetLines * 24);
    Generator(program, seed).run(targetLines);
    return program;
}
