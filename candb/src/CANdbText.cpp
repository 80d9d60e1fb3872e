#include "CANdbTypes.h"

namespace {

// Copies up to 23 bytes with fixed-size moves, which the compiler turns into a
// few loads and stores (the two halves may overlap).
inline void copyShort(char* to, const char* from, size_t n) {
    if (n >= 8) {
        if (n >= 16) {
            std::memcpy(to, from, 16);
            std::memcpy(to + n - 8, from + n - 8, 8);
        } else {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        }
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
        for (size_t i = 0; i < n; ++i)
            to[i] = from[i];
    }
}

} // namespace

void CANdbText::assign(const char* text, size_t n) {
    if (n <= kInline) {
        // text may lie in this object's own buffer: copy it out first.
        char copy[kInline + 1];
        copyShort(copy, text, n);
        release();
        copyShort(inline_, copy, n);
        inline_[n] = 0;
    } else {
        char* block = new char[n + 1];
        std::memcpy(block, text, n);
        block[n] = 0;
        release();
        heap_ = block;
        onHeap_ = true;
    }
    length_ = static_cast<uint32_t>(n);
    set_ = true;
}
