#include <gtest/gtest.h>

#include <vector>

#include "MessageCapture.h"
#include "ScCommandLine.h"
#include "UsageGolden.h"
#include "zplat/files.h"
#include "zplat/paths.h"

namespace {

struct Parsed {
    int rc = 0;
    ScOptions options;
    std::string messages;
};

class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = zplat::makeTempDirectory("zcdriver_");
        input_ = zplat::joinPath(dir_, "p.q");
        other_ = zplat::joinPath(dir_, "other.q");
        ASSERT_TRUE(zplat::writeFile(input_, "on start {}\n"));
        ASSERT_TRUE(zplat::writeFile(other_, ""));
    }
    void TearDown() override { zplat::removeTree(dir_); }

    Parsed parse(std::vector<std::string> args) {
        std::vector<const char*> argv = {"qsc"};
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        Parsed p;
        MessageCapture messages;
        p.rc = ScParseCommandLine(static_cast<int>(argv.size()), argv.data(), p.options);
        p.messages = messages.str();
        return p;
    }
    // Parses args followed by the input file and expects the run to go on.
    ScOptions options(std::vector<std::string> args) {
        args.push_back(input_);
        Parsed p = parse(args);
        EXPECT_EQ(p.rc, -1) << p.messages;
        EXPECT_EQ(p.messages, "");
        return p.options;
    }
    std::string dir_, input_, other_;
};

TEST_F(CommandLine, DefaultsAndFlags) {
    ScOptions d = options({});
    EXPECT_EQ(d.verbosity, 0);
    EXPECT_TRUE(d.produceOutput);
    EXPECT_FALSE(d.addSource);
    EXPECT_TRUE(d.lineNumbers);
    EXPECT_FALSE(d.debugSymbols || d.fileChangeReport || d.parserTrace);
    EXPECT_EQ(d.inputFile, input_);
    EXPECT_FALSE(d.hasConstants);
    EXPECT_EQ(d.constants, "");

    ScOptions f = options({"-v", "-verbose", "-v", "-c", "-addsrc", "-devlines", "-g", "-dx"});
    EXPECT_EQ(f.verbosity, 3);
    EXPECT_FALSE(f.produceOutput);
    EXPECT_TRUE(f.addSource);
    EXPECT_FALSE(f.lineNumbers);
    EXPECT_TRUE(f.debugSymbols && f.fileChangeReport && f.parserTrace);
}

TEST_F(CommandLine, Directories) {
    struct Case {
        std::string arg, include, output;
    } cases[] = {
        {"-Linc", "inc", ""},
        {"-L", "", ""},
        {"-L" + std::string(300, 'i'), std::string(259, 'i'), ""},
        {"-oout", "", "out\\"},
        {"-oout\\", "", "out\\"},
        {"-oout/", "", "out/"},
        {"-o", "", ""},
        {"-o" + std::string(300, 'o'), "", std::string(258, 'o') + "\\"},
        {"-o" + std::string(258, 'o') + "\\", "", std::string(258, 'o') + "\\"},
    };
    for (const Case& c : cases) {
        ScOptions o = options({c.arg});
        EXPECT_EQ(o.includeDir, c.include) << c.arg;
        EXPECT_EQ(o.outputDir, c.output) << c.arg;
    }
    // A later one replaces an earlier one.
    EXPECT_EQ(options({"-oa", "-ob"}).outputDir, "b\\");
}

