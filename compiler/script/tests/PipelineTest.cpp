// The compilation pipeline: the order of its steps, what each verbosity
// prints, its failures, and that nothing of one compilation reaches the next.
#include "ScCommandLine.h"
#include "ScriptTestSupport.h"

namespace {

TEST(Pipeline, NeedsASourcePath) {
    PCode pcode;
    ScParser parser;
    MessageCapture capture;
    EXPECT_EQ(ScLoadAndCompile(parser, pcode, {}, 0, "", nullptr), -1);
    EXPECT_EQ(capture.str(), "Error: No program file specified\n");
}

TEST(Pipeline, AFailedDatabaseEndsTheCompilation) {
    CompileJob job;
    job.source = "on start { }";
    job.verbosity = 1;
    job.databases = {database("body.dbc"), database("missing.dbc"), database("other.dbc")};
    PCode pcode;
    ScParser parser;
    SourceFolder folder;
    std::string path = folder.write("script.q", job.source);
    MessageCapture capture;
    EXPECT_NE(ScLoadAndCompile(parser, pcode, job.databases, 1, path, nullptr), 0);
    const std::string body = dataPath("body.dbc"), missing = dataPath("missing.dbc");
    EXPECT_EQ(capture.str(), "Reading DBC file '" + body + "'.\nReading DBC file '" + missing +
                                 "'.\nError: Reading DBC file '" + missing + "' failed\n");
    // What was read stays with the parser; the source was never read.
    ASSERT_NE(parser.databases(), nullptr);
    EXPECT_EQ(parser.databases()->count(), 1);
    EXPECT_EQ(parser.sourceFiles(), std::vector<std::string>{body});
    EXPECT_EQ(pcode.codeSize(), 0);
}

TEST(Pipeline, ProgressAndListingsByVerbosity) {
    CompileJob job;
    job.source = "on start { }\n";
    job.databases = {database("body.dbc", "ecu")};

    Compiled quiet = compile(job);
    ASSERT_EQ(quiet.result, 0) << quiet.messages;
    EXPECT_EQ(quiet.messages, "");

    job.verbosity = 1;
    Compiled one = compile(job);
    ASSERT_EQ(one.result, 0);
    const std::string reading = "Reading DBC file '" + dataPath("body.dbc") +
                                "'.\nReading file 'script.q' ... \n"
                                "VARIABLES    'variables'     id=00000000, @00000000, 00000000\n";
    EXPECT_TRUE(one.messages.starts_with(reading)) << one.messages;
    const size_t start = one.messages.find("ON_START     'start'         id=00000000, @");
    ASSERT_NE(start, std::string::npos) << one.messages;
    EXPECT_TRUE(one.messages.ends_with(", 00000000\n")) << one.messages;
    EXPECT_EQ(one.messages.find('\n', start) + 1, one.messages.size());
    EXPECT_EQ(one.messages.find("Symbol Table:"), std::string::npos);

    job.verbosity = 2;
    Compiled two = compile(job);
    ASSERT_EQ(two.result, 0);
    const size_t symbols = two.messages.find("Symbol Table:\n");
    const size_t code = two.messages.find("\nPCode:\n");
    const size_t addresses = two.messages.find("address_global_variable_int    = ");
    ASSERT_NE(symbols, std::string::npos);
    ASSERT_NE(code, std::string::npos);
    ASSERT_NE(addresses, std::string::npos);
    EXPECT_LT(symbols, code);
    EXPECT_LT(code, addresses);
    EXPECT_NE(two.messages.find("CanMessage_ecu_Status - struct"), std::string::npos);
    const char* lines[] = {
        "address_global_variable_int    = ", "address_global_variable_float  = ",
        "address_global_can_message     = ", "address_global_can_fd_message   = ",
        "address_global_exception_data  = ", "address_global_can_tp_message  = ",
        "address_global_action_info     = ", "address_global_trigger_info    = ",
    };
    size_t at = addresses;
    for (const char* line : lines) {
        at = two.messages.find(line, at);
        ASSERT_NE(at, std::string::npos) << line;
        ASSERT_EQ(two.messages[at + std::string(line).size() + 8], '\n');
    }
    EXPECT_EQ(two.messages.size(), at + std::string(lines[7]).size() + 9);
}

TEST(Pipeline, FailedParseStillListsTheSections) {
    CompileJob job;
    job.source = "on start { }\non stop { int x; x = ; }\n";
    job.verbosity = 2;
    Compiled r = compile(job);
    EXPECT_NE(r.result, 0);
    EXPECT_NE(r.messages.find("Error (script.q, line 2): syntax error"), std::string::npos);
    EXPECT_NE(r.messages.find("ON_STOP      'stop'"), std::string::npos);
    EXPECT_NE(r.messages.find("Symbol Table:"), std::string::npos);
    EXPECT_EQ(r.messages.find("PCode:"), std::string::npos);
    EXPECT_EQ(r.messages.find("address_global"), std::string::npos);
}

TEST(Pipeline, BadConstantsEndTheCompilationBeforeTheSource) {
    CompileJob job;
    job.source = "on start { }\n";
    job.verbosity = 1;
    job.constants = "variables {\n  const int X = 1 2;\n}\n";
    Compiled r = compile(job);
    EXPECT_NE(r.result, 0);
    EXPECT_TRUE(r.messages.ends_with("Bad syntax among command line constants.\n")) << r.messages;
    EXPECT_EQ(r.messages.find("Reading file"), std::string::npos);
}

TEST(Pipeline, MessageTypeProblemsFromTheDatabases) {
    CompileJob job;
    job.source = "on start { }\n";
    job.databases = {database("badfloat.dbc")};
    Compiled bad = compile(job);
    EXPECT_EQ(bad.result, -1);
    EXPECT_EQ(bad.messages, "Error: Bad size for floating point signal.\n");

    job.databases = {database("body.dbc"), database("other.dbc", "gw")};
    Compiled twice = compile(job);
    EXPECT_EQ(twice.result, 0);
    EXPECT_EQ(twice.messages, "Warning: Removing duplicated CanMessage name 'Status'.\n"
                              "         Use a database qualifier to access this type from "
                              "scripts.\n\n");
}

TEST(Pipeline, FilesReadNewestFirst) {
    SourceFolder folder;
    std::string path = folder.write("script.q", "on start { }\n");
    PCode pcode;
    ScParser parser;
    MessageCapture capture;
    std::vector<ScDatabaseEntry> dbs = {database("body.dbc"), database("other.dbc"),
                                        database("body.dbc")};
    testing::internal::CaptureStdout();
    ASSERT_EQ(ScLoadAndCompile(parser, pcode, dbs, 0, path, nullptr), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(parser.sourceFiles(),
              (std::vector<std::string>{path, dataPath("other.dbc"), dataPath("body.dbc")}));
}

// Every counter and table starts afresh with each compilation.
TEST(Pipeline, TwoCompilationsInOneProcessAgree) {
    CompileJob job;
    job.source = "on action \"a\" { }\non action \"b\" { }\nenvvar { int level; }\n"
                 "on start { }\n";
    job.databases = {database("body.dbc", "ecu")};
    job.verbosity = 2;
    Compiled first = compile(job);
    Compiled second = compile(job);
    ASSERT_EQ(first.result, 0) << first.messages;
    ASSERT_EQ(second.result, 0);
    EXPECT_EQ(first.messages, second.messages);
    EXPECT_EQ(first.listing, second.listing);
    ASSERT_EQ(first.sections.size(), second.sections.size());
    for (size_t i = 0; i < first.sections.size(); ++i) {
        EXPECT_EQ(first.sections[i].identifier, second.sections[i].identifier) << i;
        EXPECT_EQ(first.sections[i].address, second.sections[i].address) << i;
    }
    const ScScriptTrigger* a = second.section(kSectionOnAction, "a");
    const ScScriptTrigger* b = second.section(kSectionOnAction, "b");
    const ScScriptTrigger* level = second.section(kSectionEnvvar, "level");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(a->identifier, 1000u);
    EXPECT_EQ(b->identifier, 1001u);
    EXPECT_EQ(level->identifier, 0u);
}

// The driver's whole sequence, as qsc runs it.
class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        cwd_ = zplat::currentDirectory();
        folder_.write("p.q", "on start { }\n");
        ASSERT_TRUE(zplat::setCurrentDirectory(folder_.path()));
    }
    void TearDown() override { zplat::setCurrentDirectory(cwd_); }
    int run(std::vector<std::string> args) {
        std::vector<const char*> argv = {"qsc"};
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        capture_.clear();
        testing::internal::CaptureStdout();
        int rc = ScRunCommandLine(static_cast<int>(argv.size()), argv.data());
        out_ = testing::internal::GetCapturedStdout();
        return rc;
    }
    SourceFolder folder_;
    std::string cwd_, out_;
    MessageCapture capture_;
};

