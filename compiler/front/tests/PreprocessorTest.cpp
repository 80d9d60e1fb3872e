// Directives: includes and their search, conditionals, #error and #warning,
// and the lines and names their messages carry.
#include <gtest/gtest.h>

#include "FrontTestSupport.h"
#include "zplat/env.h"
#include "zplat/registry.h"

namespace {

std::string errorAfter(const std::string& frame) {
    return frame + "syntax error, unexpected T_ERROR, expecting $end\n";
}

struct ConditionalCase {
    const char* source;
    int result;
    const char* messages;
};

class Conditionals : public ::testing::TestWithParam<ConditionalCase> {};

TEST_P(Conditionals, CompileTheTakenBranch) {
    const ConditionalCase& c = GetParam();
    MessageCapture capture;
    Compilation compilation;
    auto flag = std::make_unique<SymtabEntryConst>("FLAG", 0);
    flag->setIntValue(1);
    compilation.symtab.insert(std::move(flag));
    auto zero = std::make_unique<SymtabEntryConst>("ZERO", 0);
    zero->setIntValue(0);
    compilation.symtab.insert(std::move(zero));
    auto real = std::make_unique<SymtabEntryConst>("REAL", 0);
    real->setDoubleValue(1.5);
    compilation.symtab.insert(std::move(real));
    auto text = std::make_unique<SymtabEntryConst>("TEXT", 0);
    text->setStringValue("t");
    compilation.symtab.insert(std::move(text));
    compilation.symtab.insert(std::make_unique<SymtabEntryVariable>("VAR", 0));
    compilation.symtab.insert(std::make_unique<SymtabEntryFunction>("func", 0));

    EXPECT_EQ(compilation.parseString(c.source), c.result);
    EXPECT_EQ(capture.str(), c.messages);
}

// Sources whose skipped parts would not parse: "bad bad" is a syntax error.
INSTANTIATE_TEST_SUITE_P(
    Branches, Conditionals,
    ::testing::Values(
        ConditionalCase{"#if 1\non start { }\n#else\nbad bad\n#endif\n", 0, ""},
        ConditionalCase{"#if 0\nbad bad\n#else\non start { }\n#endif\n", 0, ""},
        ConditionalCase{"#if 00\nbad bad\n#endif\n#if 10\non start { }\n#endif\n", 0, ""},
        ConditionalCase{"#if FLAG\non start { }\n#endif\n", 0, ""},
        ConditionalCase{"#if ZERO\nbad bad\n#endif\n", 0, ""},
        ConditionalCase{"#ifdef FLAG\non start { }\n#endif\n#ifdef NONE\nbad bad\n#endif\n", 0, ""},
        ConditionalCase{"#ifdef func\n#else\nbad bad\n#endif\n", 0, ""},
        ConditionalCase{"#ifndef NONE\non start { }\n#else\nbad bad\n#endif\n", 0, ""},
        ConditionalCase{"#ifndef VAR\nbad bad\n#endif\n", 0, ""},
        // Inside a skipped branch only directive lines count.
        ConditionalCase{"#if 0\n/*\n#endif\n*/ on start { }\n", 1,
                        "Error ((null), line 4): syntax error, unexpected '*', expecting $end\n"},
        ConditionalCase{"#if 0\n  # error ignored\n #warning ignored\n#endif\n", 0, ""},
        ConditionalCase{"  #  if 1  \n#endif   \n", 0, ""},
        // A directive after code on the same line takes the rest of the line.
        ConditionalCase{"on start { } #if 0 rest\n", 1,
                        "Error ((null), line 1): Nothing is allowed to trail compiler "
                        "directives.\nError ((null), line 1): syntax error, unexpected T_ERROR, "
                        "expecting $end\n"}));

INSTANTIATE_TEST_SUITE_P(
    Misuse, Conditionals,
    ::testing::Values(
        ConditionalCase{
            "\n#if REAL\n#endif\n", 1,
            "Error ((null), line 2): Only integer constants are allowed with #if.\n"
            "Error ((null), line 2): syntax error, unexpected T_ERROR, expecting $end\n"},
        ConditionalCase{
            "#if TEXT\n", 1,
            "Error ((null), line 1): Only integer constants are allowed with #if.\n"
            "Error ((null), line 1): syntax error, unexpected T_ERROR, expecting $end\n"},
        ConditionalCase{
            "#if VAR\n", 1,
            "Error ((null), line 1): Unknown constant used with #if.\n"
            "Error ((null), line 1): syntax error, unexpected T_ERROR, expecting $end\n"},
        ConditionalCase{
            "#if LATER\n", 1,
            "Error ((null), line 1): Unknown constant used with #if.\n"
            "Error ((null), line 1): syntax error, unexpected T_ERROR, expecting $end\n"},
        ConditionalCase{"#if\t1\n", 1,
                        "Error ((null), line 1): #if must be followed by a number or an "
                        "identifier.\nError ((null), line 1): syntax error, unexpected T_ERROR, "
                        "expecting $end\n"},
        ConditionalCase{"#if (1)\n", 1,
                        "Error ((null), line 1): #if must be followed by a number or an "
                        "identifier.\nError ((null), line 1): syntax error, unexpected T_ERROR, "
                        "expecting $end\n"},
        ConditionalCase{"#if 0x10\n", 1,
                        "Error ((null), line 1): Nothing is allowed to trail compiler "
                        "directives.\nError ((null), line 1): syntax error, unexpected T_ERROR, "
                        "expecting $end\n"},
        ConditionalCase{
            "#ifdefFLAG\n", 1,
            "Error ((null), line 1): #ifdef must be followed by an identifier.\n"
            "Error ((null), line 1): syntax error, unexpected T_ERROR, expecting $end\n"},
        ConditionalCase{
            "#ifndef 1\n", 1,
            "Error ((null), line 1): #ifndef must be followed by an identifier.\n"
            "Error ((null), line 1): syntax error, unexpected T_ERROR, expecting $end\n"},
        ConditionalCase{
            "#if 1\n#if 1\n", 1,
            "Error ((null), line 2): Nested #if are not allowed.\n"
            "Error ((null), line 2): syntax error, unexpected T_ERROR, expecting $end\n"},
        ConditionalCase{
            "#if 0\n\n#ifdef FLAG\n#endif\n", 1,
            "Error ((null), line 3): Nested #if are not allowed.\n"
            "Error ((null), line 3): syntax error, unexpected T_ERROR, expecting $end\n"},
        ConditionalCase{
            "#if 0\n#include \"x.q\"\n#endif\n", 1,
            "Error ((null), line 2): Bad compiler directive.\n"
            "Error ((null), line 2): syntax error, unexpected T_ERROR, expecting $end\n"},
        ConditionalCase{
            "#else\n", 1,
            "Error ((null), line 1): #else without preceeding #if.\n"
            "Error ((null), line 1): syntax error, unexpected T_ERROR, expecting $end\n"},
        ConditionalCase{
            "#endif\n", 1,
            "Error ((null), line 1): #endif without preceeding #if.\n"
            "Error ((null), line 1): syntax error, unexpected T_ERROR, expecting $end\n"},
        ConditionalCase{
            "#if 0\n#else\n#else\n#endif\n", 1,
            "Error ((null), line 3): Nested #else are not allowed.\n"
            "Error ((null), line 3): syntax error, unexpected T_ERROR, expecting $end\n"},
        ConditionalCase{
            "#if 1\n#else\n#else\n#endif\n", 1,
            "Error ((null), line 3): Nested #else are not allowed.\n"
            "Error ((null), line 3): syntax error, unexpected T_ERROR, expecting $end\n"},
        ConditionalCase{"#if 1\n#else x\n#endif\n", 1,
                        "Error ((null), line 2): Nothing is allowed to trail compiler "
                        "directives.\nError ((null), line 2): syntax error, unexpected T_ERROR, "
                        "expecting $end\n"},
        ConditionalCase{"#if 0\n#endif x\n", 1,
                        "Error ((null), line 2): Nothing is allowed to trail compiler "
                        "directives.\nError ((null), line 2): syntax error, unexpected T_ERROR, "
                        "expecting $end\n"},
        ConditionalCase{
            "#if 0\non start { }\n", 1,
            "Error ((null), line 3): Unexpected eof in #if.\n"
            "Error ((null), line 3): syntax error, unexpected T_ERROR, expecting $end\n"},
        ConditionalCase{
            "#elsex\n", 1,
            "Error ((null), line 1): Bad compiler directive.\n"
            "Error ((null), line 1): syntax error, unexpected T_ERROR, expecting $end\n"},
        ConditionalCase{
            "#pragma once\n", 1,
            "Error ((null), line 1): Bad compiler directive.\n"
            "Error ((null), line 1): syntax error, unexpected T_ERROR, expecting $end\n"}));

INSTANTIATE_TEST_SUITE_P(
    Messages, Conditionals,
    ::testing::Values(
        // The texts are printed as written, percent signs included.
        ConditionalCase{"on start { }\n\n#warning 100% sure %s %d\non stop { }\n", 0,
                        "Warning ((null), line 3): 100% sure %s %d\n"},
        ConditionalCase{
            "\n#error   stop here %n%s\non stop { }\n", 1,
            "Error ((null), line 2): stop here %n%s\n"
            "Error ((null), line 2): syntax error, unexpected T_ERROR, expecting $end\n"},
        ConditionalCase{
            "#warning\n#error\n", 1,
            "Warning ((null), line 1): \nError ((null), line 2): \n"
            "Error ((null), line 2): syntax error, unexpected T_ERROR, expecting $end\n"},
        // A string input has no include stack.
        ConditionalCase{
            "#include \"a.q\"\n", 1,
            "Error ((null), line 1): Can not include file 'a.q' - no more than 7 "
            "files can be recursively included.\n"
            "Error ((null), line 1): syntax error, unexpected T_ERROR, expecting $end\n"},
        ConditionalCase{
            "#include a.q\n", 1,
            "Error ((null), line 1): #include must be followed by a string or "
            "<...>.\nError ((null), line 1): syntax error, unexpected T_ERROR, expecting $end\n"},
        ConditionalCase{
            "#include \"a.q\n", 1,
            "Error ((null), line 1): #include must be followed by a string or "
            "<...>.\nError ((null), line 1): syntax error, unexpected T_ERROR, expecting $end\n"},
        ConditionalCase{"#include <a.q> b\n", 1,
                        "Error ((null), line 1): Nothing is allowed to trail compiler "
                        "directives.\nError ((null), line 1): syntax error, unexpected T_ERROR, "
                        "expecting $end\n"}));

class Includes : public ::testing::Test {
  protected:
    void SetUp() override {
        savedQdir_ = zplat::getEnv("ZELMAR_QDIR");
        zplat::unsetEnv("ZELMAR_QDIR");
        savedRegistry_ = zplat::getEnv("ZELMAR_REGISTRY");
        // An empty store: no SDK folder unless a test writes one.
        zplat::setEnv("ZELMAR_REGISTRY", zplat::joinPath(dir_.path(), "registry.reg"));
    }
    void TearDown() override {
        restore("ZELMAR_QDIR", savedQdir_);
        restore("ZELMAR_REGISTRY", savedRegistry_);
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            zplat::setEnv(name, *value);
        } else {
            zplat::unsetEnv(name);
        }
    }
    // The path the compiler composes for <name> in a folder: one backslash between.
    static std::string composed(const std::string& folder, const std::string& name) {
        return folder + "\\" + name;
    }

