// The p-code instruction set: the contract with the device's interpreter.
// One table gives every code its listing name and operand layout; the length
// of an instruction, the listing, the call patch-up and the jump resolution
// all read it.
#pragma once
#include <array>
#include <cstdint>

enum PCodeOpcode : uint8_t {
    OP_NOP = 0,
    OP_I_LD_CONST = 1,
    OP_F_LD_CONST = 2,
    OP_A_LD_LOC = 4,
    OP_A_LD_GLB = 5,
    OP_I_LD_LOCAL = 6,
    OP_I_LD_LOCAL_TAG = 7,
    OP_I_LD_GLOBAL = 8,
    OP_I_LD_GLOBAL_TAG = 9,
    OP_I_LD_PRE_INC = 10,
    OP_I_LD_PRE_INC_TAG = 11,
    OP_I_LD_PRE_DEC = 12,
    OP_I_LD_PRE_DEC_TAG = 13,
    OP_I_LD_POST_INC = 14,
    OP_I_LD_POST_INC_TAG = 15,
    OP_I_LD_POST_DEC = 16,
    OP_I_LD_POST_DEC_TAG = 17,
    OP_JUMP = 20,
    OP_JUMP_Z = 21,
    OP_JUMP_NZ = 22,
    OP_CALL = 23,
    OP_RETURN = 24,
    OP_END_PROG = 25,
    OP_RESERVE_LOC_MEMORY = 26,
    OP_RETURN_VAL = 27,
    OP_DROPN = 28,
    OP_CALL_DIRECT = 29,
    OP_DROP = 30,
    OP_SWAP = 31,
    OP_DUP = 32,
    OP_DUP_2 = 33,
    OP_I_TO_F = 34,
    OP_F_TO_I = 35,
    OP_I_ADD = 40,
    OP_I_SUB = 41,
    OP_I_MUL = 42,
    OP_I_DIV = 43,
    OP_I_MOD = 44,
    OP_I_BW_AND = 45,
    OP_I_BW_OR = 46,
    OP_I_LOG_AND = 47,
    OP_I_LOG_OR = 48,
    OP_I_XOR = 49,
    OP_I_EQ = 50,
    OP_I_GT = 51,
    OP_I_GE = 52,
    OP_I_LT = 53,
    OP_I_LE = 54,
    OP_I_NE = 55,
    OP_I_NOT = 56,
    OP_I_POW = 57,
    OP_I_SHIFTL = 58,
    OP_I_SHIFTR = 59,
    OP_F_ADD = 60,
    OP_F_SUB = 61,
    OP_F_MUL = 62,
    OP_F_DIV = 63,
    OP_F_MOD = 64,
    OP_I_TO_LOG = 65,
    OP_F_TO_LOG = 66,
    OP_F_EQ = 67,
    OP_F_GT = 68,
    OP_F_GE = 69,
    OP_F_LT = 70,
    OP_F_LE = 71,
    OP_F_NE = 72,
    OP_F_NOT = 73,
    OP_JUMP_IMM = 96,
    OP_JUMP_IMM_TMP = 97, // unresolved: the word is a label number
    OP_JUMP_IMM_Z = 98,
    OP_JUMP_IMM_Z_TMP = 99,
    OP_JUMP_IMM_NZ = 100,
    OP_JUMP_IMM_NZ_TMP = 101,
    OP_B_ASSIGN = 102,
    OP_B_LD = 103,
    OP_B_LD_PRE_INC = 104,
    OP_B_LD_PRE_DEC = 105,
    OP_B_LD_POST_INC = 106,
    OP_B_LD_POST_DEC = 107,
    OP_C_LD = 108,
    OP_C_LD_PRE_INC = 109,
    OP_C_LD_PRE_DEC = 110,
    OP_C_LD_POST_INC = 111,
    OP_C_LD_POST_DEC = 112,
    OP_I_LD = 114,
    OP_I_LD_TAG = 115,
    OP_I_ASSIGN = 116,
    OP_I_ASSIGN_TAG = 117,
    OP_F_ASSIGN = 118,
    OP_F_ASSIGN_TAG = 119,
    OP_F_LD = 120,
    OP_F_LD_TAG = 121,
    OP_F_LD_PRE_INC = 122,
    OP_F_LD_PRE_INC_TAG = 123,
    OP_F_LD_PRE_DEC = 124,
    OP_F_LD_PRE_DEC_TAG = 125,
    OP_F_LD_POST_INC = 126,
    OP_F_LD_POST_INC_TAG = 127,
    OP_F_LD_POST_DEC = 128,
    OP_F_LD_POST_DEC_TAG = 129,
    OP_EXTERNAL_INIT = 130,
    OP_SWITCH = 131,
    OP_SWITCH_TABLE = 132,
    OP_S_LD_CONST_LOC = 133,
    OP_S_LD_CONST_GLB = 134,
    OP_MEMCOPY = 137,
    OP_I_BW_INV = 138,
    OP_ARRAY_INDEX = 150,
    OP_ARRAY_IS_LOC = 151,
    OP_ARRAY_REF = 152,
    OP_ARRAY_OFFSET = 153,
    OP_I_LD_CONST_B = 156,
    OP_A_LD_LOC_B = 157,
    OP_I_LD_LOCAL_B = 158,
    OP_ARRAY_SLICE = 159,
    OP_MEMSET = 160,
    OP_I_TO_F_N = 161,
    OP_F_TO_I_N = 162,
    OP_NOP2 = 163,
    OP_NOP3 = 164,
    OP_D_ARRAY_CONVERT = 165,
    OP_DEREFERENCE = 166,
    OP_SERIALIZE = 167,
    OP_DESERIALIZE = 168,
    OP_LINE_B = 237,
    OP_LINE_W = 238,
    OP_LINE = 239,
    OP_BREAK_0 = 240,
    OP_BREAK_F = 255,
};

