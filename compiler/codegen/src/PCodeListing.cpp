// The two walks over the finished program: the call patch-up and the listing.
#include <algorithm>
#include <array>
#include <bit>

#include "PCode.h"
#include "ScMessages.h"
#include "ScText.h"

using sctext::appendf;

namespace {

// What the call patch-up does with each code: most codes it only steps over.
enum class PatchStep : uint8_t { Skip, Unassigned, Look };

std::array<PatchStep, 256> buildPatchSteps() {
    std::array<PatchStep, 256> steps{};
    for (int code = 0; code < 256; ++code) {
        if (PCodeOpInfoOf(static_cast<uint8_t>(code)).layout == PCodeLayout::Unassigned)
            steps[code] = PatchStep::Unassigned;
        else if (code == OP_LINE_B || code == OP_LINE_W || code == OP_LINE || code == OP_CALL)
            steps[code] = PatchStep::Look;
    }
    return steps;
}

// Built on first use: the opcode table lives in another file, whose static
// initialisation need not have run before this file's.
const std::array<PatchStep, 256>& patchSteps() {
    static const std::array<PatchStep, 256> steps = buildPatchSteps();
    return steps;
}

// The step of each code for the fast part of the patch-up's walk, as in
// kPCodeLengths for the codes it only steps over, and the same plus
// kLineMark (minus it for OP_LINE) for the line instructions, whose place the
// walk notes; 0 for the others and for the codes that hold their own length.
constexpr int kLineMark = 64;

const std::array<int8_t, 256>& fastSteps() {
    static const std::array<int8_t, 256> steps = [] {
        std::array<int8_t, 256> s{};
        for (int code = 0; code < 256; ++code) {
            if (patchSteps()[code] == PatchStep::Skip)
                s[code] = kPCodeLengths[code];
        }
        s[OP_LINE_B] = static_cast<int8_t>(kLineMark + kPCodeLengths[OP_LINE_B]);
        s[OP_LINE_W] = static_cast<int8_t>(kLineMark + kPCodeLengths[OP_LINE_W]);
        s[OP_LINE] = static_cast<int8_t>(kPCodeLengths[OP_LINE] - kLineMark);
        return s;
    }();
    return steps;
}

} // namespace

int PCode::patchCalls(int firstUser, bool listing) {
    if (failed())
        return 1;
    // The last line instruction before the place, or -1: its line is read
    // only for a message.
    int lineAt = -1;
    auto reportLine = [&] {
        if (lineAt < 0)
            return;
        int line;
        if (code_[lineAt] == OP_LINE_B)
            line = lineAt + 1 < size_ ? code_[lineAt + 1] : 0;
        else if (code_[lineAt] == OP_LINE_W)
            line = lineAt + 2 < size_ ? code_[lineAt + 1] | code_[lineAt + 2] << 8 : 0;
        else
            line = static_cast<int32_t>(wordAt(PCodeWordPosition(lineAt)));
        callback_printf("After/at line %d", line);
    };
    // The address words of the direct calls, in code order, noted all at once.
    std::vector<AddressField> patched;
    const std::array<PatchStep, 256>& steps = patchSteps();
    const std::array<int8_t, 256>& fast = fastSteps();
    // No step from below size_ - 16 reaches the end of the code: there the
    // lengths need no clipping.
    const int fastEnd = size_ - 16;
    // A local copy: the compiler cannot know that stores into the code leave
    // the pointer alone. Nothing here moves the code.
    const uint8_t* bytes = code_;
    for (int k = 0;;) {
        while (k < fastEnd) {
            int step = fast[bytes[k]];
            if (step > 0) {
                if (step > kLineMark) {
                    lineAt = k;
                    step -= kLineMark;
                }
                k += step;
            } else if (step < 0) {
                if (step < -kLineMark) {
                    lineAt = k;
                    step += kLineMark;
                }
                k = PCodeWordPosition(k) - step;
            } else {
                break;
            }
        }
        if (k >= size_)
            break;
        int code = bytes[k];
        const PatchStep step = steps[code];
        if (step == PatchStep::Skip) {
            k += stepAt(k);
            continue;
        }
        if (step == PatchStep::Unassigned) {
            callback_printf("OP_? (%d)) @%d\n", code, k + 1);
            ++k;
            continue;
        }
        int at = PCodeWordPosition(k);
        switch (code) {
        case OP_LINE_B:
        case OP_LINE_W:
        case OP_LINE:
            lineAt = k;
            break;
        case OP_CALL: {
            int number = static_cast<int32_t>(wordAt(at));
            if (number < firstUser) {
                if (listing) {
                    callback_printf("Patchup CALL @%d: function_index=%d -> Builtin function\n", k,
                                    number);
                }
                break;
            }
            if (!functionIsSet(number)) {
                // A number that no declaration ever entered in the table: there
                // is no name and no declaration line to report.
                reportLine();
                callback_printf("@%d, function number %d not defined.\n", k, number);
                noteAddressFields(patched);
                return 1;
            }
            const Function& f = functions_[number];
            if (f.address <= 0) {
                reportLine();
                callback_printf("@%d, function '%s' not defined (declared on line %d).\n", k,
                                f.name.c_str(), -f.address);
                noteAddressFields(patched);
                return 1;
            }
            if (listing) {
                callback_printf("Patchup CALL @%d: %s (%d) -> replacing with %d @%d\n", k,
                                f.name.c_str(), number, f.address, at);
            }
            if (at + 4 <= size_) {
                putWord(at, static_cast<uint32_t>(f.address));
                code_[k] = OP_CALL_DIRECT;
                patched.push_back(AddressField{at, k});
            }
            break;
        }
        default:
            break;
        }
        k += stepAt(k);
    }
    noteAddressFields(patched);
    return 0;
}