    TempFolder dir_;
    std::optional<std::string> savedQdir_;
    std::optional<std::string> savedRegistry_;
};

TEST_F(Includes, NestSevenDeepAndRefuseTheEighth) {
    // f0 includes f1 and so on; f0 is the main file, so f7 is the seventh nested include.
    for (int i = 0; i <= 8; ++i) {
        std::string next = zplat::joinPath(dir_.path(), "f" + std::to_string(i + 1) + ".q");
        dir_.write("f" + std::to_string(i) + ".q",
                   "\n#include \"" + next + "\"\nint f" + std::to_string(i) + "(void) { }\n");
    }
    dir_.write("f8.q", "int last(void) { }\n");
    {
        MessageCapture capture;
        Compilation compilation;
        dir_.write("f7.q", "int f7(void) { }\n");
        EXPECT_EQ(compilation.parseFile(zplat::joinPath(dir_.path(), "f0.q")), 0);
        EXPECT_EQ(capture.str(), "");
        // Newest first, the main file not among them (the pipeline enters it).
        ASSERT_EQ(compilation.parser.sourceFiles().size(), 7u);
        EXPECT_EQ(compilation.parser.sourceFiles().front(), zplat::joinPath(dir_.path(), "f7.q"));
        EXPECT_EQ(compilation.parser.sourceFiles().back(), zplat::joinPath(dir_.path(), "f1.q"));
    }
    std::string f8 = zplat::joinPath(dir_.path(), "f8.q");
    dir_.write("f7.q", "\n#include \"" + f8 + "\"\n");
    MessageCapture capture;
    Compilation compilation;
    InputFile input(zplat::joinPath(dir_.path(), "f0.q").c_str());
    compilation.parser.setInput(&input);
    EXPECT_EQ(compilation.parser.parse(), 1);
    // The message names the includer and its directive's line.
    std::string frame = "Error (" + zplat::joinPath(dir_.path(), "f7.q") + ", line 2): ";
    EXPECT_EQ(capture.str(), frame + "Can not include file '" + f8 +
                                 "' - no more than 7 files can be recursively included.\n" +
                                 errorAfter(frame));
    // The failed parse left no include level behind.
    EXPECT_EQ(input.level(), 0);
    EXPECT_EQ(input.next(), Input::kEnd);
}

