// The program being generated: a growing p-code buffer with an optional
// insertion point, the allocation counter of variable storage and the table
// of user functions. The grammar's actions and the hook code append or insert
// through it; after parsing, patchCalls turns calls of user functions into
// direct calls, list prints the program, and the code image writer copies the
// bytes and the data size.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "PCodeOpcodes.h"

namespace pcode_detail {

// How an integer operand is encoded after each code (see emitIntOperand).
enum OperandForm : uint8_t {
    kFourBytes,   // four unaligned bytes
    kAlignedWord, // an aligned word
    kAddressWord, // an aligned word that holds a code address
    kShortOrWord, // a signed byte after the short form of the code, else an aligned word
    kLineNumber,  // OP_LINE_B or OP_LINE_W with one or two bytes, else an aligned word
};

struct OperandRule {
    uint8_t form;
    uint8_t shortCode; // for kShortOrWord
};

constexpr bool takesAlignedWord(int code) {
    if (code == OP_I_LD_CONST)
        return true;
    if (code >= OP_A_LD_LOC && code <= OP_I_LD_GLOBAL_TAG)
        return true;
    switch (code) {
    case OP_I_LD_PRE_INC_TAG:
    case OP_I_LD_PRE_DEC_TAG:
    case OP_I_LD_POST_INC_TAG:
    case OP_I_LD_POST_DEC_TAG:
    case OP_CALL:
    case OP_RESERVE_LOC_MEMORY:
    case OP_CALL_DIRECT:
    case OP_LINE:
        return true;
    default:
        break;
    }
    if (code >= OP_JUMP_IMM && code <= OP_JUMP_IMM_NZ_TMP)
        return true;
    if (code >= OP_I_LD_TAG && code <= OP_F_LD_POST_DEC_TAG && (code & 1))
        return true;
    return code >= OP_EXTERNAL_INIT && code <= OP_S_LD_CONST_GLB;
}

constexpr std::array<OperandRule, 256> buildOperandRules() {
    std::array<OperandRule, 256> rules{};
    for (int code = 0; code < 256; ++code) {
        OperandRule& rule = rules[static_cast<size_t>(code)];
        if (code == OP_I_LD_CONST || code == OP_A_LD_LOC || code == OP_I_LD_LOCAL) {
            rule.form = kShortOrWord;
            rule.shortCode = code == OP_I_LD_CONST ? OP_I_LD_CONST_B
                             : code == OP_A_LD_LOC ? OP_A_LD_LOC_B
                                                   : OP_I_LD_LOCAL_B;
        } else if (code == OP_LINE) {
            rule.form = kLineNumber;
        } else if (takesAlignedWord(code)) {
            rule.form = PCodeHasAddressWord(code) ? kAddressWord : kAlignedWord;
        } else {
            rule.form = kFourBytes;
        }
    }
    return rules;
}

inline constexpr std::array<OperandRule, 256> kOperandRules = buildOperandRules();

} // namespace pcode_detail

class PCode {
  public:
    static constexpr int kInitialCodeRoom = 1500;
    static constexpr int kCodeGrowth = 1000;
    static constexpr int kInitialFunctions = 1500;
    static constexpr int kFunctionGrowth = 1500;
    static constexpr int kNoInsertPosition = -1;

    // Why the emitter stopped taking code. Once set it stays set: further
    // additions are not made, and the compilation must fail.
    enum class Failure { None, Memory, Internal };

    // codeLimit is the most room the code buffer may grow to; a buffer that
    // cannot grow fails the emitter with "Error: Memory allocation".
    explicit PCode(int codeLimit = std::numeric_limits<int>::max());
    virtual ~PCode();

    PCode(const PCode&) = delete;
    PCode& operator=(const PCode&) = delete;

    // Prints "PCode ERROR: %s" through the message sink.
    virtual void error(const char* text);

