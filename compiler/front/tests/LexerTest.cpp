// Tokens: numbers, literals and their escapes, keywords, operators, and the
// lexer's error texts.
#include <gtest/gtest.h>

#include <cmath>

#include "FrontTestSupport.h"
#include "ScKeywords.h"
#include "ScTypeCode.h"

namespace {

struct Lexed {
    int token;
    std::string text;
    ScConstValue constant;
};

struct LexResult {
    std::vector<Lexed> tokens; // up to and without the end token
    std::string messages;
};

LexResult lexAll(const std::string& source, Symtab* symtab = nullptr) {
    MessageCapture capture;
    RecordingParser parser;
    InputString input(source.c_str());
    parser.setInput(&input);
    parser.setSymtab(symtab);
    LexResult result;
    EXPECT_EQ(parser.beginTokens(), 0);
    for (int i = 0; i < 1000; ++i) {
        ScValue value;
        int token = parser.nextToken(&value);
        if (token == T_END)
            break;
        result.tokens.push_back({token, value.text, value.constant});
        if (token == T_ERROR)
            break;
    }
    parser.endTokens();
    result.messages = capture.str();
    return result;
}

// A token as the table writes it: number, text, and for numbers the value.
struct Expected {
    int token;
    std::string text = "";
    double value = 0; // int or double value of number and character tokens
};

std::string describe(const std::vector<Lexed>& tokens) {
    std::string out;
    for (const Lexed& t : tokens) {
        const char* name = ScTokenName(t.token);
        out += name ? name : std::string(1, static_cast<char>(t.token));
        if (!t.text.empty())
            out += "[" + t.text + "]";
        if (t.token == T_INT_CONST || t.token == T_CHAR_CONST) {
            out += '=';
            out += std::to_string(t.constant.ival);
        }
        if (t.token == T_DOUBLE_CONST) {
            out += '=';
            out += std::to_string(t.constant.dval);
        }
        out += " ";
    }
    return out;
}

struct TokenCase {
    const char* source;
    std::vector<Expected> tokens;
    const char* messages = "";
};

class TokenTable : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenTable, ScansTokensAndValues) {
    const TokenCase& c = GetParam();
    LexResult got = lexAll(c.source);
    ASSERT_EQ(got.tokens.size(), c.tokens.size()) << describe(got.tokens);
    for (size_t i = 0; i < c.tokens.size(); ++i) {
        const Expected& want = c.tokens[i];
        const Lexed& have = got.tokens[i];
        EXPECT_EQ(have.token, want.token) << "token " << i << ": " << describe(got.tokens);
        EXPECT_EQ(have.text, want.text) << "token " << i;
        if (want.token == T_INT_CONST) {
            EXPECT_EQ(have.constant.ival, static_cast<int32_t>(want.value)) << "token " << i;
            EXPECT_EQ(have.constant.type, kTypeInt);
        } else if (want.token == T_CHAR_CONST) {
            EXPECT_EQ(have.constant.ival, static_cast<int32_t>(want.value)) << "token " << i;
            EXPECT_EQ(have.constant.type, kTypeChar);
        } else if (want.token == T_DOUBLE_CONST) {
            EXPECT_DOUBLE_EQ(have.constant.dval, want.value) << "token " << i;
            EXPECT_EQ(have.constant.type, kTypeDouble);
        }
    }
    EXPECT_EQ(got.messages, c.messages);
}

// With a blank after the source, tokens end inside the buffer and names,
// numbers and single operators are scanned from it in one go; the result is
// the same as at the end of the input.
TEST_P(TokenTable, ScansTheSameWithABlankAfter) {
    const TokenCase& c = GetParam();
    LexResult atEnd = lexAll(c.source);
    LexResult inside = lexAll(std::string(c.source) + " ");
    ASSERT_EQ(describe(inside.tokens), describe(atEnd.tokens));
    for (size_t i = 0; i < atEnd.tokens.size(); ++i) {
        EXPECT_EQ(inside.tokens[i].text, atEnd.tokens[i].text) << "token " << i;
        EXPECT_EQ(inside.tokens[i].constant.type, atEnd.tokens[i].constant.type) << "token " << i;
    }
    EXPECT_EQ(inside.messages, atEnd.messages);
}

constexpr const char* kFrame = "Error ((null), line 1): ";