TEST_F(Includes, MessagesNameTheFileAndLineTheyBelongTo) {
    std::string inc = dir_.write("inc.q", "\n#warning in the include\n");
    std::string main = dir_.write("main.q", "// main\n#include \"" + inc +
                                                "\"\n#warning back\n\non start { x = ; }\n");
    Compilation compilation;
    compilation.declareTestNames();
    MessageCapture capture;
    compilation.options.fileChangeReport = true;
    EXPECT_EQ(compilation.parseFile(main), 1);
    EXPECT_EQ(capture.str(), "3: \"" + inc + "\"\n" + "Warning (" + inc +
                                 ", line 2): in the include\n" + "3: \"" + main + "\"\n" +
                                 "Warning (" + main + ", line 3): back\n" + "Error (" + main +
                                 ", line 5): syntax error, unexpected ';'\n");
}

TEST_F(Includes, SyntaxErrorInAnIncludedFileNamesThatFile) {
    std::string inc = dir_.write("inc.q", "int f(void) { }\n\nint g(void) { x = ; }\n");
    std::string main = dir_.write("main.q", "#include \"" + inc + "\"\n");
    Compilation compilation;
    compilation.declareTestNames();
    MessageCapture capture;
    EXPECT_EQ(compilation.parseFile(main), 1);
    EXPECT_EQ(capture.str(), "Error (" + inc + ", line 3): syntax error, unexpected ';'\n");
}

