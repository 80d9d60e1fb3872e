// Declarations and expressions through the whole compiler, as qsc -c -v -v
// runs it: the pipeline with its prelude, the messages with their file
// names, the symbol dump and the listing.
#include <gtest/gtest.h>

#include <sstream>

#include "FrontTestSupport.h"
#include "ScCommandLine.h"

namespace {

class EndToEnd : public ::testing::Test {
  protected:
    // Compiles a script with the given options; the exit code.
    int qsc(const std::string& script, std::vector<std::string> options = {"-c", "-v", "-v"}) {
        path_ = dir_.write("script.q", script);
        std::vector<const char*> argv = {"qsc"};
        for (const std::string& o : options)
            argv.push_back(o.c_str());
        argv.push_back(path_.c_str());
        capture_.clear();
        return ScRunCommandLine(static_cast<int>(argv.size()), argv.data());
    }
    std::string out() const { return capture_.str(); }
    // The listed instructions after the last frame reservation, without
    // positions and line instructions.
    std::vector<std::string> lastBody() const {
        std::vector<std::string> body;
        std::istringstream in(out());
        std::string line;
        while (std::getline(in, line)) {
            size_t colon = line.find(": OP_");
            if (colon == std::string::npos)
                continue;
            std::string text = line.substr(colon + 2);
            if (text.rfind("OP_RESERVE_LOC_MEMORY", 0) == 0)
                body.clear();
            else if (text.rfind("OP_LINE", 0) != 0)
                body.push_back(text);
        }
        return body;
    }
    std::string message(const char* kind, int line, const std::string& text) const {
        return std::string(kind) + " (" + path_ + ", line " + std::to_string(line) + "): " + text +
               "\n";
    }

    TempFolder dir_;
    std::string path_;
    MessageCapture capture_;
};

TEST_F(EndToEnd, ListingAndDumpOfAHook) {
    ASSERT_EQ(qsc("variables {\n  const int LIMIT = 1 << 2 | 1;\n  int i;\n  float f;\n}\n"
                  "on start {\n  f = 1 + 2.5;\n  i = LIMIT && f;\n}\n"),
              0)
        << out();
    EXPECT_NE(out().find(": LIMIT - int=8\n"), std::string::npos);
    EXPECT_NE(out().find(": f - float / @0x"), std::string::npos);
    std::vector<std::string> body = lastBody();
    ASSERT_GE(body.size(), 8u) << out();
    EXPECT_EQ(std::vector<std::string>(body.begin(), body.begin() + 5),
              (std::vector<std::string>{"OP_I_LD_CONST_B 1", "OP_I_TO_F", "OP_NOP3",
                                        "OP_F_LD_CONST 2.500000", "OP_F_ADD"}));
    EXPECT_EQ(body.back(), "OP_END_PROG");
}

TEST_F(EndToEnd, WarningsAndOverloadCollisionsLetTheCompilationSucceed) {
    EXPECT_EQ(qsc("variables { float f; }\non start {\n  f = sin(1);\n}\n"
                  "int g(int a);\nint g(char b);\n",
                  {"-c"}),
              0);
    EXPECT_EQ(out(), message("Warning", 3, "Implicit cast of parameter 1 to float.\n") +
                         message("Error", 6, "Parameter 1 overload collision."));
}

TEST_F(EndToEnd, ADeclarationErrorFailsTheCompilation) {
    EXPECT_EQ(qsc("variables {\n  int i;\n  float i;\n}\n", {"-c"}), kExitFailed);
    EXPECT_EQ(out(),
              message("Error", 3, "Symbol \"i\" already defined") + "Error: Compile failed\n");
}

TEST_F(EndToEnd, StaticsOfAHookUseThePreludesGuardBytes) {
    ASSERT_EQ(qsc("on start {\n  static int n = 5;\n  n++;\n}\n"), 0) << out();
    std::vector<std::string> body = lastBody();
    // The last of the 32 guard bytes after " static_initialized" (at 4).
    ASSERT_GE(body.size(), 3u) << out();
    EXPECT_EQ(body[0], "OP_A_LD_GLB 47");
    EXPECT_EQ(body[1], "OP_B_LD");
}

} // namespace
