#include <gtest/gtest.h>

#include <vector>

#include "MessageCapture.h"
#include "QxeReader.h"
#include "ScCommandLine.h"
#include "UsageGolden.h"
#include "zplat/clock.h"
#include "zplat/files.h"
#include "zplat/paths.h"
#include "zplat/random.h"

namespace {

using namespace std::string_literals;

// Runs whole compilations in a scratch folder that is the current folder.
class Run : public ::testing::Test {
  protected:
    void SetUp() override {
        cwd_ = zplat::currentDirectory();
        dir_ = zplat::makeTempDirectory("zcrun_");
        ASSERT_TRUE(zplat::setCurrentDirectory(dir_));
        ASSERT_TRUE(zplat::writeFile("p.q", "on start {\n}\n"));
        zplat::setUtcClock([] { return zplat::UtcTime{2024, 1, 2, 3, 4, 5}; });
    }
    void TearDown() override {
        zplat::setUtcClock({});
        zplat::setCurrentDirectory(cwd_);
        zplat::removeTree(dir_);
    }
    int run(std::vector<std::string> args) {
        std::vector<const char*> argv = {"qsc"};
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        messages_.clear();
        return ScRunCommandLine(static_cast<int>(argv.size()), argv.data());
    }
    qxe::Container container(const std::string& path = "p.qxe") {
        qxe::Container c;
        EXPECT_TRUE(qxe::readContainer(path, c)) << c.error;
        return c;
    }
    std::string cwd_, dir_;
    MessageCapture messages_;
};

TEST_F(Run, CompilesIntoContainerAndRemovesTheImage) {
    EXPECT_EQ(run({"p.q"}), 0);
    EXPECT_EQ(messages_.str(), "Compilation succeeded\n");
    EXPECT_FALSE(zplat::fileExists("p.qxe_temp"));
    qxe::Container c = container();
    ASSERT_EQ(c.blocks.size(), 6u);
    const qxe::Block& code = c.blocks[4];
    ASSERT_EQ(code.type, 5u);
    qxe::Payload p = qxe::payload(code);
    EXPECT_TRUE(p.checksumOk);
    const uint32_t header[] = {0x06113216, 24, 1, 0x00030008, 0x000D0029, 0x01310131};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(qxe::word(code, 16 + 4 * i), header[i]) << i;
}

TEST_F(Run, VerboseProgressLines) {
    EXPECT_EQ(run({"-v", "p.q"}), 0);
    const std::string& m = messages_.str();
    qxe::Container c = container();
    const qxe::Block* code = qxe::findBlock(c, 5);
    ASSERT_NE(code, nullptr);
    // The stages' own lines come first; these close the run.
    EXPECT_TRUE(m.ends_with("Patch function addresses\n"
                            "Upload section to SimHw ...\n"
                            "Date and time (UTC): 20240102, 03:04:05\n"
                            "Comment size: 1 bytes\n"
                            "Code size: " +
                            std::to_string(code->size - 16) +
                            " bytes\n"
                            "Compilation succeeded\n"))
        << m;
}

TEST_F(Run, CompileOnlyWritesNothing) {
    EXPECT_EQ(run({"-c", "p.q"}), 0);
    EXPECT_EQ(messages_.str(), "");
    EXPECT_FALSE(zplat::fileExists("p.qxe"));
    EXPECT_FALSE(zplat::fileExists("p.qxe_temp"));
}

TEST_F(Run, HelpThenCompile) {
    EXPECT_EQ(run({"-h", "p.q"}), 0);
    EXPECT_TRUE(isMessageAndUsage(messages_.str().substr(0, messages_.str().size() - 22), ""));
    EXPECT_TRUE(messages_.str().ends_with("Compilation succeeded\n"));
}

TEST_F(Run, SourceBlockWithConstants) {
    EXPECT_EQ(run({"-DLIMIT=10", "-DNAME[]=abc", "-addsrc", "p.q"}), 0) << messages_.str();
    EXPECT_EQ(messages_.str(), "Source size: 100 bytes\nCompilation succeeded\n");
    qxe::Container c = container();
    const qxe::Block* source = qxe::findBlock(c, 4);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(c.blocks[5].type, 4u);
    qxe::Payload p = qxe::payload(*source);
    EXPECT_TRUE(p.checksumOk);
    std::string expected =
        "constants\0variables {\n  const int LIMIT = 10;\n  const char NAME[] = \"abc\";\n}\n\0p.q\0"s;
    EXPECT_EQ(p.bytes.substr(0, expected.size()), expected);
    // The file, its NUL, the final NUL, 3 bytes of block padding.
    EXPECT_EQ(p.bytes.substr(expected.size()), "on start {\n}\n\0\0\0\0\0"s);
}

TEST_F(Run, SourceBlockHoldsEveryFileReadNewestFirst) {
    ASSERT_TRUE(zplat::writeFile("b.h", "variables {\n  int y;\n}\n"));
    ASSERT_TRUE(zplat::writeFile("a.q", "#include \"b.h\"\non start {\n}\n"));
    ASSERT_EQ(run({"-addsrc", "a.q"}), 0) << messages_.str();
    qxe::Container c = container("a.qxe");
    const qxe::Block* source = qxe::findBlock(c, 4);
    ASSERT_NE(source, nullptr);
    std::string image = "a.q\0#include \"b.h\"\non start {\n}\n\0"
                        "b.h\0variables {\n  int y;\n}\n\0\0"s;
    EXPECT_EQ(qxe::payload(*source).bytes.substr(0, image.size()), image);
}

TEST_F(Run, OutputFolder) {
    ASSERT_TRUE(zplat::makeDirectories("src"));
    ASSERT_TRUE(zplat::makeDirectories("out"));
    ASSERT_TRUE(zplat::writeFile("src/prog.q", "\n"));
    EXPECT_EQ(run({"-oout", "src/prog.q"}), 0) << messages_.str();
    container("out/prog.qxe");
    EXPECT_FALSE(zplat::fileExists("src/prog.qxe"));
    EXPECT_FALSE(zplat::fileExists("out/prog.qxe_temp"));

    EXPECT_EQ(run({"src/prog.q"}), 0);
    container("src/prog.qxe");

    EXPECT_EQ(run({"-omissing", "src/prog.q"}), 2);
    EXPECT_EQ(messages_.str(), "simhw->open() -> -1\nError: Write failed\n");
}

TEST_F(Run, FailedImageKeepsTheGoodContainer) {
    ASSERT_TRUE(zplat::writeFile("p.qxe", "the good one"));
    // Something in the way of the temporary image: the image cannot be written.
    ASSERT_TRUE(zplat::makeDirectory("p.qxe_temp"));
    EXPECT_EQ(run({"p.q"}), 2);
    EXPECT_EQ(messages_.str(), "simhw->open() -> -1\nError: Write failed\n");
    std::string kept;
    ASSERT_TRUE(zplat::readFile("p.qxe", kept));
    EXPECT_EQ(kept, "the good one");
    EXPECT_FALSE(zplat::fileExists("p.qxe.tmp~"));
}

TEST_F(Run, CompileFailureTouchesNothing) {
    ASSERT_TRUE(zplat::writeFile("p.qxe", "the good one"));
    EXPECT_EQ(run({"-dbase=missing.dbc", "p.q"}), 2);
    EXPECT_TRUE(messages_.str().ends_with("Error: Compile failed\n")) << messages_.str();
    std::string kept;
    ASSERT_TRUE(zplat::readFile("p.qxe", kept));
    EXPECT_EQ(kept, "the good one");
    EXPECT_FALSE(zplat::fileExists("p.qxe_temp"));
}

TEST_F(Run, NothingCarriesOverToTheNextRun) {
    EXPECT_EQ(run({"-g", "-devlines", "-v", "-addsrc", "-comment=abcd", "-DX=1", "-oout", "p.q"}),
              2);
    EXPECT_EQ(run({"-c", "p.q"}), 0);
    EXPECT_FALSE(zplat::fileExists("p.qxe"));

    // Defaults again: output on, next to the source, quiet, no comment, no source.
    EXPECT_EQ(run({"p.q"}), 0);
    EXPECT_EQ(messages_.str(), "Compilation succeeded\n");
    qxe::Container c = container();
    ASSERT_EQ(c.blocks.size(), 6u);
    EXPECT_EQ(c.blocks[3].size, 20u);
    EXPECT_EQ(qxe::findBlock(c, 4), nullptr);
}

} // namespace