TEST_F(Includes, MissingIncludeIsReportedAtTheDirective) {
    std::string main = dir_.write("main.q", "\n\n#include \"missing.q\"\n");
    MessageCapture capture;
    Compilation compilation;
    EXPECT_EQ(compilation.parseFile(main), 1);
    std::string frame = "Error (" + main + ", line 3): ";
    EXPECT_EQ(capture.str(), frame + "Can not open include file 'missing.q'\n" + errorAfter(frame));
}

TEST_F(Includes, QuotedNamesResolveAgainstTheWorkingFolder) {
    std::string sub = zplat::joinPath(dir_.path(), "sub");
    ASSERT_TRUE(zplat::makeDirectory(sub));
    dir_.write("sub/main.q", "#include \"inc.q\"\n");
    dir_.write("sub/inc.q", "bad bad\n");
    dir_.write("inc.q", "int fromWorkingFolder(void) { }\n");
    std::string saved = zplat::currentDirectory();
    ASSERT_TRUE(zplat::setCurrentDirectory(dir_.path()));
    MessageCapture capture;
    Compilation compilation;
    int result = compilation.parseFile(zplat::joinPath(sub, "main.q"));
    zplat::setCurrentDirectory(saved);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(capture.str(), "");
    EXPECT_EQ(compilation.parser.sourceFiles(), std::vector<std::string>{"inc.q"});
}

