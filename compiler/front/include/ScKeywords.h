// The keyword table of the script language and its hash table. The hash table
// is built at the start of each parse and released after it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

struct ScKeyword {
    const char* word;
    int token; // kInternalMarker for __internal
};

class ScKeywordTable {
  public:
    // The token of the "__internal" row: it marks the next identifier as an
    // internal name instead of being returned.
    static constexpr int kInternalMarker = -1;
    static constexpr int kRows = 86;
    static constexpr int kSlots = 2 * kRows + 1;

    // The rows in table order.
    static const std::array<ScKeyword, kRows>& rows();

    // s = c + 2 * hash, hash = (s >> 24) + (s & 0xFFFFFF) for each byte, in
    // 32-bit unsigned arithmetic.
    static uint32_t hash(std::string_view word);

    void build();
    void release() { built_ = false; }
    bool built() const { return built_; }

    // True when no keyword has that first byte and that length (below 32):
    // such a word is a plain name whether the table is built or not.
    bool rulesOut(unsigned char first, size_t size) const {
        return size < 32 && !(lengths_[first] >> size & 1);
    }
    // The row's token for a keyword, 0 for any other word. Most names are
    // ruled out here by their first byte and length, without a call.
    int lookup(std::string_view word) const {
        if (!built_ || word.empty())
            return 0;
        if (word.size() < 32 && !(lengths_[static_cast<unsigned char>(word[0])] >> word.size() & 1))
            return 0;
        return lookupRows(word);
    }
    // Row index stored in a slot, -1 when the slot is empty (for tests).
    int slotRow(int slot) const { return slots_[slot].row; }

  private:
    // The rows of the word's first byte, for a word lookup did not rule out.
    int lookupRows(std::string_view word) const;

    struct Slot {
        int row = -1;
        uint32_t hash = 0;
        std::string_view word; // the row's word, its length measured once
    };
    std::array<Slot, kSlots> slots_{};
    // For each first byte, bit n set when a word of that byte and length n
    // (below 32) is in the table: most names are ruled out without hashing.
    std::array<uint32_t, 256> lengths_{};
    // The rows grouped by first byte, in table order within a group: the
    // group of byte b is byFirst_[firstStart_[b]] to byFirst_[firstStart_[b + 1]].
    std::array<uint8_t, kRows> byFirst_{};
    std::array<uint8_t, 257> firstStart_{};
    std::array<uint8_t, kRows> rowLength_{};
    bool built_ = false;
};
