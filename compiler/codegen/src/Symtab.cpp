#include "Symtab.h"

#include <algorithm>
#include <string>

#include "ScText.h"

namespace {

constexpr int kInitialIndexBits = 10;

} // namespace

Symtab::Symtab(bool debugSymbols)
    : index_(size_t{1} << kInitialIndexBits, nullptr), indexShift_(32 - kInitialIndexBits),
      debug_(debugSymbols) {}

Symtab::~Symtab() {
    for (SymtabEntry*& head : buckets_) {
        while (head) {
            SymtabEntry* next = head->next_;
            delete head;
            head = next;
        }
    }
}

uint32_t Symtab::hash(std::string_view name) {
    uint32_t h = 0;
    for (char c : name) {
        h ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
        h = (h << 1) | (h >> 31);
    }
    return h;
}

SymtabEntry* Symtab::find(std::string_view name, int block) const {
    uint32_t h = lookupHash(name);
    for (SymtabEntry* e = index_[indexSlot(h)]; e; e = e->indexNext_) {
        if (e->lookupHash_ == h && e->block_ == block && sameName(e->name_, name))
            return e;
    }
    return nullptr;
}

SymtabEntry* Symtab::find(const char* name, int block) const {
    if (!name)
        return nullptr;
    return find(std::string_view(name), block);
}

SymtabEntry* Symtab::insert(std::unique_ptr<SymtabEntry> entry) {
    if (!entry)
        return nullptr;
    SymtabEntry* e = entry.release();
    e->hash_ = hash(e->name_);
    e->lookupHash_ = lookupHash(e->name_);
    e->serial_ = nextSerial_++;
    // New entries go in front, so each bucket runs in order of decreasing
    // serial number (entriesOfBlock and dropBlock rely on it).
    SymtabEntry*& head = buckets_[bucketOf(e->hash_)];
    e->next_ = head;
    head = e;
    linkToBlock(e);
    linkToIndex(e);
    ++count_;
    if (debug_) {
        std::string line;
        sctext::appendf(line, "%d: %s - ", line_, e->name_.c_str());
        line += e->print();
        line += "\n";
        sctext::emit(line);
    }
    return e;
}

int Symtab::remove(std::string_view name, int block, bool destroy) {
    uint32_t h = hash(name);
    for (SymtabEntry** link = &buckets_[bucketOf(h)]; *link; link = &(*link)->next_) {
        SymtabEntry* e = *link;
        if (e->hash_ == h && e->block_ == block && e->name_ == name) {
            *link = e->next_;
            e->next_ = nullptr;
            unlinkFromBlock(e);
            unlinkFromIndex(e);
            --count_;
            if (destroy)
                delete e;
            return 0;
        }
    }
    return -1;
}

void Symtab::linkToIndex(SymtabEntry* e) {
    if (static_cast<size_t>(count_) >= index_.size())
        growIndex();
    SymtabEntry*& head = index_[indexSlot(e->lookupHash_)];
    e->indexNext_ = head;
    head = e;
}

void Symtab::unlinkFromIndex(SymtabEntry* e) {
    SymtabEntry** link = &index_[indexSlot(e->lookupHash_)];
    while (*link && *link != e)
        link = &(*link)->indexNext_;
    if (*link)
        *link = e->indexNext_;
    e->indexNext_ = nullptr;
}

// Twice the chains. Entries of one name share a chain before and after, and
// keep their order in it (newest first), which is all that find relies on.
void Symtab::growIndex() {
    std::vector<SymtabEntry*> grown(index_.size() * 2, nullptr);
    std::vector<SymtabEntry**> tails(grown.size());
    for (size_t i = 0; i < grown.size(); ++i)
        tails[i] = &grown[i];
    --indexShift_;
    for (SymtabEntry* head : index_) {
        for (SymtabEntry* e = head; e;) {
            SymtabEntry* next = e->indexNext_;
            SymtabEntry**& tail = tails[indexSlot(e->lookupHash_)];
            e->indexNext_ = nullptr;
            *tail = e;
            tail = &e->indexNext_;
            e = next;
        }
    }
    index_.swap(grown);
}

