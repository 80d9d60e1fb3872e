// The declaration actions: storage, initial code, constants, struct types,
// functions and overloads, seen through the symbol dump, the messages and the
// code.
#include <gtest/gtest.h>

#include <utility>

#include "CompileHarness.h"
#include "ScExternalStorageHandler.h"

namespace {

// ---- The prelude ----------------------------------------------------------------

TEST(Prelude, ParsesCompletelyInInternalMode) {
    ScriptCompilation c;
    EXPECT_EQ(c.preludeResult, 0);
    EXPECT_EQ(c.preludeMessages, "");
    EXPECT_EQ(c.parser.internalMode(), 2);
    // No prototype without a body was entered with a declaration line: every
    // built-in keeps its number.
    EXPECT_FALSE(c.pcode.functionIsSet(206));

    std::string dump = c.dump();
    EXPECT_EQ(dumpEntryOf(dump, "a_dummy_variable_in_order_to_have_an_offset"),
              "a_dummy_variable_in_order_to_have_an_offset - int / @0x0000, size=4");
    EXPECT_EQ(dumpEntryOf(dump, " static_initialized"),
              " static_initialized - int[8] / @0x0004, size=44");
    EXPECT_EQ(dumpEntryOf(dump, "OPEN_APPEND"), "OPEN_APPEND - int=6");
    EXPECT_EQ(dumpEntryOf(dump, "XML_TAG"), "XML_TAG - int=-536870912");
    EXPECT_EQ(dumpEntryOf(dump, "M_PI"), "M_PI - double=3.141593");
    EXPECT_EQ(dumpEntryOf(dump, "printf"), "printf - (const char& [] fmt, ...) -> void @6");
    EXPECT_EQ(dumpEntryOf(dump, "zmIoModuleDigital"), "zmIoModuleDigital - struct: (size=8)\n"
                                                      "\ttype: int / @0x0000, size=4;\n"
                                                      "\tDO_0_7: byte / @0x0004, size=1;\n"
                                                      "\tDO_8_15: byte / @0x0005, size=1;\n"
                                                      "\tDI_0_7: byte / @0x0006, size=1;\n"
                                                      "\tDI_8_15: byte / @0x0007, size=1;");

    // Handle types name the built-in that releases them.
    const std::pair<const char*, int> destructors[] = {{"FileHandle", 43}, {"Timer", 61},
                                                       {"WebHandle", 116}, {"CanTpHandle", 81},
                                                       {"XmlHandle", 96},  {"LedHandle", 163}};
    for (const auto& [name, number] : destructors) {
        auto* type = dynamic_cast<SymtabEntryStruct*>(c.symtab.find(name, 0));
        ASSERT_NE(type, nullptr) << name;
        EXPECT_EQ(type->destructor, number) << name;
    }
}

// The numbers of an overload chain from the entry in the table on.
std::vector<int> chainOf(const Symtab& symtab, const char* name) {
    std::vector<int> numbers;
    auto* f = dynamic_cast<SymtabEntryFunction*>(symtab.find(name, 0));
    for (; f; f = f->nextOverload.get())
        numbers.push_back(f->number);
    return numbers;
}

TEST(Prelude, OverloadsAreChainedByDecreasingParameterCount) {
    ScriptCompilation c;
    EXPECT_EQ(chainOf(c.symtab, "strcpy"), (std::vector<int>{100, 30}));
    EXPECT_EQ(chainOf(c.symtab, "timeGetDate"), (std::vector<int>{5, 3, 7, 4}));
    EXPECT_EQ(chainOf(c.symtab, "canTpOpen"), (std::vector<int>{80, 111, 112}));
    EXPECT_EQ(chainOf(c.symtab, "canGetBusParams"), (std::vector<int>{137, 138, 185, 184}));
    EXPECT_EQ(chainOf(c.symtab, "zmIoGetModulePins"), (std::vector<int>{202, 202, 202}));
    EXPECT_EQ(chainOf(c.symtab, "randomize"), (std::vector<int>{99, 23}));
}

// ---- Symbol dump after declarations -----------------------------------------------------

struct DumpCase {
    const char* script;
    std::vector<std::pair<const char*, const char*>> entries; // name, dump entry
};

class DeclarationDump : public ::testing::TestWithParam<DumpCase> {};

TEST_P(DeclarationDump, ShowsValuesSizesAndLayout) {
    const DumpCase& d = GetParam();
    ScriptCompilation c(false);
    ASSERT_EQ(c.compile(d.script), 0) << c.messages;
    EXPECT_EQ(c.messages, "");
    std::string dump = c.dump();
    for (const auto& [name, entry] : d.entries)
        EXPECT_EQ(dumpEntryOf(dump, name), entry) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Constants, DeclarationDump,
    ::testing::Values(
        // Precedence: | and ^ share a level, shifts bind looser than them,
        // comparisons looser than shifts.
        DumpCase{"variables { const int A = 1 + 2 * 3, B = (1 + 2) * 3, C = 1 + 2 << 3,"
                 " D = 1 << 2 + 3, E = 6 & 3 == 2, F = 1 << 1 | 2, G = 2 | 1 ^ 3,"
                 " H = 1 < 2 && 3 >= 3 || 0, I = !5, J = ~0, K = -(3); }",
                 {{"A", "A - int=7"},
                  {"B", "B - int=9"},
                  {"C", "C - int=24"},
                  {"D", "D - int=32"},
                  {"E", "E - int=1"},
                  {"F", "F - int=8"},
                  {"G", "G - int=0"},
                  {"H", "H - int=1"},
                  {"I", "I - int=0"},
                  {"J", "J - int=-1"},
                  {"K", "K - int=-3"}}},
        // Integer arithmetic is 32-bit and wraps; shifts take the count
        // modulo 32, >> keeps the sign.
        DumpCase{"variables { const int Q = 7 / 2, R = -7 / 2, S = -7 % 3, T = 7 / 2 * 2,"
                 " U = 2147483647 + 1, V = -2147483647 - 1, W = V / -1, M = V % -1,"
                 " X = -16 >> 2, Y = 1 << 33, Z = 0x80000000 >> 31; }",
                 {{"Q", "Q - int=3"},
                  {"R", "R - int=-3"},
                  {"S", "S - int=-1"},
                  {"T", "T - int=6"},
                  {"U", "U - int=-2147483648"},
                  {"V", "V - int=-2147483648"},
                  {"W", "W - int=-2147483648"},
                  {"M", "M - int=0"},
                  {"X", "X - int=-4"},
                  {"Y", "Y - int=2"},
                  {"Z", "Z - int=-1"}}},
        DumpCase{"variables { const float F1 = 7 / 2, F2 = 7 / 2.0, F3 = 1.5 * -2, F4 = 3,"
                 " F5 = (float) 0.1, F6 = 1e3 / 8;"
                 " const int I1 = 2.9, I2 = -2.9, I3 = (int) 2.5 * 2, I4 = 3.5 > 3; }",
                 {{"F1", "F1 - double=3.000000"},
                  {"F2", "F2 - double=3.500000"},
                  {"F3", "F3 - double=-3.000000"},
                  {"F4", "F4 - double=3.000000"},
                  {"F5", "F5 - double=0.100000"},
                  {"F6", "F6 - double=125.000000"},
                  {"I1", "I1 - int=2"},
                  {"I2", "I2 - int=-2"},
                  {"I3", "I3 - int=4"},
                  {"I4", "I4 - int=1"}}},
        DumpCase{"variables { const int H1 = 0x7F, H2 = 0xFFFFFFFF, H3 = 0xff & 0x0F,"
                 " C1 = 'a', C2 = (char) 200, C3 = (byte) -1, C4 = (byte) 0x1FF + 1,"
                 " C5 = 'a' + 1; }",
                 {{"H1", "H1 - int=127"},
                  {"H2", "H2 - int=-1"},
                  {"H3", "H3 - int=15"},
                  {"C1", "C1 - int=97"},
                  {"C2", "C2 - int=-56"},
                  {"C3", "C3 - int=255"},
                  {"C4", "C4 - int=256"},
                  {"C5", "C5 - int=98"}}},
        // sizeof(CanMessage) keeps the struct type: counts take it, arithmetic
        // only with it on the right.
        DumpCase{"variables { int arr[5]; const char TXT[] = \"hello\";"
                 " const int S1 = sizeof(int) + sizeof(char) + sizeof(byte) + sizeof(float),"
                 " S2 = sizeof(arr), S3 = arr.count, S4 = 1 + sizeof(CanMessage),"
                 " S5 = sizeof(S1), S6 = sizeof(TXT);"
                 " int byCount[sizeof(CanMessage)]; }",
                 {{"S1", "S1 - int=10"},
                  {"S2", "S2 - int=32"},
                  {"S3", "S3 - int=5"},
                  {"S4", "S4 - int=37"},
                  {"S5", "S5 - int=4"},
                  {"S6", "S6 - int=6"},
                  {"TXT", "TXT - string=hello"},
                  {"byCount", "byCount - int[36] / @0x0020, size=156"}}}));

INSTANTIATE_TEST_SUITE_P(
    Storage, DeclarationDump,
    ::testing::Values(
        // Byte members take the next byte, everything else starts on a
        // multiple of 4; struct elements take their size rounded up to 4.
        DumpCase{"variables { typedef struct { byte a; int b; byte c; byte d; } S;"
                 " typedef struct { int data[4]; } D;"
                 " typedef struct { byte x; S s; byte y; } N;"
                 " S one; S two[2]; D d; N n; }",
                 {{"S", "S - struct: (size=10)\n"
                        "\ta: byte / @0x0000, size=1;\n"
                        "\tb: int / @0x0004, size=4;\n"
                        "\tc: byte / @0x0008, size=1;\n"
                        "\td: byte / @0x0009, size=1;"},
                  {"D", "D - struct: (size=28)\n"
                        "\tdata: int[4] / @0x0000, size=28;"},
                  {"N", "N - struct: (size=17)\n"
                        "\tx: byte / @0x0000, size=1;\n"
                        "\ts: struct {S} / @0x0004, size=12;\n"
                        "\ty: byte / @0x0010, size=1;"},
                  {"one", "one - struct {S} / @0x0000, size=12"},
                  {"two", "two - struct {S}[2] / @0x000c, size=36"},
                  {"d", "d - struct {D} / @0x0030, size=28"},
                  {"n", "n - struct {N} / @0x004c, size=20"}}},
        // Globals are aligned to 4; a second dimension of 1 is dropped.
        DumpCase{"variables { const int LIMIT = 3; byte flag; int a[LIMIT]; char t[5];"
                 " float f[2][1]; byte b[LIMIT * 2]; CanMessage m; }",
                 {{"flag", "flag - byte / @0x0000, size=1"},
                  {"a", "a - int[3] / @0x0004, size=24"},
                  {"t", "t - char[5] / @0x001c, size=17"},
                  {"f", "f - float[2] / @0x0030, size=20"},
                  {"b", "b - byte[6] / @0x0044, size=18"},
                  {"m", "m - struct {CanMessage} / @0x0058, size=36"}}},
        // Defaults and hidden members belong to internal code.
        DumpCase{"__pragma_internal;\n"
                 "typedef struct { int v = 7; byte b = -1; float x = 2; int __internal h;"
                 " byte tail[0]; } K : (77);\n",
                 {{"K", "K - struct: (size=28)\n"
                        "\tv: int = 7 / @0x0000, size=4;\n"
                        "\tb: byte = -1 / @0x0004, size=1;\n"
                        "\tx: float = 2.000000 / @0x0008, size=4;\n"
                        "\t h: int / @0x000c, size=4;\n"
                        "\ttail: byte[0] / @0x0010, size=12;"}}}));

INSTANTIATE_TEST_SUITE_P(
    Functions, DeclarationDump,
    ::testing::Values(
        // The table holds the overload with the most parameters; numbers are
        // handed out from 206 in declaration order.
        DumpCase{"int f(float a); int f(int a, int b); int f(int a);",
                 {{"f", "f - (int  a,int  b) -> int @207"}}},
        DumpCase{"float avg(const float data[], int n, ...);"
                 " void take(int &x, CanMessage m, const CanMessage r);",
                 {{"avg", "avg - (const float& [] data,int  n, ...) -> float @206"},
                  {"take", "take - (int&  x,struct {CanMessage}&  m,"
                           "const struct {CanMessage}&  r) -> void @207"}}},
        // A redeclaration takes the new parameter names.
        DumpCase{"int g(int a); int g(int b);", {{"g", "g - (int  b) -> int @206"}}},
        // A char parameter against a byte one is the same function.
        DumpCase{"int h(byte a); int h(char c);", {{"h", "h - (byte  c) -> int @206"}}}));

// ---- Messages of declarations ----------------------------------------------------------

struct MessageCase {
    const char* script;
    const char* messages; // every line, framed
    int result;
};

class DeclarationMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(DeclarationMessages, AreReportedExactly) {
    const MessageCase& m = GetParam();
    ScriptCompilation c(false);
    EXPECT_EQ(c.compile(m.script), m.result) << m.script;
    EXPECT_EQ(c.messages, m.messages) << m.script;
}

// Scripts that need the prelude's types and functions.
class DeclarationMessagesWithPrelude : public ::testing::TestWithParam<MessageCase> {};

TEST_P(DeclarationMessagesWithPrelude, AreReportedExactly) {
    const MessageCase& m = GetParam();
    ScriptCompilation c;
    EXPECT_EQ(c.compile(m.script), m.result) << m.script;
    EXPECT_EQ(c.messages, m.messages) << m.script;
}

#define ERR(text) "Error ((null), line 1): " text "\n"
#define WARN(text) "Warning ((null), line 1): " text "\n"

INSTANTIATE_TEST_SUITE_P(
    ConstantExpressions, DeclarationMessages,
    ::testing::Values(
        MessageCase{"variables { const int X = sizeof(CanMessage) || 1; }",
                    ERR("Const-expression (||) requires integer type."), -1},
        MessageCase{"variables { const int X = 1 && sizeof(CanMessage); }",
                    ERR("Const-expression (&&) requires integer type."), -1},
        MessageCase{"variables { const int X = sizeof(CanMessage) == 36; }",
                    ERR("Const-expression (comparison) requires integer type 8 4."), -1},
        MessageCase{"variables { const int X = sizeof(CanMessage) << 1; }",
                    ERR("Const-expression (<<) requries integer type."), -1},
        MessageCase{"variables { const int X = 1 >> sizeof(CanMessage); }",
                    ERR("Const-expression (>>) requires integer type."), -1},
        MessageCase{"variables { const int X = sizeof(CanMessage) | 1; }",
                    ERR("Const-expression (|) requires integer type."), -1},
        MessageCase{"variables { const int X = sizeof(CanMessage) ^ 1; }",
                    ERR("Const-expression (^) requires integer type."), -1},
        MessageCase{"variables { const int X = sizeof(CanMessage) & 1; }",
                    ERR("Const-expression (&) requires integer type."), -1},
        MessageCase{"variables { const int X = sizeof(CanMessage) + 1; }",
                    ERR("Unable to handle type 'struct' in const-expression"), -1},
        MessageCase{"variables { const int X = 1 / 0; }",
                    ERR("Division by zero in integer constant expression"), -1},
        MessageCase{"variables { const float X = 1.0 / 0; }",
                    ERR("Division by zero in double constant expression"), -1},
        MessageCase{"variables { const int X = 5 % 2.0; }",
                    ERR("Const-expression (%) requires integer type."), -1},
        MessageCase{"variables { const int X = 5 % 0; }",
                    ERR("Modulo zero in constant-expression not allowed"), -1},
        MessageCase{"int f(int a);\nvariables { const int X = sizeof(f); }",
                    "Error ((null), line 2): sizeof(f) is not known for this type.\n", -1},
        MessageCase{"variables { const int X = sizeof(nope); }",
                    ERR("sizeof(nope) is not known because nope is undefined."), -1},
        MessageCase{"variables { const int X = nope; }", ERR("Constant 'nope' not found."), -1},
        MessageCase{"variables { const char T[] = \"x\"; const int X = T; }",
                    ERR("Illegal type for 'T' in constant integer expression"), -1},
        MessageCase{"variables { int v; const int X = v; }", ERR("Symbol 'v' must be a constant"),
                    -1},
        MessageCase{"variables { int v[3]; const int X = v.size; }",
                    ERR("Expected a constant number or array count"), -1},
        MessageCase{"variables { int v; const int X = v.count; }",
                    ERR("Expected array to the left of '.count'"), -1}));

INSTANTIATE_TEST_SUITE_P(
    Variables, DeclarationMessages,
    ::testing::Values(
        MessageCase{"variables { int a; float a; }", ERR("Symbol \"a\" already defined"), -1},
        MessageCase{"int f(int n) { int n; }",
                    WARN("Definition of variable \"n\" hides local parameter"), 0},
        MessageCase{"int f(int n) { const char n[] = \"x\"; }",
                    WARN("Definition of const string \"n\" hides local parameter"), 0},
        MessageCase{"int f(int n) { const int n = 1; }",
                    WARN("Definition of const value \"n\" hides local parameter"), 0},
        MessageCase{"int f(int n) { int m; const int m = 1; }", ERR("Symbol \"m\" already defined"),
                    -1},
        MessageCase{"variables { const int X = sizeof(CanMessage); }",
                    ERR("Data type 'struct' not supported for const-definition"), -1},
        MessageCase{"variables { static int s; }",
                    ERR("Static variables not allowed outside function/hook scope."), -1},
        MessageCase{"variables { int a[3][2]; }", ERR("Multiple dimensions not yet supported"), -1},
        MessageCase{"variables { int a[0]; }", ERR("Array dimension must be > 0."), -1},
        MessageCase{"variables { int a[2][0]; }", ERR("Array dimension must be > 0."), -1},
        MessageCase{"variables { int a[-1.5]; }", ERR("Array dimension must be > 0."), -1},
        MessageCase{"void g(); variables { int a = g(); }",
                    ERR("'void' type not allowed in assignment"), -1},
        MessageCase{"variables { typedef struct { int x; } P; P p = 1; }",
                    ERR("Invalid type (struct) on left side of assignment."), -1},
        MessageCase{"variables { int a = \"text\"; }",
                    ERR("Invalid type (int) on left side of assignment."), -1},
        MessageCase{"variables { char s[3] = \"abc\"; }",
                    ERR("Too many characters in initializing string"), -1},
        MessageCase{"variables { char s[4] = { \"ab\" }; }",
                    ERR("Too many characters in initializing string"), -1},
        MessageCase{"variables { int a[4] = \"abc\"; }",
                    ERR("Only arrays of 'byte' and 'char' can be initialized in this way"), -1},
        MessageCase{"variables { int v; char s[4] = v; }",
                    ERR("Attempt to initialize array from non constant 'v'"), -1},
        MessageCase{"variables { const int N = 1; char s[4] = N; }",
                    ERR("Attempt to initialize array from non string constant 'N'"), -1},
        MessageCase{"variables { char s[4] = nothing; }", ERR("Constant 'nothing' not found."), -1},
        MessageCase{"variables { int a[2] = {1, 2, 3}; }", ERR("Too many initializers for array"),
                    -1},
        MessageCase{"variables { int a[2] = {1, {2}}; }", ERR("Too many initializers for array"),
                    -1},
        MessageCase{"variables { int a[2] = {1.5, 2}; }",
                    WARN("Floating-point array initializer truncated"), 0},
        MessageCase{"variables { typedef struct { int x; } P; P ps[2] = {1}; }",
                    ERR("Illegal type for initialized array"), -1},
        MessageCase{"variables { char s[4] = {{\"ab\"}}; }",
                    ERR("Array initializer nested too deep"), -1},
        MessageCase{"variables { int a[2] = {{{1}}}; }", ERR("Too many levels of initializers"),
                    -1},
        MessageCase{"on start { if (1) int y; }", ERR("Useless definition: scope is lost"), -1},
        MessageCase{"variables { Nope n; }", ERR("Userdefined type 'Nope' not found\n"), -1},
        MessageCase{"variables { Timer t; }", ERR("Ident 'Timer' not found\n"), -1}));

INSTANTIATE_TEST_SUITE_P(
    Types, DeclarationMessages,
    ::testing::Values(
        MessageCase{"variables { typedef struct { int a; byte a; } S; }",
                    ERR("Component with name 'a' already defined."), -1},
        MessageCase{"variables { typedef struct { int a = 1; } S; }",
                    ERR("Attempt to set default value for non-internal code."), -1},
        MessageCase{"__pragma_internal; typedef struct { int a = 1.5; } S;",
                    ERR("Only integer default values are allowed."), -1},
        MessageCase{"variables { typedef struct { byte data[0]; } S; }",
                    ERR("Array dimension must be > 0."), -1},
        MessageCase{"variables { typedef struct { int a; } S : 5; }",
                    ERR("Attempt to set function number for non-internal code."), -1},
        MessageCase{"envvar { char c; }", ERR("EnvVar can't be of type 'char'.\n"), -1},
        MessageCase{"envvar { int e[4]; }", ERR("EnvVar array can only be of type 'char'."), -1},
        MessageCase{"envvar { char e[0]; }", ERR("Array dimension must be > 0."), -1}));

INSTANTIATE_TEST_SUITE_P(
    Functions, DeclarationMessages,
    ::testing::Values(
        MessageCase{"variables { typedef struct { int a; } S; } S f(int x);",
                    ERR("Type 'struct' is not allowed as function return type."), -1},
        MessageCase{"variables { typedef struct { int a; } S; } int f(S& s);",
                    ERR("Structs are reference parameters without &."), -1},
        MessageCase{"int f(const int a);", ERR("Only structs and arrays may have const specifier."),
                    -1},
        MessageCase{"int f(int& a[]);", ERR("Arrays are reference parameters without &."), -1},
        MessageCase{"int f(int a, float b, char a);",
                    ERR("Duplicate parameter name \"a\" in function \"f\""), -1},
        MessageCase{"variables { int f; } int f(int a);",
                    ERR("Function name \"f\" already defined"), -1},
        MessageCase{"int f(int a); float f(float a);",
                    ERR("Different return type in redefinition of function \"f\""), -1},
        // Reported through the error operation, but the compilation goes on.
        MessageCase{"int f(int a, int b); int f(int a, char b); int g(int c);",
                    ERR("Parameter 2 overload collision."), 0},
        MessageCase{"int f(int a) { } int f(int b) { }", ERR("Function \"f\" already defined."),
                    -1},
        MessageCase{"int f(int a) : 5;",
                    ERR("Attempt to set function number for non-internal code."), -1},
        MessageCase{"__pragma_internal; int f(int a);",
                    ERR("Function number missing for internal code."), -1},
        MessageCase{"variables { typedef struct { int a; } S; } int d(S s) struct S;",
                    ERR("Destructor function must be void."), -1},
        MessageCase{"variables { typedef struct { int a; } S; } void d(S s, int x) struct S;",
                    ERR("Destructor function may only take one parameter."), -1},
        MessageCase{"variables { typedef struct { int a; } S; } void d(int x) struct S;",
                    ERR("Destructor function may only take struct parameter."), -1},
        MessageCase{"variables { typedef struct { int a; } S; typedef struct { int b; } T; }"
                    " void d(T t) struct S;",
                    ERR("Destructor function must take correct type of parameter."), -1},
        MessageCase{"variables { typedef struct { int a; } S; }"
                    " void d(S s) struct S; void e(S s) struct S;",
                    ERR("Type already has destructor."), -1}));

INSTANTIATE_TEST_SUITE_P(
    Prelude, DeclarationMessagesWithPrelude,
    ::testing::Values(
        // The prelude's text is internal, a user's is not.
        MessageCase{"__pragma_internal;", ERR("__pragma_internal no longer allowed."), -1},
        MessageCase{"int printf(int x);",
                    ERR("Different return type in redefinition of function \"printf\""), -1},
        MessageCase{"variables { FileHandle f[2][3]; }",
                    ERR("Multiple dimensions not yet supported"), -1}));

#undef ERR
#undef WARN

// ---- Overloads ---------------------------------------------------------------------------

TEST(Overloads, CollisionKeepsTheFirstDeclarationAndGoesOn) {
    ScriptCompilation c(false);
    EXPECT_EQ(c.compile("int f(int a);\nint f(char b);\nint f(float c);\n"), 0);
    EXPECT_EQ(c.messages, "Error ((null), line 2): Parameter 1 overload collision.\n");
    // One function for int and char (its parameter stays int, named b),
    // another for float.
    EXPECT_EQ(chainOf(c.symtab, "f"), (std::vector<int>{206, 207}));
    auto* f = dynamic_cast<SymtabEntryFunction*>(c.symtab.find("f", 0));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->parameter(0)->type, kTypeInt);
    EXPECT_EQ(f->parameter(0)->name, "b");
}

