// The character sources: in-memory texts and files with their include stack.
#include <gtest/gtest.h>

#include "FrontTestSupport.h"

namespace {

std::string readAll(Input& in) {
    std::string out;
    for (int c = in.next(); c != Input::kEnd; c = in.next())
        out.push_back(static_cast<char>(c));
    return out;
}

TEST(InputString, ReadsTextAndStepsBackOnGiveBack) {
    InputString in("ab\xFF"
                   "c");
    EXPECT_EQ(in.getName(), nullptr);
    EXPECT_EQ(in.next(), 'a');
    EXPECT_EQ(in.next(), 'b');
    in.ungetChar('x'); // the character given is not used: the text never changes
    EXPECT_EQ(in.next(), 'b');
    // 0xFF is an ordinary byte, not the end.
    EXPECT_EQ(in.next(), 0xFF);
    EXPECT_EQ(in.next(), 'c');
    EXPECT_EQ(in.next(), Input::kEnd);
    EXPECT_EQ(in.getChar(), Input::kEnd);
}

TEST(InputString, GivingBackTheEndDoesNotRereadText) {
    // A number at the very end: the lexer reads the end, gives it back, then
    // gives back the character before it.
    InputString in("0x");
    EXPECT_EQ(in.next(), '0');
    EXPECT_EQ(in.next(), 'x');
    EXPECT_EQ(in.next(), Input::kEnd);
    in.ungetChar(Input::kEnd);
    in.ungetChar('x');
    EXPECT_EQ(in.next(), 'x');
    EXPECT_EQ(in.next(), Input::kEnd);
}

TEST(InputString, HasNoIncludeStackAndNoTextUntilSet) {
    InputString in;
    EXPECT_EQ(in.next(), Input::kEnd);
    EXPECT_EQ(in.pushInclude(3), -1);
    EXPECT_EQ(in.popInclude(), -1);
    EXPECT_EQ(in.open(), 0);
    in.setText(nullptr);
    EXPECT_EQ(in.next(), Input::kEnd);
    in.setText("q");
    EXPECT_EQ(readAll(in), "q");
}

TEST(InputFile, ReadsTextModeAndKeepsEveryByte) {
    TempFolder dir;
    std::string path = dir.write("a.q", std::string("a\r\nb\xFF\0c", 7));
    InputFile in(path.c_str());
    EXPECT_STREQ(in.getName(), path.c_str());
    ASSERT_EQ(in.open(), 0);
    EXPECT_EQ(readAll(in), std::string("a\nb\xFF\0c", 6));
    EXPECT_EQ(in.next(), Input::kEnd);

    InputFile missing(zplat::joinPath(dir.path(), "none.q").c_str());
    EXPECT_EQ(missing.open(), -1);
    EXPECT_EQ(missing.next(), Input::kEnd);
}

TEST(InputFile, PushBackReturnsCharactersInReverseOrder) {
    TempFolder dir;
    std::string path = dir.write("a.q", "abc");
    InputFile in(path.c_str());
    ASSERT_EQ(in.open(), 0);
    EXPECT_EQ(in.next(), 'a');
    in.ungetChar('y');
    in.ungetChar('z');
    EXPECT_EQ(in.next(), 'z');
    EXPECT_EQ(in.next(), 'y');
    EXPECT_EQ(in.next(), 'b');
    EXPECT_EQ(in.next(), 'c');
    EXPECT_EQ(in.next(), Input::kEnd);
    in.ungetChar(Input::kEnd);
    in.ungetChar('c');
    EXPECT_EQ(in.next(), 'c');
    EXPECT_EQ(in.next(), Input::kEnd);
    // The push-back holds 30 characters; more are dropped.
    for (int i = 0; i < 40; ++i)
        in.ungetChar('0' + i % 10);
    int count = 0;
    while (in.next() != Input::kEnd)
        ++count;
    EXPECT_EQ(count, InputFile::kPushBack);
}

TEST(InputFile, IncludeLevelsRestoreTheIncluder) {
    TempFolder dir;
    std::string main = dir.write("main.q", "12");
    std::string inc = dir.write("inc.q", "x");
    InputFile in(main.c_str());
    ASSERT_EQ(in.open(), 0);
    EXPECT_EQ(in.next(), '1');
    ASSERT_EQ(in.pushInclude(5), 0);
    EXPECT_EQ(in.getName(), nullptr);
    in.setName(inc.c_str());
    ASSERT_EQ(in.open(), 0);
    EXPECT_EQ(in.level(), 1);
    EXPECT_EQ(readAll(in), "x");
    EXPECT_EQ(in.popInclude(), 5);
    EXPECT_STREQ(in.getName(), main.c_str());
    EXPECT_EQ(in.next(), '2');
    EXPECT_EQ(in.popInclude(), -1);
}

TEST(InputFile, AllowsSevenNestedLevels) {
    TempFolder dir;
    std::string main = dir.write("main.q", "m");
    InputFile in(main.c_str());
    ASSERT_EQ(in.open(), 0);
    for (int i = 1; i <= 7; ++i) {
        ASSERT_EQ(in.pushInclude(i), 0) << i;
        in.setName(main.c_str());
        ASSERT_EQ(in.open(), 0);
    }
    EXPECT_EQ(in.pushInclude(8), -1);
    EXPECT_EQ(in.level(), 7);
    for (int i = 7; i >= 1; --i)
        EXPECT_EQ(in.popInclude(), i);
}

TEST(InputFile, CloseLeavesEveryIncludeLevel) {
    TempFolder dir;
    std::string main = dir.write("main.q", "main");
    std::string inc = dir.write("inc.q", "inc");
    InputFile in(main.c_str());
    ASSERT_EQ(in.open(), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(in.pushInclude(i + 1), 0);
        in.setName(inc.c_str());
        ASSERT_EQ(in.open(), 0);
    }
    EXPECT_EQ(in.close(), 0);
    EXPECT_EQ(in.level(), 0);
    EXPECT_STREQ(in.getName(), main.c_str());
    EXPECT_EQ(in.next(), Input::kEnd);
    // The input starts over from its main file.
    ASSERT_EQ(in.open(), 0);
    EXPECT_EQ(readAll(in), "main");
}

} // namespace