std::string errorLine(const char* message) {
    return std::string(kFrame) + message + "\n";
}

// Numbers: hexadecimal, decimal, ranges, floating forms, exponents.
INSTANTIATE_TEST_SUITE_P(
    Numbers, TokenTable,
    ::testing::Values(
        TokenCase{"0x1F", {{T_INT_CONST, "", 31}}}, TokenCase{"0X1F", {{T_INT_CONST, "", 31}}},
        TokenCase{"0xffffffff", {{T_INT_CONST, "", -1}}},
        TokenCase{"0x00000000ff", {{T_INT_CONST, "", 255}}},
        TokenCase{"0xg", {{T_INT_CONST, "", 0}, {T_IDENT, "xg"}}},
        TokenCase{"0x", {{T_INT_CONST, "", 0}, {T_IDENT, "x"}}},
        TokenCase{"012", {{T_INT_CONST, "", 12}}}, TokenCase{"0", {{T_INT_CONST, "", 0}}},
        TokenCase{"2147483647", {{T_INT_CONST, "", 2147483647}}},
        TokenCase{"4294967295", {{T_INT_CONST, "", -1}}},
        TokenCase{"1..3", {{T_INT_CONST, "", 1}, {T_RANGE}, {T_INT_CONST, "", 3}}},
        TokenCase{
            "a[1..3]",
            {{T_IDENT, "a"}, {'['}, {T_INT_CONST, "", 1}, {T_RANGE}, {T_INT_CONST, "", 3}, {']'}}},
        TokenCase{"1.5", {{T_DOUBLE_CONST, "", 1.5}}}, TokenCase{".5", {{T_DOUBLE_CONST, "", 0.5}}},
        TokenCase{"5.", {{T_DOUBLE_CONST, "", 5.0}}},
        TokenCase{"5.;", {{T_DOUBLE_CONST, "", 5.0}, {';'}}},
        TokenCase{"1e3", {{T_DOUBLE_CONST, "", 1000.0}}},
        TokenCase{"2.5E-2", {{T_DOUBLE_CONST, "", 0.025}}},
        TokenCase{".5e+1", {{T_DOUBLE_CONST, "", 5.0}}},
        TokenCase{"1.5.5", {{T_DOUBLE_CONST, "", 1.5}, {T_DOUBLE_CONST, "", 0.5}}},
        TokenCase{"1e", {{T_ERROR}}}, TokenCase{"1e+x", {{T_ERROR}}},
        TokenCase{"12x5", {{T_ERROR}}},
        // Values that do not fit in 32 bits are refused, not cut.
        TokenCase{
            "4294967296", {{T_ERROR}}, "Error ((null), line 1): Integer constant too large\n"},
        TokenCase{
            "0x100000000", {{T_ERROR}}, "Error ((null), line 1): Integer constant too large\n"}));

