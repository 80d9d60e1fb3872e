#include <gtest/gtest.h>

#include "MessageCapture.h"
#include "QxeReader.h"
#include "ScContainer.h"
#include "zplat/clock.h"
#include "zplat/files.h"
#include "zplat/paths.h"

namespace {

using namespace std::string_literals;

class Container : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = zplat::makeTempDirectory("zccontainer_");
        zplat::setUtcClock([] { return zplat::UtcTime{2023, 3, 30, 20, 50, 34}; });
        image_ = path("prog.qxe_temp");
        container_ = path("prog.qxe");
    }
    void TearDown() override {
        zplat::setUtcClock({});
        zplat::removeTree(dir_);
    }
    std::string path(const char* name) const { return zplat::joinPath(dir_, name); }
    // An image of n bytes 1, 2, 3, ...
    std::string writeImage(size_t n) {
        std::string img;
        for (size_t i = 0; i < n; ++i)
            img += static_cast<char>(i + 1);
        EXPECT_TRUE(zplat::writeFile(image_, img));
        return img;
    }
    int write(const std::string& comment = "", std::string_view source = {}, int verbosity = 0) {
        return ScWriteContainer(image_, container_, false, comment, source, 0, "", verbosity);
    }
    qxe::Container read() {
        qxe::Container c;
        EXPECT_TRUE(qxe::readContainer(container_, c)) << c.error;
        return c;
    }
    static std::vector<uint32_t> types(const qxe::Container& c) {
        std::vector<uint32_t> t;
        for (const auto& b : c.blocks)
            t.push_back(b.type);
        return t;
    }
    static std::vector<uint32_t> words(const qxe::Block& b) {
        std::vector<uint32_t> w;
        for (size_t at = 0; at < b.size; at += 4)
            w.push_back(qxe::word(b, at));
        return w;
    }
    std::string dir_, image_, container_;
};

TEST_F(Container, PlainContainerBlocks) {
    std::string img = writeImage(24);
    MessageCapture messages;
    ASSERT_EQ(write("", {}, 1), 0);
    qxe::Container c = read();
    ASSERT_EQ(types(c), (std::vector<uint32_t>{1, 6, 3, 2, 5, 255}));
    EXPECT_EQ(words(c.blocks[0]), (std::vector<uint32_t>{36, 1, 0xEBA7ACA4, 1, 0, 0, 3, 13, 305}));
    EXPECT_EQ(words(c.blocks[1]), (std::vector<uint32_t>{16, 6, 0, 0}));
    EXPECT_EQ(words(c.blocks[2]), (std::vector<uint32_t>{32, 3, 2023, 3, 30, 20, 50, 34}));
    EXPECT_EQ(words(c.blocks[3]), (std::vector<uint32_t>{20, 2, 0, 0, 0}));
    EXPECT_EQ(c.blocks[4].size, 40u);
    EXPECT_EQ(qxe::word(c.blocks[4], 8), 1u);
    qxe::Payload code = qxe::payload(c.blocks[4]);
    EXPECT_EQ(code.bytes, img);
    EXPECT_TRUE(code.checksumOk);
    EXPECT_EQ(words(c.blocks[5]), (std::vector<uint32_t>{16, 255, 0, 0}));
    EXPECT_EQ(c.fileSize, 36u + 16 + 32 + 20 + 40 + 16);

    EXPECT_EQ(messages.str(), "Date and time (UTC): 20230330, 20:50:34\n"
                              "Comment size: 1 bytes\n"
                              "Code size: 24 bytes\n");
    EXPECT_FALSE(zplat::fileExists(image_));
    EXPECT_FALSE(zplat::fileExists(ScContainerWorkName(container_)));
}

TEST_F(Container, CommentAndCodePadding) {
    struct Case {
        std::string comment;
        size_t imageLength, commentBlock, codeBlock;
    } cases[] = {{"abc", 37, 20, 56}, {"abcd", 0, 24, 16}, {"abcdefg", 4, 24, 20}};
    for (const Case& k : cases) {
        std::string img = writeImage(k.imageLength);
        MessageCapture messages;
        ASSERT_EQ(write(k.comment, {}, 1), 0);
        qxe::Container c = read();
        ASSERT_EQ(c.blocks.size(), 6u);
        const qxe::Block& comment = c.blocks[3];
        EXPECT_EQ(comment.size, k.commentBlock) << k.comment;
        EXPECT_EQ(comment.bytes.substr(16),
                  k.comment + std::string(k.commentBlock - 16 - k.comment.size(), '\0'));
        const qxe::Block& code = c.blocks[4];
        EXPECT_EQ(code.size, k.codeBlock) << k.imageLength;
        qxe::Payload p = qxe::payload(code);
        EXPECT_EQ(p.bytes, img + std::string(k.codeBlock - 16 - k.imageLength, '\0'));
        EXPECT_TRUE(p.checksumOk);
        EXPECT_NE(messages.str().find("Comment size: " + std::to_string(k.comment.size() + 1) +
                                      " bytes\nCode size: " + std::to_string(k.codeBlock - 16)),
                  std::string::npos);
    }
}

