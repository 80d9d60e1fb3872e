#include <gtest/gtest.h>

#include "QxeBuilder.h"
#include "TempFolder.h"
#include "zide/MvexaQxeContainer.h"
#include "zide/QxeViewer.h"
#include "zide/rc4.h"

using namespace zide;

namespace {

const std::string kSource = std::string("prog.q\0int x;\r\nmain {}\0\0", 24);

std::string standard(const std::string& comment = "hello") {
    return QxeBuilder()
        .version()
        .key()
        .date(2023, 3, 30, 20, 50, 34)
        .data(2, comment + std::string(1, '\0'))
        .data(5, "\x01\x02\xAB")
        .data(4, kSource)
        .end()
        .bytes;
}

} // namespace

TEST(QxeContainer, ReadsEveryBlockOfAContainer) {
    TempFolder dir;
    std::string file = dir.write("p.qxe", standard());
    TQxeContainer q(file);
    ASSERT_EQ(q.ParseQxe(), 0);
    EXPECT_EQ(q.file_version_to_string(), "v1.0.0");
    EXPECT_EQ(q.compiler_version_to_string(), "v3.13.305");
    EXPECT_EQ(q.date_to_string(), "2023-03-30 20:50");
    EXPECT_EQ(q.description_to_string(), "hello");
    EXPECT_EQ(q.encryption_to_string(), "No");
    EXPECT_EQ(q.has_encryption_to_string(), "No");
    EXPECT_EQ(q.has_sourcecode_to_string(), "Yes");
    EXPECT_EQ(q.file_size_to_string(), std::to_string(standard().size()) + " bytes");
    EXPECT_EQ(q.code_size_to_string(), "4 bytes"); // the payload with its padding
    EXPECT_EQ(q.pcode_to_string(), "01 02 AB 00");
    EXPECT_EQ(q.source_to_string(), "prog.q\r\nint x;\r\nmain {}\r\n\r\n");
}

TEST(QxeContainer, BrokenChainsAreRefused) {
    TempFolder dir;
    struct Case {
        const char* what;
        std::string bytes;
        int result;
    } cases[] = {
        {"other magic", QxeBuilder().version(0x12345678).end().bytes, -1},
        {"no end block", QxeBuilder().version().key().bytes, -3},
        {"unknown type", QxeBuilder().version().words({8, 77}).end().bytes, -3},
        {"zero size", QxeBuilder().version().words({0, 2}).end().bytes, -3},
        {"size below head", QxeBuilder().version().words({4, 2}).end().bytes, -3},
        {"size past the end", QxeBuilder().version().words({4000, 2, 0, 0}).bytes, -3},
        {"short file", std::string("\x24\0\0\0", 4), -1},
        {"second version with other magic",
         QxeBuilder().version().words({36, 1, 7, 0, 0, 0, 0, 0, 0}).end().bytes, -1},
    };
    for (const Case& c : cases) {
        std::string file = dir.write("c.qxe", c.bytes);
        TQxeContainer q(file);
        EXPECT_EQ(q.ParseQxe(), c.result) << c.what;
    }
    TQxeContainer missing(dir.file("none.qxe"));
    EXPECT_EQ(missing.ParseQxe(), -1);
}

TEST(QxeContainer, CodeSizeAddsUpOverCodeBlocks) {
    TempFolder dir;
    std::string file =
        dir.write("c.qxe", QxeBuilder().version().data(5, "abcd").data(5, "12345678").end().bytes);
    TQxeContainer q(file);
    ASSERT_EQ(q.ParseQxe(), 0);
    EXPECT_EQ(q.code_size_to_string(), "12 bytes");
    EXPECT_EQ(q.pcode_to_string(), "31 32 33 34 35 36 37 38"); // the later block replaces
    EXPECT_EQ(q.has_sourcecode_to_string(), "No");
}

TEST(QxeContainer, SourceCleaningDropsControlCharacters) {
    std::string in = std::string("a\x01\tb\x0b\x0c\x1f\x7f\n\rc\0d", 13);
    EXPECT_EQ(CleanSourceText(in), "ab\n\rc\r\nd");
}

TEST(Rc4, DroppedKeystreamMatchesPlainRc4FromByte769On) {
    // RC4 with the key "Key" (a published test vector) starts EB 9F 77 81.
    std::string zeros(772, '\0');
    std::string plain = RC4DecipherBytes(zeros, "Key", 0);
    EXPECT_EQ(static_cast<uint8_t>(plain[0]), 0xEB);
    EXPECT_EQ(static_cast<uint8_t>(plain[3]), 0x81);
    std::string dropped = RC4DecipherBytes(std::string(4, '\0'), "Key", 768);
    EXPECT_EQ(dropped, plain.substr(768, 4));
    std::string out;
    EXPECT_TRUE(RC4Decipher("", "Key", 768, false, out));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(RC4Decipher("abc", "", 768, false, out));
    EXPECT_EQ(out, "");
}

