// The Parser's message lines: their frame, the input name and line, and the
// parser's own bookkeeping around a parse.
#include <gtest/gtest.h>

#include <regex>

#include "FrontTestSupport.h"

namespace {

// How the development environment finds file and line in a compiler message.
const std::regex kIdeFrame(R"(\((.+),\s*line\s*([0-9]+)\s*\):)");

void expectIdeFinds(const std::string& line, const std::string& file, const std::string& number) {
    std::smatch match;
    ASSERT_TRUE(std::regex_search(line, match, kIdeFrame)) << line;
    EXPECT_EQ(match[1].str(), file);
    EXPECT_EQ(match[2].str(), number);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
        out.push_back(text.substr(start, nl - start + 1));
    }
    return out;
}

TEST(Diagnostics, FileInputFramesCarryItsNameAndLine) {
    TempFolder dir;
    std::string path = dir.write("script.q", "on start {\n#warning check this\n  x = 1 2;\n}\n");
    Compilation compilation;
    compilation.declareTestNames();
    MessageCapture capture;
    EXPECT_EQ(compilation.parseFile(path), 1);
    std::vector<std::string> got = lines(capture.str());
    ASSERT_EQ(got.size(), 2u) << capture.str();
    EXPECT_EQ(got[0], "Warning (" + path + ", line 2): check this\n");
    EXPECT_EQ(got[1], "Error (" + path +
                          ", line 3): syntax error, unexpected T_INT_CONST, "
                          "expecting ';'\n");
    expectIdeFinds(got[0], path, "2");
    expectIdeFinds(got[1], path, "3");
}

TEST(Diagnostics, StringInputFramesPrintAPlaceholderName) {
    MessageCapture capture;
    Compilation compilation;
    EXPECT_EQ(compilation.parseString("variables {\n#warning w\n int a b\n}"), 1);
    std::vector<std::string> got = lines(capture.str());
    ASSERT_EQ(got.size(), 2u) << capture.str();
    EXPECT_EQ(got[0], "Warning ((null), line 2): w\n");
    EXPECT_EQ(got[1], "Error ((null), line 3): syntax error, unexpected T_IDENT, expecting ';' "
                      "or ','\n");
    expectIdeFinds(got[0], "(null)", "2");
    expectIdeFinds(got[1], "(null)", "3");
}

TEST(Diagnostics, OperationsFormatAndCutMessages) {
    MessageCapture capture;
    RecordingParser parser;
    parser.setLine(12);
    // Without an input the name is the placeholder too.
    EXPECT_EQ(parser.error("value %d of '%s'", 7, "x"), 0);
    EXPECT_EQ(parser.warning("%s", "careful"), 0);
    std::string longName(300, 'n');
    parser.error("Symbol \"%s\" already defined", longName.c_str());
    std::string cut = ("Symbol \"" + longName).substr(0, Parser::kMessageLength);
    EXPECT_EQ(capture.str(), "Error ((null), line 12): value 7 of 'x'\n"
                             "Warning ((null), line 12): careful\n"
                             "Error ((null), line 12): " +
                                 cut + "\n");
    EXPECT_EQ(parser.errorCount(), 2);
    EXPECT_EQ(parser.warningCount(), 1);
}

TEST(Diagnostics, MessagesEndingInANewlineLeaveAnEmptyLine) {
    MessageCapture capture;
    RecordingParser parser;
    parser.setLine(1);
    parser.warning("Implicit cast of parameter %d to int.\n", 2);
    EXPECT_EQ(capture.str(), "Warning ((null), line 1): Implicit cast of parameter 2 to int.\n\n");
}

TEST(Diagnostics, UnopenableSourceIsReported) {
    TempFolder dir;
    std::string path = zplat::joinPath(dir.path(), "none.q");
    MessageCapture capture;
    Compilation compilation;
    EXPECT_EQ(compilation.parseFile(path), -1);
    EXPECT_EQ(capture.str(), "Error (" + path + ", line 1): Unable to open source\n");
}

TEST(Diagnostics, ParseNeedsItsAttachments) {
    MessageCapture capture;
    InputString input("on start { }");
    Symtab symtab;
    RecordingParser parser;
    parser.setInput(&input);
    EXPECT_EQ(parser.parse(), -1); // no symbol table, no emitter
    parser.setSymtab(&symtab);
    EXPECT_EQ(parser.parse(), -1); // no emitter
    EXPECT_EQ(capture.str(), "");
}

TEST(Diagnostics, SourceFilesAreKeptOnceNewestFirst) {
    RecordingParser parser;
    parser.addSourceFile("a.q");
    parser.addSourceFile("b.dbc");
    parser.addSourceFile("a.q");
    parser.addSourceFile("A.q");
    parser.addSourceFile(nullptr);
    EXPECT_EQ(parser.sourceFiles(), (std::vector<std::string>{"A.q", "b.dbc", "a.q"}));
}

TEST(Diagnostics, ConstructionStartsFromTheDefaults) {
    RecordingParser parser;
    EXPECT_EQ(parser.line(), 0);
    EXPECT_EQ(parser.blockNumber(), 0);
    EXPECT_EQ(parser.functionDepth(), 0);
    EXPECT_EQ(parser.internalMode(), 0);
    EXPECT_EQ(parser.nextLabel(), 1);
    EXPECT_EQ(parser.nextLabel(), 2);
    EXPECT_EQ(parser.input(), nullptr);
    EXPECT_EQ(parser.symtab(), nullptr);
    EXPECT_EQ(parser.pcode(), nullptr);
    EXPECT_TRUE(parser.sourceFiles().empty());
    EXPECT_FALSE(parser.options().fileChangeReport);
}

TEST(Diagnostics, LookupsWalkTheEnclosingBlocks) {
    Symtab symtab;
    RecordingParser parser;
    parser.setSymtab(&symtab);
    auto* outer = symtab.insert(std::make_unique<SymtabEntryVariable>("v", 0));
    auto* inner = symtab.insert(std::make_unique<SymtabEntryVariable>("v", 2));
    auto* type = symtab.insert(std::make_unique<SymtabEntryFunction>("f", 1));
    parser.setBlockNumber(2);
    EXPECT_EQ(parser.lookupVisible("v"), inner);
    EXPECT_EQ(parser.lookupVisible("f"), nullptr); // a function is no variable or constant
    EXPECT_EQ(parser.lookupAny("f"), type);
    parser.setBlockNumber(1);
    EXPECT_EQ(parser.lookupVisible("v"), outer);
    parser.setBlockNumber(0);
    EXPECT_EQ(parser.lookupAny("f"), nullptr);
    EXPECT_EQ(parser.lookupAny(nullptr), nullptr);
}

} // namespace