#include "TestKeyFile.h"

namespace {

class EncipheredRun : public Run {
  protected:
    void SetUp() override {
        Run::SetUp();
        installTestKeys(dir_);
    }
    void TearDown() override {
        removeTestKeys();
        Run::TearDown();
    }
};

// Which public key a run uses: the number given, else 2 when there is a key.
TEST_F(EncipheredRun, KeyNumberAndKeyText) {
    struct Case {
        std::vector<std::string> args;
        uint32_t keyId;
        std::string key; // as the inspector would be given it
        std::string messages;
    } cases[] = {
        {{"-skey=abc", "p.q"},
         2,
         "abc",
         "Symmetric key length: 3 bytes\nUsing public key: 2\nCompilation succeeded\n"},
        {{"-pkey=0", "-skey=0x0102", "p.q"},
         2,
         "0x0102",
         "Symmetric key length: 2 bytes\nUsing public key: 2\nCompilation succeeded\n"},
        {{"-pkey=5", "-skey=0xA1B2C3D4", "-addsrc", "p.q"},
         5,
         "0xA1B2C3D4",
         "Symmetric key length: 4 bytes\nUsing public key: 5\nSource size: 20 bytes\n"
         "Compilation succeeded\n"},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(run(k.args), 0) << messages_.str();
        EXPECT_EQ(messages_.str(), k.messages);
        qxe::Container c = container();
        EXPECT_EQ(qxe::word(c.blocks[1], 8), k.keyId);
        EXPECT_EQ(qxe::word(c.blocks[1], 12), 1u);
        std::vector<uint8_t> key = qxe::paddedKey(k.key);
        for (const qxe::Block& b : c.blocks) {
            if (b.type == 4 || b.type == 5) {
                EXPECT_TRUE(qxe::payload(b, key).checksumOk) << b.type;
            }
        }
    }
}

TEST_F(EncipheredRun, GeneratedKeyIsReportedAndReadsTheContainer) {
    ASSERT_EQ(run({"-pkey=3", "-addsrc", "p.q"}), 0) << messages_.str();
    const std::string& m = messages_.str();
    const std::string prefix = "Using public key: 3\nUsing symmetric key: 0x";
    size_t at = m.find(prefix);
    ASSERT_NE(at, std::string::npos) << m;
    std::string hex =
        m.substr(at + prefix.size(), m.find('\n', at + prefix.size()) - at - prefix.size());
    ASSERT_EQ(hex.size(), 56u);
    qxe::Container c = container();
    EXPECT_EQ(qxe::word(c.blocks[1], 8), 3u);
    std::vector<uint8_t> key = qxe::paddedKey("0x" + hex);
    EXPECT_EQ(unwrapKeyBlock(c.blocks[1].bytes, 3, hex.size() / 2), hexBytes(hex));
    qxe::Payload source = qxe::payload(*qxe::findBlock(c, 4), key);
    EXPECT_TRUE(source.checksumOk);
    EXPECT_EQ(source.bytes.substr(0, 4), "p.q\0"s);
}

// A generated key may begin with zero bytes: they are reported and wrapped.
TEST_F(EncipheredRun, GeneratedKeyWithLeadingZeroBytes) {
    zplat::setRandomSource([](void* buffer, size_t length) {
        auto* bytes = static_cast<uint8_t*>(buffer);
        for (size_t i = 0; i < length; ++i)
            bytes[i] = i < 2 ? 0 : static_cast<uint8_t>(0x40 + i);
        return true;
    });
    int code = run({"-pkey=3", "-addsrc", "p.q"});
    zplat::setRandomSource({});
    ASSERT_EQ(code, 0) << messages_.str();
    const std::string hex = "00004243444546474849"
                            "4A4B4C4D4E4F50515253"
                            "5455565758595A5B";
    EXPECT_NE(messages_.str().find("Using symmetric key: 0x" + hex + "\n"), std::string::npos)
        << messages_.str();
    qxe::Container c = container();
    EXPECT_EQ(unwrapKeyBlock(c.blocks[1].bytes, 3, 28), hexBytes(hex));
    qxe::Payload source = qxe::payload(*qxe::findBlock(c, 4), qxe::paddedKey("0x" + hex));
    EXPECT_TRUE(source.checksumOk);
}

TEST_F(EncipheredRun, KeyFailureEndsTheRunWithoutOutput) {
    ASSERT_TRUE(zplat::writeFile("p.qxe", "the good one"));
    EXPECT_EQ(run({"-skey=0x123", "p.q"}), 2);
    EXPECT_EQ(messages_.str(), "Error: Uneven key size\nError: Unknown\n");
    std::string kept;
    ASSERT_TRUE(zplat::readFile("p.qxe", kept));
    EXPECT_EQ(kept, "the good one");
    EXPECT_FALSE(zplat::fileExists("p.qxe_temp"));
}

} // namespace