void PCode::list() const {
    sctext::emit(listing());
}

std::string PCode::listing() const {
    auto byteAt = [this](int i) -> int { return i >= 0 && i < size_ ? code_[i] : 0; };
    std::string out = "\nPCode:\n";
    for (int k = 0; k < size_;) {
        appendf(out, "%5d: ", k);
        int code = code_[k];
        const PCodeOpInfo& info = PCodeOpInfoOf(static_cast<uint8_t>(code));
        if (info.layout == PCodeLayout::Unassigned) {
            appendf(out, "OP_???? (%d)\n", code);
            ++k;
            continue;
        }
        int at = PCodeWordPosition(k);
        int word = static_cast<int32_t>(wordAt(at));
        int operand = word;
        switch (info.layout) {
        case PCodeLayout::Byte:
            operand = byteAt(k + 1);
            break;
        case PCodeLayout::SignedByte:
            operand = static_cast<int8_t>(byteAt(k + 1));
            break;
        case PCodeLayout::TwoBytes:
            operand = byteAt(k + 1) | byteAt(k + 2) << 8;
            break;
        default:
            break;
        }
        const char* name = info.name;
        switch (info.show) {
        case PCodeShow::Plain:
            out += name;
            break;
        case PCodeShow::Decimal:
        case PCodeShow::Jump:
            appendf(out, "%s %d", name, operand);
            break;
        case PCodeShow::DecimalWide:
            appendf(out, "%s  %d", name, operand);
            break;
        case PCodeShow::Float:
            appendf(out, "%s ", name);
            sctext::appendFixed(out, std::bit_cast<float>(static_cast<uint32_t>(word)));
            break;
        case PCodeShow::JumpTmp:
            appendf(out, "*** %s %d (TMP) ***", name, operand);
            break;
        case PCodeShow::Tag:
            appendf(out, "%s + TAG(%08x)", name, static_cast<uint32_t>(word));
            break;
        case PCodeShow::WordTag:
            appendf(out, "%s + TAG(%08x) %d", name, wordAt(at + 4), word);
            break;
        case PCodeShow::ExternalInit:
            appendf(out, "%s (tag=%08x)", name, static_cast<uint32_t>(word));
            break;
        case PCodeShow::Reserve:
            appendf(out, "%s %d/%d", name, word, byteAt(at + 4));
            break;
        case PCodeShow::SwitchTable: {
            appendf(out, "%s count=%d\n", name, word);
            int end = k + PCodeInstructionLength(code_, size_, k);
            for (int pair = at + 4; pair + 8 <= end; pair += 8) {
                appendf(out, "       label=%d, addr=%d\n", static_cast<int32_t>(wordAt(pair)),
                        static_cast<int32_t>(wordAt(pair + 4)));
            }
            break;
        }
        case PCodeShow::ConstData: {
            int length = static_cast<int32_t>(wordAt(at + 4));
            appendf(out, "%s(len=%d, a=%d): ", name, length, word);
            int end = k + PCodeInstructionLength(code_, size_, k);
            for (int i = at + 8; i < end; ++i)
                appendf(out, "%02x ", code_[i]);
            break;
        }
        }
        out += "\n";
        k += std::max(PCodeInstructionLength(code_, size_, k), 1);
    }
    return out;
}
