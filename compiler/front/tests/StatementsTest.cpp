// Statements and hook bodies: the code of every statement kind as whole
// listings (no prelude, so positions start at 0 and jump targets can be
// read off), the line instructions, and the control stack's limit.
#include <gtest/gtest.h>

#include <algorithm>

#include "CompileHarness.h"

namespace {

struct Golden {
    const char* name;
    const char* source;
    const char* listing;
};

class Listings : public ::testing::TestWithParam<Golden> {};

TEST_P(Listings, MatchTheGolden) {
    const Golden& g = GetParam();
    ScriptCompilation c(false, true);
    ASSERT_EQ(c.compile(g.source), 0) << c.messages;
    EXPECT_EQ(c.messages, "");
    EXPECT_EQ(c.pcode.listing(), std::string("\nPCode:\n") + g.listing) << g.name;
}

INSTANTIATE_TEST_SUITE_P(
    Statements, Listings,
    ::testing::Values(
        // A line instruction, the frame reservation, the block's line, the end.
        Golden{"EmptyHook", "on start { }",
               "    0: OP_LINE_B 1\n"
               "    2: OP_RESERVE_LOC_MEMORY 0/16\n"
               "    9: OP_LINE_B 1\n"
               "   11: OP_END_PROG\n"},
        Golden{"IfElse", "on start {\n  int a;\n  if (a) a = 1; else a = 2;\n}",
               "    0: OP_LINE_B 1\n"
               "    2: OP_RESERVE_LOC_MEMORY 4/16\n"
               "    9: OP_LINE_B 1\n"
               "   11: OP_I_LD_LOCAL_B 0\n"
               "   13: OP_JUMP_IMM_Z 36\n"
               "   20: OP_LINE_B 3\n"
               "   22: OP_I_LD_CONST_B 1\n"
               "   24: OP_A_LD_LOC_B 0\n"
               "   26: OP_I_ASSIGN\n"
               "   27: OP_LINE_B 3\n"
               "   29: OP_JUMP_IMM 45\n"
               "   36: OP_LINE_B 3\n"
               "   38: OP_I_LD_CONST_B 2\n"
               "   40: OP_A_LD_LOC_B 0\n"
               "   42: OP_I_ASSIGN\n"
               "   43: OP_LINE_B 3\n"
               "   45: OP_LINE_B 3\n"
               "   47: OP_END_PROG\n"},
        // continue goes back to the condition, also from inside a switch;
        // break leaves the switch only.
        Golden{"WhileWithSwitch",
               "on start {\n  int i;\n  while (i < 3) {\n    i++;\n    if (i == 2) continue;\n"
               "    switch (i) { case 1: break; default: continue; }\n  }\n}",
               "    0: OP_LINE_B 1\n"
               "    2: OP_RESERVE_LOC_MEMORY 4/16\n"
               "    9: OP_LINE_B 1\n"
               "   11: OP_I_LD_LOCAL_B 0\n"
               "   13: OP_I_LD_CONST_B 3\n"
               "   15: OP_I_LT\n"
               "   16: OP_JUMP_IMM_Z 132\n"
               "   24: OP_LINE_B 3\n"
               "   26: OP_LINE_B 3\n"
               "   28: OP_A_LD_LOC_B 0\n"
               "   30: OP_I_LD_POST_INC\n"
               "   31: OP_DROP\n"
               "   32: OP_LINE_B 4\n"
               "   34: OP_I_LD_LOCAL_B 0\n"
               "   36: OP_I_LD_CONST_B 2\n"
               "   38: OP_I_EQ\n"
               "   39: OP_JUMP_IMM_Z 56\n"
               "   44: OP_LINE_B 5\n"
               "   46: OP_LINE_B 5\n"
               "   48: OP_JUMP_IMM 11\n"
               "   56: OP_LINE_B 6\n"
               "   58: OP_I_LD_LOCAL_B 0\n"
               "   60: OP_LINE_B 6\n"
               "   62: OP_SWITCH 108\n"
               "   68: OP_JUMP_IMM 88\n"
               "   76: OP_LINE_B 6\n"
               "   78: OP_LINE_B 6\n"
               "   80: OP_JUMP_IMM 124\n"
               "   88: OP_LINE_B 6\n"
               "   90: OP_LINE_B 6\n"
               "   92: OP_JUMP_IMM 11\n"
               "  100: OP_JUMP_IMM 124\n"
               "  108: OP_SWITCH_TABLE count=1\n"
               "       label=1, addr=76\n"
               "\n"
               "  124: OP_LINE_B 6\n"
               "  126: OP_JUMP_IMM 11\n"
               "  132: OP_LINE_B 7\n"
               "  134: OP_END_PROG\n"},
        Golden{"DoWhile", "on start {\n  int i;\n  do i++; while (i < 3);\n}",
               "    0: OP_LINE_B 1\n"
               "    2: OP_RESERVE_LOC_MEMORY 4/16\n"
               "    9: OP_LINE_B 1\n"
               "   11: OP_A_LD_LOC_B 0\n"
               "   13: OP_I_LD_POST_INC\n"
               "   14: OP_DROP\n"
               "   15: OP_LINE_B 3\n"
               "   17: OP_I_LD_LOCAL_B 0\n"
               "   19: OP_I_LD_CONST_B 3\n"
               "   21: OP_I_LT\n"
               "   22: OP_JUMP_IMM_NZ 11\n"
               "   28: OP_LINE_B 3\n"
               "   30: OP_END_PROG\n"},
        // The increment, with a short-circuit jump of its own, is compiled
        // first and moves behind the body; OP_NOP2 and its byte keep the
        // jump's word aligned, and the jump's target moves with it.
        Golden{"ForWithLogicalIncrement",
               "on start {\n  int i, go;\n  for (i = 0; i < 3; go = go && i) ;\n}",
               "    0: OP_LINE_B 1\n"
               "    2: OP_RESERVE_LOC_MEMORY 8/16\n"
               "    9: OP_LINE_B 1\n"
               "   11: OP_I_LD_CONST_B 0\n"
               "   13: OP_A_LD_LOC_B 0\n"
               "   15: OP_I_ASSIGN\n"
               "   16: OP_I_LD_LOCAL_B 0\n"
               "   18: OP_I_LD_CONST_B 3\n"
               "   20: OP_I_LT\n"
               "   21: OP_JUMP_IMM_Z 56\n"
               "   28: OP_LINE_B 3\n"
               "   30: OP_NOP2\n"
               "   32: OP_I_LD_LOCAL_B 4\n"
               "   34: OP_I_TO_LOG\n"
               "   35: OP_DUP\n"
               "   36: OP_JUMP_IMM_Z 47\n"
               "   44: OP_I_LD_LOCAL_B 0\n"
               "   46: OP_I_LOG_AND\n"
               "   47: OP_A_LD_LOC_B 4\n"
               "   49: OP_I_ASSIGN\n"
               "   50: OP_JUMP_IMM 16\n"
               "   56: OP_LINE_B 3\n"
               "   58: OP_END_PROG\n"},
        // The loop variable lives in a block of the loop's own.
        Golden{"ForWithDeclaration", "on start {\n  for (int j = 0; j < 2; j++) ;\n  int k;\n}",
               "    0: OP_LINE_B 1\n"
               "    2: OP_RESERVE_LOC_MEMORY 4/16\n"
               "    9: OP_LINE_B 1\n"
               "   11: OP_I_LD_CONST_B 0\n"
               "   13: OP_A_LD_LOC_B 0\n"
               "   15: OP_I_ASSIGN\n"
               "   16: OP_I_LD_LOCAL_B 0\n"
               "   18: OP_I_LD_CONST_B 2\n"
               "   20: OP_I_LT\n"
               "   21: OP_JUMP_IMM_Z 44\n"
               "   28: OP_LINE_B 2\n"
               "   30: OP_NOP2\n"
               "   32: OP_A_LD_LOC_B 0\n"
               "   34: OP_I_LD_POST_INC\n"
               "   35: OP_DROP\n"
               "   36: OP_JUMP_IMM 16\n"
               "   44: OP_LINE_B 2\n"
               "   46: OP_END_PROG\n"},
        // Cases fall through; without a default no match goes to the end.
        Golden{"SwitchTable",
               "on start {\n  int k;\n  switch (k) {\n  case 2: k = 20;\n  case 7: k = 70; break;\n"
               "  case -1: ;\n  }\n}",
               "    0: OP_LINE_B 1\n"
               "    2: OP_RESERVE_LOC_MEMORY 4/16\n"
               "    9: OP_LINE_B 1\n"
               "   11: OP_I_LD_LOCAL_B 0\n"
               "   13: OP_LINE_B 3\n"
               "   15: OP_SWITCH 64\n"
               "   20: OP_JUMP_IMM 96\n"
               "   28: OP_LINE_B 4\n"
               "   30: OP_I_LD_CONST_B 20\n"
               "   32: OP_A_LD_LOC_B 0\n"
               "   34: OP_I_ASSIGN\n"
               "   35: OP_LINE_B 4\n"
               "   37: OP_LINE_B 5\n"
               "   39: OP_I_LD_CONST_B 70\n"
               "   41: OP_A_LD_LOC_B 0\n"
               "   43: OP_I_ASSIGN\n"
               "   44: OP_LINE_B 5\n"
               "   46: OP_LINE_B 5\n"
               "   48: OP_JUMP_IMM 96\n"
               "   56: OP_LINE_B 6\n"
               "   58: OP_JUMP_IMM 96\n"
               "   64: OP_SWITCH_TABLE count=3\n"
               "       label=2, addr=28\n"
               "       label=7, addr=37\n"
               "       label=-1, addr=56\n"
               "\n"
               "   96: OP_LINE_B 7\n"
               "   98: OP_END_PROG\n"},
        // break and continue release the structs of every block they leave,
        // innermost first; closing each block releases its own.
        Golden{"BreakAndContinueCallDestructors",
               "variables {\n  typedef struct { int h; } Res;\n}\nvoid release(Res r) struct Res;\n"
               "on start {\n  int n;\n  while (n) {\n    Res a;\n    {\n      Res b;\n"
               "      if (n == 1) break;\n      continue;\n    }\n  }\n}",
               "    0: OP_END_PROG\n"
               "    1: OP_LINE_B 5\n"
               "    3: OP_RESERVE_LOC_MEMORY 12/16\n"
               "    9: OP_LINE_B 5\n"
               "   11: OP_I_LD_LOCAL_B 0\n"
               "   13: OP_JUMP_IMM_Z 116\n"
               "   20: OP_LINE_B 7\n"
               "   22: OP_LINE_B 7\n"
               "   24: OP_LINE_B 9\n"
               "   26: OP_I_LD_LOCAL_B 0\n"
               "   28: OP_I_LD_CONST_B 1\n"
               "   30: OP_I_EQ\n"
               "   31: OP_JUMP_IMM_Z 64\n"
               "   36: OP_LINE_B 11\n"
               "   38: OP_LINE_B 11\n"
               "   40: OP_A_LD_LOC_B 8\n"
               "   42: OP_CALL 206\n"
               "   48: OP_DROP\n"
               "   49: OP_A_LD_LOC_B 4\n"
               "   51: OP_CALL 206\n"
               "   56: OP_DROP\n"
               "   57: OP_JUMP_IMM 116\n"
               "   64: OP_LINE_B 12\n"
               "   66: OP_LINE_B 12\n"
               "   68: OP_A_LD_LOC_B 8\n"
               "   70: OP_CALL 206\n"
               "   76: OP_DROP\n"
               "   77: OP_A_LD_LOC_B 4\n"
               "   79: OP_CALL 206\n"
               "   84: OP_DROP\n"
               "   85: OP_JUMP_IMM 11\n"
               "   92: OP_A_LD_LOC_B 8\n"
               "   94: OP_CALL 206\n"
               "  100: OP_DROP\n"
               "  101: OP_A_LD_LOC_B 4\n"
               "  103: OP_CALL 206\n"
               "  108: OP_DROP\n"
               "  109: OP_JUMP_IMM 11\n"
               "  116: OP_LINE_B 14\n"
               "  118: OP_END_PROG\n"},
        // break and continue of nested loops reach their own loop's places.
        Golden{"NestedLoops",
               "on start {\n  int i;\n  while (i) {\n    for (i = 0; i < 1; i++) {\n"
               "      if (i) continue;\n      break;\n    }\n"
               "    do { if (i) break; continue; } while (i);\n  }\n}",
               "    0: OP_LINE_B 1\n"
               "    2: OP_RESERVE_LOC_MEMORY 4/16\n"
               "    9: OP_LINE_B 1\n"
               "   11: OP_I_LD_LOCAL_B 0\n"
               "   13: OP_JUMP_IMM_Z 140\n"
               "   20: OP_LINE_B 3\n"
               "   22: OP_LINE_B 3\n"
               "   24: OP_I_LD_CONST_B 0\n"
               "   26: OP_A_LD_LOC_B 0\n"
               "   28: OP_I_ASSIGN\n"
               "   29: OP_I_LD_LOCAL_B 0\n"
               "   31: OP_I_LD_CONST_B 1\n"
               "   33: OP_I_LT\n"
               "   34: OP_JUMP_IMM_Z 88\n"
               "   40: OP_LINE_B 4\n"
               "   42: OP_LINE_B 4\n"
               "   44: OP_I_LD_LOCAL_B 0\n"
               "   46: OP_JUMP_IMM_Z 64\n"
               "   52: OP_LINE_B 5\n"
               "   54: OP_LINE_B 5\n"
               "   56: OP_JUMP_IMM 76\n"
               "   64: OP_LINE_B 6\n"
               "   66: OP_LINE_B 6\n"
               "   68: OP_JUMP_IMM 88\n"
               "   76: OP_A_LD_LOC_B 0\n"
               "   78: OP_I_LD_POST_INC\n"
               "   79: OP_DROP\n"
               "   80: OP_JUMP_IMM 29\n"
               "   88: OP_LINE_B 7\n"
               "   90: OP_LINE_B 8\n"
               "   92: OP_I_LD_LOCAL_B 0\n"
               "   94: OP_JUMP_IMM_Z 112\n"
               "  100: OP_LINE_B 8\n"
               "  102: OP_LINE_B 8\n"
               "  104: OP_JUMP_IMM 132\n"
               "  112: OP_LINE_B 8\n"
               "  114: OP_LINE_B 8\n"
               "  116: OP_JUMP_IMM 124\n"
               "  124: OP_I_LD_LOCAL_B 0\n"
               "  126: OP_JUMP_IMM_NZ 90\n"
               "  132: OP_LINE_B 8\n"
               "  134: OP_JUMP_IMM 11\n"
               "  140: OP_LINE_B 9\n"
               "  142: OP_END_PROG\n"},
        // Returns convert their value to the function's type.
        Golden{"Returns",
               "int half(float x) {\n  if (x > 1.0) return x / 2;\n  return 0;\n}\n"
               "float twice(int n) { return n * 2; }\nvoid nothing() { return; }",
               "    0: OP_END_PROG\n"
               "    1: OP_LINE_B 1\n"
               "    3: OP_RESERVE_LOC_MEMORY 0/16\n"
               "    9: OP_LINE_B 1\n"
               "   11: OP_A_LD_LOC_B -16\n"
               "   13: OP_F_LD\n"
               "   14: OP_F_LD_CONST 1.000000\n"
               "   20: OP_F_GT\n"
               "   21: OP_JUMP_IMM_Z 45\n"
               "   28: OP_LINE_B 2\n"
               "   30: OP_A_LD_LOC_B -16\n"
               "   32: OP_F_LD\n"
               "   33: OP_I_LD_CONST_B 2\n"
               "   35: OP_I_TO_F\n"
               "   36: OP_NOP3\n"
               "   39: OP_F_DIV\n"
               "   40: OP_F_TO_I\n"
               "   41: OP_LINE_B 2\n"
               "   43: OP_RETURN_VAL 1\n"
               "   45: OP_LINE_B 3\n"
               "   47: OP_I_LD_CONST_B 0\n"
               "   49: OP_LINE_B 3\n"
               "   51: OP_RETURN_VAL 1\n"
               "   53: OP_RETURN\n"
               "   54: OP_LINE_B 5\n"
               "   56: OP_RESERVE_LOC_MEMORY 0/16\n"
               "   65: OP_LINE_B 5\n"
               "   67: OP_I_LD_LOCAL_B -16\n"
               "   69: OP_I_LD_CONST_B 2\n"
               "   71: OP_I_MUL\n"
               "   72: OP_I_TO_F\n"
               "   73: OP_LINE_B 5\n"
               "   75: OP_RETURN_VAL 1\n"
               "   77: OP_RETURN\n"
               "   78: OP_LINE_B 6\n"
               "   80: OP_RESERVE_LOC_MEMORY 0/16\n"
               "   89: OP_LINE_B 6\n"
               "   91: OP_LINE_B 6\n"
               "   93: OP_RETURN\n"
               "   94: OP_RETURN\n"},
        // Each statement's temporaries are released for the next one, and
        // the frame reservation is the largest the hook needed.
        Golden{"TemporariesAreReused",
               "on start {\n  char a[4];\n  a = \"abc\";\n  a = \"de\";\n  {\n    int b;\n"
               "    b = 1;\n  }\n  return;\n}",
               "    0: OP_LINE_B 1\n"
               "    2: OP_RESERVE_LOC_MEMORY 32/16\n"
               "    9: OP_LINE_B 1\n"
               "   11: OP_S_LD_CONST_LOC(len=12, a=0): 0c 00 00 00 04 00 00 00 01 00 00 00 \n"
               "   32: OP_ARRAY_IS_LOC\n"
               "   33: OP_DROP\n"
               "   34: OP_S_LD_CONST_LOC(len=16, a=16): 1c 00 00 00 04 00 00 00 01 00 00 00 61 "
               "62 63 00 \n"
               "   60: OP_ARRAY_IS_LOC\n"
               "   61: OP_A_LD_LOC_B 0\n"
               "   63: OP_MEMCOPY\n"
               "   64: OP_LINE_B 3\n"
               "   66: OP_S_LD_CONST_LOC(len=15, a=16): 1c 00 00 00 03 00 00 00 01 00 00 00 64 "
               "65 00 \n"
               "   91: OP_ARRAY_IS_LOC\n"
               "   92: OP_A_LD_LOC_B 0\n"
               "   94: OP_MEMCOPY\n"
               "   95: OP_LINE_B 4\n"
               "   97: OP_LINE_B 5\n"
               "   99: OP_I_LD_CONST_B 1\n"
               "  101: OP_A_LD_LOC_B 16\n"
               "  103: OP_I_ASSIGN\n"
               "  104: OP_LINE_B 7\n"
               "  106: OP_LINE_B 9\n"
               "  108: OP_END_PROG\n"
               "  109: OP_END_PROG\n"}));

TEST(Statements, DevlinesLeavesOutEveryLineInstruction) {
    const char* source = "int f(int x) { if (x) return 1; return 2; }\n"
                         "on start {\n  int i;\n  for (i = 0; i < 2; i++) { f(i); }\n"
                         "  switch (i) { case 1: break; }\n  do { } while (0);\n}";
    ScriptCompilation with(false, true);
    ASSERT_EQ(with.compile(source), 0) << with.messages;
    ScriptCompilation without(false, false);
    ASSERT_EQ(without.compile(source), 0) << without.messages;
    EXPECT_NE(with.pcode.listing().find("OP_LINE"), std::string::npos);
    EXPECT_EQ(without.pcode.listing().find("OP_LINE"), std::string::npos);
    // The rest of the code is the same instructions (at other positions).
    auto opcodes = [](const std::vector<std::string>& code) {
        std::vector<std::string> names;
        for (const std::string& line : code)
            names.push_back(line.substr(0, line.find(' ')));
        return names;
    };
    EXPECT_EQ(opcodes(with.code(0)), opcodes(without.code(0)));
}

// do needs the fewest parser states per level, so it reaches the control
// stack's limit before the parser's stack limit.
std::string nestedDo(int depth, const char* inner) {
    std::string s = "on start {\n  int a, b;\n  ";
    for (int i = 0; i < depth; ++i)
        s += "do ";
    s += inner;
    for (int i = 0; i < depth; ++i)
        s += " while (0);";
    return s + "\n}";
}

TEST(Statements, NestingBeyondTheControlStackIsReported) {
    const std::string tooDeep =
        "Error ((null), line 3): Control statements nested too deeply (no more than 65 "
        "levels).\n";
    {
        ScriptCompilation c(false, true);
        EXPECT_EQ(c.compile(nestedDo(65, ";")), 0) << c.messages;
    }
    {
        ScriptCompilation c(false, true);
        EXPECT_EQ(c.compile(nestedDo(66, ";")), -1);
        EXPECT_EQ(c.messages, tooDeep);
    }
    // Short-circuit operators share the stack with the statements around them.
    {
        ScriptCompilation c(false, true);
        EXPECT_EQ(c.compile(nestedDo(64, "a = a && b;")), 0) << c.messages;
    }
    {
        ScriptCompilation c(false, true);
        EXPECT_EQ(c.compile(nestedDo(65, "a = a && b;")), -1);
        EXPECT_EQ(c.messages, tooDeep);
    }
}

struct MessageCase {
    const char* source;
    const char* message;
};

TEST(Statements, RefusedStatements) {
    const MessageCase cases[] = {
        {"int f() { return; }",
         "Error ((null), line 1): Attempt to return nothing from function with return type "
         "'int'.\n"},
        {"void g() { return 1; }",
         "Error ((null), line 1): Attempt to return 'int' from function with return type "
         "'void'.\n"},
        {"float h() { return \"x\"; }",
         "Error ((null), line 1): Attempt to return 'string' from function with return type "
         "'float'.\n"},
        {"on stop { return 1.5; }",
         "Error ((null), line 1): Return with value only allowed in functions.\n"},
        {"on start { switch (1) { case 1: case 1.5: ; } }",
         "Warning ((null), line 1): Implicit 'float' -> 'int' cast for case label.\n"
         "Error ((null), line 1): multiple 'case' value (1)\n"},
    };
    for (const MessageCase& m : cases) {
        ScriptCompilation c(false, true);
        EXPECT_EQ(c.compile(m.source), -1) << m.source;
        EXPECT_EQ(c.messages, m.message) << m.source;
    }
}

TEST(Statements, FloatSwitchIsConverted) {
    ScriptCompilation c(false, false);
    ASSERT_EQ(c.compile("on start { float f; switch (f) { case 1: ; } }"), 0);
    EXPECT_EQ(c.messages,
              "Warning ((null), line 1): Implicit 'float' -> 'int' cast in switch-statement.\n");
    std::vector<std::string> code = c.code(0);
    auto at = std::find(code.begin(), code.end(), "OP_F_TO_I");
    ASSERT_NE(at, code.end());
    ASSERT_NE(at + 1, code.end());
    EXPECT_EQ(at[1].rfind("OP_SWITCH ", 0), 0u);
}

TEST(Statements, ReturnInAHookEndsIt) {
    ScriptCompilation c(false, false);
    ASSERT_EQ(c.compile("on start { int a; if (a) return; a = 1; }"), 0) << c.messages;
    std::vector<std::string> code = c.code(0);
    ASSERT_GE(code.size(), 3u);
    EXPECT_EQ(std::count(code.begin(), code.end(), "OP_END_PROG"), 2);
    EXPECT_EQ(std::count(code.begin(), code.end(), "OP_RETURN"), 0);
}

} // namespace