SymtabEntry*& Symtab::blockHeadSlot(int block) {
    if (block >= 0 && static_cast<size_t>(block) < blockHeads_.size())
        return blockHeads_[static_cast<size_t>(block)];
    return otherBlockHeads_[block];
}

void Symtab::clearBlockHead(int block) {
    if (block >= 0 && static_cast<size_t>(block) < blockHeads_.size())
        blockHeads_[static_cast<size_t>(block)] = nullptr;
    else
        otherBlockHeads_.erase(block);
}

void Symtab::linkToBlock(SymtabEntry* e) {
    SymtabEntry*& head = blockHeadSlot(e->block_);
    e->blockPrev_ = nullptr;
    e->blockNext_ = head;
    if (head)
        head->blockPrev_ = e;
    head = e;
}

void Symtab::unlinkFromBlock(SymtabEntry* e) {
    if (e->blockNext_)
        e->blockNext_->blockPrev_ = e->blockPrev_;
    if (e->blockPrev_) {
        e->blockPrev_->blockNext_ = e->blockNext_;
    } else if (blockHead(e->block_)) {
        // e is the head of its block.
        if (e->blockNext_)
            blockHeadSlot(e->block_) = e->blockNext_;
        else
            clearBlockHead(e->block_);
    }
    e->blockNext_ = e->blockPrev_ = nullptr;
}

std::vector<SymtabEntry*> Symtab::entriesOfBlock(int block) const {
    std::vector<SymtabEntry*> entries;
    for (SymtabEntry* e = blockHead(block); e; e = e->blockNext_)
        entries.push_back(e);
    // Bucket by bucket, and within a bucket in chain order (newest first).
    std::sort(entries.begin(), entries.end(), [](const SymtabEntry* a, const SymtabEntry* b) {
        int ba = bucketOf(a->hash_), bb = bucketOf(b->hash_);
        return ba != bb ? ba < bb : a->serial_ > b->serial_;
    });
    return entries;
}

void Symtab::dropBlock(int block) {
    if (debug_) {
        // The trace lists the entries in the order of nextInBlock.
        std::vector<SymtabEntry*> doomed = entriesOfBlock(block);
        std::string trace;
        if (doomed.empty())
            sctext::appendf(trace, "%d: Block has no variables\n", line_);
        else
            sctext::appendf(trace, "%d: Block\n", line_);
        for (const SymtabEntry* e : doomed) {
            sctext::appendf(trace, "  %s - ", e->name_.c_str());
            trace += e->print();
            trace += "\n";
        }
        sctext::emit(trace);
    }
    SymtabEntry* e = blockHead(block);
    if (!e)
        return;
    clearBlockHead(block);
    while (e) {
        SymtabEntry* next = e->blockNext_;
        // The newest entries of a bucket come first: those of the innermost
        // block are found near its head.
        SymtabEntry** link = &buckets_[bucketOf(e->hash_)];
        while (*link != e)
            link = &(*link)->next_;
        *link = e->next_;
        unlinkFromIndex(e);
        --count_;
        delete e;
        e = next;
    }
}

SymtabEntry* Symtab::nextInBlock(int block, SymtabEntry* entry, int& bucket) const {
    SymtabEntry* e = entry ? entry->next_ : nullptr;
    if (!entry) {
        if (bucket < 0)
            bucket = 0;
        if (bucket < kBuckets)
            e = buckets_[bucket];
    }
    while (bucket < kBuckets) {
        for (; e; e = e->next_) {
            if (e->block_ == block)
                return e;
        }
        if (++bucket < kBuckets)
            e = buckets_[bucket];
    }
    return nullptr;
}

void Symtab::dump() const {
    std::string out = "Symbol Table:\n";
    int n = 0;
    for (SymtabEntry* head : buckets_) {
        for (SymtabEntry* e = head; e; e = e->next_) {
            sctext::appendf(out, "%3d: %s - ", ++n, e->name_.c_str());
            out += e->print();
            out += "\n";
        }
    }
    sctext::emit(out);
}