// Character constants and strings with every escape.
INSTANTIATE_TEST_SUITE_P(
    Literals, TokenTable,
    ::testing::Values(
        TokenCase{"'a'", {{T_CHAR_CONST, "a", 'a'}}}, TokenCase{"''", {{T_CHAR_CONST, "", 0}}},
        TokenCase{"'\\\"'", {{T_CHAR_CONST, "\"", 34}}},
        TokenCase{"'\\''", {{T_CHAR_CONST, "'", 39}}},
        TokenCase{"'\\\\'", {{T_CHAR_CONST, "\\", 92}}},
        TokenCase{"'\\n'", {{T_CHAR_CONST, "\n", 10}}},
        TokenCase{"'\\r'", {{T_CHAR_CONST, "\r", 13}}},
        TokenCase{"'\\t'", {{T_CHAR_CONST, "\t", 9}}}, TokenCase{"'\\0'", {{T_CHAR_CONST, "", 0}}},
        TokenCase{"'\\0101'", {{T_CHAR_CONST, "A", 65}}},
        TokenCase{"'\\0377'", {{T_CHAR_CONST, "\xFF", -1}}},
        TokenCase{"'\\x4'", {{T_CHAR_CONST, "\x04", 4}}},
        TokenCase{"'\\x41'", {{T_CHAR_CONST, "A", 65}}},
        TokenCase{"'\\0400'", {{T_ERROR}}, "Error ((null), line 1): Bad \\0 character escape\n"},
        TokenCase{"'\\xg'", {{T_ERROR}}, "Error ((null), line 1): Bad \\x character escape\n"},
        TokenCase{"'\\101'", {{T_ERROR}}, "Error ((null), line 1): Bad character escape\n"},
        TokenCase{"'ab'", {{T_ERROR}}, "Error ((null), line 1): Character constant too long\n"},
        TokenCase{"'a", {{T_ERROR}}, "Error ((null), line 1): Character constant too long\n"},
        TokenCase{"\"abc\"", {{T_STRING_CONST, "abc"}}}, TokenCase{"\"\"", {{T_STRING_CONST, ""}}},
        TokenCase{"\"\\\"\\'\\\\\\n\\r\\t\"", {{T_STRING_CONST, "\"'\\\n\r\t"}}},
        TokenCase{"\"\\x41\\x4a\\0102\\x7\"", {{T_STRING_CONST, "AJB\x07"}}},
        // Newlines and bytes above 0x7F inside a literal are kept as they are.
        TokenCase{"\"a\nb\xA7\xFF\"", {{T_STRING_CONST, "a\nb\xA7\xFF"}}},
        TokenCase{"\"ab\"\n  \"cd\"", {{T_STRING_CONST, "abcd"}}},
        TokenCase{"\"ab\" /* */ \"cd\"", {{T_STRING_CONST, "ab"}, {T_STRING_CONST, "cd"}}},
        TokenCase{"\"ab\\0cd\"", {{T_STRING_CONST, "ab"}}},
        TokenCase{"\"a\\qb\"", {{T_ERROR}}, "Error ((null), line 1): Bad character escape\n"},
        TokenCase{"\"abc", {{T_ERROR}}, "Error ((null), line 1): String constant too long\n"}));

// Keywords, identifiers, the internal-name marker, operators.
INSTANTIATE_TEST_SUITE_P(
    Words, TokenTable,
    ::testing::Values(
        TokenCase{"int float char byte void", {{T_INT}, {T_FLOAT}, {T_CHAR}, {T_BYTE}, {T_VOID}}},
        TokenCase{"double init", {{T_IDENT, "double"}, {T_IDENT, "init"}}},
        TokenCase{"__internal double", {{T_DOUBLE}}}, TokenCase{"__internal\n  init", {{T_INIT}}},
        TokenCase{"__internal foo foo", {{T_IDENT, " foo"}, {T_IDENT, "foo"}}},
        TokenCase{"__internal /* */ double", {{T_IDENT, "double"}}},
        TokenCase{"__internal ; double", {{';'}, {T_IDENT, "double"}}},
        TokenCase{"key action start stop input output signal stopped startup extern string",
                  {{T_KEY},
                   {T_ACTION},
                   {T_START},
                   {T_STOP},
                   {T_INPUT},
                   {T_OUTPUT},
                   {T_SIGNAL},
                   {T_STOPPED},
                   {T_STARTUP},
                   {T_EXTERN},
                   {T_STRING}}},
        TokenCase{"Timer timer IoEvent CanMessage CanMessageFd CanTpMessage",
                  {{T_TIMER},
                   {T_IDENT, "timer"},
                   {T_IOEVENT},
                   {T_CANMESSAGE},
                   {T_CANMESSAGEFD},
                   {T_CANTPMESSAGE}}},
        TokenCase{"__pragma_internal sizeof auto static envvar on variables",
                  {{T_PRAGMA_INTERNAL},
                   {T_SIZEOF},
                   {T_AUTO},
                   {T_STATIC},
                   {T_ENVVAR},
                   {T_ON},
                   {T_VARIABLES}}},
        TokenCase{"prefilter postfilter exception typedef struct",
                  {{T_PREFILTER}, {T_POSTFILTER}, {T_EXCEPTION}, {T_TYPEDEF}, {T_STRUCT}}},
        TokenCase{"class short union monitor Class",
                  {{T_RESERVED}, {T_RESERVED}, {T_RESERVED}, {T_RESERVED}, {T_IDENT, "Class"}}},
        TokenCase{"_a1 a_b", {{T_IDENT, "_a1"}, {T_IDENT, "a_b"}}},
        TokenCase{"a<=b", {{T_IDENT, "a"}, {T_LE}, {T_IDENT, "b"}}},
        TokenCase{"a< =b", {{T_IDENT, "a"}, {'<'}, {'='}, {T_IDENT, "b"}}},
        TokenCase{"<<= >>= << >> < > <= >= == != =",
                  {{T_LSHIFT_ASSIGN},
                   {T_RSHIFT_ASSIGN},
                   {T_LSHIFT},
                   {T_RSHIFT},
                   {'<'},
                   {'>'},
                   {T_LE},
                   {T_GE},
                   {T_EQ},
                   {T_NE},
                   {'='}}},
        TokenCase{"&& || ++ -- += -= *= /= %= &= |= ^=",
                  {{T_LOGICAL_AND},
                   {T_LOGICAL_OR},
                   {T_INC},
                   {T_DEC},
                   {T_ADD_ASSIGN},
                   {T_SUB_ASSIGN},
                   {T_MUL_ASSIGN},
                   {T_DIV_ASSIGN},
                   {T_MOD_ASSIGN},
                   {T_AND_ASSIGN},
                   {T_OR_ASSIGN},
                   {T_XOR_ASSIGN}}},
        TokenCase{"... .. . ;", {{T_VARARG}, {T_RANGE}, {'.'}, {';'}}},
        TokenCase{"a/b/=c",
                  {{T_IDENT, "a"}, {'/'}, {T_IDENT, "b"}, {T_DIV_ASSIGN}, {T_IDENT, "c"}}},
        TokenCase{"@ ? $", {{'@'}, {'?'}, {'$'}}},
        // Bytes above 0x7F between tokens are skipped, 0xFF among them.
        TokenCase{"a\xA7\xFF b", {{T_IDENT, "a"}, {T_IDENT, "b"}}},
        TokenCase{"a // b\n c /* d\n e */ f", {{T_IDENT, "a"}, {T_IDENT, "c"}, {T_IDENT, "f"}}},
        TokenCase{"a /* b",
                  {{T_IDENT, "a"}, {T_ERROR}},
                  "Error ((null), line 1): Unexpected eof in comment\n"}));

