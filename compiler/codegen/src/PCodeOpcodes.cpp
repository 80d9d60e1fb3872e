#include "PCodeOpcodes.h"

#include <algorithm>
#include <array>

namespace {

using L = PCodeLayout;
using S = PCodeShow;

struct Row {
    int code;
    PCodeOpInfo info;
};

// Codes that take no operand, in runs of consecutive codes.
struct Run {
    int first;
    std::initializer_list<const char*> names;
};

constexpr Row kRows[] = {
    {OP_I_LD_CONST, {"OP_I_LD_CONST", L::Word, S::DecimalWide}},
    {OP_F_LD_CONST, {"OP_F_LD_CONST", L::Word, S::Float}},
    {OP_A_LD_LOC, {"OP_A_LD_LOC", L::Word, S::Decimal}},
    {OP_A_LD_GLB, {"OP_A_LD_GLB", L::Word, S::Decimal}},
    {OP_I_LD_LOCAL, {"OP_I_LD_LOCAL", L::Word, S::Decimal}},
    {OP_I_LD_LOCAL_TAG, {"OP_I_LD_LOCAL", L::WordTag, S::WordTag}},
    {OP_I_LD_GLOBAL, {"OP_I_LD_GLOBAL", L::Word, S::Decimal}},
    {OP_I_LD_GLOBAL_TAG, {"OP_I_LD_GLOBAL", L::WordTag, S::WordTag}},
    {OP_CALL, {"OP_CALL", L::Word, S::Decimal}},
    {OP_RESERVE_LOC_MEMORY, {"OP_RESERVE_LOC_MEMORY", L::WordByte, S::Reserve}},
    {OP_RETURN_VAL, {"OP_RETURN_VAL", L::Byte, S::Decimal}},
    {OP_DROPN, {"OP_DROPN", L::Byte, S::Decimal}},
    {OP_CALL_DIRECT, {"OP_CALL_DIRECT", L::Word, S::Decimal}},
    {OP_JUMP_IMM, {"OP_JUMP_IMM", L::Word, S::Jump}},
    {OP_JUMP_IMM_TMP, {"OP_JUMP_IMM", L::Word, S::JumpTmp}},
    {OP_JUMP_IMM_Z, {"OP_JUMP_IMM_Z", L::Word, S::Jump}},
    {OP_JUMP_IMM_Z_TMP, {"OP_JUMP_IMM_Z", L::Word, S::JumpTmp}},
    {OP_JUMP_IMM_NZ, {"OP_JUMP_IMM_NZ", L::Word, S::Jump}},
    {OP_JUMP_IMM_NZ_TMP, {"OP_JUMP_IMM_NZ", L::Word, S::JumpTmp}},
    {OP_EXTERNAL_INIT, {"OP_EXTERNAL_INIT", L::Tag, S::ExternalInit}},
    {OP_SWITCH, {"OP_SWITCH", L::Word, S::Decimal}},
    {OP_SWITCH_TABLE, {"OP_SWITCH_TABLE", L::SwitchTable, S::SwitchTable}},
    {OP_S_LD_CONST_LOC, {"OP_S_LD_CONST_LOC", L::ConstData, S::ConstData}},
    {OP_S_LD_CONST_GLB, {"OP_S_LD_CONST_GLB", L::ConstData, S::ConstData}},
    {OP_I_LD_CONST_B, {"OP_I_LD_CONST_B", L::SignedByte, S::Decimal}},
    {OP_A_LD_LOC_B, {"OP_A_LD_LOC_B", L::SignedByte, S::Decimal}},
    {OP_I_LD_LOCAL_B, {"OP_I_LD_LOCAL_B", L::SignedByte, S::Decimal}},
    {OP_I_TO_F_N, {"OP_I_TO_F_N", L::Byte, S::Decimal}},
    {OP_F_TO_I_N, {"OP_F_TO_I_N", L::Byte, S::Decimal}},
    {OP_NOP2, {"OP_NOP2", L::Byte, S::Plain}},
    {OP_NOP3, {"OP_NOP3", L::TwoBytes, S::Plain}},
    {OP_LINE_B, {"OP_LINE_B", L::Byte, S::Decimal}},
    {OP_LINE_W, {"OP_LINE_W", L::TwoBytes, S::Decimal}},
    {OP_LINE, {"OP_LINE", L::Word, S::Decimal}},
};

const Run kPlainRuns[] = {
    {OP_NOP, {"OP_NOP"}},
    {OP_JUMP, {"OP_JUMP", "OP_JUMP_Z", "OP_JUMP_NZ"}},
    {OP_RETURN, {"OP_RETURN", "OP_END_PROG"}},
    {OP_DROP, {"OP_DROP", "OP_SWAP", "OP_DUP", "OP_DUP_2", "OP_I_TO_F", "OP_F_TO_I"}},
    {OP_I_ADD, {"OP_I_ADD",    "OP_I_SUB",   "OP_I_MUL",     "OP_I_DIV",    "OP_I_MOD",
                "OP_I_BW_AND", "OP_I_BW_OR", "OP_I_LOG_AND", "OP_I_LOG_OR", "OP_I_XOR",
                "OP_I_EQ",     "OP_I_GT",    "OP_I_GE",      "OP_I_LT",     "OP_I_LE",
                "OP_I_NE",     "OP_I_NOT",   "OP_I_POW",     "OP_I_SHIFTL", "OP_I_SHIFTR"}},
    {OP_F_ADD,
     {"OP_F_ADD", "OP_F_SUB", "OP_F_MUL", "OP_F_DIV", "OP_F_MOD", "OP_I_TO_LOG", "OP_F_TO_LOG",
      "OP_F_EQ", "OP_F_GT", "OP_F_GE", "OP_F_LT", "OP_F_LE", "OP_F_NE", "OP_F_NOT"}},
    {OP_B_ASSIGN,
     {"OP_B_ASSIGN", "OP_B_LD", "OP_B_LD_PRE_INC", "OP_B_LD_PRE_DEC", "OP_B_LD_POST_INC",
      "OP_B_LD_POST_DEC", "OP_C_LD", "OP_C_LD_PRE_INC", "OP_C_LD_PRE_DEC", "OP_C_LD_POST_INC",
      "OP_C_LD_POST_DEC"}},
    {OP_MEMCOPY, {"OP_MEMCOPY", "OP_I_BW_INV"}},
    {OP_ARRAY_INDEX, {"OP_ARRAY_INDEX", "OP_ARRAY_IS_LOC", "OP_ARRAY_REF", "OP_ARRAY_OFFSET"}},
    {OP_ARRAY_SLICE, {"OP_ARRAY_SLICE", "OP_MEMSET"}},
    {OP_D_ARRAY_CONVERT,
     {"OP_D_ARRAY_CONVERT", "OP_DEREFERENCE", "OP_SERIALIZE", "OP_DESERIALIZE"}},
    {OP_BREAK_0,
     {"OP_BREAK_0", "OP_BREAK_1", "OP_BREAK_2", "OP_BREAK_3", "OP_BREAK_4", "OP_BREAK_5",
      "OP_BREAK_6", "OP_BREAK_7", "OP_BREAK_8", "OP_BREAK_9", "OP_BREAK_A", "OP_BREAK_B",
      "OP_BREAK_C", "OP_BREAK_D", "OP_BREAK_E", "OP_BREAK_F"}},
};

// The loads and stores that come in pairs: the plain form takes no operand,
// the next (odd) code is its + TAG form with a tag word.
constexpr struct {
    int code;
    const char* name;
} kTagPairs[] = {
    {OP_I_LD_PRE_INC, "OP_I_LD_PRE_INC"},
    {OP_I_LD_PRE_DEC, "OP_I_LD_PRE_DEC"},
    {OP_I_LD_POST_INC, "OP_I_LD_POST_INC"},
    {OP_I_LD_POST_DEC, "OP_I_LD_POST_DEC"},
    {OP_I_LD, "OP_I_LD"},
    {OP_I_ASSIGN, "OP_I_ASSIGN"},
    {OP_F_ASSIGN, "OP_F_ASSIGN"},
    {OP_F_LD, "OP_F_LD"},
    {OP_F_LD_PRE_INC, "OP_F_LD_PRE_INC"},
    {OP_F_LD_PRE_DEC, "OP_F_LD_PRE_DEC"},
    {OP_F_LD_POST_INC, "OP_F_LD_POST_INC"},
    {OP_F_LD_POST_DEC, "OP_F_LD_POST_DEC"},
};

std::array<PCodeOpInfo, 256> buildTable() {
    std::array<PCodeOpInfo, 256> table;
    table.fill({nullptr, L::Unassigned, S::Plain});
    for (const Run& run : kPlainRuns) {
        int code = run.first;
        for (const char* name : run.names)
            table[code++] = {name, L::None, S::Plain};
    }
    for (const auto& pair : kTagPairs) {
        table[pair.code] = {pair.name, L::None, S::Plain};
        table[pair.code + 1] = {pair.name, L::Tag, S::Tag};
    }
    for (const Row& row : kRows)
        table[row.code] = row.info;
    return table;
}

const std::array<PCodeOpInfo, 256> kTable = buildTable();

// How long each code's instruction is, for the walks over the code: a
// positive value is the length, a negative one minus the bytes after the
// first word position, 0 a length read from the operands.
std::array<int8_t, 256> buildLengths() {
    std::array<int8_t, 256> lengths{};
    for (int code = 0; code < 256; ++code) {
        switch (kTable[code].layout) {
        case L::Byte:
        case L::SignedByte:
            lengths[code] = 2;
            break;
        case L::TwoBytes:
            lengths[code] = 3;
            break;
        case L::Word:
        case L::Tag:
            lengths[code] = -4;
            break;
        case L::WordTag:
            lengths[code] = -8;
            break;
        case L::WordByte:
            lengths[code] = -5;
            break;
        case L::SwitchTable:
        case L::ConstData:
            lengths[code] = 0;
            break;
        default: // unassigned codes and those without operands in the table
            lengths[code] = 1;
            break;
        }
    }
    return lengths;
}

uint32_t readWord(const uint8_t* code, int size, int at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        if (at + i >= 0 && at + i < size)
            value |= static_cast<uint32_t>(code[at + i]) << (8 * i);
    }
    return value;
}

} // namespace