// Bit that turns an opcode into its + TAG form, or a resolved jump into its
// unresolved form (PCode::orOpcode).
constexpr int kOpTagBit = 1;
constexpr int kOpUnresolvedBit = 1;

// What follows the opcode byte. "Word" is a 32-bit little-endian value at the
// next multiple of 4 counted from the start of the code, with zero bytes
// between; byte and two-byte operands follow the opcode unaligned.
enum class PCodeLayout : uint8_t {
    Unassigned,
    None,
    Byte,        // one byte (also the filler byte of OP_NOP2)
    SignedByte,  // one signed byte
    TwoBytes,    // two bytes, little-endian (also the filler bytes of OP_NOP3)
    Word,        // one word
    Tag,         // one tag word
    WordTag,     // a word, then a tag word
    WordByte,    // a word, then one byte
    SwitchTable, // a word count n, then n pairs {label word, address word}
    ConstData,   // word a, word length L, then L bytes
};

// How the listing shows the operands.
enum class PCodeShow : uint8_t {
    Plain,        // the name only
    Decimal,      // name " %d"
    DecimalWide,  // name "  %d" (OP_I_LD_CONST)
    Float,        // name " %f"
    Jump,         // name " %d"
    JumpTmp,      // "*** " name " %d (TMP) ***"
    Tag,          // name " + TAG(%08x)"
    WordTag,      // name " + TAG(%08x) %d"
    ExternalInit, // name " (tag=%08x)"
    Reserve,      // name " %d/%d"
    SwitchTable,  // name " count=%d\n", then "       label=%d, addr=%d\n" per pair
    ConstData,    // name "(len=%d, a=%d): ", then "%02x " per data byte
};

struct PCodeOpInfo {
    const char* name; // without " + TAG"; null for an unassigned code
    PCodeLayout layout;
    PCodeShow show;
};

const PCodeOpInfo& PCodeOpInfoOf(uint8_t code);

// Aligned position of the first word operand of an instruction at `at`.
constexpr int PCodeWordPosition(int at) {
    return (at + 1 + 3) & ~3;
}

// The length an opcode alone fixes, for the walks over the code: n > 0 for n
// bytes, -n for n bytes from the aligned word position on, 0 for the
// instructions that hold their own length (switch tables, constant data).
extern const std::array<int8_t, 256> kPCodeLengths;

// The length of an instruction that holds its own length (see below).
int PCodeStoredInstructionLength(const uint8_t* code, int size, int at);

// Length in bytes of the instruction at `at` in code of `size` bytes, by the
// table; an unassigned code counts 1. Operands read beyond the end count as
// 0, and the length never runs past the end of the code.
inline int PCodeInstructionLength(const uint8_t* code, int size, int at) {
    if (at < 0 || at >= size)
        return 0;
    const int rule = kPCodeLengths[code[at]];
    if (rule == 0)
        return PCodeStoredInstructionLength(code, size, at);
    int64_t end = rule > 0 ? int64_t{at} + rule : int64_t{PCodeWordPosition(at)} - rule;
    return static_cast<int>((end < size ? end : int64_t{size}) - at);
}

// Does the word of this code hold an absolute code address (resolved jumps,
// OP_SWITCH, OP_CALL_DIRECT)?
constexpr bool PCodeHasAddressWord(int code) {
    return code == OP_JUMP_IMM || code == OP_JUMP_IMM_Z || code == OP_JUMP_IMM_NZ ||
           code == OP_SWITCH || code == OP_CALL_DIRECT;
}

constexpr bool PCodeIsUnresolvedJump(int code) {
    return code == OP_JUMP_IMM_TMP || code == OP_JUMP_IMM_Z_TMP || code == OP_JUMP_IMM_NZ_TMP;
}
