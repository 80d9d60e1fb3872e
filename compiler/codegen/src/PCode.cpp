#include "PCode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ScMessages.h"

namespace {

// Function numbers beyond this cannot be stored: no code image could hold so
// many functions.
constexpr int kMaxFunctions = 1 << 24;

// Code behind an insertion up to this length moves without a call.
constexpr int kShortMove = 32;

const std::string kNoName;

} // namespace

PCode::PCode(int codeLimit) : limit_(std::max(codeLimit, 0)) {
    int room = std::min(kInitialCodeRoom, limit_);
    code_ = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(std::max(room, 1))));
    room_ = code_ ? room : 0;
    updateAppendLimit();
    functions_.resize(kInitialFunctions);
}

PCode::~PCode() {
    std::free(code_);
}

void PCode::error(const char* text) {
    callback_printf("PCode ERROR: %s", text);
}

void PCode::failMemory() {
    if (failure_ != Failure::None)
        return;
    failure_ = Failure::Memory;
    updateAppendLimit();
    callback_printf("Error: Memory allocation\n");
}

void PCode::failInternal(const char* text) {
    error(text);
    if (failure_ == Failure::None)
        failure_ = Failure::Internal;
    updateAppendLimit();
}

// Buffer -------------------------------------------------------------------

bool PCode::reserve(int64_t needed) {
    if (needed <= room_)
        return true;
    if (needed > limit_) {
        failMemory();
        return false;
    }
    // Grow in steps of kCodeGrowth, at least half the present room at a time
    // so that large programs do not copy their code over and over.
    int64_t step = std::max<int64_t>(kCodeGrowth, room_ / 2 / kCodeGrowth * kCodeGrowth);
    int64_t room = room_;
    while (room < needed)
        room += step;
    room = std::min<int64_t>(room, limit_);
    auto* grown = static_cast<uint8_t*>(std::realloc(code_, static_cast<size_t>(room)));
    if (!grown) {
        failMemory();
        return false;
    }
    code_ = grown;
    room_ = static_cast<int>(room);
    updateAppendLimit();
    return true;
}

bool PCode::open(int q, int n) {
    if (failed())
        return false;
    if (!reserve(static_cast<int64_t>(size_) + n))
        return false;
    if (q < size_) {
        std::memmove(code_ + q + n, code_ + q, static_cast<size_t>(size_ - q));
        size_ += n;
        shiftAddresses(q, n);
        if (insert_ >= q)
            insert_ += n;
    } else {
        size_ += n;
    }
    return true;
}

int PCode::addAt(const uint8_t* bytes, int n, int q) {
    // In a for loop's body most additions go in front of the increment, with
    // no address field at or behind the place, no field that points beyond it
    // and no function behind it: nothing but the bytes moves.
    if (q < size_ && n <= room_ - size_ && failure_ == Failure::None &&
        q >= highestFunctionAddress_ &&
        (addressFields_.empty() || (addressFields_.back().at < q && highestTarget_.back() <= q))) {
        if (size_ - q <= kShortMove && n <= 8 && room_ - q - n >= kShortMove) {
            // A short increment: moved as a block of fixed size, which needs
            // no call (the bytes behind the code are room of the buffer).
            uint8_t moved[kShortMove];
            std::memcpy(moved, code_ + q, kShortMove);
            std::memcpy(code_ + q + n, moved, kShortMove);
            for (int i = 0; i < n; ++i)
                code_[q + i] = bytes[i];
        } else {
            std::memmove(code_ + q + n, code_ + q, static_cast<size_t>(size_ - q));
            std::memcpy(code_ + q, bytes, static_cast<size_t>(n));
        }
        size_ += n;
        if (insert_ >= q)
            insert_ += n;
        return q;
    }
    if (!open(q, n))
        return -1;
    std::memcpy(code_ + q, bytes, static_cast<size_t>(n));
    return q;
}

uint32_t PCode::wordAtEdge(int at) const {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        if (at + i >= 0 && at + i < size_)
            value |= static_cast<uint32_t>(code_[at + i]) << (8 * i);
    }
    return value;
}