TEST_F(CommandLine, BadFloatSignalFailsTheRun) {
    EXPECT_EQ(run({"-dbase=" + dataPath("badfloat.dbc"), "p.q"}), 2);
    EXPECT_EQ(capture_.str(),
              "Error: Bad size for floating point signal.\nError: Compile failed\n");
}

TEST_F(CommandLine, VeryVerboseRunListsSectionsCodeAndAddresses) {
    folder_.write("hi.q", "on start { printf(\"hi\\n\"); }\n");
    EXPECT_EQ(run({"-v", "-v", "hi.q"}), 0) << capture_.str();
    const std::string& m = capture_.str();
    EXPECT_TRUE(m.starts_with("Reading file 'hi.q' ... \n"
                              "VARIABLES    'variables'     id=00000000, @00000000, 00000000\n"
                              "ON_START     'start'         id=00000000, @"))
        << m;
    const size_t code = m.find("\nPCode:\n");
    const size_t call = m.find(": OP_CALL 6\n", code);
    const size_t addresses = m.find("address_global_variable_int    = 000000");
    const size_t patch = m.find("Patch function addresses\n");
    ASSERT_NE(code, std::string::npos);
    EXPECT_NE(call, std::string::npos);
    ASSERT_NE(addresses, std::string::npos);
    EXPECT_LT(code, addresses);
    EXPECT_LT(addresses, patch);
    EXPECT_NE(m.find("address_global_trigger_info    = 000000", addresses), std::string::npos);
    EXPECT_TRUE(m.ends_with("Compilation succeeded\n"));
    EXPECT_TRUE(zplat::fileExists("hi.qxe"));
}

TEST_F(CommandLine, CompilesWithDatabases) {
    EXPECT_EQ(run({"-c", "-dbase=ecu@" + dataPath("body.dbc"), "p.q"}), 0) << capture_.str();
    EXPECT_EQ(capture_.str(), "");
}

} // namespace