TEST(Overloads, ChainHeadHasTheMostParameters) {
    ScriptCompilation c(false);
    ASSERT_EQ(c.compile("int f(float a);\nint f(int a, int b);\nint f(int a);\n"
                        "int f(int a, float b, int c);\n"),
              0);
    EXPECT_EQ(c.messages, "");
    EXPECT_EQ(chainOf(c.symtab, "f"), (std::vector<int>{209, 207, 206, 208}));
}

TEST(Overloads, PrototypeAndDefinitionWithReferencesAreOneFunction) {
    ScriptCompilation c(false);
    ASSERT_EQ(c.compile("void g(int &x, float &y);\nvoid g(int &a, float &b) { }\n"
                        "void h() { int i; float f; g(&i, &f); }\n"),
              0)
        << c.messages;
    EXPECT_EQ(chainOf(c.symtab, "g"), (std::vector<int>{206}));
}

TEST(Overloads, CallOfADeclaredButUndefinedFunctionFailsAtPatchUpNamingItsLine) {
    ScriptCompilation c(false);
    ASSERT_EQ(c.compile("\n\nvoid g(int x);\nvoid h() { g(1); }\n"), 0) << c.messages;
    MessageCapture capture;
    EXPECT_EQ(c.pcode.patchCalls(206, false), 1);
    EXPECT_NE(capture.str().find("function 'g' not defined (declared on line 3).\n"),
              std::string::npos)
        << capture.str();
}