TEST_F(Container, SourceBlockFollowsCode) {
    writeImage(24);
    std::string source = "p.q\0int x;\0\0"s;
    MessageCapture messages;
    ASSERT_EQ(write("", source), 0);
    qxe::Container c = read();
    ASSERT_EQ(types(c), (std::vector<uint32_t>{1, 6, 3, 2, 5, 4, 255}));
    qxe::Payload p = qxe::payload(c.blocks[5]);
    EXPECT_EQ(p.bytes, source); // 12 bytes, no padding
    EXPECT_TRUE(p.checksumOk);
    EXPECT_EQ(messages.str(), "Source size: 12 bytes\n");
}

TEST_F(Container, MissingImageKeepsTheOldContainer) {
    ASSERT_TRUE(zplat::writeFile(container_, "good old container"));
    MessageCapture messages;
    EXPECT_EQ(write(), 1);
    EXPECT_EQ(messages.str(), "Error: Could not open " + image_ + "\n");
    std::string kept;
    ASSERT_TRUE(zplat::readFile(container_, kept));
    EXPECT_EQ(kept, "good old container");
    EXPECT_FALSE(zplat::fileExists(ScContainerWorkName(container_)));
}

TEST_F(Container, ContainerThatCannotBeCreatedStillDeletesTheImage) {
    writeImage(24);
    container_ = path("missing/prog.qxe");
    MessageCapture messages;
    EXPECT_EQ(write(), 1);
    EXPECT_EQ(messages.str(), "Error: Could not open " + container_ + "\n");
    EXPECT_FALSE(zplat::fileExists(image_));
}

} // namespace

#include "TestKeyFile.h"

namespace {

class EncipheredContainer : public Container {
  protected:
    void SetUp() override {
        Container::SetUp();
        installTestKeys(dir_);
    }
    void TearDown() override {
        removeTestKeys();
        Container::TearDown();
    }
    int writeKeyed(const std::string& keyText, int keyNumber, std::string_view source = {}) {
        return ScWriteContainer(image_, container_, true, "", source, keyNumber, keyText, 1);
    }
};

TEST_F(EncipheredContainer, CodeAndSourceEncipheredWithThePaddedKey) {
    std::string img = writeImage(37);
    std::string source = "p.q\0on start {}\0\0"s;
    MessageCapture messages;
    ASSERT_EQ(writeKeyed("'abcde'", 2, source), 0) << messages.str();
    EXPECT_EQ(messages.str(), "Symmetric key length: 5 bytes\n"
                              "Using public key: 2\n"
                              "Date and time (UTC): 20230330, 20:50:34\n"
                              "Comment size: 1 bytes\n"
                              "Code size: 40 bytes\n"
                              "Source size: 20 bytes\n");
    qxe::Container c = read();
    ASSERT_EQ(types(c), (std::vector<uint32_t>{1, 6, 3, 2, 5, 4, 255}));

    // Key block: the padded key 00 00 00 'a'..'e', wrapped with key 2.
    const qxe::Block& key = c.blocks[1];
    EXPECT_EQ(qxe::word(key, 8), 2u);
    EXPECT_EQ(qxe::word(key, 12), 1u);
    EXPECT_EQ(key.size % 4, 0u);
    const std::vector<uint8_t> padded = {0, 0, 0, 'a', 'b', 'c', 'd', 'e'};
    EXPECT_EQ(unwrapKeyBlock(key.bytes, 2), std::vector<uint8_t>(padded.begin() + 3, padded.end()));

    for (const qxe::Block* b : {&c.blocks[4], &c.blocks[5]}) {
        // size, type and checksum type stay in the clear; the checksum does not.
        EXPECT_EQ(qxe::word(*b, 8), 1u);
        EXPECT_FALSE(qxe::payload(*b).checksumOk);
        EXPECT_FALSE(qxe::payload(*b, {'a', 'b', 'c', 'd', 'e'}).checksumOk);
        EXPECT_TRUE(qxe::payload(*b, padded).checksumOk) << b->type;
    }
    EXPECT_EQ(qxe::payload(c.blocks[4], padded).bytes, img + "\0\0\0"s);
    EXPECT_EQ(qxe::payload(c.blocks[5], padded).bytes, source + "\0\0\0"s);
}

TEST_F(EncipheredContainer, KeyFailuresLeaveTheOldContainer) {
    struct Case {
        std::string keyText;
        int keyNumber;
        std::vector<int> installed;
        std::string message;
    } cases[] = {
        {std::string(29, 'k').replace(0, 1, "'").replace(28, 1, "'"),
         2,
         {2},
         "Error: Too large key\n"},
        {"123", 2, {2}, "Error: Uneven key size\n"},
        // The key block comes after the version block: the container was
        // already begun when the key turns out to be missing.
        {"0102", 3, {2}, "Error: Public key 3 is not installed"},
        {"0102", 7, {2}, "Too large pkey number!\n"},
    };
    for (const Case& k : cases) {
        installTestKeys(dir_, k.installed);
        writeImage(24);
        ASSERT_TRUE(zplat::writeFile(container_, "good old container"));
        MessageCapture messages;
        EXPECT_EQ(writeKeyed(k.keyText, k.keyNumber), 1) << k.keyText;
        EXPECT_NE(messages.str().find(k.message), std::string::npos) << messages.str();
        std::string kept;
        ASSERT_TRUE(zplat::readFile(container_, kept));
        EXPECT_EQ(kept, "good old container");
        EXPECT_FALSE(zplat::fileExists(image_));
        EXPECT_FALSE(zplat::fileExists(ScContainerWorkName(container_)));
    }
}

} // namespace
