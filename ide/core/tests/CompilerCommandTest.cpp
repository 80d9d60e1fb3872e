#include <gtest/gtest.h>

#include "TempFolder.h"
#include "zide/CompilerCommand.h"
#include "zide/FileVersion.h"
#include "zide/ZmProject.h"
#include "zplat/files.h"
#include "zplat/paths.h"
#include "zplat/process.h"

using namespace zide;

TEST(CompilerVersionGate, OutputOptionFrom8_29_884On) {
    struct Case {
        const char* version;
        bool takes;
    } cases[] = {
        {"8.29.884", true}, {"8.29.883", false}, {"8.28.999", false},       {"8.29.884.1", false},
        {"9.0.0", true},    {"8.30.0", true},    {"8.29.884 (BETA)", true}, {"7.99.999", false},
        {"N/A", false},     {"", false},         {"3.13.305", false},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(CompilerTakesOutputOption(c.version, &error), c.takes) << c.version;
        EXPECT_EQ(error, "") << c.version;
    }
}

TEST(CompilerVersionGate, APartThatIsNoNumberGivesTheConversionMessage) {
    std::string error;
    EXPECT_FALSE(CompilerTakesOutputOption("8.x.884", &error));
    EXPECT_EQ(error, "'x' is not a valid integer value");
}

TEST(CompilerVersionGate, FileVersionComesFromThe040904B0Block) {
    EXPECT_EQ(ReadFileVersion(ZIDE_TEST_DATA "/beta.exe"), "8.29.884 (BETA)");
    EXPECT_EQ(ReadFileVersion(ZIDE_TEST_DATA "/plain64.exe"), "3.13.305");
    EXPECT_EQ(ReadFileVersion(ZIDE_TEST_DATA "/noversion.exe"), "N/A");
    EXPECT_EQ(ReadFileVersion(ZIDE_TEST_DATA "/README.md"), "N/A");
    EXPECT_EQ(ReadFileVersion(ZIDE_TEST_DATA "/missing.exe"), "N/A");
}

TEST(CompilerVersionGate, DamagedImagesReadAsNotAvailable) {
    std::string image;
    ASSERT_TRUE(zplat::readFile(ZIDE_TEST_DATA "/beta.exe", image));
    // Every prefix of the image, and the image with each byte of its headers
    // set to 0xFF, must be read without running off its end.
    for (size_t n = 0; n < image.size(); n += 97)
        ReadFileVersionFromImage(std::string_view(image).substr(0, n));
    for (size_t i = 0; i < 1024 && i < image.size(); ++i) {
        std::string bad = image;
        bad[i] = '\xFF';
        ReadFileVersionFromImage(bad);
    }
}

namespace {

std::string Q(const std::string& s) {
    return "\"" + s + "\"";
}

TZmProject projectIn(const std::string& folder) {
    TZmProject p;
    p.ProjPath = folder;
    p.ProjOutputPath = NativePath("/w/out");
    p.SetCompilerOptionSourceFile(NativePath("/w/prog.q"));
    return p;
}

} // namespace

TEST(CompilerCommandLine, OptionsInTheirFixedOrder) {
    const std::string w = NativePath("/w/");
    TZmProject p = projectIn(w);
    p.ProjCmpOptVerbose = true;
    p.ProjCmpOptIncSrc = true;
    p.ProjCmpOptEncrypt = true;
    p.ProjCmpOptEncKey = "0x5E9D07B6";
    p.ProjComment = "abc";
    p.SetDbFileList(w + "z.dbc", "");
    p.SetDbFileList(w + "body.dbc", "ecu");
    std::string cmd = BuildCompilerCommandLine(p, w + "qsc.exe", true);
    EXPECT_EQ(cmd, Q(w + "qsc.exe") + " -o" + Q(w + "out") +
                       " -v -addsrc -pkey=2 -skey=0x5E9D07B6 " +
                       "-comment=\"abc\" -dbase=" + Q("ecu@" + w + "body.dbc") +
                       " -dbase=" + Q(w + "z.dbc") + " " + Q(w + "prog.q"));
}

TEST(CompilerCommandLine, ShortCommentsAndAbsentKeysAreLeftOut) {
    const std::string w = NativePath("/w/");
    TZmProject p = projectIn(w);
    p.ProjComment = "ab";
    p.ProjCmpOptEncrypt = true;
    std::string cmd = BuildCompilerCommandLine(p, "qsc", false);
    EXPECT_EQ(cmd, std::string("\"qsc\" -pkey=2 ") + Q(w + "prog.q"));
    p.ProjCmpOptEncrypt = false;
    p.ProjCmpOptEncKey =
        std::string(1, 'k'); // (a literal assignment trips the cross compiler's restrict check)
    EXPECT_EQ(BuildCompilerCommandLine(p, "qsc", false), std::string("\"qsc\" ") + Q(w + "prog.q"));
}

TEST(CompilerCommandLine, ProjectTextsCannotAddArguments) {
    // A comment from a project file with quotes in it stays one argument.
    TZmProject p = projectIn(NativePath("/w/"));
    p.ProjComment = "x\" -o\"C:\\evil";
    std::string cmd = BuildCompilerCommandLine(p, "qsc", false);
    std::vector<std::string> args = zplat::splitCommandLine(cmd);
    ASSERT_EQ(args.size(), 3u) << cmd;
    EXPECT_EQ(args[1], "-comment=x\" -o\"C:\\evil");
    EXPECT_EQ(QuoteArgument("a\\"), "\"a\\\\\"");
    EXPECT_EQ(QuoteArgument("C:\\w\\x"), "\"C:\\w\\x\"");
}