// The grammar's stack ends a list of parameters long before 64 of them, and
// functions stand at the top level only; the limits hold for the declaration
// operations themselves.
TEST(Overloads, SixtyFifthParameterAndInnerFunctionsAreRefused) {
    ScriptCompilation c(false);
    MessageCapture capture;
    c.parser.beginDeclaration(ScTypeDesc{kTypeInt});
    ASSERT_EQ(c.parser.beginFunction("many"), 0);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(c.parser.addParameter(ScTypeDesc{kTypeInt}, numbered("p", i), false), 0);
    EXPECT_EQ(c.parser.addParameter(ScTypeDesc{kTypeInt}, "p64", false), -1);
    EXPECT_EQ(capture.str(), "Error ((null), line 0): Too many function parameters.\n");
    // Nor can a function be defined inside a block.
    capture.clear();
    c.parser.setBlockNumber(1);
    EXPECT_EQ(c.parser.beginFunction("inner"), -1);
    EXPECT_EQ(capture.str(),
              "Error ((null), line 0): Definition of function only possible on top level.\n");
}

// ---- Storage and initial code -----------------------------------------------------------

TEST(Storage, ParametersLieBelowTheFrameAndLocalsAreAligned) {
    ScriptCompilation c;
    ASSERT_EQ(c.compile("void t(int a, int b, char s[]) { byte x; int y; char c[5]; float z;"
                        " y = a; y = b; z = y; x = s[0]; }"),
              0)
        << c.messages;
    EXPECT_EQ(bodyOf(c), (Lines{"OP_RESERVE_LOC_MEMORY 32/16",
                                // c's header: data at 20, 5 elements of 1 byte
                                "OP_S_LD_CONST_LOC(len=12, a=8): 14 00 00 00 05 00 00 00 01 00 "
                                "00 00 ",
                                "OP_ARRAY_IS_LOC", "OP_DROP",
                                // parameter i of n at 4i - 4n - 12
                                "OP_I_LD_LOCAL_B -24", "OP_A_LD_LOC_B 4", "OP_I_ASSIGN",
                                "OP_I_LD_LOCAL_B -20", "OP_A_LD_LOC_B 4", "OP_I_ASSIGN",
                                "OP_I_LD_LOCAL_B 4", "OP_I_TO_F", "OP_A_LD_LOC_B 28", "OP_F_ASSIGN",
                                // an array parameter is a reference
                                "OP_A_LD_LOC_B -16", "OP_DEREFERENCE", "OP_I_LD_CONST_B 0",
                                "OP_ARRAY_INDEX", "OP_C_LD", "OP_A_LD_LOC_B 0", "OP_B_ASSIGN"}));
}

