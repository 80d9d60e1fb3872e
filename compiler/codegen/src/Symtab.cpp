#include "Symtab.h"

#include <string>

#include "ScText.h"

Symtab::Symtab(bool debugSymbols) : debug_(debugSymbols) {}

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
    uint32_t h = hash(name);
    for (SymtabEntry* e = buckets_[bucketOf(h)]; e; e = e->next_) {
        if (e->hash_ == h && e->block_ == block && e->name_ == name)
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
    e->serial_ = nextSerial_++;
    SymtabEntry*& head = buckets_[bucketOf(e->hash_)];
    e->next_ = head;
    head = e;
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
            --count_;
            if (destroy)
                delete e;
            return 0;
        }
    }
    return -1;
}

void Symtab::dropBlock(int block) {
    std::string trace;
    bool any = false;
    for (SymtabEntry*& head : buckets_) {
        for (SymtabEntry** link = &head; *link;) {
            SymtabEntry* e = *link;
            if (e->block_ != block) {
                link = &e->next_;
                continue;
            }
            if (debug_) {
                if (!any)
                    sctext::appendf(trace, "%d: Block\n", line_);
                sctext::appendf(trace, "  %s - ", e->name_.c_str());
                trace += e->print();
                trace += "\n";
            }
            any = true;
            *link = e->next_;
            --count_;
            delete e;
        }
    }
    if (debug_) {
        if (!any)
            sctext::appendf(trace, "%d: Block has no variables\n", line_);
        sctext::emit(trace);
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
