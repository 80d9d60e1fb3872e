#include <gtest/gtest.h>

#include "TempFolder.h"
#include "zide/IncludeScan.h"
#include "zide/ZmProject.h"

using namespace zide;

namespace {

struct Scan {
    std::vector<std::string> messages;
    std::vector<std::string> includes;
};

Scan scan(TZmProject& p) {
    Scan s;
    RescanProjectIncludes(p, [&](const std::string& m) { s.messages.push_back(m); });
    s.includes = p.ProjIncQFileList.Items();
    return s;
}

} // namespace

TEST(IncludeScan, FollowsQuotedIncludesFromTheSourceFolder) {
    TempFolder dir;
    TZmProject p;
    p.SetCompilerOptionSourceFile(dir.write("prog.q", "  #include \"lib/a.q\"\n"
                                                      "#include <system.q>\n"
                                                      "// #include \"commented.q\"\n"
                                                      "#include\"b.q\"\r\n"));
    // Every level resolves against the source's folder, not the including file's.
    dir.write("lib/a.q", "#include \"c.q\"\n");
    dir.write("b.q", "");
    dir.write("c.q", "");
    Scan s = scan(p);
    EXPECT_TRUE(s.messages.empty());
    EXPECT_EQ(s.includes,
              (std::vector<std::string>{dir.file("b.q"), dir.file("c.q"), dir.file("lib/a.q")}));
}

TEST(IncludeScan, SelfIncludeIsRecursionAndARepeatedLineIsADuplicate) {
    TempFolder dir;
    TZmProject p;
    p.SetCompilerOptionSourceFile(dir.write("prog.q", "#include \"prog.q\"\n"));
    EXPECT_EQ(scan(p).messages, std::vector<std::string>{"Recursive #include statements found."});

    p.SetCompilerOptionSourceFile(dir.write("two.q", "#include \"x.q\"\n#include \"x.q\"\n"));
    dir.write("x.q", "");
    Scan s = scan(p);
    EXPECT_EQ(s.messages, std::vector<std::string>{"Duplicate #include statements found."});
    EXPECT_EQ(s.includes.size(), 1u);
}

TEST(IncludeScan, AFileIncludedFromTwoFilesIsReportedAsRecursive) {
    TempFolder dir;
    TZmProject p;
    p.SetCompilerOptionSourceFile(dir.write("prog.q", "#include \"a.q\"\n#include \"b.q\"\n"));
    dir.write("a.q", "#include \"common.q\"\n");
    dir.write("b.q", "#include \"common.q\"\n");
    dir.write("common.q", "#include \"a.q\"\n");
    Scan s = scan(p);
    EXPECT_EQ(s.messages, (std::vector<std::string>{"Recursive #include statements found.",
                                                    "Recursive #include statements found."}));
    EXPECT_EQ(s.includes.size(), 3u);
}

TEST(IncludeScan, MissingFilesAndOtherSourcesAreSkippedSilently) {
    TempFolder dir;
    TZmProject p;
    p.SetCompilerOptionSourceFile(dir.write("prog.q", "#include \"missing.q\"\n"));
    Scan s = scan(p);
    EXPECT_TRUE(s.messages.empty());
    EXPECT_EQ(s.includes, std::vector<std::string>{dir.file("missing.q")});
    // Only ".q" sources are scanned (case-sensitive).
    p.SetCompilerOptionSourceFile(dir.write("prog.Q", "#include \"x.q\"\n"));
    EXPECT_TRUE(scan(p).includes.empty());
}