TEST(Rc4, KeyTextsAsBytes) {
    std::string bytes, error;
    EXPECT_TRUE(RC4KeyBytes("5e9D0", true, bytes, &error));
    EXPECT_EQ(bytes, std::string("\x5e\x9d\x00", 3)); // an odd last digit stands alone
    EXPECT_TRUE(RC4KeyBytes("5e", false, bytes, &error));
    EXPECT_EQ(bytes, "5e");
    EXPECT_FALSE(RC4KeyBytes("5G", true, bytes, &error));
    EXPECT_EQ(error, "'$5G' is not a valid integer value");
    std::string longKey(300, 'z'); // too long for hexadecimal: the first 256 characters
    EXPECT_TRUE(RC4KeyBytes(longKey, true, bytes, &error));
    EXPECT_EQ(bytes, std::string(256, 'z'));
}

TEST(QxeInspector, ShowsDetailsAndPlainSource) {
    TempFolder dir;
    std::string file = dir.write("p.qxe", standard());
    TQxeViewerModel v;
    ASSERT_EQ(v.OpenQxeFile(file), 0);
    EXPECT_EQ(v.StatusText(), "File opened: " + file);
    EXPECT_EQ(v.Caption(), "Zelmar VYR: .qxe Inspector  -  " + file);
    ASSERT_EQ(v.Rows().size(), 9u);
    EXPECT_EQ(v.Rows()[3].first, "Compilation Date");
    EXPECT_EQ(v.Rows()[3].second, "2023-03-30 20:50");
    EXPECT_EQ(v.Rows()[7].second, "No");
    EXPECT_EQ(v.InfoText().substr(0, 16 + file.size()), "Filename: " + file + "\n\rFile");
    EXPECT_FALSE(v.Decrypted());
    // An unencrypted container shows its plain source whatever key is typed.
    EXPECT_TRUE(v.Decrypt("anything"));
    EXPECT_EQ(v.SourceText(), CleanSourceText(kSource));
    EXPECT_EQ(v.EncryptionStr(), "anything");
}

TEST(QxeInspector, MissingAndInvalidFiles) {
    TempFolder dir;
    TQxeViewerModel v;
    EXPECT_EQ(v.OpenQxeFile(dir.file("x.qxe")), -2);
    EXPECT_EQ(v.StatusText(), "Can not open file: " + dir.file("x.qxe"));
    std::string bad = dir.write("bad.qxe", QxeBuilder().version(1).end().bytes);
    EXPECT_EQ(v.OpenQxeFile(bad), -1);
    EXPECT_EQ(v.StatusText(), "Invalid file: " + bad);
    EXPECT_EQ(v.SourceText(), "Invalid file: " + bad);
    ASSERT_EQ(v.Rows().size(), 1u);
    EXPECT_EQ(v.Rows()[0].first, "Invalid file: " + bad);
}

TEST(QxeInspector, DeciphersWithTheKeyAsTheCompilerPaddedIt) {
    TempFolder dir;
    const std::string source = std::string("prog.q\0main {}\0\0", 16);
    struct Case {
        std::string keyBytes, typed;
    } cases[] = {
        {"abcde", "abcde"},                 // five bytes: padded to eight
        {"wordofhazel", "wordofhazel"},     // eleven: padded to twelve
        {"\x5e\x9d\x07\xb6", "0x5E9D07B6"}, // hexadecimal, a whole word
        {"\x5e\x9d\x07", "0x5e9d07"},       // hexadecimal, three bytes
    };
    for (const Case& c : cases) {
        std::string file = dir.write("e.qxe", QxeBuilder()
                                                  .version()
                                                  .key(1)
                                                  .data(5, "code")
                                                  .encipheredSource(source, c.keyBytes)
                                                  .end()
                                                  .bytes);
        TQxeViewerModel v;
        ASSERT_EQ(v.OpenQxeFile(file), 0);
        EXPECT_TRUE(v.Decrypted());
        EXPECT_NE(v.SourceText(), CleanSourceText(source));
        EXPECT_TRUE(v.Decrypt(c.typed));
        EXPECT_EQ(v.SourceText(), CleanSourceText(source)) << c.typed;
        // A wrong key gives unreadable text and no message.
        EXPECT_TRUE(v.Decrypt("wrong"));
        EXPECT_NE(v.SourceText(), CleanSourceText(source));
    }
}

TEST(QxeInspector, BadHexadecimalKeyKeepsTheSourceText) {
    TempFolder dir;
    std::string file = dir.write(
        "e.qxe", QxeBuilder().version().key(1).encipheredSource("secret", "k").end().bytes);
    TQxeViewerModel v;
    ASSERT_EQ(v.OpenQxeFile(file), 0);
    std::string before = v.SourceText(), error;
    EXPECT_FALSE(v.Decrypt("0xZZ", &error));
    EXPECT_EQ(error, "'$ZZ' is not a valid integer value");
    EXPECT_EQ(v.SourceText(), before);
}

TEST(QxeInspector, SelectedRowsAsText) {
    EXPECT_EQ(RowsAsText({{"File Size", " 20 bytes "}, {"Comment", "x"}}),
              "File Size   20 bytes\r\nComment   x\r\n");
    EXPECT_EQ(RowsAsText({}), "");
}