TEST_F(CommandLine, Databases) {
    struct Case {
        std::string arg;
        bool hasLogicName;
        std::string logicName, fileName;
    } cases[] = {
        {"-dbase=ecu@body.dbc", true, "ecu", "body.dbc"},
        {"-dbase=ecu@C:\\My Files\\body.dbc", true, "ecu", "C:\\My Files\\body.dbc"},
        {"-dbase=my file.dbc", false, "", "my file.dbc"},
        {"-dbase=a b@c.dbc", false, "", "a b@c.dbc"},
        {"-dbase=@body.dbc", false, "", "@body.dbc"},
        {"-dbase=ecu@", false, "", "ecu@"},
        {"-dbase=" + std::string(300, 'f'), false, "", std::string(256, 'f')},
        {"-dbase=e@" + std::string(300, 'f'), true, "e", std::string(256, 'f')},
    };
    for (const Case& c : cases) {
        ScOptions o = options({c.arg});
        ASSERT_EQ(o.databases.size(), 1u) << c.arg;
        EXPECT_EQ(o.databases[0].hasLogicName, c.hasLogicName) << c.arg;
        EXPECT_EQ(o.databases[0].logicName, c.logicName) << c.arg;
        EXPECT_EQ(o.databases[0].fileName, c.fileName) << c.arg;
    }
}

TEST_F(CommandLine, DatabasesBeyond32AreIgnoredWithAWarning) {
    std::vector<std::string> args;
    for (int i = 1; i <= 34; ++i)
        args.push_back("-dbase=f" + std::to_string(i) + ".dbc");
    args.push_back(input_);
    Parsed p = parse(args);
    EXPECT_EQ(p.rc, -1);
    ASSERT_EQ(p.options.databases.size(), 32u);
    EXPECT_EQ(p.options.databases[0].fileName, "f1.dbc");
    EXPECT_EQ(p.options.databases[31].fileName, "f32.dbc");
    EXPECT_EQ(p.messages,
              "Warning: No more than 32 databases can be used; '-dbase=f33.dbc' is ignored.\n"
              "Warning: No more than 32 databases can be used; '-dbase=f34.dbc' is ignored.\n");
}

TEST_F(CommandLine, ConstantsText) {
    ScOptions o = options({"-DLIMIT=10", "-DNAME[]=abc", "-DSEMI=1;2", "-DS[]=a b"});
    EXPECT_TRUE(o.hasConstants);
    EXPECT_EQ(o.constants, "variables {\n"
                           "  const int LIMIT = 10;\n"
                           "  const char NAME[] = \"abc\";\n"
                           "  const int SEMI = 1;\n"
                           "  const char S[] = \"a b\";\n"
                           "}\n");
    ScOptions longer = options({"-DV[]=" + std::string(300, 'v')});
    EXPECT_EQ(longer.constants,
              "variables {\n  const char V[] = \"" + std::string(256, 'v') + "\";\n}\n");
}

TEST_F(CommandLine, InvalidArgumentsEndTheRun) {
    const std::vector<std::string> args = {
        "-x", "-DNAME",    "-DX=",   "-D=1",      "-DX]=1",  "-l",
        "-O", "-pkey=abc", "-skey=", "-comment=", "-dbase=", "-D" + std::string(257, 'n') + "=1"};
    for (const std::string& arg : args) {
        Parsed p = parse({input_, arg, "-pkey=9"});
        EXPECT_EQ(p.rc, 2) << arg;
        // Parsing stopped there: no word about the key number.
        EXPECT_EQ(p.messages, "Error: '" + arg + "' is not a valid switch or filename.\n");
    }
}