TEST(Storage, StaticInitialisersRunOnlyOnce) {
    ScriptCompilation c;
    int data = c.pcode.dataOffset();
    ASSERT_EQ(c.compile("void t() { static int n = 5, m; int k; k = n; }"), 0) << c.messages;
    // The guard byte is the last free one of " static_initialized" (at 4,
    // elements from 16); the statics are globals.
    std::string guard = "OP_A_LD_GLB " + std::to_string(16 + 31);
    std::string n = std::to_string((data + 3) & ~3);
    Lines body = bodyOf(c);
    EXPECT_EQ(body, (Lines{"OP_RESERVE_LOC_MEMORY 4/16", guard, "OP_B_LD",
                           body.size() > 3 ? body[3] : "", "OP_I_LD_CONST_B 1", guard,
                           "OP_B_ASSIGN", "OP_I_LD_CONST_B 5", "OP_A_LD_GLB " + n, "OP_I_ASSIGN",
                           "OP_I_LD_GLOBAL " + n, "OP_A_LD_LOC_B 0", "OP_I_ASSIGN"}));
    // The guard's jump goes past the initialisers of the whole declaration.
    std::string listing = c.pcode.listing();
    size_t jump = listing.find("OP_JUMP_IMM_NZ ");
    ASSERT_NE(jump, std::string::npos);
    std::string target = listing.substr(jump + 15, listing.find('\n', jump) - jump - 15);
    EXPECT_NE(
        listing.find("\n" + std::string(5 - target.size(), ' ') + target + ": OP_I_LD_GLOBAL"),
        std::string::npos)
        << listing;
    EXPECT_EQ(c.parser.staticGuardFree(), 31);
}

