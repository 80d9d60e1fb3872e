// The symbol table of one compilation: every name it knows, in one chained hash
// table of 1000 buckets. Each entry carries the number of the block (scope)
// that declared it; lookups search one block, callers walk the enclosing
// blocks themselves (or let findOutward do it).
//
// The buckets fix the order of the dump and of the block walks. Lookups go
// through a second index that grows with the table, so that they stay short
// however many names a script declares.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "SymtabEntry.h"

class Symtab {
  public:
    static constexpr int kBuckets = 1000;

    // debugSymbols (-g) traces insertions and dropped blocks through the
    // message sink.
    explicit Symtab(bool debugSymbols = false);
    ~Symtab();

    Symtab(const Symtab&) = delete;
    Symtab& operator=(const Symtab&) = delete;

    // XOR each character (as a signed 8-bit value) into the hash, then rotate
    // the hash left by one bit.
    static uint32_t hash(std::string_view name);
    static int bucketOf(uint32_t hash) { return static_cast<int>(hash % kBuckets); }

    // The entry of that name (exact, case-sensitive) in that block, or none.
    // A later entry of the same name and block shadows an earlier one.
    SymtabEntry* find(std::string_view name, int block) const;
    SymtabEntry* find(const char* name, int block) const;
    // What the walk from block top down to block 0 gives that takes, in each
    // block, the entry find gives and stops at the first that accept takes:
    // that entry, or none.
    template <class Accept>
    SymtabEntry* findOutward(std::string_view name, int top, Accept accept) const;

    // Takes the entry over, gives it a hash and the next serial number and puts
    // it in front of its bucket. Returns the entry.
    SymtabEntry* insert(std::unique_ptr<SymtabEntry> entry);
    template <class T> T* insert(std::unique_ptr<T> entry) {
        return static_cast<T*>(insert(std::unique_ptr<SymtabEntry>(std::move(entry))));
    }

    // Unlinks the entry found as by find; returns 0, or -1 when there is none.
    // With destroy the entry is destroyed; without it the caller takes it over
    // (release the pointer it got from find into its own owner).
    int remove(std::string_view name, int block, bool destroy);

    // Destroys every entry of the block.
    void dropBlock(int block);

    // Walks the entries of one block bucket by bucket: start with entry none and
    // bucket 0; returns the next entry, or none at the end. Each walk looks at
    // every bucket; entriesOfBlock gives the same entries in the same order
    // from the block's own list.
    SymtabEntry* nextInBlock(int block, SymtabEntry* entry, int& bucket) const;
    // The entries of one block in the order of nextInBlock.
    std::vector<SymtabEntry*> entriesOfBlock(int block) const;
    // Calls f(entry) for each entry of one block, newest first (f may not
    // change the table).
    template <class F> void forEachInBlock(int block, F f) const {
        for (SymtabEntry* e = blockHead(block); e; e = e->blockNext_)
            f(e);
    }

    // "Symbol Table:" and every entry in bucket order, numbered from 1.
    void dump() const;

    int count() const { return count_; }

    // The lexer stores the line of each token here; the traces print it.
    void setCurrentPosition(int line, int column) {
        line_ = line;
        column_ = column;
    }
    int currentLine() const { return line_; }
    int currentColumn() const { return column_; }

    bool debugSymbols() const { return debug_; }

  private:
    // The newest entry of the block, or none.
    SymtabEntry* blockHead(int block) const {
        if (block >= 0 && static_cast<size_t>(block) < blockHeads_.size())
            return blockHeads_[static_cast<size_t>(block)];
        auto it = otherBlockHeads_.find(block);
        return it == otherBlockHeads_.end() ? nullptr : it->second;
    }
    // The place of that head, made when the block has none.
    SymtabEntry*& blockHeadSlot(int block);
    void clearBlockHead(int block);
    void linkToBlock(SymtabEntry* e);
    void unlinkFromBlock(SymtabEntry* e);
    // The index has a hash of its own: names that differ only in their digits
    // ("f1", "f2", ...) share few values of the bucket hash.
    static uint32_t lookupHash(std::string_view name) {
        uint32_t h = 2166136261u; // FNV-1a
        for (char c : name)
            h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        return h;
    }
    // Names are short: a loop costs less than a call of memcmp.
    static bool sameName(const std::string& a, std::string_view b) {
        if (a.size() != b.size())
            return false;
        const char* p = a.data();
        for (size_t i = 0; i < b.size(); ++i) {
            if (p[i] != b[i])
                return false;
        }
        return true;
    }
    size_t indexSlot(uint32_t lookupHash) const {
        return (lookupHash * 2654435769u) >> indexShift_;
    }
    void linkToIndex(SymtabEntry* e);
    void unlinkFromIndex(SymtabEntry* e);
    void growIndex();

    // Lookup chains, newest entry first; a power of two of them, at least as
    // many as entries.
    std::vector<SymtabEntry*> index_;
    int indexShift_ = 0;

    SymtabEntry* buckets_[kBuckets] = {};
    // The newest entry of each block that has entries (none for the others):
    // blocks are nesting depths, so the low numbers are looked up directly.
    static constexpr int kDirectBlocks = 256;
    std::vector<SymtabEntry*> blockHeads_ = std::vector<SymtabEntry*>(kDirectBlocks, nullptr);
    std::unordered_map<int, SymtabEntry*> otherBlockHeads_;
    int count_ = 0;
    int nextSerial_ = 1;
    int line_ = 0;
    int column_ = 0;
    bool debug_;
};

template <class Accept>
SymtabEntry* Symtab::findOutward(std::string_view name, int top, Accept accept) const {
    if (top < 0)
        return nullptr;
    if (top >= 64) {
        for (int block = top; block >= 0; --block) {
            SymtabEntry* e = find(name, block);
            if (e && accept(e))
                return e;
        }
        return nullptr;
    }
    // One walk of the chain: its first entry of each block is what find
    // gives for that block; the highest block whose entry is taken wins.
    const uint32_t h = lookupHash(name);
    uint64_t seen = 0;
    SymtabEntry* best = nullptr;
    for (SymtabEntry* e = index_[indexSlot(h)]; e; e = e->indexNext_) {
        if (e->lookupHash_ != h || e->block_ < 0 || e->block_ > top || !sameName(e->name_, name))
            continue;
        const uint64_t bit = uint64_t{1} << e->block_;
        if (seen & bit)
            continue;
        seen |= bit;
        if ((!best || e->block_ > best->block_) && accept(e)) {
            best = e;
            if (e->block_ == top)
                break;
        }
    }
    return best;
}
