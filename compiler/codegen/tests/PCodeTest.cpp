#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "MessageCapture.h"
#include "PCode.h"

namespace {

std::vector<uint8_t> bytes(const PCode& pc) {
    return std::vector<uint8_t>(pc.code(), pc.code() + pc.codeSize());
}

int32_t wordAt(const PCode& pc, int at) {
    int32_t value;
    std::memcpy(&value, pc.code() + at, 4); // little-endian host
    return value;
}

// The listing without its "\nPCode:\n" head.
std::string body(const PCode& pc) {
    return pc.listing().substr(std::strlen("\nPCode:\n"));
}

// prefix followed by the number (built by appending: GCC 12 warns falsely about
// a literal in front of a temporary string).
std::string numbered(const char* prefix, int n) {
    std::string s(prefix);
    s += std::to_string(n);
    return s;
}

} // namespace

TEST(PCodeOperands, ShortestEncodingByPrecedingOpcode) {
    struct Case {
        int opcode;
        int32_t value;
        std::vector<uint8_t> expected;
    } cases[] = {
        {OP_I_LD_CONST, 100, {OP_I_LD_CONST_B, 100}},
        {OP_I_LD_CONST, -128, {OP_I_LD_CONST_B, 0x80}},
        {OP_I_LD_CONST, 128, {OP_I_LD_CONST, 0, 0, 0, 128, 0, 0, 0}},
        {OP_I_LD_CONST, 200, {OP_I_LD_CONST, 0, 0, 0, 200, 0, 0, 0}},
        {OP_A_LD_LOC, -12, {OP_A_LD_LOC_B, 0xF4}},
        {OP_I_LD_LOCAL, 5, {OP_I_LD_LOCAL_B, 5}},
        {OP_A_LD_GLB, 5, {OP_A_LD_GLB, 0, 0, 0, 5, 0, 0, 0}}, // no short form
        {OP_LINE, 255, {OP_LINE_B, 255}},
        {OP_LINE, 300, {OP_LINE_W, 0x2C, 0x01}},
        {OP_LINE, 65535, {OP_LINE_W, 0xFF, 0xFF}},
        {OP_LINE, 65536, {OP_LINE, 0, 0, 0, 0, 0, 1, 0}},
        {OP_LINE, 70000, {OP_LINE, 0, 0, 0, 0x70, 0x11, 1, 0}},
        {OP_CALL, 6, {OP_CALL, 0, 0, 0, 6, 0, 0, 0}},
        {OP_I_LD_PRE_INC_TAG, 1, {OP_I_LD_PRE_INC_TAG, 0, 0, 0, 1, 0, 0, 0}},
        {OP_F_LD_POST_DEC_TAG, 1, {OP_F_LD_POST_DEC_TAG, 0, 0, 0, 1, 0, 0, 0}},
        {OP_JUMP_IMM_NZ_TMP, 9, {OP_JUMP_IMM_NZ_TMP, 0, 0, 0, 9, 0, 0, 0}},
        {OP_S_LD_CONST_LOC, 3, {OP_S_LD_CONST_LOC, 0, 0, 0, 3, 0, 0, 0}},
        // Codes without an integer word take four unaligned bytes.
        {OP_DROPN, 1, {OP_DROPN, 1, 0, 0, 0}},
        {OP_F_LD_CONST, 1, {OP_F_LD_CONST, 1, 0, 0, 0}},
        {OP_F_LD, 1, {OP_F_LD, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        PCode pc;
        pc.emitOpcode(c.opcode);
        pc.emitIntOperand(c.value);
        EXPECT_EQ(bytes(pc), c.expected) << "opcode " << c.opcode << " value " << c.value;
    }

    PCode first; // nothing precedes: four unaligned bytes
    EXPECT_EQ(first.emitIntOperand(-2), 0);
    EXPECT_EQ(bytes(first), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST(PCodeOperands, PaddingFollowsThePlaceOfAddition) {
    PCode pc;
    pc.emitOpcode(OP_I_LD_CONST);
    EXPECT_EQ(pc.emitIntOperand(100), 1);
    EXPECT_EQ(pc.emitOpcode(OP_I_LD_CONST), 2);
    EXPECT_EQ(pc.emitIntOperand(200), 4); // the word is aligned, the two bytes between are 0
    EXPECT_EQ(pc.emitAlignedBytes(0x0201, 2), 8);
    EXPECT_EQ(pc.emitBytes(0x030201, 3), 10);
    EXPECT_EQ(pc.emitString("ab"), 13);
    EXPECT_EQ(pc.emitWord(0xA1B2C3D4), 16);
    EXPECT_EQ(bytes(pc), (std::vector<uint8_t>{156, 100, 1, 0,   200, 0, 0,    0,    1,    2,
                                               1,   2,   3, 'a', 'b', 0, 0xD4, 0xC3, 0xB2, 0xA1}));
    EXPECT_EQ(pc.emitBytes(1, 5), -1); // lengths are 1 to 4
    EXPECT_EQ(pc.codeSize(), 20);
}

TEST(PCodeListing, EveryOperandForm) {
    PCode pc;
    pc.emitOpcode(OP_I_LD_CONST);
    pc.emitIntOperand(100);
    pc.emitOpcode(OP_I_LD_CONST);
    pc.emitIntOperand(200);
    pc.emitOpcode(OP_LINE);
    pc.emitIntOperand(300);
    pc.emitOpcode(OP_F_LD_CONST);
    pc.emitFloatOperand(2.5);
    pc.emitOpcode(OP_I_LD_LOCAL);
    pc.orOpcode(kOpTagBit);
    pc.emitIntOperand(-8);
    pc.emitWord(0x00100203);
    pc.emitOpcode(OP_F_LD);
    pc.orOpcode(kOpTagBit);
    pc.emitIntOperand(0x12345678);
    pc.emitOpcode(OP_EXTERNAL_INIT);
    pc.emitIntOperand(0xABCD);
    pc.emitOpcode(OP_RESERVE_LOC_MEMORY);
    pc.emitIntOperand(24);
    pc.emitBytes(16, 1);
    pc.emitOpcode(OP_JUMP_IMM_Z_TMP);
    pc.emitIntOperand(7);
    pc.emitOpcode(OP_JUMP_IMM);
    pc.emitIntOperand(0);
    pc.emitOpcode(OP_S_LD_CONST_GLB);
    pc.emitIntOperand(16);
    pc.emitWord(5);
    pc.emitString("hell");
    pc.emitOpcode(OP_DROPN);
    pc.emitBytes(3, 1);
    pc.emitOpcode(OP_NOP3);
    pc.emitBytes(0, 2);
    pc.emitOpcode(OP_SWITCH_TABLE);
    pc.emitIntOperand(2);
    pc.emitWord(1);
    pc.emitCodeAddress(8);
    pc.emitWord(5);
    pc.emitCodeAddress(11);
    pc.emitOpcode(OP_BREAK_0 + 3);
    pc.emitOpcode(OP_BREAK_0 + 12);
    pc.emitOpcode(200); // unassigned
    pc.emitOpcode(OP_I_LD_CONST);
    pc.emitIntOperand(-5);
    pc.emitOpcode(OP_CALL);
    pc.emitIntOperand(6);
    pc.emitOpcode(OP_END_PROG);

    EXPECT_EQ(pc.listing(), "\nPCode:\n"
                            "    0: OP_I_LD_CONST_B 100\n"
                            "    2: OP_I_LD_CONST  200\n"
                            "    8: OP_LINE_W 300\n"
                            "   11: OP_F_LD_CONST 2.500000\n"
                            "   16: OP_I_LD_LOCAL + TAG(00100203) -8\n"
                            "   28: OP_F_LD + TAG(12345678)\n"
                            "   36: OP_EXTERNAL_INIT (tag=0000abcd)\n"
                            "   44: OP_RESERVE_LOC_MEMORY 24/16\n"
                            "   53: *** OP_JUMP_IMM_Z 7 (TMP) ***\n"
                            "   60: OP_JUMP_IMM 0\n"
                            "   68: OP_S_LD_CONST_GLB(len=5, a=16): 68 65 6c 6c 00 \n"
                            "   85: OP_DROPN 3\n"
                            "   87: OP_NOP3\n"
                            "   90: OP_SWITCH_TABLE count=2\n"
                            "       label=1, addr=8\n"
                            "       label=5, addr=11\n"
                            "\n"
                            "  112: OP_BREAK_3\n"
                            "  113: OP_BREAK_C\n"
                            "  114: OP_???? (200)\n"
                            "  115: OP_I_LD_CONST_B -5\n"
                            "  117: OP_CALL 6\n"
                            "  124: OP_END_PROG\n");

    MessageCapture capture;
    pc.list();
    EXPECT_EQ(capture.str(), pc.listing());
}

TEST(PCodeListing, LengthsOfEveryAssignedCodeFollowTheTable) {
    // One instruction of each assigned code, each with operands that hold no
    // assigned opcode of their own, listed back with its position.
    PCode pc;
    std::vector<int> starts;
    for (int code = 0; code < 256; ++code) {
        const PCodeOpInfo& info = PCodeOpInfoOf(static_cast<uint8_t>(code));
        if (info.layout == PCodeLayout::Unassigned)
            continue;
        starts.push_back(pc.emitOpcode(code));
        switch (info.layout) {
        case PCodeLayout::Byte:
        case PCodeLayout::SignedByte:
            pc.emitBytes(3, 1);
            break;
        case PCodeLayout::TwoBytes:
            pc.emitBytes(0x0303, 2);
            break;
        case PCodeLayout::Word:
        case PCodeLayout::Tag:
            pc.emitAlignedBytes(0x03030303, 4);
            break;
        case PCodeLayout::WordTag:
            pc.emitAlignedBytes(3, 4);
            pc.emitWord(3);
            break;
        case PCodeLayout::WordByte:
            pc.emitAlignedBytes(3, 4);
            pc.emitBytes(3, 1);
            break;
        case PCodeLayout::SwitchTable:
            pc.emitAlignedBytes(1, 4);
            pc.emitWord(3);
            pc.emitWord(3);
            break;
        case PCodeLayout::ConstData:
            pc.emitAlignedBytes(3, 4);
            pc.emitWord(3);
            pc.emitBytes(0x030303, 3);
            break;
        default:
            break;
        }
    }
    std::string listing = body(pc);
    size_t at = 0;
    for (int start : starts) {
        char head[16];
        std::snprintf(head, sizeof head, "%5d: ", start);
        at = listing.find(head, at);
        ASSERT_NE(at, std::string::npos) << "no instruction at " << start;
    }
    EXPECT_EQ(listing.find("OP_????"), std::string::npos);
    EXPECT_EQ(starts.size(), 256u - 113u); // 113 unassigned codes
}

TEST(PCodePatchCalls, UserCallsBecomeDirectAndTheWalkSkipsOperandData) {
    PCode pc;
    pc.emitOpcode(OP_LINE);
    pc.emitIntOperand(12);
    pc.emitOpcode(OP_CALL);
    pc.emitIntOperand(6); // built-in
    // Constant data that looks like OP_CALL 999.
    pc.emitOpcode(OP_S_LD_CONST_GLB);
    pc.emitIntOperand(0);
    pc.emitWord(8);
    pc.emitBytes(OP_CALL, 1);
    pc.emitBytes(0, 3);
    pc.emitWord(999);
    // A switch table whose label words are 23 and 999.
    pc.emitOpcode(OP_SWITCH_TABLE);
    pc.emitIntOperand(1);
    pc.emitWord(OP_CALL);
    pc.emitCodeAddress(999);
    pc.emitOpcode(OP_CALL);
    int operand = pc.emitIntOperand(206);
    pc.emitOpcode(OP_END_PROG);
    int address = pc.position();
    pc.setFunction("f", 206, address);
    pc.emitOpcode(OP_RETURN);
    std::vector<uint8_t> before = bytes(pc);

    MessageCapture capture;
    EXPECT_EQ(pc.patchCalls(206, true), 0);
    EXPECT_EQ(capture.str(), "Patchup CALL @2: function_index=6 -> Builtin function\n"
                             "Patchup CALL @44: f (206) -> replacing with 53 @48\n");
    ASSERT_EQ(operand, 48);
    ASSERT_EQ(address, 53);
    EXPECT_EQ(pc.code()[2], OP_CALL);
    EXPECT_EQ(pc.code()[44], OP_CALL_DIRECT);
    EXPECT_EQ(wordAt(pc, 48), 53);
    // Nothing else changed.
    std::vector<uint8_t> after = bytes(pc);
    before[44] = OP_CALL_DIRECT;
    std::memcpy(&before[48], &after[48], 4);
    EXPECT_EQ(after, before);

    // Without the listing flag a successful patch-up is silent.
    PCode quiet;
    quiet.emitOpcode(OP_CALL);
    quiet.emitIntOperand(206);
    quiet.setFunction("f", 206, 8);
    capture.clear();
    EXPECT_EQ(quiet.patchCalls(206, false), 0);
    EXPECT_EQ(capture.str(), "");
}

TEST(PCodePatchCalls, DirectCallsFollowCodeInsertedInFrontOfThem) {
    // Many calls between jumps: the address words of all of them must be
    // known to the emitter after patch-up, in order among the others.
    PCode pc;
    pc.emitOpcode(OP_JUMP_IMM);
    pc.emitIntOperand(0);
    std::vector<int> calls;
    for (int i = 0; i < 300; ++i) {
        pc.emitOpcode(OP_CALL);
        calls.push_back(pc.emitIntOperand(206 + i % 3));
        if (i % 50 == 0) {
            pc.emitOpcode(OP_JUMP_IMM);
            pc.emitIntOperand(pc.position() - 8);
        }
    }
    pc.emitOpcode(OP_END_PROG);
    std::vector<int> targets;
    for (int f = 0; f < 3; ++f) {
        targets.push_back(pc.position());
        pc.setFunction(numbered("f", f), 206 + f, pc.position());
        pc.emitOpcode(OP_RETURN);
    }
    ASSERT_EQ(pc.patchCalls(206, false), 0);
    for (size_t i = 0; i < calls.size(); ++i)
        ASSERT_EQ(wordAt(pc, calls[i]), targets[i % 3]) << i;

    // Four bytes in front of everything: every direct call follows its target.
    for (int i = 0; i < 4; ++i)
        pc.emitOpcode(OP_NOP, 0);
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(pc.code()[calls[i] + 4 - 4], OP_CALL_DIRECT) << i;
        EXPECT_EQ(wordAt(pc, calls[i] + 4), targets[i % 3] + 4) << i;
    }
    EXPECT_EQ(wordAt(pc, 4 + 4), 0); // the backward jump to 0 keeps its target
}

TEST(PCodePatchCalls, DeclaredButNeverDefinedFailsNamingTheDeclarationLine) {
    PCode pc;
    pc.emitOpcode(OP_CALL);
    pc.emitIntOperand(207); // before any line instruction
    pc.emitOpcode(OP_LINE);
    pc.emitIntOperand(300);
    pc.emitOpcode(OP_CALL);
    pc.emitIntOperand(207);
    pc.setFunction("g", 207, -12);

    MessageCapture capture;
    EXPECT_EQ(pc.patchCalls(206, false), 1);
    EXPECT_EQ(capture.str(), "@0, function 'g' not defined (declared on line 12).\n");

    PCode later;
    later.emitOpcode(OP_LINE);
    later.emitIntOperand(300);
    later.emitOpcode(OP_CALL);
    later.emitIntOperand(207);
    later.setFunction("g", 207, -12);
    capture.clear();
    EXPECT_EQ(later.patchCalls(206, true), 1);
    EXPECT_EQ(capture.str(),
              "After/at line 300@3, function 'g' not defined (declared on line 12).\n");
    EXPECT_EQ(later.code()[3], OP_CALL);
}

TEST(PCodePatchCalls, NumbersNeverEnteredInTheTableFailWithoutAName) {
    for (int number : {300, 1499, 1500, 5000}) {
        PCode pc;
        pc.setFunction("f", 206, 40);
        pc.emitOpcode(OP_CALL);
        pc.emitIntOperand(206);
        pc.emitOpcode(OP_CALL);
        pc.emitIntOperand(number);
        MessageCapture capture;
        EXPECT_EQ(pc.patchCalls(206, false), 1) << number;
        EXPECT_EQ(capture.str(),
                  "@8, function number " + std::to_string(number) + " not defined.\n");
    }
}

TEST(PCodePatchCalls, UnassignedCodesAreReportedAndSkipped) {
    PCode pc;
    pc.emitOpcode(3);
    pc.emitOpcode(OP_CALL);
    pc.emitIntOperand(206);
    pc.setFunction("f", 206, 20);
    MessageCapture capture;
    EXPECT_EQ(pc.patchCalls(206, false), 0);
    EXPECT_EQ(capture.str(), "OP_? (3)) @1\n");
    EXPECT_EQ(pc.code()[1], OP_CALL_DIRECT);
}

TEST(PCodeJumps, ResolveTurnsMatchingLabelsFromAPositionOn) {
    PCode pc;
    pc.emitOpcode(OP_JUMP_IMM_Z_TMP); // before `from`: left alone
    pc.emitIntOperand(4);
    int from = pc.position();
    pc.emitOpcode(OP_JUMP_IMM_TMP);
    pc.emitIntOperand(4);
    pc.emitOpcode(OP_JUMP_IMM_NZ_TMP);
    pc.emitIntOperand(5); // another label
    // Constant data holding an unresolved jump to label 4.
    pc.emitOpcode(OP_S_LD_CONST_LOC);
    pc.emitIntOperand(0);
    pc.emitWord(8);
    pc.emitBytes(OP_JUMP_IMM_Z_TMP, 1);
    pc.emitBytes(0, 3);
    pc.emitWord(4);
    pc.emitOpcode(OP_JUMP_IMM_NZ_TMP);
    pc.emitIntOperand(4);

    pc.resolveJumps(from, 4, 77);
    EXPECT_EQ(body(pc), "    0: *** OP_JUMP_IMM_Z 4 (TMP) ***\n"
                        "    8: OP_JUMP_IMM 77\n"
                        "   16: *** OP_JUMP_IMM_NZ 5 (TMP) ***\n"
                        "   24: OP_S_LD_CONST_LOC(len=8, a=0): 63 00 00 00 04 00 00 00 \n"
                        "   44: OP_JUMP_IMM_NZ 77\n");
}

TEST(PCodeInsert, InsertionMovesAnInsertionPointBehindIt) {
    PCode pc;
    for (int i = 0; i < 12; ++i)
        pc.emitOpcode(OP_NOP);
    pc.setInsertPosition(8);
    EXPECT_EQ(pc.position(), 8);
    pc.emitOpcode(OP_DROP, 3); // before the insertion point
    EXPECT_EQ(pc.insertPosition(), 9);
    pc.emitOpcode(OP_DUP, 11); // behind it: no change
    EXPECT_EQ(pc.insertPosition(), 9);
    pc.emitOpcode(OP_SWAP); // at it: it moves past the addition
    EXPECT_EQ(pc.insertPosition(), 10);
    EXPECT_EQ(pc.code()[3], OP_DROP);
    EXPECT_EQ(pc.code()[9], OP_SWAP);
    EXPECT_EQ(pc.code()[12], OP_DUP);
    pc.emitOpcode(OP_RETURN, 1000); // beyond the end: appended
    EXPECT_EQ(pc.code()[pc.codeSize() - 1], OP_RETURN);
    EXPECT_EQ(pc.insertPosition(), 10);

    pc.orOpcode(0x80); // the byte before the insertion point
    EXPECT_EQ(pc.code()[9], OP_SWAP | 0x80);
    pc.setInsertPosition(pc.codeSize());
    EXPECT_EQ(pc.insertPosition(), PCode::kNoInsertPosition);
    pc.orOpcode(0x80); // the last byte
    EXPECT_EQ(pc.code()[pc.codeSize() - 1], OP_RETURN | 0x80);
}

// i + ((a && b) * 1.5): both int operands get their conversion group inserted
// after the && has been resolved.
TEST(PCodeInsert, ConversionGroupsKeepShortCircuitJumpsOnTheirInstruction) {
    auto convert = [](PCode& pc, int at) {
        pc.emitOpcode(OP_I_TO_F, at);
        pc.emitOpcode(OP_NOP3, at + 1);
        pc.emitBytes(0, 2, at + 2);
    };
    PCode pc;
    pc.emitOpcode(OP_I_LD_LOCAL);
    pc.emitIntOperand(-4);
    int iEnd = pc.position();
    pc.emitOpcode(OP_I_LD_LOCAL);
    pc.emitIntOperand(-8);
    pc.emitOpcode(OP_I_TO_LOG);
    pc.emitOpcode(OP_DUP);
    pc.emitOpcode(OP_JUMP_IMM_Z);
    int placeholder = pc.emitIntOperand(0);
    pc.emitOpcode(OP_I_LD_LOCAL);
    pc.emitIntOperand(-12);
    pc.emitOpcode(OP_I_LOG_AND);
    int andEnd = pc.position();
    pc.patchWord(andEnd, placeholder);
    pc.emitOpcode(OP_F_LD_CONST);
    pc.emitFloatOperand(1.5);
    convert(pc, andEnd); // at the jump's target: the jump lands on the conversion
    pc.emitOpcode(OP_F_MUL);
    convert(pc, iEnd); // before the jump: its target moves with the code
    pc.emitOpcode(OP_F_ADD);

    EXPECT_EQ(body(pc), "    0: OP_I_LD_LOCAL_B -4\n"
                        "    2: OP_I_TO_F\n"
                        "    3: OP_NOP3\n"
                        "    6: OP_I_LD_LOCAL_B -8\n"
                        "    8: OP_I_TO_LOG\n"
                        "    9: OP_DUP\n"
                        "   10: OP_JUMP_IMM_Z 19\n"
                        "   16: OP_I_LD_LOCAL_B -12\n"
                        "   18: OP_I_LOG_AND\n"
                        "   19: OP_I_TO_F\n"
                        "   20: OP_NOP3\n"
                        "   23: OP_F_LD_CONST 1.500000\n"
                        "   28: OP_F_MUL\n"
                        "   29: OP_F_ADD\n");
    EXPECT_FALSE(pc.failed());
}

// for (; i < n; i += a && b, i += 1000) { line; g; drop; if-jump } as the
// statement actions lay it out: the body goes in front of the increment.
TEST(PCodeInsert, ForLoopBodyInFrontOfTheIncrementKeepsItsJumpsAndAlignment) {
    PCode pc;
    int start = pc.position();
    pc.emitOpcode(OP_I_LD_LOCAL);
    pc.emitIntOperand(-4);
    pc.emitOpcode(OP_I_LD_LOCAL);
    pc.emitIntOperand(-8);
    pc.emitOpcode(OP_I_LT);
    pc.emitOpcode(OP_JUMP_IMM_Z_TMP);
    pc.emitIntOperand(1); // end label
    int incStart = pc.position();
    pc.emitOpcode(OP_I_LD_LOCAL);
    pc.emitIntOperand(-12);
    pc.emitOpcode(OP_I_TO_LOG);
    pc.emitOpcode(OP_DUP);
    pc.emitOpcode(OP_JUMP_IMM_Z);
    int placeholder = pc.emitIntOperand(0);
    pc.emitOpcode(OP_I_LD_LOCAL);
    pc.emitIntOperand(-16);
    pc.emitOpcode(OP_I_LOG_AND);
    pc.patchWord(pc.position(), placeholder);
    pc.emitOpcode(OP_I_LD_CONST);
    pc.emitIntOperand(1000);
    pc.emitOpcode(OP_I_ADD);
    int incLength = pc.position() - incStart;

    pc.setInsertPosition(incStart);
    pc.emitOpcode(OP_LINE);
    pc.emitIntOperand(5);
    int bodyStart = pc.position();
    pc.emitOpcode(OP_I_LD_GLOBAL);
    pc.emitIntOperand(0x100);
    pc.emitOpcode(OP_DROP);
    pc.emitOpcode(OP_JUMP_IMM_TMP);
    pc.emitIntOperand(2);
    pc.emitOpcode(OP_DROP);
    pc.resolveJumps(bodyStart, 2, pc.position());

    // Filler so that the increment keeps its position modulo 4.
    switch ((pc.position() - incStart) % 4) {
    case 1:
        pc.emitOpcode(OP_NOP3);
        pc.emitBytes(0, 2);
        break;
    case 2:
        pc.emitOpcode(OP_NOP2);
        pc.emitBytes(0, 1);
        break;
    case 3:
        pc.emitOpcode(OP_NOP);
        break;
    }
    pc.setInsertPosition(pc.position() + incLength);
    pc.emitOpcode(OP_JUMP_IMM);
    pc.emitIntOperand(start);
    pc.resolveJumps(start, 1, pc.position());

    EXPECT_EQ(body(pc), "    0: OP_I_LD_LOCAL_B -4\n"
                        "    2: OP_I_LD_LOCAL_B -8\n"
                        "    4: OP_I_LT\n"
                        "    5: OP_JUMP_IMM_Z 60\n"
                        "   12: OP_LINE_B 5\n"
                        "   14: OP_I_LD_GLOBAL 256\n"
                        "   20: OP_DROP\n"
                        "   21: OP_JUMP_IMM 29\n"
                        "   28: OP_DROP\n"
                        "   29: OP_NOP3\n"
                        "   32: OP_I_LD_LOCAL_B -12\n"
                        "   34: OP_I_TO_LOG\n"
                        "   35: OP_DUP\n"
                        "   36: OP_JUMP_IMM_Z 47\n"
                        "   44: OP_I_LD_LOCAL_B -16\n"
                        "   46: OP_I_LOG_AND\n"
                        "   47: OP_I_LD_CONST  1000\n"
                        "   52: OP_I_ADD\n"
                        "   53: OP_JUMP_IMM 0\n");
}

TEST(PCodeInsert, ResolvingInsideALoopBodyLeavesTheUnalignedIncrementAlone) {
    PCode pc;
    pc.emitOpcode(OP_I_LD_GLOBAL);
    pc.emitIntOperand(0);
    int incStart = pc.position();
    pc.emitOpcode(OP_I_LD_GLOBAL);
    pc.emitIntOperand(0x63000000); // its last byte is the code of OP_JUMP_IMM_Z_TMP
    pc.emitOpcode(OP_I_LD_CONST);
    pc.emitIntOperand(1000);
    pc.setInsertPosition(incStart);
    pc.emitOpcode(OP_DROP);
    std::vector<uint8_t> before = bytes(pc);

    // One byte of body moved the increment off its alignment: read from the
    // body on, its bytes would decode as OP_JUMP_IMM_Z_TMP with label 256000.
    pc.resolveJumps(incStart, 256000, 77);
    EXPECT_EQ(bytes(pc), before);

    pc.emitOpcode(OP_NOP3);
    pc.emitBytes(0, 2);
    pc.setInsertPosition(pc.position() + 16);
    EXPECT_EQ(body(pc), "    0: OP_I_LD_GLOBAL 0\n"
                        "    8: OP_DROP\n"
                        "    9: OP_NOP3\n"
                        "   12: OP_I_LD_GLOBAL 1660944384\n"
                        "   20: OP_I_LD_CONST  1000\n");
}

TEST(PCodeInsert, JumpsFromInFrontFollowTargetsBeyondTheInsertion) {
    PCode pc;
    pc.emitOpcode(OP_JUMP_IMM_NZ);
    int placeholder = pc.emitIntOperand(0);
    pc.emitOpcode(OP_JUMP_IMM);
    pc.emitIntOperand(0); // backward: stays
    for (int i = 0; i < 4; ++i)
        pc.emitOpcode(OP_NOP);
    int end = pc.emitOpcode(OP_END_PROG);
    pc.patchWord(end, placeholder); // the placeholder gets its target late
    for (int i = 0; i < 4; ++i)
        pc.emitOpcode(OP_DROP, 16);
    EXPECT_EQ(body(pc), "    0: OP_JUMP_IMM_NZ 24\n"
                        "    8: OP_JUMP_IMM 0\n"
                        "   16: OP_DROP\n"
                        "   17: OP_DROP\n"
                        "   18: OP_DROP\n"
                        "   19: OP_DROP\n"
                        "   20: OP_NOP\n"
                        "   21: OP_NOP\n"
                        "   22: OP_NOP\n"
                        "   23: OP_NOP\n"
                        "   24: OP_END_PROG\n");
}

TEST(PCodeInsert, SwitchAddressesAndFunctionAddressesFollowInsertedCode) {
    PCode pc;
    pc.emitOpcode(OP_NOP);
    pc.emitOpcode(OP_NOP);
    pc.emitOpcode(OP_SWITCH);
    pc.emitIntOperand(16);
    pc.emitOpcode(OP_JUMP_IMM_TMP);
    pc.emitIntOperand(12); // a label, not an address
    pc.emitOpcode(OP_SWITCH_TABLE);
    pc.emitIntOperand(1);
    pc.emitWord(7); // case value
    pc.emitCodeAddress(1);
    pc.setFunction("f", 206, 16);
    pc.setFunction("g", 207, -3);

    pc.emitOpcode(OP_DROP, 0);
    pc.emitOpcode(OP_NOP2, 0);
    pc.emitBytes(0, 1, 1);
    pc.emitOpcode(OP_DROP, 0); // 4 bytes at 0 keep the alignment
    EXPECT_EQ(body(pc), "    0: OP_DROP\n"
                        "    1: OP_NOP2\n"
                        "    3: OP_DROP\n"
                        "    4: OP_NOP\n"
                        "    5: OP_NOP\n"
                        "    6: OP_SWITCH 20\n"
                        "   12: *** OP_JUMP_IMM 12 (TMP) ***\n"
                        "   20: OP_SWITCH_TABLE count=1\n"
                        "       label=7, addr=5\n"
                        "\n");
    EXPECT_EQ(pc.functionAddress(206), 20);
    EXPECT_EQ(pc.functionAddress(207), -3);
}

TEST(PCodeFailure, ABufferThatCannotGrowFailsTheEmitterOnce) {
    MessageCapture capture;
    PCode pc(1600);
    for (int i = 0; i < 1600; ++i)
        ASSERT_EQ(pc.emitOpcode(i % 7), i);
    EXPECT_FALSE(pc.failed());
    EXPECT_EQ(pc.emitOpcode(OP_NOP), -1);
    EXPECT_EQ(pc.failure(), PCode::Failure::Memory);
    EXPECT_EQ(capture.str(), "Error: Memory allocation\n");
    // Sticky: nothing more is taken, not even what would fit.
    EXPECT_EQ(pc.emitString("x", 0), -1);
    EXPECT_EQ(pc.codeSize(), 1600);
    EXPECT_EQ(capture.str(), "Error: Memory allocation\n");
    EXPECT_EQ(pc.patchCalls(206, false), 1);
}

TEST(PCodeFailure, LargeProgramsGrowPastTheInitialRoom) {
    PCode pc;
    std::string text(3000, 'q');
    for (int i = 0; i < 40; ++i)
        pc.emitString(text);
    pc.emitOpcode(OP_END_PROG, 5);
    EXPECT_FALSE(pc.failed());
    ASSERT_EQ(pc.codeSize(), 40 * 3001 + 1);
    EXPECT_EQ(pc.code()[5], OP_END_PROG);
    EXPECT_EQ(pc.code()[3001 * 40], 0);
    EXPECT_EQ(pc.code()[3001 * 40 - 1], 'q');
}

TEST(PCodeFailure, MisplacedFloatOperandIsAnInternalErrorNotAnExit) {
    MessageCapture capture;
    PCode first;
    EXPECT_EQ(first.emitFloatOperand(1.0), -1);
    EXPECT_EQ(first.failure(), PCode::Failure::Internal);
    EXPECT_EQ(capture.str(), "PCode ERROR: Impossible opcode position for add_float_const_opt");

    capture.clear();
    PCode second;
    second.emitOpcode(OP_I_LD_CONST);
    EXPECT_EQ(second.emitFloatOperand(1.0), -1);
    EXPECT_TRUE(second.failed());
    EXPECT_EQ(capture.str(), "PCode ERROR: Bad opcode for add_float_const_opt");
    EXPECT_EQ(second.emitOpcode(OP_NOP), -1);
    EXPECT_EQ(second.codeSize(), 1);
}

TEST(PCodeTables, FunctionTableGrowsAndDataAllocationRaisesTheSize) {
    PCode pc;
    EXPECT_EQ(pc.functionTableSize(), 1500);
    pc.setFunction("far", 3000, 12);
    EXPECT_EQ(pc.functionTableSize(), 4500);
    EXPECT_EQ(pc.functionName(3000), "far");
    EXPECT_EQ(pc.functionAddress(3000), 12);
    EXPECT_FALSE(pc.functionIsSet(2999));
    EXPECT_EQ(pc.functionName(2999), "");

    pc.setLastFunctionNumber(205);
    EXPECT_EQ(pc.takeFunctionNumber(), 206);
    EXPECT_EQ(pc.takeFunctionNumber(), 207);

    EXPECT_EQ(pc.reserveData(5), 5);
    EXPECT_EQ(pc.alignData(), 8);
    EXPECT_EQ(pc.reserveData(12), 20);
    pc.setDataOffset(8); // a storage mark restored
    EXPECT_EQ(pc.dataSize(), 20);
    EXPECT_EQ(pc.reserveData(4), 12);
    EXPECT_EQ(pc.dataSize(), 20);
}

// Long programs: the walks step over most of the code without looking at each
// instruction's operands, so the line of a failed call and the jumps to
// resolve must be found far from the end as well as close to it.
TEST(PCodePatchCalls, AFailedCallNamesTheLastLineInAnyFormFarFromTheEnd) {
    struct Case {
        int line;
        const char* form;
    };
    const Case cases[] = {{200, "OP_LINE_B"}, {300, "OP_LINE_W"}, {70000, "OP_LINE"}};
    for (const Case& c : cases) {
        for (int padding : {0, 40}) {
            PCode pc;
            pc.emitOpcode(OP_LINE);
            pc.emitIntOperand(9); // an earlier line
            pc.emitOpcode(OP_I_LD_GLOBAL);
            pc.emitIntOperand(1000);
            pc.emitOpcode(OP_LINE);
            pc.emitIntOperand(c.line);
            ASSERT_NE(body(pc).find(c.form), std::string::npos) << c.form;
            for (int i = 0; i < padding; ++i) {
                pc.emitOpcode(OP_I_LD_CONST);
                pc.emitIntOperand(i); // the byte form; a few hold the code of OP_CALL
            }
            const int call = pc.emitOpcode(OP_CALL);
            pc.emitIntOperand(207);
            for (int i = 0; i < padding; ++i)
                pc.emitOpcode(OP_I_ADD);
            pc.setFunction("g", 207, -12);
            MessageCapture capture;
            EXPECT_EQ(pc.patchCalls(206, false), 1) << c.form << " " << padding;
            EXPECT_EQ(capture.str(), "After/at line " + std::to_string(c.line) + "@" +
                                         std::to_string(call) +
                                         ", function 'g' not defined (declared on line 12).\n")
                << c.form << " " << padding;
        }
    }
}

TEST(PCodeJumps, ResolveFindsTheJumpsOfALongProgramAndOnlyThose) {
    PCode pc;
    std::vector<int> jumps;
    std::vector<int> labels;
    std::vector<int> operands;
    for (int i = 0; i < 30; ++i) {
        pc.emitOpcode(OP_LINE);
        pc.emitIntOperand(1000 + i);
        pc.emitOpcode(OP_I_LD_CONST);
        // A byte operand that looks like a jump.
        operands.push_back(pc.emitIntOperand(OP_JUMP_IMM_TMP));
        pc.emitOpcode(OP_I_LD_GLOBAL);
        pc.emitIntOperand(0x65636361); // word bytes that look like jumps
        jumps.push_back(pc.emitOpcode(i % 3 == 0 ? OP_JUMP_IMM_Z_TMP : OP_JUMP_IMM_TMP));
        labels.push_back(4 + i % 2);
        pc.emitIntOperand(labels.back());
    }
    pc.resolveJumps(0, 4, 99);
    for (size_t i = 0; i < jumps.size(); ++i) {
        const int code = pc.code()[jumps[i]];
        const int word = wordAt(pc, PCodeWordPosition(jumps[i]));
        if (labels[i] == 4) {
            EXPECT_TRUE(code == OP_JUMP_IMM || code == OP_JUMP_IMM_Z) << i;
            EXPECT_EQ(word, 99) << i;
        } else {
            EXPECT_TRUE(PCodeIsUnresolvedJump(code)) << i;
            EXPECT_EQ(word, 5) << i;
        }
        EXPECT_EQ(pc.code()[operands[i]], OP_JUMP_IMM_TMP) << i; // operands are left alone
    }
}

TEST(PCodeInsert, InsertedBytesMoveShortAndLongTailsAlike) {
    // Tails on both sides of the length that moves without a call, and a
    // place close to the end of the buffer's room.
    for (int prefix : {3, 1460}) {
        for (int tail : {5, 31, 32, 33, 60}) {
            PCode pc;
            std::vector<uint8_t> expected;
            for (int i = 0; i < prefix; ++i) {
                pc.emitBytes(static_cast<uint32_t>(i & 0x3F), 1);
                expected.push_back(static_cast<uint8_t>(i & 0x3F));
            }
            for (int i = 0; i < tail; ++i)
                pc.emitBytes(static_cast<uint32_t>(0x80 + i), 1);
            pc.setInsertPosition(prefix);
            for (int i = 0; i < 5; ++i) {
                pc.emitBytes(0xF0u + static_cast<uint32_t>(i), 1 + i % 2);
                expected.push_back(static_cast<uint8_t>(0xF0 + i));
                if (i % 2)
                    expected.push_back(0);
            }
            for (int i = 0; i < tail; ++i)
                expected.push_back(static_cast<uint8_t>(0x80 + i));
            EXPECT_EQ(bytes(pc), expected) << prefix << " " << tail;
            EXPECT_EQ(pc.insertPosition(), prefix + 7) << prefix << " " << tail;
        }
    }
}

TEST(PCodeInsert, ManyAddressFieldsFollowInsertionsAnywhereAmongThem) {
    // Jumps back to 0 and forward to the end, and switch addresses between
    // them: an insertion in the middle moves the fields behind it, and the
    // targets beyond it on both sides.
    PCode pc;
    pc.emitOpcode(OP_NOP);
    std::vector<int> back;
    std::vector<int> forward;
    std::vector<int> table;
    for (int i = 0; i < 60; ++i) {
        pc.emitOpcode(OP_JUMP_IMM);
        back.push_back(pc.emitIntOperand(0));
        forward.push_back(pc.emitOpcode(OP_JUMP_IMM_NZ_TMP));
        pc.emitIntOperand(7);
        table.push_back(pc.emitCodeAddress(1));
    }
    const int end = pc.position();
    pc.resolveJumps(0, 7, end);
    for (int& f : forward)
        f = PCodeWordPosition(f);
    for (int round = 0; round < 3; ++round) {
        const int slot = round == 0 ? 58 : round == 1 ? 30 : 2;
        const int at = table[slot] + 4; // behind a switch address
        pc.emitBytes(0, 4, at);
        for (int i = 0; i < 60; ++i) {
            if (back[i] >= at)
                back[i] += 4;
            if (forward[i] >= at)
                forward[i] += 4;
            if (table[i] >= at)
                table[i] += 4;
        }
        const int target = end + 4 * (round + 1);
        for (int i = 0; i < 60; ++i) {
            EXPECT_EQ(wordAt(pc, back[i]), 0) << round << " " << i;
            EXPECT_EQ(wordAt(pc, forward[i]), target) << round << " " << i;
            EXPECT_EQ(wordAt(pc, table[i]), 1) << round << " " << i;
        }
    }
    // A placeholder that gets its address late still follows later insertions.
    pc.patchWord(static_cast<uint32_t>(pc.codeSize()), table[40]);
    const int last = pc.codeSize();
    pc.emitBytes(0, 4, table[40] - 4);
    EXPECT_EQ(wordAt(pc, table[40] + 4), last + 4);
}