TEST(Storage, ThirtyThirdStaticDeclarationIsRefused) {
    ScriptCompilation c;
    std::string script = "void t() {";
    for (int i = 0; i < 33; ++i)
        script += numbered("\nstatic int s", i) + ";";
    script += " }";
    EXPECT_EQ(c.compile(script), -1);
    EXPECT_EQ(c.messages, "Error ((null), line 34): Unable to handle more static variables.\n");
}

TEST(Storage, ArrayInitialisersWriteTheGivenElementsOnly) {
    ScriptCompilation c(false);
    ASSERT_EQ(c.compile("variables { int a[3] = {1, 2,}; char s[6] = \"ab\"; float f[2] = {1};"
                        " const char T[] = \"xyz\"; byte b[4] = T; }"),
              0)
        << c.messages;
    EXPECT_EQ(
        c.code(),
        (Lines{"OP_S_LD_CONST_GLB(len=12, a=0): 0c 00 00 00 03 00 00 00 04 00 "
               "00 00 ",
               "OP_DROP", "OP_S_LD_CONST_GLB(len=8, a=12): 01 00 00 00 02 00 00 00 ", "OP_DROP",
               "OP_S_LD_CONST_GLB(len=12, a=24): 24 00 00 00 06 00 00 00 01 00 "
               "00 00 ",
               "OP_DROP", "OP_S_LD_CONST_GLB(len=3, a=36): 61 62 00 ", "OP_DROP",
               "OP_S_LD_CONST_GLB(len=12, a=44): 38 00 00 00 02 00 00 00 04 00 "
               "00 00 ",
               "OP_DROP", "OP_S_LD_CONST_GLB(len=4, a=56): 00 00 80 3f ", "OP_DROP",
               "OP_S_LD_CONST_GLB(len=12, a=64): 4c 00 00 00 04 00 00 00 01 00 "
               "00 00 ",
               "OP_DROP", "OP_S_LD_CONST_GLB(len=4, a=76): 78 79 7a 00 ", "OP_DROP",
               "OP_END_PROG"}));
}