// Operators, names and numbers that end the input: the character after them
// is looked at, never lost.
INSTANTIATE_TEST_SUITE_P(
    Ends, TokenTable,
    ::testing::Values(
        TokenCase{"a<<", {{T_IDENT, "a"}, {T_LSHIFT}}}, TokenCase{"a>", {{T_IDENT, "a"}, {'>'}}},
        TokenCase{"x&", {{T_IDENT, "x"}, {'&'}}}, TokenCase{"=", {{'='}}}, TokenCase{"/", {{'/'}}},
        TokenCase{"z.", {{T_IDENT, "z"}, {'.'}}}, TokenCase{"..", {{T_RANGE}}},
        TokenCase{"...", {{T_VARARG}}}, TokenCase{"12", {{T_INT_CONST, "", 12}}},
        TokenCase{"name", {{T_IDENT, "name"}}}, TokenCase{"a // b", {{T_IDENT, "a"}}},
        TokenCase{"b /* x **/ c", {{T_IDENT, "b"}, {T_IDENT, "c"}}},
        TokenCase{"a<\n=b", {{T_IDENT, "a"}, {'<'}, {'='}, {T_IDENT, "b"}}},
        TokenCase{"a+++b", {{T_IDENT, "a"}, {T_INC}, {'+'}, {T_IDENT, "b"}}},
        TokenCase{"a---=b", {{T_IDENT, "a"}, {T_DEC}, {T_SUB_ASSIGN}, {T_IDENT, "b"}}}));

TEST(Lexer, BoundsOverlongNamesAndNumbers) {
    // The longest identifier and number are accepted, one more character is refused.
    std::string name(Parser::kMaxNameLength, 'n');
    LexResult ok = lexAll(name);
    ASSERT_EQ(ok.tokens.size(), 1u);
    EXPECT_EQ(ok.tokens[0].text, name);

    LexResult longName = lexAll(name + "n + 1");
    ASSERT_EQ(longName.tokens.size(), 1u);
    EXPECT_EQ(longName.tokens[0].token, T_ERROR);
    EXPECT_EQ(longName.messages, errorLine("Identifier too long"));

    // An internal name counts its blank.
    LexResult internal = lexAll("__internal " + name);
    EXPECT_EQ(internal.tokens[0].token, T_ERROR);

    std::string digits(Parser::kMaxNumberLength, '0');
    EXPECT_EQ(lexAll(digits).tokens[0].token, T_INT_CONST);
    LexResult longNumber = lexAll(digits + "0");
    EXPECT_EQ(longNumber.tokens[0].token, T_ERROR);
    EXPECT_EQ(longNumber.messages, errorLine("Number constant too long"));
    EXPECT_EQ(lexAll("1." + digits).tokens[0].token, T_ERROR);
    EXPECT_EQ(lexAll("0x" + digits).tokens[0].token, T_ERROR);
}

