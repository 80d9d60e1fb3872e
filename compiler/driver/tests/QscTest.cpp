// qsc as the development environment runs it: a child process whose standard
// output carries the messages and whose exit code tells the outcome.
#include <gtest/gtest.h>

#include "QxeReader.h"
#include "RunProgram.h"
#include "TestKeyFile.h"
#include "UsageGolden.h"
#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/paths.h"

namespace {

using namespace std::string_literals;

class Qsc : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = zplat::makeTempDirectory("qsc_");
        scratch_ = zplat::makeTempDirectory("qsc_out_");
        ASSERT_TRUE(zplat::writeFile(path("p.q"), "on start {\n}\n"));
        zplat::setEnv("ZELMAR_FIXED_UTC", "2023-03-30 20:50:34");
    }
    void TearDown() override {
        zplat::unsetEnv("ZELMAR_FIXED_UTC");
        zplat::removeTree(dir_);
        zplat::removeTree(scratch_);
    }
    std::string path(const char* name) const { return zplat::joinPath(dir_, name); }
    ProgramResult qsc(const std::vector<std::string>& args) {
        return runProgram(QSC_PATH, args, dir_, scratch_);
    }
    std::string dir_, scratch_;
};

TEST_F(Qsc, NoArguments) {
    ProgramResult r = qsc({});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(isMessageAndUsage(r.out, "No input file found.\n"));
}

TEST_F(Qsc, ArgumentErrors) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
        bool usage;
    } cases[] = {
        {{"-x"}, 2, "Error: '-x' is not a valid switch or filename.\n", false},
        {{"-pkey=7", "p.q"}, 1, "Error: Invalid Zelmar public key number\n", true},
        {{"-skey=0x12G4", "p.q"},
         2,
         "Symmetric key in hex format contains bad character.\n",
         false},
    };
    for (const Case& c : cases) {
        ProgramResult r = qsc(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0];
        if (c.usage) {
            EXPECT_TRUE(isMessageAndUsage(r.out, c.message));
        } else {
            EXPECT_EQ(r.out, c.message);
        }
        EXPECT_FALSE(zplat::fileExists(path("p.qxe")));
    }
}

TEST_F(Qsc, WritesTheContainer) {
    ProgramResult r = qsc({"-comment=abcd", "p.q"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "Compilation succeeded\n");
    EXPECT_EQ(r.err, "");
    qxe::Container c;
    ASSERT_TRUE(qxe::readContainer(path("p.qxe"), c)) << c.error;
    std::vector<uint32_t> sizes, types;
    for (const auto& b : c.blocks) {
        types.push_back(b.type);
        sizes.push_back(b.size);
    }
    EXPECT_EQ(types, (std::vector<uint32_t>{1, 6, 3, 2, 5, 255}));
    EXPECT_EQ(sizes[0], 36u);
    EXPECT_EQ(sizes[1], 16u);
    EXPECT_EQ(sizes[2], 32u);
    EXPECT_EQ(sizes[3], 24u);
    EXPECT_EQ(sizes[5], 16u);
    EXPECT_EQ(qxe::word(c.blocks[2], 8), 2023u);
    EXPECT_EQ(qxe::word(c.blocks[2], 28), 34u);
    qxe::Payload code = qxe::payload(c.blocks[4]);
    EXPECT_TRUE(code.checksumOk);
    EXPECT_EQ(qxe::word(c.blocks[4], 16), 0x06113216u);
    EXPECT_FALSE(zplat::fileExists(path("p.qxe_temp")));
}

TEST_F(Qsc, CompileOnly) {
    ProgramResult r = qsc({"-c", "p.q"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(zplat::fileExists(path("p.qxe")));
    EXPECT_FALSE(zplat::fileExists(path("p.qxe_temp")));
}

TEST_F(Qsc, OutputFolderInBothSpellings) {
    ASSERT_TRUE(zplat::makeDirectories(path("src")));
    ASSERT_TRUE(zplat::makeDirectories(path("out")));
    ASSERT_TRUE(zplat::writeFile(path("src/prog.q"), "\n"));
    for (const char* o : {"-oout", "-oout\\", "-oout/"}) {
        ProgramResult r = qsc({o, "src/prog.q"});
        EXPECT_EQ(r.exitCode, 0) << o << r.out;
        EXPECT_TRUE(zplat::fileExists(path("out/prog.qxe"))) << o;
        EXPECT_FALSE(zplat::fileExists(path("out/prog.qxe_temp"))) << o;
        EXPECT_FALSE(zplat::fileExists(path("src/prog.qxe"))) << o;
        zplat::removeFile(path("out/prog.qxe"));
    }
}

// The listing tool reads what qsc writes, deciphers it with the key the user
// gave, and notices a damaged block.
TEST_F(Qsc, ListingToolChecksTheContainer) {
    installTestKeys(scratch_);
    ProgramResult r = qsc({"-skey=abc", "-addsrc", "p.q"});
    removeTestKeys();
    ASSERT_EQ(r.exitCode, 0) << r.out;
    auto list = [&](std::vector<std::string> args) {
        return runProgram(QXELIST_PATH, args, dir_, scratch_);
    };
    ProgramResult keyed = list({"p.qxe", "abc"});
    EXPECT_EQ(keyed.exitCode, 0) << keyed.out;
    EXPECT_NE(keyed.out.find("key      key 2, encryption 1"), std::string::npos) << keyed.out;
    EXPECT_NE(keyed.out.find("5 code     checksum "), std::string::npos);
    EXPECT_EQ(keyed.out.find("BAD"), std::string::npos);

    EXPECT_EQ(list({"p.qxe", "abd"}).exitCode, 1);
    ProgramResult noKey = list({"p.qxe"});
    EXPECT_EQ(noKey.exitCode, 0);
    EXPECT_NE(noKey.out.find("enciphered, checksum not checked"), std::string::npos);

    // One flipped bit in the source block.
    std::string data;
    ASSERT_TRUE(zplat::readFile(path("p.qxe"), data));
    data[data.size() - 20] ^= 1;
    ASSERT_TRUE(zplat::writeFile(path("p.qxe"), data));
    ProgramResult damaged = list({"p.qxe", "abc"});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_NE(damaged.out.find("4 source   checksum"), std::string::npos);
    EXPECT_NE(damaged.out.find("BAD"), std::string::npos);
}

// Compiler errors reach the user as lines the environment can parse, and
// nothing is written.
TEST_F(Qsc, SyntaxErrors) {
    ASSERT_TRUE(zplat::writeFile(path("bad.q"), "on start {\n  int x = ;\n}\n"));
    ASSERT_TRUE(zplat::writeFile(path("bad.qxe"), "the good one"));
    ProgramResult r = qsc({"bad.q"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "Error (bad.q, line 2): syntax error, unexpected ';'\n"
                     "Error: Compile failed\n");
    std::string kept;
    ASSERT_TRUE(zplat::readFile(path("bad.qxe"), kept));
    EXPECT_EQ(kept, "the good one");
    EXPECT_FALSE(zplat::fileExists(path("bad.qxe_temp")));

    ProgramResult constants = qsc({"-DX=1 2", "p.q"});
    EXPECT_EQ(constants.exitCode, 2);
    EXPECT_TRUE(constants.out.ends_with("Bad syntax among command line constants.\n"
                                        "Error: Compile failed\n"))
        << constants.out;
    EXPECT_FALSE(zplat::fileExists(path("p.qxe")));
}

} // namespace
