// The serialisation descriptor: which bytes of a struct's storage hold data,
// so that the device can copy a struct into a byte array and back without
// its gaps (alignment, hidden members, array headers).
//
// The descriptor is a sequence of numbers, one byte (0..63) or two (64..16383,
// bit 6 of the first byte set); bit 7 of the first byte marks an array item.
// Plain numbers alternate between a count of bytes to copy and a count to
// skip, starting with a copy count. A marked count opens a group that repeats
// for that many array elements, a marked 0 closes it; the marked 0 outside
// any group ends the descriptor and is followed by the struct's data size.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "PCode.h"
#include "Parser.h"
#include "ScFrontMessages.h"
#include "ScTypeCode.h"
#include "Symtab.h"

namespace {

constexpr int kMaxNumber = 16383;
constexpr int kMaxGroups = 16;
constexpr uint8_t kArrayMark = 0x80;

int roundUp4(int n) {
    return (n + 3) & ~3;
}

class DescriptorWriter {
  public:
    explicit DescriptorWriter(Parser& parser) : parser_(parser) {}

    std::vector<uint8_t> out;
    bool failed = false;

    void data(int n) {
        if (skip_ > 0)
            flush();
        copy_ += n;
    }
    void gap(int n) { skip_ += n; }
    // The pending copy count and skip count, both written.
    void flush() {
        put(copy_, false);
        put(skip_, false);
        copy_ = 0;
        skip_ = 0;
    }
    // What is pending at the end of an element or of the struct.
    void finish() {
        if (copy_ > 0 || skip_ > 0)
            put(copy_, false);
        if (skip_ > 0)
            put(skip_, false);
        copy_ = 0;
        skip_ = 0;
    }
    void put(int64_t n, bool marked) {
        if (n < 0 || n > kMaxNumber) {
            fail(kMsgSerializeNumberTooLarge);
            return;
        }
        uint8_t mark = marked ? kArrayMark : 0;
        if (n < 64) {
            out.push_back(static_cast<uint8_t>(mark | n));
        } else {
            out.push_back(static_cast<uint8_t>(mark | 0x40 | (n >> 8)));
            out.push_back(static_cast<uint8_t>(n & 0xFF));
        }
    }
    void fail(const char* message) {
        if (!failed)
            parser_.error("%s", message);
        failed = true;
    }
    void failf(const char* format, int value) {
        if (!failed)
            parser_.error(format, value);
        failed = true;
    }

    // The members of a struct laid out from `base` on; returns the offset
    // reached.
    void walk(const SymtabEntryStruct* type, int depth) {
        int pos = 0;
        for (int i = 0; i < type->memberCount() && !failed; ++i) {
            const SymtabEntryVariable* m = type->memberAt(i);
            int size = m->storageSize();
            if (m->type == kTypeStruct && m->structType && m->structType->storageSize() == 0)
                continue; // signal members take no storage of their own
            if (size == 0)
                continue;
            if (m->address > pos)
                gap(m->address - pos);
            pos = m->address + size;
            if (!m->name().empty() && m->name()[0] == ' ') {
                gap(size);
                continue;
            }
            if (m->isArray()) {
                array(m, depth);
                continue;
            }
            if (m->type == kTypeStruct) {
                if (!m->structType) {
                    fail(kMsgStructWithoutDefinition);
                    return;
                }
                element(m->structType, depth);
                continue;
            }
            data(size);
        }
        // The padding up to the element size, for struct elements.
        (void)pos;
    }

    // A struct element: its members and its padding up to the element size.
    void element(const SymtabEntryStruct* type, int depth) {
        walk(type, depth);
        int used = usedSize(type);
        int size = roundUp4(type->storageSize());
        if (size > used)
            gap(size - used);
    }

    void array(const SymtabEntryVariable* m, int depth) {
        gap(12); // the array header
        flush();
        int count = m->arrayCount;
        if (m->type != kTypeStruct) {
            copy_ = count * m->elementSize();
            return;
        }
        const SymtabEntryStruct* type = m->structType;
        if (!type) {
            fail(kMsgStructWithoutDefinition);
            return;
        }
        if (count < 1) {
            failf(kMsgSerializeArraySize, count);
            return;
        }
        if (depth >= kMaxGroups) {
            fail(kMsgSerializeTooDeep);
            return;
        }
        // An element without gaps is one copy count: no group is needed.
        if (type->dataSize() == roundUp4(type->storageSize())) {
            copy_ = static_cast<int64_t>(count) * type->dataSize();
            return;
        }
        put(count, true);
        element(type, depth + 1);
        finish();
        put(0, true);
    }