TEST(Storage, AutoReferencesReachTheirTarget) {
    ScriptCompilation c;
    ASSERT_EQ(c.compile("void t() { int v[3]; auto r = &v[1]; r = 7; }"), 0) << c.messages;
    EXPECT_EQ(bodyOf(c),
              (Lines{"OP_RESERVE_LOC_MEMORY 28/16",
                     "OP_S_LD_CONST_LOC(len=12, a=0): 0c 00 00 00 03 00 00 00 04 00 00 00 ",
                     "OP_ARRAY_IS_LOC", "OP_DROP", "OP_A_LD_LOC_B 0", "OP_I_LD_CONST_B 1",
                     "OP_ARRAY_INDEX", "OP_A_LD_LOC_B 24", "OP_I_ASSIGN", "OP_I_LD_CONST_B 7",
                     "OP_A_LD_LOC_B 24", "OP_DEREFERENCE", "OP_I_ASSIGN"}));
}

TEST(Storage, StructElementsGetTheirDefaultsAndExternalContents) {
    ScriptCompilation c;
    // A message-bound type, as the CAN message types of a database are.
    ScExternalStorageHandler handler(9);
    auto type = std::make_unique<SymtabEntryStruct>("CanMessage_Status", 0);
    type->addMember("id", kTypeInt, -1);
    type->handler = &handler;
    c.symtab.insert(std::move(type));
    ASSERT_EQ(c.compile("void t() { FileHandle f[2]; CanMessage_Status s; }"), 0) << c.messages;
    EXPECT_EQ(
        bodyOf(c),
        (Lines{"OP_RESERVE_LOC_MEMORY 56/16",
               "OP_S_LD_CONST_LOC(len=12, a=0): 0c 00 00 00 02 00 00 00 14 00 00 00 ",
               "OP_ARRAY_IS_LOC", "OP_DROP",
               // each element's hidden valid = 0
               "OP_I_LD_CONST_B 0", "OP_A_LD_LOC_B 12", "OP_I_ASSIGN", "OP_I_LD_CONST_B 0",
               "OP_A_LD_LOC_B 32", "OP_I_ASSIGN", "OP_S_LD_CONST_LOC(len=4, a=52): 44 33 22 11 ",
               "OP_EXTERNAL_INIT (tag=00000009)",
               // the handles are closed when the block ends
               "OP_A_LD_LOC_B 12", "OP_CALL 43", "OP_DROP", "OP_A_LD_LOC_B 32", "OP_CALL 43",
               "OP_DROP"}));
}