TEST_F(CommandLine, SymmetricKeys) {
    struct Case {
        std::string arg, keyText;
    } cases[] = {
        {"-skey=0x5E9D07B6C1A83F", "5E9D07B6C1A83F"},
        {"-skey=0x", "'0x'"},
        {"-skey=wordofhazel", "'wordofhazel'"},
        {"-skey=0X12", "'0X12'"},
        {"-skey=0x" + std::string(600, 'a'), std::string(513, 'a')},
        {"-skey=" + std::string(600, 'k'), "'" + std::string(511, 'k') + "'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(options({c.arg}).keyText, c.keyText) << c.arg;
    EXPECT_EQ(options({"-skey=one", "-skey=two"}).keyText, "'two'");

    Parsed bad = parse({"-skey=0x12G4", input_});
    EXPECT_EQ(bad.rc, 2);
    EXPECT_EQ(bad.messages, "Symmetric key in hex format contains bad character.\n");
}

TEST_F(CommandLine, PublicKeyNumbers) {
    EXPECT_EQ(options({"-pkey=3"}).publicKey, 3);
    EXPECT_EQ(options({"-pkey= 6"}).publicKey, 6);
    EXPECT_EQ(options({"-pkey=4abc"}).publicKey, 4);
    EXPECT_EQ(options({"-pkey=5", "-pkey=0"}).publicKey, 0);
    for (std::string arg : {"-pkey=7", "-pkey=-1", "-pkey=99999999999"}) {
        Parsed p = parse({arg, input_});
        EXPECT_EQ(p.rc, 1) << arg;
        EXPECT_TRUE(isMessageAndUsage(p.messages, "Error: Invalid Zelmar public key number\n"));
    }
}

TEST_F(CommandLine, Comment) {
    EXPECT_EQ(options({"-comment=abcd"}).comment, "abcd");
    EXPECT_EQ(options({"-comment=" + std::string(2000, 'c')}).comment, std::string(1024, 'c'));
    EXPECT_EQ(options({"-comment=a", "-comment=b c"}).comment, "b c");
}

TEST_F(CommandLine, InputFile) {
    Parsed none = parse({"-v"});
    EXPECT_EQ(none.rc, 1);
    EXPECT_TRUE(isMessageAndUsage(none.messages, "No input file found.\n"));

    Parsed two = parse({other_, input_});
    EXPECT_EQ(two.rc, -1);
    EXPECT_EQ(two.options.inputFile, input_);

    // Help prints the usage and the parsing goes on.
    Parsed help = parse({"-h", input_, "-c"});
    EXPECT_EQ(help.rc, -1);
    EXPECT_TRUE(isMessageAndUsage(help.messages, ""));
    EXPECT_FALSE(help.options.produceOutput);
    for (const char* h : {"-?", "-help"})
        EXPECT_EQ(parse({h, input_}).rc, -1);
}

TEST(OutputNames, FromInputAndOutputFolder) {
    struct Case {
        std::string input, outputDir, container, temporary;
    } cases[] = {
        {"src/prog.q", "", "src/prog.qxe", "src/prog.qxe_temp"},
        {"src\\prog.q", "", "src\\prog.qxe", "src\\prog.qxe_temp"},
        {"prog.q", "", "prog.qxe", "prog.qxe_temp"},
        {"src/prog.q", "out\\", "out\\prog.qxe", "out\\prog.qxe_temp"},
        {"src\\prog.q", "out", "out\\prog.qxe", "out\\prog.qxe_temp"},
        {"src/prog.q", "out/", "out/prog.qxe", "out/prog.qxe_temp"},
        {"C:\\work\\prog.q", "D:\\out\\", "D:\\out\\prog.qxe", "D:\\out\\prog.qxe_temp"},
        {"C:\\work\\prog.q", "out\\", "out\\prog.qxe", "out\\prog.qxe_temp"},
        {"a.b.q", "", "a.b.qxe", "a.b.qxe_temp"},
        {"prog", "", "prog.qxe", "prog.qxe_temp"},
    };
    for (const Case& c : cases) {
        ScOutputNames n = ScDeriveOutputNames(c.input, c.outputDir);
        EXPECT_EQ(n.container, c.container) << c.input << " " << c.outputDir;
        EXPECT_EQ(n.temporary, c.temporary) << c.input << " " << c.outputDir;
    }
}

TEST(Usage, TextAndBuildLine) {
    std::string usage = ScUsageText();
    EXPECT_TRUE(isMessageAndUsage(usage, ""));
    // Printed as one message: it must fit the message buffer uncut.
    EXPECT_LT(usage.size(), static_cast<size_t>(kMessageBufferSize));
    EXPECT_EQ(ScBuildTimestamp().size(), 24u);
}

} // namespace