  private:
    // The offset after the last member that takes storage.
    static int usedSize(const SymtabEntryStruct* type) {
        int used = 0;
        for (int i = 0; i < type->memberCount(); ++i) {
            const SymtabEntryVariable* m = type->memberAt(i);
            if (m->type == kTypeStruct && m->structType && m->structType->storageSize() == 0)
                continue;
            int size = m->storageSize();
            if (size > 0)
                used = std::max(used, m->address + size);
        }
        return used;
    }

    Parser& parser_;
    int64_t copy_ = 0;
    int64_t skip_ = 0;
};

} // namespace

int Parser::buildSerialization(const SymtabEntry* variable, const SymtabEntryStruct* type) {
    if (variable && !variable->name().empty() && variable->name()[0] == ' ') {
        error("%s", kMsgSerializeHidden);
        return -1;
    }
    if (!type || type->kind() != kSymStruct) {
        error("%s", kMsgSerializeNonStruct);
        return -1;
    }
    DescriptorWriter w(*this);
    w.element(type, 0);
    w.finish();
    w.put(0, true);
    w.put(type->dataSize(), false);
    if (w.failed)
        return -1;
    const std::vector<uint8_t>& d = w.out;
    if (d.size() > static_cast<size_t>(kMaxSerialization)) {
        error(kMsgSerializeTooLong, kMaxSerialization);
        return -1;
    }

    // Read back and verified: the counts must cover the storage exactly and
    // the copied bytes must be the data.
    int64_t copyTotal = 0;
    int64_t skipTotal = 0;
    int64_t finalNumber = -1;
    int mark = 0;
    std::vector<int64_t> multipliers{1};
    bool copyNext = true;
    size_t pos = 0;
    for (;;) {
        if (pos >= d.size()) {
            error("%s", kMsgSerializePrematureEnd);
            return -1;
        }
        uint8_t first = d[pos++];
        int64_t n = first & 0x3F;
        if (first & 0x40) {
            if (pos >= d.size()) {
                error("%s", kMsgSerializePrematureEnd);
                return -1;
            }
            n = (n << 8) | d[pos++];
        }
        if (first & kArrayMark) {
            mark = first;
            if (n != 0) {
                if (static_cast<int>(multipliers.size()) > kMaxGroups) {
                    error("%s", kMsgSerializeTooDeep);
                    return -1;
                }
                multipliers.push_back(multipliers.back() * n);
            } else if (multipliers.size() > 1) {
                multipliers.pop_back();
            } else {
                if (pos >= d.size()) {
                    error("%s", kMsgSerializePrematureEnd);
                    return -1;
                }
                uint8_t b = d[pos++];
                finalNumber = b & 0x3F;
                if (b & 0x40) {
                    if (pos >= d.size()) {
                        error("%s", kMsgSerializePrematureEnd);
                        return -1;
                    }
                    finalNumber = (finalNumber << 8) | d[pos++];
                }
                break;
            }
            copyNext = true;
            continue;
        }
        if (copyNext)
            copyTotal += n * multipliers.back();
        else
            skipTotal += n * multipliers.back();
        copyNext = !copyNext;
    }
    int left = static_cast<int>(d.size() - pos);
    int rounded = roundUp4(type->storageSize());
    if (left != 0 || finalNumber != type->dataSize() || copyTotal != type->dataSize() ||
        copyTotal + skipTotal != rounded) {
        error(kMsgSerializeBadEnding, mark, left, static_cast<int>(finalNumber),
              static_cast<int>(copyTotal), static_cast<int>(skipTotal), type->dataSize(), rounded);
        return -1;
    }
    for (uint8_t b : d)
        pcode_->emitBytes(b, 1);
    return static_cast<int>(d.size());
}

// The descriptor as a temporary byte array of the frame: its header, then
// the bytes.
int Parser::emitSerializationDescriptor(const SymtabEntry* variable,
                                        const SymtabEntryStruct* type) {
    int address = frameOffset_;
    pcode_->emitOpcode(OP_S_LD_CONST_LOC);
    pcode_->emitIntOperand(address);
    int lengthWord = pcode_->emitWord(0);
    pcode_->emitWord(static_cast<uint32_t>(address + 12));
    int countWord = pcode_->emitWord(0);
    pcode_->emitWord(1);
    int length = buildSerialization(variable, type);
    if (length < 0)
        return -1;
    pcode_->patchWord(static_cast<uint32_t>(length + 12), lengthWord);
    pcode_->patchWord(static_cast<uint32_t>(length), countWord);
    frameOffset_ += (length + 15) & ~3;
    largestFrame_ = std::max(largestFrame_, frameOffset_);
    pcode_->emitOpcode(OP_ARRAY_IS_LOC);
    return 0;
}