    // Positioned additions. With p = -1 the addition goes to the insertion
    // point (which moves past it) or, when none is set, to the end; p at or
    // beyond the code size appends; any other p inserts there, and an
    // insertion point at or after p moves by the length inserted. Inserted
    // code keeps every absolute code address already written (resolved jumps,
    // OP_SWITCH, switch-table addresses, function addresses) pointing at the
    // instruction it pointed at. Each returns the position of what it added
    // (the operand itself, after any padding), or -1 when nothing was added.
    int emitOpcode(int opcode, int p = -1) {
        // Most opcodes go to the end, with room for them: no call for those.
        if (p < 0 && size_ < appendLimit_) {
            code_[size_] = static_cast<uint8_t>(opcode);
            return size_++;
        }
        return emitOpcodeAt(opcode, p);
    }
    // An integer operand for the opcode just before the place of addition, in
    // the shortest encoding: the one-byte forms of OP_I_LD_CONST, OP_A_LD_LOC
    // and OP_I_LD_LOCAL for -128..127, OP_LINE_B and OP_LINE_W for lines up to
    // 65535, an aligned word after the codes that take one, and four
    // unaligned bytes otherwise. Use emitWord for the second and later words
    // of an instruction: this looks at the byte before the place.
    int emitIntOperand(int32_t value, int p = -1) {
        // Most operands go to the end, with room for them: no call for those.
        // 0 < size_ <= appendLimit_: there is an opcode before the end.
        if (p < 0 && static_cast<unsigned>(size_ - 1) < static_cast<unsigned>(appendLimit_)) {
            using namespace pcode_detail;
            uint8_t* end = code_ + size_;
            const OperandRule rule = kOperandRules[end[-1]];
            const auto v = static_cast<uint32_t>(value);
            switch (rule.form) {
            case kShortOrWord:
                if (value >= -128 && value <= 127) {
                    end[0] = static_cast<uint8_t>(v);
                    end[-1] = rule.shortCode;
                    return size_++;
                }
                return appendAlignedWord(v);
            case kLineNumber:
                if (v <= 255) {
                    end[0] = static_cast<uint8_t>(v);
                    end[-1] = OP_LINE_B;
                    return size_++;
                }
                if (v <= 65535) {
                    end[0] = static_cast<uint8_t>(v);
                    end[1] = static_cast<uint8_t>(v >> 8);
                    end[-1] = OP_LINE_W;
                    size_ += 2;
                    return size_ - 2;
                }
                return appendAlignedWord(v);
            case kAlignedWord:
                return appendAlignedWord(v);
            case kFourBytes:
                putBytes(end, v);
                size_ += 4;
                return size_ - 4;
            default: // an address word must be noted
                break;
            }
        }
        return emitIntOperandAt(value, p);
    }
    // The float operand of OP_F_LD_CONST (IEEE single bits in an aligned
    // word). Anywhere else it is an internal error that fails the emitter.
    int emitFloatOperand(double value, int p = -1);
    // Zero padding up to a multiple of 4, then the value's low `length` bytes
    // (1 to 4), little-endian.
    int emitAlignedBytes(uint32_t value, int length, int p = -1);
    // The value's low `length` bytes (1 to 4), little-endian, unaligned.
    int emitBytes(uint32_t value, int length, int p = -1);
    int emitWord(uint32_t value, int p = -1) { return emitBytes(value, 4, p); }
    // An aligned word holding a code address (the addresses of OP_SWITCH_TABLE)
    // that later insertions keep pointing at the same instruction.
    int emitCodeAddress(int address, int p = -1);
    // The text and its terminating NUL, unaligned.
    int emitString(std::string_view text, int p = -1);

    // Overwrites the four bytes at a position; false when they lie outside.
    bool patchWord(uint32_t value, int at);
    // ORs bits into the byte at a position; with -1 into the byte before the
    // insertion point, or the last byte when none is set.
    void orOpcode(int bits, int at = -1);

    // Address of the next instruction: the insertion point, else the code size.
    int position() const { return insert_ >= 0 ? insert_ : size_; }
    // Sets the insertion point; the code size (or anything outside the code)
    // clears it.
    void setInsertPosition(int p);
    int insertPosition() const { return insert_; }

    // Turns every unresolved jump from `from` on whose word is `label` into its
    // resolved form with `target` as its word. The walk ends at the insertion
    // point when one is set: the code behind it (a for loop's increment)
    // holds no labels, and until the loop is closed its operands are not
    // aligned to the positions it occupies.
    void resolveJumps(int from, int label, int target);

    // Function table. An address of 0 or less marks a function that is
    // declared but not defined, holding minus the line of its declaration.
    void setFunction(std::string_view name, int number, int address);
    int lastFunctionNumber() const { return lastFunction_; }
    void setLastFunctionNumber(int number) { lastFunction_ = number; }
    // Hands out the next function number.
    int takeFunctionNumber() { return ++lastFunction_; }
    bool functionIsSet(int number) const;
    const std::string& functionName(int number) const;
    int functionAddress(int number) const;
    int functionTableSize() const { return static_cast<int>(functions_.size()); }

    // Variable storage. Both raise the data size to the new offset when it is
    // larger, and return the new offset.
    int alignData();
    int reserveData(int n);
    int dataOffset() const { return dataOffset_; }
    // Restores a storage mark (temporaries of a statement are released).
    void setDataOffset(int offset) { dataOffset_ = offset; }
    int dataSize() const { return dataSize_; }

    // Turns OP_CALL of user functions (numbers from firstUser) into
    // OP_CALL_DIRECT with the function's address. Returns 0, or 1 for a call
    // of a function that was never defined (reported).
    int patchCalls(int firstUser, bool listing);
    // Prints the listing.
    void list() const;
    std::string listing() const;

    // Read access for the code image writer.
    const uint8_t* code() const { return code_; }
    int codeSize() const { return size_; }

    Failure failure() const { return failure_; }
    bool failed() const { return failure_ != Failure::None; }

  private:
    struct Function {
        std::string name;
        int address = 0;
        bool set = false;
    };
    // A word that holds an absolute code address. owner is the position of
    // the opcode whose word it is (the word counts only while that opcode has
    // an address word), or -1 for a word that always holds one.
    struct AddressField {
        int at;
        int owner;
    };

