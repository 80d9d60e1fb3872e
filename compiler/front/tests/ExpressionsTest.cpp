// The expression actions: the instruction sequences of loads, stores,
// operators, conversions, indexing, members, calls and assignments, and their
// messages. Sequences are compared without positions (which depend on the
// prelude's code); a jump is shown with the instruction it lands on.
#include <gtest/gtest.h>

#include "CompileHarness.h"

namespace {

struct CodeCase {
    const char* statements;
    Lines code;
    const char* messages = "";
};

// Jumps as "OP_JUMP_IMM_Z -> <the instruction at the target>".
Lines withJumpTargets(const ScriptCompilation& c, Lines code) {
    for (std::string& line : code) {
        if (line.rfind("OP_JUMP_IMM", 0) != 0)
            continue;
        size_t blank = line.find(' ');
        int target = std::stoi(line.substr(blank + 1));
        line = line.substr(0, blank) + " -> " + instructionAt(c, target);
    }
    return code;
}

void expectCode(const char* globals, const char* parameters, const char* declarations,
                const std::vector<CodeCase>& cases) {
    for (const CodeCase& k : cases) {
        SCOPED_TRACE(k.statements);
        ScriptCompilation c;
        Lines code = statementCode(c, globals, parameters, declarations, k.statements);
        EXPECT_EQ(c.messages, k.messages);
        EXPECT_EQ(withJumpTargets(c, code), k.code);
    }
}

#define WARN3(text) "Warning ((null), line 3): " text "\n"

// int i @0, j @4, float f @8, char c @12, byte b @16: every local starts on a
// multiple of 4.
TEST(ExpressionCode, ArithmeticConvertsWhereAnOperandEnds) {
    expectCode(
        "", "", "int i; int j; float f; char c; byte b;",
        {
            {"f = 1 + 2.5;",
             {"OP_I_LD_CONST_B 1", "OP_I_TO_F", "OP_NOP3", "OP_F_LD_CONST 2.500000", "OP_F_ADD",
              "OP_A_LD_LOC_B 8", "OP_F_ASSIGN"}},
            {"f = i * 2 - f / 4;",
             {"OP_I_LD_LOCAL_B 0", "OP_I_LD_CONST_B 2", "OP_I_MUL", "OP_I_TO_F", "OP_NOP3",
              "OP_A_LD_LOC_B 8", "OP_F_LD", "OP_I_LD_CONST_B 4", "OP_I_TO_F", "OP_NOP3", "OP_F_DIV",
              "OP_F_SUB", "OP_A_LD_LOC_B 8", "OP_F_ASSIGN"}},
            {"i = 7 % 2.0;",
             {"OP_I_LD_CONST_B 7", "OP_I_TO_F", "OP_NOP3", "OP_F_LD_CONST 2.000000", "OP_F_MOD",
              "OP_F_TO_I", "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
            // char and byte values are int once loaded.
            {"i = c + b;",
             {"OP_A_LD_LOC_B 12", "OP_C_LD", "OP_A_LD_LOC_B 16", "OP_B_LD", "OP_I_ADD",
              "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
            {"f = -i;",
             {"OP_I_LD_LOCAL_B 0", "OP_I_LD_CONST_B 0", "OP_SWAP", "OP_I_SUB", "OP_I_TO_F",
              "OP_A_LD_LOC_B 8", "OP_F_ASSIGN"}},
            {"b = 2.5 * -f;",
             {"OP_F_LD_CONST 2.500000", "OP_A_LD_LOC_B 8", "OP_F_LD", "OP_F_LD_CONST 0.000000",
              "OP_SWAP", "OP_F_SUB", "OP_F_MUL", "OP_F_TO_I", "OP_A_LD_LOC_B 16", "OP_B_ASSIGN"}},
            {"i = !f + ~i;",
             {"OP_A_LD_LOC_B 8", "OP_F_LD", "OP_F_NOT", "OP_I_LD_LOCAL_B 0", "OP_I_BW_INV",
              "OP_I_ADD", "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
            {"i = (int) f + (char) 300 + (byte) i;",
             {"OP_A_LD_LOC_B 8", "OP_F_LD", "OP_F_TO_I", "OP_I_LD_CONST  300", "OP_I_LD_CONST_B 24",
              "OP_I_SHIFTL", "OP_I_LD_CONST_B 24", "OP_I_SHIFTR", "OP_I_ADD", "OP_I_LD_LOCAL_B 0",
              "OP_I_LD_CONST  255", "OP_I_BW_AND", "OP_I_ADD", "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
            {"f = (float) i / 2;",
             {"OP_I_LD_LOCAL_B 0", "OP_I_TO_F", "OP_I_LD_CONST_B 2", "OP_I_TO_F", "OP_NOP3",
              "OP_F_DIV", "OP_A_LD_LOC_B 8", "OP_F_ASSIGN"}},
        });
}

TEST(ExpressionCode, ShiftsBindLooserThanBitOperatorsAndComparisonsLoosest) {
    expectCode(
        "", "", "int i; int j; float f;",
        {
            {"i = 1 << 2 | 3;",
             {"OP_I_LD_CONST_B 1", "OP_I_LD_CONST_B 2", "OP_I_LD_CONST_B 3", "OP_I_BW_OR",
              "OP_I_SHIFTL", "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
            {"i = i == 6 & 3;",
             {"OP_I_LD_LOCAL_B 0", "OP_I_LD_CONST_B 6", "OP_I_LD_CONST_B 3", "OP_I_BW_AND",
              "OP_I_EQ", "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
            {"i = 1 + 2 << 3;",
             {"OP_I_LD_CONST_B 1", "OP_I_LD_CONST_B 2", "OP_I_ADD", "OP_I_LD_CONST_B 3",
              "OP_I_SHIFTL", "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
            {"i = i ^ j | 1 & 2;",
             {"OP_I_LD_LOCAL_B 0", "OP_I_LD_LOCAL_B 4", "OP_I_XOR", "OP_I_LD_CONST_B 1",
              "OP_I_LD_CONST_B 2", "OP_I_BW_AND", "OP_I_BW_OR", "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
            // Integer operators take floats as int.
            {"i = i & 1.5;",
             {"OP_I_LD_LOCAL_B 0", "OP_F_LD_CONST 1.500000", "OP_F_TO_I", "OP_NOP3", "OP_I_BW_AND",
              "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
            {"i = f >> 1;",
             {"OP_A_LD_LOC_B 8", "OP_F_LD", "OP_F_TO_I", "OP_NOP3", "OP_I_LD_CONST_B 1",
              "OP_I_SHIFTR", "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
            {"i = f < i;",
             {"OP_A_LD_LOC_B 8", "OP_F_LD", "OP_I_LD_LOCAL_B 0", "OP_I_TO_F", "OP_NOP3", "OP_F_LT",
              "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
            {"i = i != j;",
             {"OP_I_LD_LOCAL_B 0", "OP_I_LD_LOCAL_B 4", "OP_I_NE", "OP_A_LD_LOC_B 0",
              "OP_I_ASSIGN"}},
        });
}

TEST(ExpressionCode, ShortCircuitJumpsLandOnWhatFollowsTheOperator) {
    expectCode(
        "", "", "int i; int j; float f;",
        {
            // The conversion of the && value is where its jump lands.
            {"f = (i && j) + 1.5;",
             {"OP_I_LD_LOCAL_B 0", "OP_I_TO_LOG", "OP_DUP", "OP_JUMP_IMM_Z -> OP_I_TO_F",
              "OP_I_LD_LOCAL_B 4", "OP_I_LOG_AND", "OP_I_TO_F", "OP_NOP3", "OP_F_LD_CONST 1.500000",
              "OP_F_ADD", "OP_A_LD_LOC_B 8", "OP_F_ASSIGN"}},
            {"f = 1.5 * (f || i);",
             {"OP_F_LD_CONST 1.500000", "OP_A_LD_LOC_B 8", "OP_F_LD", "OP_F_TO_LOG", "OP_DUP",
              "OP_JUMP_IMM_NZ -> OP_I_TO_F", "OP_I_LD_LOCAL_B 0", "OP_I_LOG_OR", "OP_I_TO_F",
              "OP_NOP3", "OP_F_MUL", "OP_A_LD_LOC_B 8", "OP_F_ASSIGN"}},
            {"i = i || j && f;",
             {"OP_I_LD_LOCAL_B 0", "OP_I_TO_LOG", "OP_DUP", "OP_JUMP_IMM_NZ -> OP_A_LD_LOC_B 0",
              "OP_I_LD_LOCAL_B 4", "OP_I_TO_LOG", "OP_DUP", "OP_JUMP_IMM_Z -> OP_I_LOG_OR",
              "OP_A_LD_LOC_B 8", "OP_F_LD", "OP_F_TO_LOG", "OP_I_LOG_AND", "OP_I_LOG_OR",
              "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
        });
}

TEST(ExpressionCode, IncrementsAndCompoundAssignments) {
    expectCode(
        "", "", "int i; int j; float f; char c; int v[4];",
        {
            {"c++;", {"OP_A_LD_LOC_B 12", "OP_C_LD_POST_INC", "OP_DROP"}},
            {"i = ++f;",
             {"OP_A_LD_LOC_B 8", "OP_F_LD_PRE_INC", "OP_F_TO_I", "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
            {"i = j--;", {"OP_A_LD_LOC_B 4", "OP_I_LD_POST_DEC", "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
            {"i += f;",
             {"OP_A_LD_LOC_B 8", "OP_F_LD", "OP_I_LD_LOCAL_B 0", "OP_I_TO_F", "OP_NOP3", "OP_F_ADD",
              "OP_F_TO_I", "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
            {"f -= i;",
             {"OP_I_LD_LOCAL_B 0", "OP_I_TO_F", "OP_NOP3", "OP_A_LD_LOC_B 8", "OP_F_LD", "OP_SWAP",
              "OP_F_SUB", "OP_A_LD_LOC_B 8", "OP_F_ASSIGN"}},
            {"i <<= 1.5;",
             {"OP_F_LD_CONST 1.500000", "OP_F_TO_I", "OP_NOP3", "OP_I_LD_LOCAL_B 0", "OP_SWAP",
              "OP_I_SHIFTL", "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
            {"c |= 3;",
             {"OP_I_LD_CONST_B 3", "OP_A_LD_LOC_B 12", "OP_C_LD", "OP_I_BW_OR", "OP_A_LD_LOC_B 12",
              "OP_B_ASSIGN"}},
            // A target whose address is computed: copied up to load it.
            {"v[1] -= 2;",
             {"OP_A_LD_LOC_B 16", "OP_I_LD_CONST_B 1", "OP_ARRAY_INDEX", "OP_I_LD_CONST_B 2",
              "OP_DUP_2", "OP_I_LD", "OP_SWAP", "OP_I_SUB", "OP_SWAP", "OP_I_ASSIGN"}},
        });
}

// int i @0, float f @4, int v[4] @8, char s[8] @36, int w[4] @56; temporaries from 84.
TEST(ExpressionCode, IndexingSlicesAndArrayAssignments) {
    expectCode(
        "", "", "int i; float f; int v[4]; char s[8]; int w[4];",
        {
            {"i = v[1];",
             {"OP_A_LD_LOC_B 8", "OP_I_LD_CONST_B 1", "OP_ARRAY_INDEX", "OP_I_LD",
              "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
            {"i = v[1.5];",
             {"OP_A_LD_LOC_B 8", "OP_F_LD_CONST 1.500000", "OP_F_TO_I", "OP_ARRAY_INDEX", "OP_I_LD",
              "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"},
             WARN3("Implicit cast of 'float' used as array index to 'int'.")},
            {"v[i] = s[2];",
             {"OP_A_LD_LOC_B 8", "OP_I_LD_LOCAL_B 0", "OP_ARRAY_INDEX", "OP_A_LD_LOC_B 36",
              "OP_I_LD_CONST_B 2", "OP_ARRAY_INDEX", "OP_C_LD", "OP_SWAP", "OP_I_ASSIGN"}},
            {"s[0..1] = \"xy\";",
             {"OP_A_LD_LOC_B 36", "OP_I_LD_CONST_B 0", "OP_I_LD_CONST_B 1", "OP_A_LD_LOC_B 84",
              "OP_ARRAY_SLICE",
              "OP_S_LD_CONST_LOC(len=15, a=96): 6c 00 00 00 03 00 00 00 01 00 00 00 78 79 00 ",
              "OP_ARRAY_IS_LOC", "OP_SWAP", "OP_MEMCOPY"}},
            // start, count
            {"w[1, 2] = 0;",
             {"OP_A_LD_LOC_B 56", "OP_I_LD_CONST_B 1", "OP_I_LD_CONST_B 2", "OP_DUP_2", "OP_I_ADD",
              "OP_I_LD_CONST_B 1", "OP_I_SUB", "OP_A_LD_LOC_B 84", "OP_ARRAY_SLICE",
              "OP_I_LD_CONST_B 0", "OP_SWAP", "OP_MEMSET"}},
            {"w[0.5 .. 2] = f;",
             {"OP_A_LD_LOC_B 56", "OP_F_LD_CONST 0.500000", "OP_F_TO_I", "OP_NOP3",
              "OP_I_LD_CONST_B 2", "OP_A_LD_LOC_B 84", "OP_ARRAY_SLICE", "OP_A_LD_LOC_B 4",
              "OP_F_LD", "OP_F_TO_I", "OP_SWAP", "OP_MEMSET"},
             WARN3("Implicit cast of 'float' used for array slicing to 'int'.")},
            {"w = v;", {"OP_A_LD_LOC_B 8", "OP_A_LD_LOC_B 56", "OP_MEMCOPY"}},
            {"v = 0;", {"OP_I_LD_CONST_B 0", "OP_A_LD_LOC_B 8", "OP_MEMSET"}},
            {"s = \"text\";",
             {"OP_S_LD_CONST_LOC(len=17, a=84): 60 00 00 00 05 00 00 00 01 00 00 00 74 65 78 "
              "74 00 ",
              "OP_ARRAY_IS_LOC", "OP_A_LD_LOC_B 36", "OP_MEMCOPY"}},
            // .count is read from the array header.
            {"i = v.count + s.count;",
             {"OP_I_LD_LOCAL_B 12", "OP_I_LD_LOCAL_B 40", "OP_I_ADD", "OP_A_LD_LOC_B 0",
              "OP_I_ASSIGN"}},
            // An array view: "abc" + 1 starts at "bc".
            {"i = strlen(\"abc\" + 1);",
             {"OP_I_LD_CONST_B 0",
              "OP_S_LD_CONST_LOC(len=16, a=84): 60 00 00 00 04 00 00 00 01 00 00 00 61 62 63 "
              "00 ",
              "OP_ARRAY_IS_LOC", "OP_A_LD_LOC_B 100", "OP_ARRAY_REF", "OP_I_LD_CONST_B 1",
              "OP_ARRAY_OFFSET", "OP_CALL 33", "OP_DROP", "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
        });
}

// int i @0, S q @4 (a @0, b @4, c[2] @8), S qs[2] @32; parameter p @-16.
TEST(ExpressionCode, MembersOfStructsReferencesAndElements) {
    expectCode("variables { typedef struct { int a; byte b; int c[2]; } S; }", "S p",
               "int i; S q; S qs[2];",
               {
                   {"i = q.a;", {"OP_I_LD_LOCAL_B 4", "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
                   {"i = q.c[1];",
                    {"OP_A_LD_LOC_B 12", "OP_I_LD_CONST_B 1", "OP_ARRAY_INDEX", "OP_I_LD",
                     "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
                   // Struct parameters are references: the offset is added at run time.
                   {"i = p.b;",
                    {"OP_A_LD_LOC_B -16", "OP_DEREFERENCE", "OP_I_LD_CONST_B 4", "OP_I_ADD",
                     "OP_B_LD", "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
                   {"p.a = q.a;",
                    {"OP_A_LD_LOC_B -16", "OP_DEREFERENCE", "OP_I_LD_LOCAL_B 4", "OP_SWAP",
                     "OP_I_ASSIGN"}},
                   {"qs[1].b = 7;",
                    {"OP_A_LD_LOC_B 32", "OP_I_LD_CONST_B 1", "OP_ARRAY_INDEX", "OP_I_LD_CONST_B 4",
                     "OP_I_ADD", "OP_I_LD_CONST_B 7", "OP_SWAP", "OP_B_ASSIGN"}},
                   {"i = q.c.count + p.c.count;",
                    {"OP_I_LD_LOCAL_B 16", "OP_A_LD_LOC_B -16", "OP_DEREFERENCE",
                     "OP_I_LD_CONST_B 8", "OP_I_ADD", "OP_I_LD_CONST_B 4", "OP_I_ADD", "OP_I_LD",
                     "OP_I_ADD", "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
               });
}

// Functions from 206: sq, pick(int), pick(float), two(int, int), two(float), g.
// int i @0, float f @4, char s[8] @8; temporaries from 28.
TEST(ExpressionCode, CallsChooseTheirOverloadAndCastArguments) {
    expectCode(
        "float sq(float x); int pick(int a); int pick(float a); int two(int a, int b);"
        " int two(float a); void g(int a, int b);",
        "", "int i; float f; char s[8];",
        {
            {"f = sq(2);",
             {"OP_I_LD_CONST_B 0", "OP_I_LD_CONST_B 2", "OP_I_TO_F_N 0", "OP_CALL 206", "OP_DROP",
              "OP_A_LD_LOC_B 4", "OP_F_ASSIGN"},
             WARN3("Implicit cast of parameter 1 to float.\n")},
            // A character is an int: pick(int).
            {"i = pick(1) + pick(1.5) + pick('a');",
             {"OP_I_LD_CONST_B 0", "OP_I_LD_CONST_B 1", "OP_CALL 207", "OP_DROP",
              "OP_I_LD_CONST_B 0", "OP_F_LD_CONST 1.500000", "OP_CALL 208", "OP_DROP", "OP_I_ADD",
              "OP_I_LD_CONST_B 0", "OP_I_LD_CONST_B 97", "OP_CALL 207", "OP_DROP", "OP_I_ADD",
              "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
            // Only overloads with as many parameters as arguments compete.
            {"i = two(2);",
             {"OP_I_LD_CONST_B 0", "OP_I_LD_CONST_B 2", "OP_I_TO_F_N 0", "OP_CALL 210", "OP_DROP",
              "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"},
             WARN3("Implicit cast of parameter 1 to float.\n")},
            // The cast reaches the argument where it lies on the stack.
            {"i = zmIoPinSetInfo(1.5, 2, 3);",
             {"OP_I_LD_CONST_B 0", "OP_F_LD_CONST 1.500000", "OP_I_LD_CONST_B 2",
              "OP_I_LD_CONST_B 3", "OP_F_TO_I_N 2", "OP_CALL 190", "OP_DROPN 3", "OP_A_LD_LOC_B 0",
              "OP_I_ASSIGN"},
             WARN3("Implicit cast of parameter 1 to int.\n")},
            {"g(1, 2);",
             {"OP_I_LD_CONST_B 0", "OP_I_LD_CONST_B 1", "OP_I_LD_CONST_B 2", "OP_CALL 211",
              "OP_DROPN 2", "OP_DROP"}},
            {"randomize();", {"OP_I_LD_CONST_B 0", "OP_CALL 23", "OP_DROP"}},
            {"timeGetDate(&i);",
             {"OP_I_LD_CONST_B 0", "OP_A_LD_LOC_B 0", "OP_CALL 7", "OP_DROP", "OP_DROP"}},
            // The source of strcpy is const: a string may go there.
            {"i = strcpy(s, \"abc\");",
             {"OP_I_LD_CONST_B 0", "OP_A_LD_LOC_B 8",
              "OP_S_LD_CONST_LOC(len=16, a=28): 28 00 00 00 04 00 00 00 01 00 00 00 61 62 63 "
              "00 ",
              "OP_ARRAY_IS_LOC", "OP_CALL 30", "OP_DROPN 2", "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
            // Variadic: the count and one bit per text among the free arguments.
            {"printf(\"%d %s\", i, s);",
             {"OP_I_LD_CONST_B 0",
              "OP_S_LD_CONST_LOC(len=18, a=28): 28 00 00 00 06 00 00 00 01 00 00 00 25 64 20 "
              "25 73 00 ",
              "OP_ARRAY_IS_LOC", "OP_I_LD_LOCAL_B 0", "OP_A_LD_LOC_B 8", "OP_I_LD_CONST  515",
              "OP_CALL 6", "OP_DROPN 4", "OP_DROP"}},
            {"i = sprintf(s, \"%f\", f);",
             {"OP_I_LD_CONST_B 0", "OP_A_LD_LOC_B 8",
              "OP_S_LD_CONST_LOC(len=15, a=28): 28 00 00 00 03 00 00 00 01 00 00 00 25 66 00 ",
              "OP_ARRAY_IS_LOC", "OP_A_LD_LOC_B 4", "OP_F_LD", "OP_I_LD_CONST_B 3", "OP_CALL 65",
              "OP_DROPN 4", "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}},
        });
}

TEST(ExpressionCode, FrameTypesChooseTheirBuiltIns) {
    expectCode("", "", "CanMessage m; CanMessageFd d;",
               {
                   {"canWrite(m);",
                    {"OP_I_LD_CONST_B 0", "OP_A_LD_LOC_B 0", "OP_CALL 50", "OP_DROP", "OP_DROP"}},
                   {"canWrite(1, d);",
                    {"OP_I_LD_CONST_B 0", "OP_I_LD_CONST_B 1", "OP_A_LD_LOC_B 36", "OP_CALL 171",
                     "OP_DROPN 2", "OP_DROP"}},
               });
}

// byte buf[32] @0, T t @44 (a @0, b @4, c @8, d @9), CanMessage m @56, G g @92;
// temporaries from 152.
TEST(ExpressionCode, SerialisationCopiesTheDataBytesOfAStruct) {
    expectCode(
        "variables { typedef struct { byte a; int b; byte c; byte d; } T;"
        " typedef struct { byte a; int b; } E; typedef struct { int n; E items[3]; int plain[2]; } "
        "G; }",
        "", "byte buf[32]; T t; CanMessage m; G g;",
        {
            // copy 1, skip 3, copy 6, skip 2, end, 7 data bytes
            {"buf = t;",
             {"OP_A_LD_LOC_B 44", "OP_A_LD_LOC_B 0",
              "OP_S_LD_CONST_LOC(len=18, a=152): a4 00 00 00 06 00 00 00 01 00 00 00 01 03 06 "
              "02 80 07 ",
              "OP_ARRAY_IS_LOC", "OP_SERIALIZE"}},
            {"t = buf;",
             {"OP_A_LD_LOC_B 0", "OP_A_LD_LOC_B 44",
              "OP_S_LD_CONST_LOC(len=18, a=152): a4 00 00 00 06 00 00 00 01 00 00 00 01 03 06 "
              "02 80 07 ",
              "OP_ARRAY_IS_LOC", "OP_DESERIALIZE"}},
            // The hidden members and the data array's header are skipped.
            {"buf = m;",
             {"OP_A_LD_LOC_B 56", "OP_A_LD_LOC_B 0",
              "OP_S_LD_CONST_LOC(len=23, a=152): a4 00 00 00 0b 00 00 00 01 00 00 00 00 02 02 "
              "06 01 01 04 0c 08 80 0f ",
              "OP_ARRAY_IS_LOC", "OP_SERIALIZE"}},
            // An array of structs with gaps is a group repeated per element.
            {"buf = g;",
             {"OP_A_LD_LOC_B 92", "OP_A_LD_LOC_B 0",
              "OP_S_LD_CONST_LOC(len=24, a=152): a4 00 00 00 0c 00 00 00 01 00 00 00 04 0c 83 "
              "01 03 04 80 00 0c 08 80 1b ",
              "OP_ARRAY_IS_LOC", "OP_SERIALIZE"}},
            // A target computed at run time is swapped up.
            {"buf[4..15] = t;",
             {"OP_A_LD_LOC_B 0", "OP_I_LD_CONST_B 4", "OP_I_LD_CONST_B 15", "OP_A_LD_LOC 152",
              "OP_ARRAY_SLICE", "OP_A_LD_LOC_B 44", "OP_SWAP",
              "OP_S_LD_CONST_LOC(len=18, a=164): b0 00 00 00 06 00 00 00 01 00 00 00 01 03 06 "
              "02 80 07 ",
              "OP_ARRAY_IS_LOC", "OP_SERIALIZE"}},
        });
}

// An element struct without gaps needs no group: the whole array is one copy.
TEST(ExpressionCode, SerialisationMergesArraysOfGaplessStructs) {
    expectCode(
        "variables { typedef struct { int x; int y; } P; typedef struct { P ps[4]; byte tail; "
        "} H; }",
        "", "byte buf[64]; H h;",
        {
            {"buf = h;",
             {"OP_A_LD_LOC_B 76", "OP_A_LD_LOC_B 0",
              "OP_S_LD_CONST_LOC(len=18, a=124): 88 00 00 00 06 00 00 00 01 00 00 00 00 0c "
              "21 03 80 21 ",
              "OP_ARRAY_IS_LOC", "OP_SERIALIZE"}},
        });
}

#undef WARN3

// ---- Messages ---------------------------------------------------------------------------

const char kPrefix[] =
    "variables { typedef struct { int a; } S; const int LIMIT = 3; }"
    " void g(); void t(S p, const S cp) { int i; float f; int v[4]; char s[8]; S q; S qs[2];"
    " S qs2[2]; byte buf[8]; Timer tm; ";

struct MessageCase {
    const char* statement;
    const char* message; // the text of the one message
    bool warning = false;
};

TEST(ExpressionMessages, AreReportedExactly) {
    const MessageCase cases[] = {
        {"i = nope;", "Variable/constant 'nope' not found."},
        {"i = -g();", "'void' type not allowed for '-'"},
        {"i = -q;", "Unary '-' not allowed for 'struct'."},
        {"i = +g();", "'void' type not allowed for '+'"},
        {"i = +v;", "Unary '+' not allowed for 'array'."},
        {"i = !g();", "'void' type not allowed for '!'"},
        {"i = !q;", "'!' not allowed for 'struct'."},
        {"i = ~f;", "'~' not allowed for 'float'."},
        {"f = (float) q;", "Invalid type for casting to 'float'"},
        {"i = (int) v;", "Invalid type for casting to 'int'"},
        {"i = (char) g();", "Invalid type for casting to 'char'"},
        {"i = (byte) \"x\";", "Invalid type for casting to 'byte'"},
        {"i = g() + 1;", "'void' type not allowed in binary operation"},
        {"i = 1 << g();", "'void' type not allowed in binary operation"},
        {"i = 1 + q;", "Invalid data types (int,struct) for binary operator"},
        {"i = q < 1;", "Invalid data types (struct,int) for binary operator"},
        {"i = q & 1;", "Invalid data types (struct,int) for binary integer-operator"},
        {"i = q && 1;", "Invalid data type (struct) for binary logical operator"},
        {"i = 1 || v;", "Invalid data type (array) for binary logical operator"},
        {"if (q) ;", "Type 'struct' not allowed as conditional expression."},
        {"i = strlen(s + 1.5);", "Array offset must be of type integer."},
        {"i = strlen(s - 1);", "Array offset must be positive."},
        {"i = i[0];", "Left side of [] must be of array type"},
        {"i = v[q];", "Invalid data type (struct) for array index."},
        {"i = v[1][2];", "Multiple dimensions not yet supported"},
        {"i = i.x;", "Operator '.' is only valid on right side of struct."},
        {"i = q.zz;", "Component 'zz' not found in struct 'S'."},
        {"i = v.size;", "Component 'size' not found in struct ' array'."},
        {"auto r = &LIMIT;", "Values are not allowed as pvalues."},
        {"auto r = &(q);", "Only arrays allowed as closed expression pvalues."},
        {"LIMIT = 1;", "Wrong lvalue: variable was expected"},
        {"\"abc\" = 1;", "Wrong lvalue: variable was expected"},
        {"v.count = 1;", "Constants are not allowed as lvalues."},
        {"cp.a = 1;", "Constants are not allowed as lvalues."},
        {"(i) = 1;", "Values are not allowed as lvalues."},
        {"(q) = 1;", "Only arrays allowed as closed expression lvalues."},
        {"q++;", "'++' not allowed for type 'struct'."},
        {"--v;", "'--' not allowed for type 'array'."},
        {"nope(1);", "Function \"nope\" not defined."},
        {"printf();", "Invalid argument count in function call 1 0"},
        {"printf(\"%d\", v);", "Array of type 'int' not allowed as argument to variadic function."},
        {"printf(\"%d\", q);", "Struct is not allowed as argument to variadic function."},
        {"i = strlen(&s);", "Arrays are reference arguments without &."},
        {"timerStart(&tm);", "Structs are reference arguments without &."},
        {"printf(\"%d\", &i);", "Reference arguments are not allowed for variadic functions."},
        // The destination of strcpy is not const: no string can go there.
        {"strcpy(\"abc\", s);", "Failed to find any matching function at parameter 1."},
        {"i = canSetBusParams(1, 2);", "No matching functions."},
        {"sleep(1.5);", "Implicit cast of parameter 1 to int.\n", true},
        {"i = g();", "'void' type not allowed in assignment"},
        {"i = q;", "Structs are not allowed in normal assignments"},
        {"i = v;", "Array types can only be assigned to array types"},
        {"i = \"abc\";", "Array types can only be assigned to array types"},
        {"v = s;", "Array type mismatch in assignment('int' vs 'char')."},
        {"v = \"text\";", "Array type mismatch in assignment('int' vs 'char')."},
        {"qs = qs2;", "Only base type arrays are assignable."},
        {"qs = 0;", "Type mismatch in assignment ('struct' vs 'int')."},
        {"v = q;", "Serialization only possible to byte/char array."},
        {"q = v;", "Deserialization only possible from byte/char array."},
        {"q = 1;", "Cannot assign simple type constant to struct/envvar."},
        {"i += v;", "structs and arrays types are not allowed in assignments"},
        {"i -= g();", "'void' type not allowed in assignment"},
        {"f %= 2;", "lvalue of type 'int' required"},
        {"q += 1;", "Invalid data types (struct,int) for binary operator"},
        {"q |= 1;", "Invalid data types (struct,int) for binary integer-operator"},
    };
    for (const MessageCase& m : cases) {
        SCOPED_TRACE(m.statement);
        ScriptCompilation c;
        int result = c.compile(std::string(kPrefix) + m.statement + " }");
        EXPECT_EQ(result, m.warning ? 0 : -1);
        EXPECT_EQ(c.messages, std::string(m.warning ? "Warning" : "Error") +
                                  " ((null), line 1): " + m.message + "\n");
    }
}

TEST(ExpressionMessages, StructCopiesNeedAFunctionAndAVisibleVariable) {
    const std::pair<const char*, const char*> cases[] = {
        {"__pragma_internal; typedef struct { int a; } S; S q; byte b[8]; b = q;",
         "Serialization not possible at global level."},
        {"__pragma_internal; typedef struct { int a; } S; S q; byte b[8]; q = b;",
         "Deserialization not possible at global level."},
        {"__pragma_internal; typedef struct { int a; } S; S __internal hid;"
         " void f() { byte b[8]; b = __internal hid; }",
         "Attempt to serialize internal variable"},
        {"__pragma_internal; typedef struct { byte a; int b; } E; typedef struct { E items[0]; } "
         "Z; void f() { byte b[8]; Z z; b = z; }",
         "Bad array size (0)!"},
        {"variables { typedef struct { byte big[20000]; } B; } void f() { byte b[8]; B x; b = x; "
         "}",
         "too large number for serialization encoding"},
    };
    for (const auto& [script, message] : cases) {
        SCOPED_TRACE(script);
        ScriptCompilation c(false);
        EXPECT_EQ(c.compile(script), -1);
        EXPECT_EQ(c.messages, std::string("Error ((null), line 1): ") + message + "\n");
    }
}

// A struct type that nests `depth` arrays of structs with gaps.
std::string nestedArrayTypes(int depth) {
    std::string script = "variables { typedef struct { byte a; int b; } L0;";
    for (int i = 1; i <= depth; ++i) {
        script += " typedef struct { byte pad; L" + std::to_string(i - 1) + " x[1]; } L" +
                  std::to_string(i) + ";";
    }
    return script + " }\nvoid f() { byte b[8]; L" + std::to_string(depth) + " v; b = v; }";
}

TEST(ExpressionMessages, SerialisationGroupsNestSixteenDeep) {
    ScriptCompilation fits(false);
    EXPECT_EQ(fits.compile(nestedArrayTypes(16)), 0) << fits.messages;
    ScriptCompilation deep(false);
    EXPECT_EQ(deep.compile(nestedArrayTypes(17)), -1);
    EXPECT_EQ(deep.messages,
              "Error ((null), line 2): Too many nested arrays in serialization data\n\n");
}

// ---- Limits that must hold without overrunning anything ---------------------------------

// A descriptor beyond its 1024 bytes is an error with a message of its own.
TEST(ExpressionLimits, SerialisationDescriptorLongerThanItsLimitIsReported) {
    auto script = [](int pairs) {
        std::string s = "variables { typedef struct {";
        for (int i = 0; i < pairs; ++i)
            s += " byte a" + std::to_string(i) + "; int b" + std::to_string(i) + ";";
        return s + " } W; }\nvoid f() { byte b[8]; W w; b = w; }";
    };
    // Each pair after the first adds a copy and a skip count of one byte each.
    ScriptCompilation fits(false);
    EXPECT_EQ(fits.compile(script(508)), 0) << fits.messages;
    ScriptCompilation tooLong(false);
    EXPECT_EQ(tooLong.compile(script(600)), -1);
    EXPECT_EQ(tooLong.messages,
              "Error ((null), line 2): Serialization data longer than 1024 bytes.\n");
}

std::string nestedCalls(int depth) {
    return "__pragma_internal; int f(int a) : (5);\n\n" + std::string() + [&] {
        std::string s;
        for (int i = 0; i < depth; ++i)
            s += "f(";
        s += "1";
        s += std::string(static_cast<size_t>(depth), ')');
        return s;
    }() + ";\n";
}

TEST(ExpressionLimits, CallsNestSixtyFourDeep) {
    ScriptCompilation fits(false);
    EXPECT_EQ(fits.compile(nestedCalls(64)), 0) << fits.messages;
    ScriptCompilation deep(false);
    EXPECT_EQ(deep.compile(nestedCalls(65)), -1);
    EXPECT_EQ(deep.messages, "Error ((null), line 3): Function calls nested too deeply.\n");
}

// A function may have 64 fixed parameters and 24 free arguments after them.
TEST(ExpressionLimits, SixtyFourFixedAndTwentyFourFreeArgumentsFit) {
    auto wide = std::make_unique<SymtabEntryFunction>("wide", 0);
    wide->allocateParameters(64);
    for (int i = 0; i < 64; ++i) {
        wide->putParameterType(i, kTypeInt);
        wide->putParameterName(i, numbered("p", i));
    }
    wide->varargs = true;
    wide->returnType = kTypeInt;
    wide->number = 150;
    auto call = [](int arguments) {
        std::string s = "void t() { int i; i = wide(";
        for (int k = 0; k < arguments; ++k)
            s += (k ? ", " : "") + std::to_string(k);
        return s + "); }";
    };

    ScriptCompilation c(false);
    c.symtab.insert(std::move(wide));
    ASSERT_EQ(c.compile(call(64 + 24)), 0) << c.messages;
    Lines body = bodyOf(c);
    Lines tail(body.end() - 5, body.end());
    EXPECT_EQ(tail, (Lines{"OP_I_LD_CONST_B 88", "OP_CALL 150", "OP_DROPN 89", "OP_A_LD_LOC_B 0",
                           "OP_I_ASSIGN"}));

    ScriptCompilation more(false);
    auto copy = std::make_unique<SymtabEntryFunction>("wide", 0);
    copy->allocateParameters(64);
    for (int i = 0; i < 64; ++i)
        copy->putParameterType(i, kTypeInt);
    copy->varargs = true;
    copy->returnType = kTypeInt;
    more.symtab.insert(std::move(copy));
    EXPECT_EQ(more.compile(call(64 + 25)), -1);
    EXPECT_EQ(more.messages,
              "Error ((null), line 1): Too many free arguments for variadic function.\n");

    // Without "...", the 65th argument finds no function.
    ScriptCompilation fixed(false);
    auto plain = std::make_unique<SymtabEntryFunction>("wide", 0);
    plain->allocateParameters(64);
    for (int i = 0; i < 64; ++i)
        plain->putParameterType(i, kTypeInt);
    plain->returnType = kTypeInt;
    fixed.symtab.insert(std::move(plain));
    EXPECT_EQ(fixed.compile(call(65)), -1);
    EXPECT_EQ(fixed.messages,
              "Error ((null), line 1): Failed to find any matching function at parameter 65.\n");
}

TEST(ExpressionLimits, PrintfTakesTwentyFourFreeArguments) {
    auto call = [](int free) {
        std::string s = "void t() { printf(\"\"";
        for (int k = 0; k < free; ++k)
            s += ", " + std::to_string(k);
        return s + "); }";
    };
    ScriptCompilation fits;
    EXPECT_EQ(fits.compile(call(24)), 0) << fits.messages;
    ScriptCompilation tooMany;
    EXPECT_EQ(tooMany.compile(call(25)), -1);
    EXPECT_EQ(tooMany.messages,
              "Error ((null), line 1): Too many free arguments for variadic function.\n");
}

// ---- Overload resolution ----------------------------------------------------------------

TEST(OverloadResolution, VariadicHeadRuledOutLeavesTheOthersToChoose) {
    const char* declarations = "void printf(int x);\n";
    struct Case {
        const char* statement;
        const char* call; // the OP_CALL expected, or the error
    };
    const Case cases[] = {
        {"printf(5);", "OP_CALL 206"},
        {"printf(\"%d\", 5);", "OP_CALL 6"},
        {"printf(1.5);", "OP_CALL 206"},
        // The second argument is a free one of the variadic head; no other
        // overload takes two.
        {"printf(1, 2);", "Error ((null), line 2): No matching functions.\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.statement);
        ScriptCompilation c;
        int result = c.compile(std::string(declarations) + "void t() { " + k.statement + " }");
        if (std::string(k.call).rfind("Error", 0) == 0) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(c.messages, k.call);
            continue;
        }
        EXPECT_EQ(result, 0) << c.messages;
        Lines body = bodyOf(c);
        EXPECT_NE(std::find(body.begin(), body.end(), k.call), body.end());
        EXPECT_EQ(std::find(body.begin(), body.end(),
                            std::string(k.call) == "OP_CALL 6" ? "OP_CALL 206" : "OP_CALL 6"),
                  body.end());
    }
    // Another variadic overload with the wrong count is no match either: the
    // built-in is never called with an int as its format.
    ScriptCompilation c;
    EXPECT_EQ(c.compile("void printf(int x, ...);\nvoid t() { printf(1, 2); }"), -1);
    EXPECT_EQ(c.messages, "Error ((null), line 2): No matching functions.\n");
}

TEST(OverloadResolution, EqualScoresForEveryArgumentAreAmbiguous) {
    // Two overloads of the same parameters (the declarations would merge
    // them; the table can hold them side by side).
    ScriptCompilation c(false);
    auto first = std::make_unique<SymtabEntryFunction>("twin", 0);
    first->allocateParameters(1);
    first->putParameterType(0, kTypeByte);
    first->returnType = kTypeInt;
    first->number = 120;
    first->nextOverload = std::make_unique<SymtabEntryFunction>("twin", 0);
    first->nextOverload->allocateParameters(1);
    first->nextOverload->putParameterType(0, kTypeChar);
    first->nextOverload->returnType = kTypeInt;
    first->nextOverload->number = 121;
    c.symtab.insert(std::move(first));
    EXPECT_EQ(c.compile("void t() { int i; i = twin(1); }"), -1);
    EXPECT_EQ(c.messages, "Error ((null), line 1): Multiple equally matching functions.\n");
}

TEST(OverloadResolution, ParameterScoresFollowTheTable) {
    auto f = std::make_unique<SymtabEntryFunction>("f", 0);
    const int types[] = {kTypeInt, kTypeFloat, kTypeChar, kTypeByte};
    f->allocateParameters(8);
    for (int i = 0; i < 4; ++i) {
        f->putParameterType(i, types[i]); // by value
        f->putParameterType(4 + i, types[i]);
        f->putParameterArray(4 + i, true);
        f->putParameterReference(4 + i, true);
    }
    using A = Parser::CallArgument;
    struct Case {
        A argument;
        int scores[8]; // against int, float, char, byte, int[], float[], char[], byte[]
    };
    const Case cases[] = {
        {A{kTypeInt}, {42, 1, 20, 20, 0, 0, 0, 0}},
        {A{kTypeFloat}, {2, 42, 1, 1, 0, 0, 0, 0}},
        {A{kTypeChar}, {20, 1, 42, 30, 0, 0, 0, 0}},
        {A{kTypeByte}, {20, 1, 30, 42, 0, 0, 0, 0}},
        {A{kTypeString, kTypeChar}, {0, 0, 0, 0, 0, 0, 42, 10}},
        {A{kTypeArray, kTypeChar}, {0, 0, 0, 0, 0, 0, 42, 10}},
        {A{kTypeArray, kTypeByte}, {0, 0, 0, 0, 0, 0, 10, 42}},
        {A{kTypeArray, kTypeInt}, {0, 0, 0, 0, 42, 0, 0, 0}},
        // A scalar passed with & fits only a reference parameter.
        {A{kTypeInt, kTypeInt, nullptr, true}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(Parser::scoreParameter(f.get(), i, k.argument), k.scores[i])
                << "argument type " << k.argument.type << "/" << k.argument.elementType
                << " parameter " << i;
    }
    auto r = std::make_unique<SymtabEntryFunction>("r", 0);
    r->allocateParameters(3);
    r->putParameterType(0, kTypeChar);
    r->putParameterReference(0, true);
    r->putParameterType(1, kTypeByte);
    r->putParameterReference(1, true);
    r->putParameterType(2, kTypeInt);
    r->putParameterReference(2, true);
    A refChar{kTypeChar, kTypeChar, nullptr, true};
    EXPECT_EQ(Parser::scoreParameter(r.get(), 0, refChar), 42);
    EXPECT_EQ(Parser::scoreParameter(r.get(), 1, refChar), 10);
    EXPECT_EQ(Parser::scoreParameter(r.get(), 2, refChar), 0);
    // A value never goes to a reference parameter.
    EXPECT_EQ(Parser::scoreParameter(r.get(), 2, A{kTypeInt}), 0);
}

} // namespace