const std::array<int8_t, 256> kPCodeLengths = buildLengths();

const PCodeOpInfo& PCodeOpInfoOf(uint8_t code) {
    return kTable[code];
}

int PCodeStoredInstructionLength(const uint8_t* code, int size, int at) {
    if (at < 0 || at >= size)
        return 0;
    const PCodeOpInfo& info = kTable[code[at]];
    int64_t word = PCodeWordPosition(at);
    int64_t end;
    switch (info.layout) {
    case L::Unassigned:
    case L::None:
        end = at + 1;
        break;
    case L::Byte:
    case L::SignedByte:
        end = at + 2;
        break;
    case L::TwoBytes:
        end = at + 3;
        break;
    case L::Word:
    case L::Tag:
        end = word + 4;
        break;
    case L::WordTag:
        end = word + 8;
        break;
    case L::WordByte:
        end = word + 5;
        break;
    case L::SwitchTable: {
        // The count comes from the code being walked: keep it from reaching
        // past the end, whatever bytes it holds.
        int64_t count = static_cast<int32_t>(readWord(code, size, static_cast<int>(word)));
        if (count < 0)
            count = 0;
        end = word + 4 + 8 * count;
        break;
    }
    case L::ConstData: {
        int64_t length = static_cast<int32_t>(readWord(code, size, static_cast<int>(word + 4)));
        if (length < 0)
            length = 0;
        end = word + 8 + length;
        break;
    }
    default:
        end = at + 1;
        break;
    }
    if (end > size)
        end = size;
    return static_cast<int>(end - at);
}
