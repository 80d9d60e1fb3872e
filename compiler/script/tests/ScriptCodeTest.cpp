// What scripts compile to through the whole pipeline: CAN message hooks on
// database messages, signal access with its scaling, variables of message
// types, environment variables, and the `this` of each hook kind.
#include "ScriptTestSupport.h"

namespace {

using Code = std::vector<std::string>;

std::string hex8(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

class ScriptCode : public ::testing::Test {
  protected:
    Compiled build(const std::string& source,
                   std::vector<ScDatabaseEntry> databases = {database("body.dbc", "ecu")}) {
        CompileJob job;
        job.source = source;
        job.databases = std::move(databases);
        job.lineNumbers = false;
        job.verbosity = 1;
        Compiled r = compile(job);
        EXPECT_EQ(r.result, 0) << r.messages;
        return r;
    }
};

TEST_F(ScriptCode, MessageHookOnADatabaseMessage) {
    Compiled r = build("on CanMessage ecu_Status { }\non CanMessage <2> ecu_Status { }\n");
    const std::string message = hex8(static_cast<uint32_t>(r.hidden.message));
    EXPECT_NE(r.messages.find("ON_CAN       'ecu_Status'    id=20000123, @"), std::string::npos)
        << r.messages;
    EXPECT_NE(r.messages.find(", " + message + ", &1fffffff d\n"), std::string::npos);
    EXPECT_NE(r.messages.find(", " + message + ", &5fffffff 2\n"), std::string::npos);
    ASSERT_EQ(r.sections.size(), 3u);
    const ScScriptTrigger& plain = r.sections[1];
    const ScScriptTrigger& channel = r.sections[2];
    EXPECT_EQ(plain.identifier, 0x20000123u);
    EXPECT_EQ(plain.arguments, std::vector<uint32_t>{0x1FFFFFFF});
    EXPECT_EQ(channel.identifier, 0x00000123u);
    EXPECT_EQ(channel.arguments, std::vector<uint32_t>{0x5FFFFFFF});
    EXPECT_EQ(plain.extra, static_cast<uint32_t>(r.hidden.message));
}

TEST_F(ScriptCode, PhysicalStoreScalesAndTagsTheStore) {
    Compiled r = build("on CanMessage ecu_Status { this.Speed.Phys = 30; }\n");
    const std::string message = std::to_string(r.hidden.message);
    EXPECT_EQ(r.codeOf(r.sections.back()),
              (Code{"OP_RESERVE_LOC_MEMORY 0/16", "OP_I_LD_CONST_B 30", "OP_I_LD_CONST_B 10",
                    "OP_I_SUB", "OP_I_LD_CONST_B 2", "OP_I_DIV", "OP_A_LD_GLB " + message,
                    "OP_I_ASSIGN + TAG(00100000)", "OP_END_PROG"}));
}

TEST_F(ScriptCode, LoadsScaleAfterTheTaggedLoad) {
    Compiled r = build("on CanMessage Status {\n  int s = this.Speed.Phys;\n"
                       "  int raw = this.Speed.Raw;\n  float t = this.Temp.Phys;\n"
                       "  this.Temp.Phys = t;\n  int id = this.id;\n}\n");
    const std::string message = std::to_string(r.hidden.message);
    const std::string id = std::to_string(r.hidden.message + 12);
    EXPECT_EQ(r.codeOf(r.sections.back()),
              (Code{"OP_RESERVE_LOC_MEMORY 16/16", "OP_I_LD_GLOBAL + TAG(00100000) " + message,
                    "OP_I_LD_CONST_B 2", "OP_I_MUL", "OP_I_LD_CONST_B 10", "OP_I_ADD",
                    "OP_A_LD_LOC_B 0", "OP_I_ASSIGN", "OP_I_LD_GLOBAL + TAG(00100000) " + message,
                    "OP_A_LD_LOC_B 4", "OP_I_ASSIGN",
                    // A signed Motorola signal with a fractional scale: floats.
                    "OP_I_LD_GLOBAL + TAG(03080021) " + message, "OP_I_TO_F",
                    "OP_F_LD_CONST 0.500000", "OP_F_MUL", "OP_F_LD_CONST -40.000000", "OP_F_ADD",
                    "OP_A_LD_LOC_B 8", "OP_F_ASSIGN", "OP_A_LD_LOC_B 8", "OP_F_LD",
                    "OP_F_LD_CONST -40.000000", "OP_F_SUB", "OP_F_LD_CONST 0.500000", "OP_F_DIV",
                    "OP_F_TO_I", "OP_A_LD_GLB " + message, "OP_I_ASSIGN + TAG(03080021)",
                    // The frame's own members are plain variables.
                    "OP_I_LD_GLOBAL " + id, "OP_A_LD_LOC_B 12", "OP_I_ASSIGN", "OP_END_PROG"}));
}

TEST_F(ScriptCode, FactorZeroNeverDivides) {
    CompileJob job;
    job.source = "on CanMessage Engine {\n  this.Torque.Phys = 7;\n}\n";
    job.databases = {database("body.dbc")};
    job.lineNumbers = false;
    Compiled r = compile(job);
    ASSERT_EQ(r.result, 0) << r.messages;
    EXPECT_EQ(r.messages, "Warning (script.q, line 2): Signal 'Torque' has factor 0: the value "
                          "is stored without division.\n");
    Code code = r.codeOf(r.sections.back());
    EXPECT_EQ(std::count(code.begin(), code.end(), "OP_I_DIV"), 0);
    EXPECT_EQ(std::count(code.begin(), code.end(), "OP_F_DIV"), 0);
    EXPECT_NE(std::find(code.begin(), code.end(), "OP_I_ASSIGN + TAG(02200020)"), code.end());
}

TEST_F(ScriptCode, MessageVariablesStartAsTheirFrame) {
    Compiled r = build("variables {\n  CanMessage_Status m;\n  CanMessageFd_Frame f;\n}\n",
                       {database("body.dbc"), database("fd.dbc")});
    Code code = r.codeOf(r.sections.back());
    ASSERT_GE(code.size(), 5u);
    // The first variable after the prelude's last, this_message_fd.
    const std::string m = std::to_string(r.hidden.messageFd + 96);
    EXPECT_EQ(code[0].substr(0, code[0].find(':')), "OP_S_LD_CONST_GLB(len=36, a=" + m + ")");
    // dlc 8 in the third word, the identifier 0x123 in the fourth.
    EXPECT_NE(code[0].find("00 00 00 00 00 00 00 00 00 00 08 00 23 01 00 00 "), std::string::npos);
    EXPECT_EQ(code[1].rfind("OP_EXTERNAL_INIT (tag=", 0), 0u);
    // The FD frame: 64 bytes, extended, with the bit-rate switch.
    auto fd = std::find_if(code.begin(), code.end(), [](const std::string& c) {
        return c.rfind("OP_S_LD_CONST_GLB(len=96", 0) == 0;
    });
    ASSERT_NE(fd, code.end());
    EXPECT_NE(fd->find("): 00 00 00 40 20 00 03 00 10 01 00 00 00 "), std::string::npos) << *fd;
}

TEST_F(ScriptCode, EnvironmentVariableDeclarations) {
    Compiled r = build("envvar {\n  int level;\n  char label[16];\n}\n"
                       "on envvar level { }\n",
                       {});
    const ScScriptTrigger* level = r.section(kSectionEnvvar, "level");
    const ScScriptTrigger* label = r.section(kSectionEnvvar, "label");
    const ScScriptTrigger* hook = r.section(kSectionOnEnvvar, "level");
    ASSERT_NE(level, nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(level->identifier, 0u);
    EXPECT_EQ(label->identifier, 1u);
    EXPECT_EQ(hook->identifier, 0x48A8E9C9u); // nameIdentifier("level")

    Code code = r.codeOf(*level);
    ASSERT_EQ(code.size(), 8u);
    const std::string& init = code[0];
    const std::string address =
        init.substr(init.find("a=") + 2, init.find(')') - init.find("a=") - 2);
    const int a = std::stoi(address);
    char own[16];
    std::snprintf(own, sizeof own, "%02x %02x 00 00 ", a & 0xFF, a >> 8);
    EXPECT_EQ(init, "OP_S_LD_CONST_GLB(len=32, a=" + address +
                        "): c9 e9 a8 48 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                        "00 " +
                        own + "04 00 00 00 ");
    EXPECT_EQ(Code(code.begin() + 1, code.end()),
              (Code{"OP_I_LD_CONST_B 0", "OP_A_LD_GLB " + address, "OP_I_LD_CONST_B 0",
                    "OP_I_LD_CONST_B 4", "OP_CALL 72", "OP_DROPN 5", "OP_END_PROG"}));

    // A char variable's text lives in a hidden array, whose address fills
    // the text word; the size is the array's. The section's own end follows.
    Code text = r.codeOf(*label);
    ASSERT_EQ(text.size(), 11u);
    EXPECT_NE(text[0].find(" 09 00 00 00 "), std::string::npos) << text[0];
    EXPECT_EQ(text[1].rfind("OP_S_LD_CONST_GLB(len=12, a=", 0), 0u);
    EXPECT_EQ(text[2], "OP_DROP");
    EXPECT_EQ(text[6], "OP_I_LD_CONST_B 16");
    EXPECT_EQ(text[9], "OP_END_PROG");
    EXPECT_EQ(text[10], "OP_END_PROG");
}

TEST_F(ScriptCode, ThisOfEachHookKind) {
    Compiled r = build("variables { Timer t[3]; }\n"
                       "on Timer t { int x = this.timeout; }\n"
                       "on key 'k' { int k = this; }\n"
                       "on action \"go\" { int a = this; }\n"
                       "on action \"CMD_LOG_TRIG\" { int n = this.trigNo; }\n"
                       "on exception { int l = this.line; }\n"
                       "on CanTpMessage \"tp\" { int id = this.id; }\n"
                       "on IoEvent <1> 4 2.5 { float v = this.value; }\n",
                       {});
    const ScHiddenAddresses& h = r.hidden;
    // Three timers, one record each, 12 bytes of array header before them.
    std::vector<uint32_t> timers;
    for (const ScScriptTrigger& s : r.sections) {
        if (s.kind == kSectionOnTimer) {
            timers.push_back(s.identifier);
            EXPECT_EQ(s.extra, static_cast<uint32_t>(h.valueInt));
        }
    }
    ASSERT_EQ(timers.size(), 3u);
    EXPECT_EQ(timers[1] - timers[0], 32u);
    EXPECT_EQ(timers[2] - timers[1], 32u);

    struct Case {
        int kind;
        const char* name;
        std::string load; // how the body reads `this`
    } cases[] = {
        // this is a reference to the timer that fired.
        {kSectionOnTimer, "t", "OP_A_LD_GLB " + std::to_string(h.valueInt)},
        {kSectionOnKey, "k", "OP_I_LD_GLOBAL " + std::to_string(h.valueInt)},
        {kSectionOnAction, "go", "OP_I_LD_GLOBAL " + std::to_string(h.valueInt)},
        {kSectionOnTrigger, "CMD_LOG_TRIG", "OP_I_LD_GLOBAL " + std::to_string(h.triggerInfo + 4)},
        {kSectionOnException, "exception", "OP_I_LD_GLOBAL " + std::to_string(h.exceptionData + 8)},
        {kSectionOnCanTp, "tp", "OP_I_LD_GLOBAL " + std::to_string(h.canTpMessage)},
        {kSectionOnIoEvent, "io_pin_001", "OP_A_LD_GLB " + std::to_string(h.ioEventInfo + 8)},
    };
    for (const Case& c : cases) {
        const ScScriptTrigger* s = r.section(c.kind, c.name);
        ASSERT_NE(s, nullptr) << c.name;
        Code code = r.codeOf(*s);
        ASSERT_GE(code.size(), 2u) << c.name;
        EXPECT_EQ(code[1], c.load) << c.name;
    }
    const ScScriptTrigger* trigger = r.section(kSectionOnTrigger, "CMD_LOG_TRIG");
    EXPECT_EQ(trigger->identifier, 107u);
    EXPECT_EQ(trigger->extra, static_cast<uint32_t>(h.triggerInfo));
    EXPECT_EQ(r.section(kSectionOnAction, "go")->identifier, 1000u);
    const ScScriptTrigger* tp = r.section(kSectionOnCanTp, "tp");
    EXPECT_EQ(tp->identifier, static_cast<uint32_t>(h.canTpMessage));
    EXPECT_EQ(tp->extra, static_cast<uint32_t>(h.canTpMessage));
}

TEST_F(ScriptCode, ExceptionDataIsReadOnly) {
    CompileJob job;
    job.source = "on exception { this.line = 1; }\n";
    Compiled r = compile(job);
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.messages, "Error (script.q, line 1): Constants are not allowed as lvalues.\n");
}

} // namespace
