#include <gtest/gtest.h>

#include "TempFolder.h"
#include "TestKeyFile.h"
#include "zide/BuildOutput.h"
#include "zide/CompilerCommand.h"
#include "zide/CompilerRunner.h"
#include "zide/FileVersion.h"
#include "zide/MessageLocation.h"
#include "zide/QxeViewer.h"
#include "zide/ZmProject.h"

using namespace zide;

namespace {

const char* kProgram = "variables {\n"
                       "  int count = 0;\n"
                       "}\n"
                       "on start {\n"
                       "  count++;\n"
                       "  printf(\"counted %d\\n\", count);\n"
                       "}\n";

CompilerRun compile(const TZmProject& p) {
    std::string line =
        BuildCompilerCommandLine(p, QSC_PATH, CompilerTakesOutputOption(ReadFileVersion(QSC_PATH)));
    auto child = CreateSystemChildProcess();
    return RunCompilerProcess(*child, ExtractFileDir(p.GetCompilerOptionSourceFile()), line);
}

} // namespace

TEST(CompileEndToEnd, EncipheredContainerWithSourceReadsBackWithTheTypedKey) {
    TempFolder dir;
    installTestKeys(dir.path(), {2});
    TZmProject p;
    p.SetCompilerOptionSourceFile(dir.write("my prog.q", kProgram));
    p.ProjCmpOptIncSrc = true;
    p.ProjCmpOptEncrypt = true;
    p.ProjCmpOptEncKey = "abcde"; // five bytes: the compiler pads the key
    p.ProjComment = "built by the environment";
    ASSERT_TRUE(p.Save(dir.file("my prog.qprj")));

    CompilerRun run = compile(p);
    removeTestKeys();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Compilation succeeded"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.rfind(BuildCompilerCommandLine(p, QSC_PATH, false) + "\n\r", 0), 0u);

    TQxeViewerModel v;
    ASSERT_EQ(v.OpenQxeFile(p.ContainerPath(false)), 0) << p.ContainerPath(false);
    EXPECT_EQ(v.Rows()[7].second, "ARCFOUR");
    EXPECT_EQ(v.Rows()[8].second, "built by the environment");
    EXPECT_EQ(v.Rows()[6].second, "Yes");
    EXPECT_EQ(v.SourceText().find("counted"), std::string::npos);
    ASSERT_TRUE(v.Decrypt("abcde"));
    EXPECT_NE(v.SourceText().find("printf(\"counted %d\\n\", count);"), std::string::npos)
        << v.SourceText();
    EXPECT_NE(v.SourceText().find(p.GetCompilerOptionSourceFile() + "\r\n"), std::string::npos);
}

TEST(CompileEndToEnd, AFailedCompilationNamesTheFileAndLine) {
    TempFolder dir;
    TZmProject p;
    p.SetCompilerOptionSourceFile(dir.write("bad.q", "on start {\n  undeclared = 1;\n}\n"));
    CompilerRun run = compile(p);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    bool found = false;
    for (const std::string& line : SplitLines(run.output)) {
        MessageLocation loc;
        if (ClassifyBuildLine(line) != TBuildLineKind::Error || !ParseMessageLocation(line, loc))
            continue;
        found = true;
        EXPECT_EQ(MessageFilePath(loc, p.GetCompilerOptionSourceFile()),
                  p.GetCompilerOptionSourceFile());
        EXPECT_EQ(loc.line, 2);
    }
    EXPECT_TRUE(found) << run.output;
    EXPECT_FALSE(zplat::fileExists(p.ContainerPath(false)));
}

TEST(CompileEndToEnd, BuildLinesByTheirFirstWord) {
    EXPECT_EQ(ClassifyBuildLine("error (a.q, line 1): x"), TBuildLineKind::Error);
    EXPECT_EQ(ClassifyBuildLine("WARNING: y"), TBuildLineKind::Warning);
    EXPECT_EQ(ClassifyBuildLine(" Error"), TBuildLineKind::Normal);
    EXPECT_EQ(ClassifyBuildLine("Compilation succeeded"), TBuildLineKind::Normal);
}