TEST(Lexer, BoundsStringLiteralsAcrossJoinedParts) {
    std::string longest(Parser::kMaxLiteralLength, 's');
    LexResult ok = lexAll("\"" + longest + "\"");
    ASSERT_EQ(ok.tokens.size(), 1u);
    EXPECT_EQ(ok.tokens[0].text.size(), longest.size());

    LexResult tooLong = lexAll("\"" + longest + "s\"");
    EXPECT_EQ(tooLong.tokens[0].token, T_ERROR);
    EXPECT_EQ(tooLong.messages, errorLine("String constant too long"));

    std::string half(Parser::kMaxLiteralLength / 2 + 1, 'h');
    LexResult joined = lexAll("\"" + half + "\"\n\"" + half + "\"");
    EXPECT_EQ(joined.tokens[0].token, T_ERROR);
}

TEST(Lexer, TokenValuesOwnTheirText) {
    // Values taken early keep their text however many names follow.
    std::string source;
    for (int i = 0; i < 200; ++i)
        source += "name" + std::to_string(i) + "_with_some_length ";
    LexResult got = lexAll(source);
    ASSERT_EQ(got.tokens.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(got.tokens[i].text, "name" + std::to_string(i) + "_with_some_length");
    }
}

TEST(Lexer, StoresEachTokenLineInTheSymbolTable) {
    Symtab symtab;
    MessageCapture capture;
    RecordingParser parser;
    InputString input("a\n\n b /* \n */ c\n\"x\"\n\n\"y\" d");
    parser.setInput(&input);
    parser.setSymtab(&symtab);
    ASSERT_EQ(parser.beginTokens(), 0);
    ScValue value;
    std::vector<int> lines;
    while (parser.nextToken(&value) != T_END)
        lines.push_back(symtab.currentLine());
    parser.endTokens();
    // Newlines between joined string parts count; the joined literal has the
    // line where it began.
    EXPECT_EQ(lines, (std::vector<int>{1, 3, 4, 5, 7}));
    EXPECT_EQ(symtab.currentColumn(), 0);
    // The end of the main input leaves the line at -1.
    EXPECT_EQ(parser.line(), -1);
}

TEST(Lexer, CountsLinesAcrossIndentationOfAnyWidth) {
    // Runs of spaces shorter and longer than a machine word after newlines,
    // with tabs, other blanks and empty lines among them, and a run of spaces
    // that reaches the end of the input.
    std::string source;
    std::vector<std::string> wantTokens;
    std::vector<int> wantLines;
    int line = 1;
    for (int width = 0; width <= 20; ++width) {
        source += std::string(static_cast<size_t>(width), ' ') + "n" + std::to_string(width) + "\n";
        wantTokens.push_back("T_IDENT[n" + std::to_string(width) + "] ");
        wantLines.push_back(line++);
        source += std::string(static_cast<size_t>(width), ' ') + "\t" +
                  std::string(static_cast<size_t>(width % 9), ' ') + "\v\r<<=\n\n";
        wantTokens.push_back("T_LSHIFT_ASSIGN ");
        wantLines.push_back(line);
        line += 2;
    }
    source += std::string(11, ' ');

    Symtab symtab;
    MessageCapture capture;
    RecordingParser parser;
    InputString input(source.c_str());
    parser.setInput(&input);
    parser.setSymtab(&symtab);
    ASSERT_EQ(parser.beginTokens(), 0);
    std::vector<std::string> tokens;
    std::vector<int> lines;
    ScValue value;
    for (int token; (token = parser.nextToken(&value)) != T_END;) {
        tokens.push_back(describe({{token, value.text, value.constant}}));
        lines.push_back(symtab.currentLine());
    }
    parser.endTokens();
    EXPECT_EQ(tokens, wantTokens);
    EXPECT_EQ(lines, wantLines);
    EXPECT_EQ(capture.str(), "");
}