    int emitOpcodeAt(int opcode, int p);
    // The rest of emitIntOperand.
    int emitIntOperandAt(int32_t value, int p);
    static void putBytes(uint8_t* at, uint32_t value) {
        at[0] = static_cast<uint8_t>(value);
        at[1] = static_cast<uint8_t>(value >> 8);
        at[2] = static_cast<uint8_t>(value >> 16);
        at[3] = static_cast<uint8_t>(value >> 24);
    }
    // Zero padding and an aligned word at the end; the caller made sure there
    // is room for 7 more bytes. Returns the position of the word.
    int appendAlignedWord(uint32_t value) {
        uint8_t* end = code_ + size_;
        const int pad = -size_ & 3;
        end[0] = end[1] = end[2] = 0;
        putBytes(end + pad, value);
        size_ += pad + 4;
        return size_ - 4;
    }
    int placeOf(int p) const {
        if (p < 0)
            return insert_ >= 0 ? insert_ : size_;
        return p >= size_ ? size_ : p;
    }
    // Makes room for n bytes at q and shifts what depends on positions;
    // returns false (and fails the emitter) when the buffer cannot grow.
    bool open(int q, int n);
    bool reserve(int64_t needed);
    int add(const uint8_t* bytes, int n, int p) {
        int q = placeOf(p);
        // Most additions are a few bytes at the end, with room for them.
        if (q == size_ && size_ < appendLimit_ && n <= 8) {
            for (int i = 0; i < n; ++i)
                code_[q + i] = bytes[i];
            size_ += n;
            return q;
        }
        return addAt(bytes, n, q);
    }
    // The rest of add: q is a place from placeOf.
    int addAt(const uint8_t* bytes, int n, int q);
    int addAlignedWord(uint32_t value, int p) {
        int q = placeOf(p);
        int pad = (4 - (q & 3)) & 3;
        uint8_t bytes[7] = {};
        for (int i = 0; i < 4; ++i)
            bytes[pad + i] = static_cast<uint8_t>(value >> (8 * i));
        if (add(bytes, pad + 4, q) < 0)
            return -1;
        return q + pad;
    }
    void shiftAddresses(int q, int n);
    void noteAddressField(int at, int owner);
    // As noteAddressField for each of them (in increasing position), at once.
    void noteAddressFields(const std::vector<AddressField>& added);
    size_t fieldIndex(int at) const;
    // The address a field holds, or the lowest value when it holds none (its
    // opcode was turned into one without an address word).
    int32_t targetOf(const AddressField& f) const {
        if ((f.owner >= 0 && !PCodeHasAddressWord(code_[f.owner])) || f.at + 4 > size_)
            return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(loadWord(code_ + f.at));
    }
    static uint32_t loadWord(const uint8_t* b) {
        return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
               static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    }
    void refreshTargetsFrom(size_t index);
    void failMemory();
    void failInternal(const char* text);
    // The word at a place; bytes outside the code count as 0.
    uint32_t wordAt(int at) const {
        if (at >= 0 && at <= size_ - 4)
            return loadWord(code_ + at);
        return wordAtEdge(at);
    }
    uint32_t wordAtEdge(int at) const;
    // The length of the instruction at k (0 <= k < size_) for the walks over
    // the code, at least 1: PCodeInstructionLength without its range checks.
    int stepAt(int k) const {
        const int rule = kPCodeLengths[code_[k]];
        int64_t end;
        if (rule > 0)
            end = int64_t{k} + rule;
        else if (rule < 0)
            end = int64_t{PCodeWordPosition(k)} - rule;
        else
            return std::max(PCodeStoredInstructionLength(code_, size_, k), 1);
        return static_cast<int>((end < size_ ? end : int64_t{size_}) - k);
    }
    void putWord(int at, uint32_t value);
    // After a change of the room, the insertion point or the failure.
    void updateAppendLimit() {
        appendLimit_ = insert_ < 0 && failure_ == Failure::None ? std::max(room_ - 8, 0) : 0;
    }
    static const std::array<int8_t, 256>& jumpWalkSteps();

    uint8_t* code_ = nullptr;
    int room_ = 0;
    int size_ = 0;
    int limit_;
    int insert_ = kNoInsertPosition;
    // While there is no insertion point and no failure, room_ - 8 (at least
    // 0), else 0: the code up to it takes 8 more bytes at the end without a
    // check of anything else.
    int appendLimit_ = 0;
    int dataOffset_ = 0;
    int dataSize_ = 0;
    int lastFunction_ = 0;
    int highestFunctionAddress_ = 0;
    std::vector<Function> functions_;
    std::vector<AddressField> addressFields_; // sorted by position
    // For each field, the highest target of it and the fields before it: an
    // insertion needs to look at the fields in front of it only when one of
    // them jumps beyond it.
    std::vector<int32_t> highestTarget_;
    Failure failure_ = Failure::None;
};
