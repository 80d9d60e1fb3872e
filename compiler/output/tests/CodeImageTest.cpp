#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "MessageCapture.h"
#include "ScCodeImage.h"
#include "zplat/files.h"
#include "zplat/paths.h"

namespace {

ScScriptTrigger section(int kind, std::string name, uint32_t id = 0, uint32_t address = 0,
                        uint32_t extra = 0, std::vector<uint32_t> args = {}) {
    ScScriptTrigger s;
    s.kind = kind;
    s.name = std::move(name);
    s.identifier = id;
    s.address = address;
    s.extra = extra;
    for (uint32_t a : args)
        s.addArgument(a);
    return s;
}

std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list)
        s += static_cast<char>(b);
    return s;
}

// Records what the image writer hands to its sink; can fail a chosen write.
class MemorySink : public ScImageSink {
  public:
    int open(const std::string& name) override {
        opened = name;
        return openResult;
    }
    int close() override {
        ++closes;
        return 0;
    }
    int write(const void* data, size_t length) override {
        writes.push_back(length);
        if (static_cast<int>(writes.size()) == failAt)
            return -1;
        out.append(static_cast<const char*>(data), length);
        return 0;
    }
    int openResult = 0;
    int failAt = 0; // 1-based number of the write that fails; 0: none
    int closes = 0;
    std::string opened, out;
    std::vector<size_t> writes;
};

TEST(SectionRecord, LayoutOfFieldsArgumentsAndName) {
    EXPECT_EQ(ScSectionRecord(section(kSectionOnStart, "start", 0, 0x120)),
              bytes({6,   0,   0,   24,  0,   0, 0, 0, 0x20, 1, 0, 0, 0, 0, 0, 0, //
                     's', 't', 'a', 'r', 't', 0, 0, 0}));

    std::string r = ScSectionRecord(
        section(kSectionOnCan, "Engine", 0x1234, 0x40, 0xAABBCCDD, {0x1FFFFFFF, 7}));
    ASSERT_EQ(r.size(), 32u); // 16 + 8 + "Engine" + NUL = 31, padded to 32
    EXPECT_EQ(r.substr(0, 4), bytes({12, 0, 2, 32}));
    EXPECT_EQ(r.substr(4, 4), bytes({0x34, 0x12, 0, 0}));
    EXPECT_EQ(r.substr(12, 4), bytes({0xDD, 0xCC, 0xBB, 0xAA}));
    EXPECT_EQ(r.substr(16, 8), bytes({0xFF, 0xFF, 0xFF, 0x1F, 7, 0, 0, 0}));
    EXPECT_EQ(r.substr(24), std::string("Engine\0\0", 8));
}

TEST(SectionRecord, NameIsCutTo32Characters) {
    std::string r = ScSectionRecord(section(kSectionOnTimer, std::string(40, 'n')));
    ASSERT_EQ(r.size(), 52u); // 16 + 32 + NUL, padded
    EXPECT_EQ(r[3], 52);
    EXPECT_EQ(r.substr(16), std::string(32, 'n') + std::string(4, '\0'));
}

TEST(CodeImage, RecordsAreGroupedByKindInParserOrderThenCode) {
    std::vector<ScScriptTrigger> sections = {
        section(kSectionOnStop, "stop"), section(kSectionVariables, "variables"),
        section(kSectionOnTimer, "t1"),  section(kSectionOnStart, "start"),
        section(kSectionOnTimer, "t2"),  section(kSectionVariables, "variables", 0, 8)};
    std::vector<uint8_t> code(70);
    for (size_t i = 0; i < code.size(); ++i)
        code[i] = static_cast<uint8_t>(i);
    MemorySink sink;
    MessageCapture messages;
    ASSERT_EQ(ScWriteCodeImage(sink, {sections, code, 0x1234}, true, "x.qxe_temp"), 0);

    EXPECT_EQ(sink.opened, "x.qxe_temp");
    std::string expected;
    for (int i : {1, 5, 3, 2, 4, 0})
        expected += ScSectionRecord(sections[i]);
    expected += bytes({1, 78, 0, 0, 0x34, 0x12, 0, 0});
    expected.append(code.begin(), code.end());
    EXPECT_EQ(sink.out, expected);
    // The code goes in pieces of at most 32 bytes after its 8-byte head.
    std::vector<size_t> tail(sink.writes.end() - 4, sink.writes.end());
    EXPECT_EQ(tail, (std::vector<size_t>{8, 32, 32, 6}));
    std::string listing;
    for (int i = 0; i < 6; ++i)
        listing += "write () -> 0\n";
    EXPECT_EQ(messages.str(), listing + "close () -> 0\n");
}

// A sink that takes larger pieces gets the same bytes in fewer writes.
class WholeCodeSink : public MemorySink {
  public:
    size_t codePieceSize() const override { return pieceSize; }
    size_t pieceSize = 50;
};

TEST(CodeImage, PiecesFollowTheSinkPieceSize) {
    std::vector<ScScriptTrigger> sections = {section(kSectionOnStart, "start")};
    std::vector<uint8_t> code(120);
    for (size_t i = 0; i < code.size(); ++i)
        code[i] = static_cast<uint8_t>(3 * i);
    MemorySink small;
    ASSERT_EQ(ScWriteCodeImage(small, {sections, code, 8}, false, "x"), 0);
    EXPECT_EQ(small.writes, (std::vector<size_t>{24, 8, 32, 32, 32, 24}));

    WholeCodeSink fifty;
    ASSERT_EQ(ScWriteCodeImage(fifty, {sections, code, 8}, false, "x"), 0);
    EXPECT_EQ(fifty.out, small.out);
    EXPECT_EQ(fifty.writes, (std::vector<size_t>{24, 8, 50, 50, 20}));

    WholeCodeSink whole;
    whole.pieceSize = SIZE_MAX;
    ASSERT_EQ(ScWriteCodeImage(whole, {sections, code, 8}, false, "x"), 0);
    EXPECT_EQ(whole.out, small.out);
    EXPECT_EQ(whole.writes, (std::vector<size_t>{24, 8, 120}));
    // A failed single write still fails the image.
    WholeCodeSink failing;
    failing.pieceSize = SIZE_MAX;
    failing.failAt = 3;
    EXPECT_EQ(ScWriteCodeImage(failing, {sections, code, 8}, false, "x"), -1);
}