TEST_F(Includes, AngleNamesSearchTheIncludeFolderFirst) {
    std::string lDir = zplat::joinPath(dir_.path(), "ldir");
    std::string envDir = zplat::joinPath(dir_.path(), "envdir");
    ASSERT_TRUE(zplat::makeDirectory(lDir));
    ASSERT_TRUE(zplat::makeDirectory(envDir));
    dir_.write("ldir/std.q", "int fromL(void) { }\n");
    dir_.write("envdir/std.q", "int fromEnv(void) { }\n");
    std::string main = dir_.write("main.q", "#include <std.q>\n");
    zplat::setEnv("ZELMAR_QDIR", envDir);

    Compilation withL;
    withL.options.includeDir = lDir;
    EXPECT_EQ(withL.parseFile(main), 0);
    EXPECT_EQ(withL.parser.sourceFiles(), std::vector<std::string>{composed(lDir, "std.q")});

    // A folder that ends in a backslash gets no second one.
    Compilation withSlash;
    withSlash.options.includeDir = lDir + "\\";
    EXPECT_EQ(withSlash.parseFile(main), 0);
    EXPECT_EQ(withSlash.parser.sourceFiles(), std::vector<std::string>{composed(lDir, "std.q")});

    Compilation withEnv;
    EXPECT_EQ(withEnv.parseFile(main), 0);
    EXPECT_EQ(withEnv.parser.sourceFiles(), std::vector<std::string>{composed(envDir, "std.q")});
}

TEST_F(Includes, AngleNamesFallBackToTheRegistryThenTheBareName) {
    std::string sdk = zplat::joinPath(dir_.path(), "sdk");
    ASSERT_TRUE(zplat::makeDirectories(zplat::joinPath(sdk, "qscript")));
    dir_.write("sdk/qscript/std.q", "int fromSdk(void) { }\n");
    std::string main = dir_.write("main.q", "#include <std.q>\n");

    // Nothing configured: the bare name, relative to the working folder.
    {
        MessageCapture capture;
        Compilation bare;
        EXPECT_EQ(bare.parseFile(main), 1);
        EXPECT_NE(capture.str().find("Can not open include file 'std.q'"), std::string::npos);
    }

    zplat::RegKey key;
    if (!key.create(zplat::RegRoot::LocalMachine, "SOFTWARE\\ZELMAR AB\\OstrelSDK")) {
        GTEST_SKIP() << "the registry store cannot be written on this platform build";
    }
    ASSERT_TRUE(key.writeString("", sdk));
    Compilation withRegistry;
    EXPECT_EQ(withRegistry.parseFile(main), 0);
    EXPECT_EQ(withRegistry.parser.sourceFiles(),
              std::vector<std::string>{composed(sdk + "\\qscript", "std.q")});

    // The environment variable comes before the registry.
    zplat::setEnv("ZELMAR_QDIR", zplat::joinPath(sdk, "qscript"));
    Compilation withEnv;
    EXPECT_EQ(withEnv.parseFile(main), 0);
    EXPECT_EQ(withEnv.parser.sourceFiles(),
              std::vector<std::string>{composed(zplat::joinPath(sdk, "qscript"), "std.q")});
    zplat::unsetEnv("ZELMAR_QDIR");

    // A registry folder longer than the path buffer is refused, not cut.
    ASSERT_TRUE(key.writeString("", std::string(Parser::kMaxPathLength + 1, 'd')));
    MessageCapture capture;
    Compilation tooLong;
    EXPECT_EQ(tooLong.parseFile(main), 1);
    std::string frame = "Error (" + main + ", line 1): ";
    EXPECT_EQ(capture.str(), frame +
                                 "Include folder in the registry is longer than 259 characters.\n" +
                                 errorAfter(frame));

    // A value of another type is no folder.
    ASSERT_TRUE(key.writeDword("", 5));
    Compilation wrongType;
    EXPECT_EQ(wrongType.parseFile(main), 1);
}

TEST_F(Includes, OverlongPathsAreRefused) {
    std::string name(Parser::kMaxPathLength + 1 - 2, 'n');
    std::string main = dir_.write("main.q", "#include <" + name + ">\n");
    MessageCapture capture;
    Compilation compilation;
    compilation.options.includeDir = "ab";
    EXPECT_EQ(compilation.parseFile(main), 1);
    std::string frame = "Error (" + main + ", line 1): ";
    // The message is cut to 199 characters like every message.
    std::string message =
        "Can not include file '" + name + "' - the path is longer than 259 characters.";
    EXPECT_EQ(capture.str(),
              frame + message.substr(0, Parser::kMessageLength) + "\n" + errorAfter(frame));
}

} // namespace