void PCode::putWord(int at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        code_[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Absolute addresses under insertion ----------------------------------------

size_t PCode::fieldIndex(int at) const {
    // Most fields are noted, and most insertions made, behind every field,
    // and the others close to the end (a jump resolved at the end of its
    // statement): the search starts from the end, in growing steps.
    const size_t n = addressFields_.size();
    if (n == 0 || addressFields_[n - 1].at < at)
        return n;
    size_t high = n - 1; // addressFields_[high].at >= at
    size_t step = 1;
    while (high >= step && addressFields_[high - step].at >= at) {
        high -= step;
        step *= 2;
    }
    const size_t low = high >= step ? high - step + 1 : 0;
    auto it = std::lower_bound(addressFields_.begin() + static_cast<std::ptrdiff_t>(low),
                               addressFields_.begin() + static_cast<std::ptrdiff_t>(high), at,
                               [](const AddressField& f, int pos) { return f.at < pos; });
    return static_cast<size_t>(it - addressFields_.begin());
}

void PCode::refreshTargetsFrom(size_t index) {
    int32_t highest = index > 0 ? highestTarget_[index - 1] : std::numeric_limits<int32_t>::min();
    for (size_t i = index; i < addressFields_.size(); ++i) {
        highest = std::max(highest, targetOf(addressFields_[i]));
        highestTarget_[i] = highest;
    }
}

void PCode::noteAddressField(int at, int owner) {
    size_t i = fieldIndex(at);
    if (i < addressFields_.size() && addressFields_[i].at == at) {
        addressFields_[i].owner = owner;
    } else {
        try {
            // Room for many more at once: growing by one would copy the whole
            // list for every field.
            if (addressFields_.size() == addressFields_.capacity() ||
                highestTarget_.size() == highestTarget_.capacity()) {
                size_t room = std::max<size_t>(64, 2 * addressFields_.capacity());
                addressFields_.reserve(room);
                highestTarget_.reserve(room);
            }
        } catch (const std::bad_alloc&) {
            // Without its record the address could not follow inserted code.
            failMemory();
            return;
        }
        if (i == addressFields_.size()) {
            addressFields_.push_back(AddressField{at, owner});
            highestTarget_.push_back(0);
        } else {
            addressFields_.insert(addressFields_.begin() + static_cast<std::ptrdiff_t>(i),
                                  AddressField{at, owner});
            highestTarget_.insert(highestTarget_.begin() + static_cast<std::ptrdiff_t>(i), 0);
        }
        // The fields behind keep their targets: their highest targets can
        // only rise to the new one, and once one of them is at least that
        // high, so are all after it.
        const int32_t target = targetOf(addressFields_[i]);
        highestTarget_[i] = i > 0 ? std::max(highestTarget_[i - 1], target) : target;
        for (size_t j = i + 1; j < highestTarget_.size() && highestTarget_[j] < target; ++j)
            highestTarget_[j] = target;
        return;
    }
    refreshTargetsFrom(i);
}

// One merge of two sorted lists instead of an insertion into the list (and a
// refresh of everything behind it) per field.
void PCode::noteAddressFields(const std::vector<AddressField>& added) {
    if (added.empty())
        return;
    std::vector<AddressField> merged;
    try {
        merged.reserve(addressFields_.size() + added.size());
        highestTarget_.reserve(addressFields_.size() + added.size());
    } catch (const std::bad_alloc&) {
        failMemory();
        return;
    }
    const size_t first = fieldIndex(added.front().at);
    size_t i = 0;
    for (const AddressField& f : added) {
        while (i < addressFields_.size() && addressFields_[i].at < f.at)
            merged.push_back(addressFields_[i++]);
        // A field already noted there takes the new owner.
        if (i < addressFields_.size() && addressFields_[i].at == f.at)
            ++i;
        merged.push_back(f);
    }
    merged.insert(merged.end(), addressFields_.begin() + static_cast<std::ptrdiff_t>(i),
                  addressFields_.end());
    addressFields_.swap(merged);
    highestTarget_.resize(addressFields_.size());
    refreshTargetsFrom(first);
}

// n bytes were inserted at q: everything that stood at q or later moved up by
// n, so every address beyond q must follow it. An address equal to q keeps
// pointing at q, where the inserted code now starts: that code belongs to what
// the jump lands on (a conversion of the value the jump leaves behind, the
// rest of a loop body, the filler before a loop's increment).
void PCode::shiftAddresses(int q, int n) {
    auto follow = [&](AddressField& f) {
        int32_t target = targetOf(f);
        if (target > q)
            putWord(f.at, static_cast<uint32_t>(target + n));
    };
    size_t first = fieldIndex(q);
    size_t refresh = first;
    if (first > 0 && highestTarget_[first - 1] > q) {
        for (size_t i = 0; i < first; ++i)
            follow(addressFields_[i]);
        refresh = 0;
    }
    for (size_t i = first; i < addressFields_.size(); ++i) {
        AddressField& f = addressFields_[i];
        f.at += n;
        if (f.owner >= q)
            f.owner += n;
        follow(f);
    }
    refreshTargetsFrom(refresh);

    if (q < highestFunctionAddress_) {
        for (Function& f : functions_) {
            if (f.set && f.address > q)
                f.address += n;
        }
        highestFunctionAddress_ += n;
    }
}

// Additions ----------------------------------------------------------------

int PCode::emitOpcodeAt(int opcode, int p) {
    uint8_t byte = static_cast<uint8_t>(opcode);
    return add(&byte, 1, p);
}

int PCode::emitIntOperandAt(int32_t value, int p) {
    using namespace pcode_detail;
    if (failed())
        return -1;
    int q = placeOf(p);
    int prev = q > 0 ? code_[q - 1] : -1;
    uint8_t bytes[4];
    putBytes(bytes, static_cast<uint32_t>(value));

    const OperandRule rule = prev >= 0 ? kOperandRules[prev] : OperandRule{kFourBytes, 0};
    if (rule.form == kShortOrWord && value >= -128 && value <= 127) {
        int at = add(bytes, 1, q);
        if (at >= 0)
            code_[q - 1] = rule.shortCode;
        return at;
    }
    if (rule.form == kLineNumber && value >= 0 && value <= 65535) {
        int n = value <= 255 ? 1 : 2;
        int at = add(bytes, n, q);
        if (at >= 0)
            code_[q - 1] = n == 1 ? OP_LINE_B : OP_LINE_W;
        return at;
    }
    if (rule.form != kFourBytes) {
        int at = addAlignedWord(static_cast<uint32_t>(value), q);
        if (at >= 0 && rule.form == kAddressWord)
            noteAddressField(at, q - 1);
        return at;
    }
    return add(bytes, 4, q);
}

int PCode::emitFloatOperand(double value, int p) {
    if (failed())
        return -1;
    int q = placeOf(p);
    if (q == 0) {
        failInternal("Impossible opcode position for add_float_const_opt");
        return -1;
    }
    if (code_[q - 1] != OP_F_LD_CONST) {
        failInternal("Bad opcode for add_float_const_opt");
        return -1;
    }
    // Rounded to single precision (IEEE: infinite beyond its range).
    float single = static_cast<float>(value);
    return addAlignedWord(std::bit_cast<uint32_t>(single), q);
}

int PCode::emitAlignedBytes(uint32_t value, int length, int p) {
    if (length < 1 || length > 4)
        return -1;
    int q = placeOf(p);
    int pad = (4 - (q & 3)) & 3;
    uint8_t bytes[7] = {};
    for (int i = 0; i < length; ++i)
        bytes[pad + i] = static_cast<uint8_t>(value >> (8 * i));
    if (add(bytes, pad + length, q) < 0)
        return -1;
    return q + pad;
}

int PCode::emitBytes(uint32_t value, int length, int p) {
    if (length < 1 || length > 4)
        return -1;
    uint8_t bytes[4];
    for (int i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return add(bytes, length, p);
}

int PCode::emitCodeAddress(int address, int p) {
    int at = addAlignedWord(static_cast<uint32_t>(address), p);
    if (at >= 0)
        noteAddressField(at, -1);
    return at;
}

int PCode::emitString(std::string_view text, int p) {
    if (text.size() >= static_cast<size_t>(std::numeric_limits<int>::max())) {
        failMemory();
        return -1;
    }
    int n = static_cast<int>(text.size()) + 1;
    int q = placeOf(p);
    if (!open(q, n))
        return -1;
    std::memcpy(code_ + q, text.data(), text.size());
    code_[q + n - 1] = 0;
    return q;
}

bool PCode::patchWord(uint32_t value, int at) {
    if (at < 0 || at > size_ - 4)
        return false;
    putWord(at, value);
    // A placeholder of a jump or OP_SWITCH gets its address here.
    size_t i = fieldIndex(at);
    if (i < addressFields_.size() && addressFields_[i].at == at)
        refreshTargetsFrom(i);
    return true;
}

void PCode::orOpcode(int bits, int at) {
    if (at == -1)
        at = (insert_ >= 0 ? insert_ : size_) - 1;
    if (at < 0 || at >= size_)
        return;
    code_[at] |= static_cast<uint8_t>(bits);
    // The code may have gained or lost an address word.
    if (!addressFields_.empty() && at < addressFields_.back().at)
        refreshTargetsFrom(fieldIndex(at));
}

void PCode::setInsertPosition(int p) {
    insert_ = p >= 0 && p < size_ ? p : kNoInsertPosition;
    updateAppendLimit();
}

// The step of each code for the walk of resolveJumps, as in kPCodeLengths, with
// 0 for the unresolved jumps and the codes that hold their own length.
const std::array<int8_t, 256>& PCode::jumpWalkSteps() {
    static const std::array<int8_t, 256> steps = [] {
        std::array<int8_t, 256> s = kPCodeLengths;
        s[OP_JUMP_IMM_TMP] = s[OP_JUMP_IMM_Z_TMP] = s[OP_JUMP_IMM_NZ_TMP] = 0;
        return s;
    }();
    return steps;
}

void PCode::resolveJumps(int from, int label, int target) {
    const int end = insert_ >= 0 ? insert_ : size_;
    const int8_t* steps = jumpWalkSteps().data();
    // A local copy: the compiler cannot know that stores into the code leave
    // the pointer alone. Nothing here moves the code.
    uint8_t* code = code_;
    // No step from below size_ - 16 reaches the end of the code: there the
    // lengths need no clipping.
    const int fastEnd = std::min(end, size_ - 16);
    int k = std::max(from, 0);
    for (;;) {
        while (k < fastEnd) {
            const int step = steps[code[k]];
            if (step > 0)
                k += step;
            else if (step < 0)
                k = PCodeWordPosition(k) - step;
            else
                break;
        }
        if (k >= end)
            return;
        const int op = code[k];
        if (PCodeIsUnresolvedJump(op)) {
            int at = PCodeWordPosition(k);
            if (at + 4 <= size_ && static_cast<int32_t>(wordAt(at)) == label) {
                code[k] = static_cast<uint8_t>(op & ~kOpUnresolvedBit);
                putWord(at, static_cast<uint32_t>(target));
                noteAddressField(at, k);
            }
        }
        k += stepAt(k);
    }
}

// Functions and data ---------------------------------------------------------

void PCode::setFunction(std::string_view name, int number, int address) {
    if (number < 0)
        return;
    if (number >= static_cast<int>(functions_.size())) {
        if (number >= kMaxFunctions) {
            failMemory();
            return;
        }
        size_t size = functions_.size();
        while (size <= static_cast<size_t>(number))
            size += kFunctionGrowth;
        try {
            functions_.resize(size);
        } catch (const std::bad_alloc&) {
            failMemory();
            return;
        }
    }
    Function& f = functions_[number];
    f.name.assign(name);
    f.address = address;
    f.set = true;
    highestFunctionAddress_ = std::max(highestFunctionAddress_, address);
}

bool PCode::functionIsSet(int number) const {
    return number >= 0 && number < functionTableSize() && functions_[number].set;
}

const std::string& PCode::functionName(int number) const {
    return functionIsSet(number) ? functions_[number].name : kNoName;
}

int PCode::functionAddress(int number) const {
    return functionIsSet(number) ? functions_[number].address : 0;
}

int PCode::alignData() {
    dataOffset_ = (dataOffset_ + 3) & ~3;
    dataSize_ = std::max(dataSize_, dataOffset_);
    return dataOffset_;
}

int PCode::reserveData(int n) {
    dataOffset_ += n;
    dataSize_ = std::max(dataSize_, dataOffset_);
    return dataOffset_;
}
