#include <gtest/gtest.h>

#include "TempFolder.h"
#include "zide/Global.h"
#include "zide/MessageLocation.h"
#include "zplat/paths.h"

using namespace zide;

TEST(MessageLocation, FileAndLineOfACompilerMessage) {
    struct Case {
        const char* line;
        bool matches;
        const char* file;
        int number;
    } cases[] = {
        {"Error (C:\\work\\prog.q, line 12): syntax error", true, "C:\\work\\prog.q", 12},
        {"Warning (inc/a.q,line   3  ): unused", true, "inc/a.q", 3},
        {"Error (a (1).q, line 7): x", true, "a (1).q", 7},
        {"Compilation succeeded", false, "", 0},
        {"Error: Compile failed", false, "", 0},
        {"Error (prog.q, line x): y", false, "", 0},
        {"(prog.q, line 5)", false, "", 0}, // no colon after the parenthesis
    };
    for (const Case& c : cases) {
        MessageLocation loc;
        EXPECT_EQ(ParseMessageLocation(c.line, loc), c.matches) << c.line;
        if (c.matches) {
            EXPECT_EQ(loc.file, c.file);
            EXPECT_EQ(loc.line, c.number);
        }
    }
}

TEST(MessageLocation, RelativeNamesResolveBesideTheProjectSource) {
    const std::string source = NativePath("/w/src/prog.q");
    MessageLocation loc{"inc/a.q", 1};
    EXPECT_EQ(MessageFilePath(loc, source), NativePath("/w/src/inc/a.q"));
    loc.file = NativePath("/x/b.q");
    EXPECT_EQ(MessageFilePath(loc, source), loc.file);
}