TEST(Storage, DestructorsReleaseMembersFirstAndFollowTheStorage) {
    ScriptCompilation c;
    ASSERT_EQ(c.compile("variables { typedef struct { int n; FileHandle f; } W; }\n"
                        "void closeW(W w) struct W;\n"
                        "void t() { static W s; W w; }"),
              0)
        << c.messages;
    int s = c.pcode.dataOffset() - 24;
    Lines body = bodyOf(c);
    Lines tail(body.end() - std::min<size_t>(body.size(), 12), body.end());
    // Bucket order: s, then w; the member's handle is closed before its owner.
    EXPECT_EQ(tail, (Lines{"OP_A_LD_GLB " + std::to_string(s + 4), "OP_CALL 43", "OP_DROP",
                           "OP_A_LD_GLB " + std::to_string(s), "OP_CALL 206", "OP_DROP",
                           "OP_A_LD_LOC_B 4", "OP_CALL 43", "OP_DROP", "OP_A_LD_LOC_B 0",
                           "OP_CALL 206", "OP_DROP"}));
}

TEST(Storage, EnvironmentVariablesReachTheHook) {
    ScriptCompilation c(false);
    ASSERT_EQ(c.compile("envvar { int level, count; float ratio; char name[16]; }"), 0)
        << c.messages;
    EXPECT_EQ(c.parser.envvars,
              (Lines{"level:280:0:0", "count:280:0:0", "ratio:279:0:0", "name:281:0:16"}));
    // A refused declaration ends the parse without a message of its own.
    ScriptCompilation refused(false);
    refused.parser.envvarResult = -1;
    EXPECT_EQ(refused.compile("envvar { int level; int other; }"), -1);
    EXPECT_EQ(refused.messages, "");
    EXPECT_EQ(refused.parser.envvars, (Lines{"level:280:0:0"}));
}

TEST(Storage, HugeArraysAreRefusedInsteadOfOverflowing) {
    ScriptCompilation c(false);
    EXPECT_EQ(c.compile("variables { int big[0x40000000]; }"), -1);
    EXPECT_EQ(c.messages, "Error ((null), line 1): Storage of 'big' is too large.\n");
    ScriptCompilation member(false);
    EXPECT_EQ(member.compile("variables { typedef struct { int a; float b[0x7FFFFFFF]; } S; }"),
              -1);
    EXPECT_EQ(member.messages, "Error ((null), line 1): Storage of 'b' is too large.\n");
}

} // namespace