TEST(KeywordTable, HashesAndPlacesEveryRow) {
    const auto& rows = ScKeywordTable::rows();
    EXPECT_STREQ(rows.front().word, " double");
    EXPECT_STREQ(rows.back().word, "monitor");
    for (const ScKeyword& row : rows)
        EXPECT_NE(row.word, nullptr);

    // s = c + 2 * hash, hash = (s >> 24) + (s & 0xFFFFFF).
    EXPECT_EQ(ScKeywordTable::hash(""), 0u);
    EXPECT_EQ(ScKeywordTable::hash("a"), 97u);
    EXPECT_EQ(ScKeywordTable::hash("ab"), 98u + 2 * 97u);
    std::string longWord(40, '\xFF');
    uint32_t h = 0;
    for (unsigned char c : longWord) {
        uint32_t s = c + 2 * h;
        h = (s >> 24) + (s & 0xFFFFFF);
    }
    EXPECT_EQ(ScKeywordTable::hash(longWord), h);

    ScKeywordTable table;
    table.build();
    int used = 0;
    for (int slot = 0; slot < ScKeywordTable::kSlots; ++slot)
        used += table.slotRow(slot) >= 0;
    EXPECT_EQ(used, ScKeywordTable::kRows);
    // "int" sits at its hash slot or after it, wrapping.
    int home = static_cast<int>(ScKeywordTable::hash("int") % ScKeywordTable::kSlots);
    int slot = home;
    while (std::string(rows[table.slotRow(slot)].word) != "int") {
        slot = (slot + 1) % ScKeywordTable::kSlots;
        ASSERT_NE(slot, home);
    }
    EXPECT_EQ(table.lookup("int"), T_INT);
    EXPECT_EQ(table.lookup("__internal"), ScKeywordTable::kInternalMarker);
    EXPECT_EQ(table.lookup("short"), T_RESERVED);
    EXPECT_EQ(table.lookup("Int"), 0);
    // Every row is found by its word (the first of a repeated word wins, both
    // are reserved); a word that differs from a keyword in one byte, or has
    // one more, is not a keyword.
    for (const ScKeyword& row : rows) {
        std::string word = row.word;
        EXPECT_EQ(table.lookup(word), row.token) << word;
        for (size_t i = 0; i < word.size(); ++i) {
            std::string other = word;
            other[i] = other[i] == 'Q' ? 'R' : 'Q';
            EXPECT_EQ(table.lookup(other), 0) << other;
        }
        EXPECT_EQ(table.lookup(word + "x"), 0) << word;
    }
    EXPECT_EQ(table.lookup("swatch"), 0);
    EXPECT_EQ(table.lookup("switcH"), 0);
    table.release();
    EXPECT_EQ(table.lookup("int"), 0);
}

TEST(Tokens, NumbersAndNamesFollowTheLexerOrder) {
    EXPECT_EQ(T_KEY, 258);
    EXPECT_EQ(T_FLOAT, 279);
    EXPECT_EQ(T_INT, 280);
    EXPECT_EQ(T_CHAR, 281);
    EXPECT_EQ(T_PREFILTER, 265);
    EXPECT_EQ(T_POSTFILTER, 266);
    EXPECT_EQ(T_LOGICAL_OR, 291);
    EXPECT_EQ(T_LOGICAL_AND, 292);
    EXPECT_EQ(T_FOR, 299);
    EXPECT_EQ(T_WHILE, 300);
    EXPECT_EQ(T_DO, 301);
    EXPECT_EQ(T_SWITCH, 302);
    EXPECT_EQ(T_RESERVED, 308);
    EXPECT_EQ(T_ERROR, 309);
    EXPECT_EQ(T_IF, 320);
    EXPECT_EQ(T_SIZEOF, 335);
    EXPECT_STREQ(ScTokenName(T_IDENT), "T_IDENT");
    EXPECT_STREQ(ScTokenName(T_SIZEOF), "T_SIZEOF");
    EXPECT_EQ(ScTokenName(';'), nullptr);
    EXPECT_EQ(ScTokenName(336), nullptr);
}

} // namespace