TEST(CodeImage, EmptyProgramHasNoCodeRecordAndNoListingWithoutFlag) {
    std::vector<ScScriptTrigger> sections = {section(kSectionVariables, "variables")};
    MemorySink sink;
    MessageCapture messages;
    ASSERT_EQ(ScWriteCodeImage(sink, {sections, {}, 16}, false, "x"), 0);
    EXPECT_EQ(sink.out, ScSectionRecord(sections[0]));
    EXPECT_EQ(messages.str(), "");
}

TEST(CodeImage, FailuresAreReported) {
    std::vector<ScScriptTrigger> sections = {section(kSectionOnStart, "start")};
    std::vector<uint8_t> code(40, 0x19);
    {
        MemorySink sink;
        sink.openResult = -1;
        MessageCapture messages;
        EXPECT_EQ(ScWriteCodeImage(sink, {sections, code, 0}, false, "x"), -1);
        EXPECT_EQ(messages.str(), "simhw->open() -> -1\n");
        EXPECT_TRUE(sink.writes.empty());
    }
    // A write that fails anywhere, in a section record or in the code, makes
    // the image fail even though the sink closes cleanly.
    for (int failAt : {1, 2, 4}) {
        MemorySink sink;
        sink.failAt = failAt;
        MessageCapture messages;
        EXPECT_EQ(ScWriteCodeImage(sink, {sections, code, 0}, true, "x"), -1) << failAt;
        EXPECT_EQ(sink.closes, 1);
        if (failAt == 1) {
            EXPECT_EQ(messages.str(), "write () -> -1\nclose () -> 0\n");
        }
    }
}

class TempDir : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = zplat::makeTempDirectory("zcoutput_"); }
    void TearDown() override { zplat::removeTree(dir_); }
    std::string path(const char* name) const { return zplat::joinPath(dir_, name); }
    std::string dir_;
};

using RawSink = TempDir;

TEST_F(RawSink, WritesHeaderThenBytes) {
    SimHwBinary sink;
    ASSERT_EQ(sink.open(path("p.qxe_temp")), 0);
    EXPECT_EQ(sink.write("abc", 3), 0);
    EXPECT_EQ(sink.close(), 0);
    std::string data;
    ASSERT_TRUE(zplat::readFile(path("p.qxe_temp"), data));
    EXPECT_EQ(data, bytes({0x16, 0x32, 0x11, 0x06, 24,   0, 0,    0, 1,    0, 0,    0,
                           8,    0,    3,    0,    0x29, 0, 0x0D, 0, 0x31, 1, 0x31, 1}) +
                        "abc");
    EXPECT_EQ(sink.write("x", 1), -1); // closed
}

TEST_F(RawSink, TakesTheCodeInOnePiece) {
    SimHwBinary sink;
    EXPECT_EQ(sink.codePieceSize(), SIZE_MAX);
    SimHw hex;
    EXPECT_EQ(hex.codePieceSize(), kCodePieceSize);
}

TEST_F(RawSink, FileThatCannotBeCreatedOrFilled) {
    SimHwBinary sink;
    EXPECT_EQ(sink.open(path("missing/p.qxe_temp")), -1);
    EXPECT_EQ(sink.write("x", 1), -1);
    if (zplat::fileExists("/dev/full")) {
        // Created, but not even the header fits.
        EXPECT_EQ(sink.open("/dev/full"), -1);
    }
}

using HexSink = TempDir;

TEST_F(HexSink, DataRecordsWithRunningAddressAndEndRecord) {
    SimHw sink;
    ASSERT_EQ(sink.open(path("p.ihex")), 0);
    EXPECT_EQ(sink.write("\x01\x02\x03", 3), 0);
    std::string big(300, '\xAA');
    EXPECT_EQ(sink.write(big.data(), big.size()), 0);
    EXPECT_EQ(sink.close(), 0);
    std::string text;
    ASSERT_TRUE(zplat::readFile(path("p.ihex"), text));

    std::string aa255, aa45;
    for (int i = 0; i < 255; ++i)
        aa255 += "aa";
    for (int i = 0; i < 45; ++i)
        aa45 += "aa";
    // checksum: two's complement of count + address bytes + data
    EXPECT_EQ(text, ":03000000010203f7\n"
                    ":ff000300" +
                        aa255 +
                        "a8\n"
                        ":2d010200" +
                        aa45 +
                        "ee\n"
                        ":00000001ff\n");
}

TEST_F(HexSink, DefaultFileName) {
    std::string cwd = zplat::currentDirectory();
    ASSERT_TRUE(zplat::setCurrentDirectory(dir_));
    SimHw sink;
    EXPECT_EQ(sink.open(""), 0);
    EXPECT_EQ(sink.close(), 0);
    EXPECT_TRUE(zplat::fileExists(path("sc_pcode.ihex")));
    zplat::setCurrentDirectory(cwd);
}

} // namespace
