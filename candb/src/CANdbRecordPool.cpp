#include "CANdbRecordPool.h"

#include <mutex>
#include <new>
#include <vector>

#include "CANdbTypes.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define CANDB_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define CANDB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define CANDB_POISON(p, n) ((void)(p), (void)(n))
#define CANDB_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace candb_detail {
namespace {

struct FreeBlock {
    FreeBlock* next;
};

constexpr size_t kSlabBytes = 64 * 1024;
constexpr uint32_t kBatch = 32;       // blocks moved between a cache and the shared lists
constexpr uint32_t kCacheLimit = 256; // free blocks a thread keeps per size class

constexpr size_t blockSize(size_t cls) {
    return (cls + 1) * RecordPool::kGranule;
}

// Free blocks are poisoned under AddressSanitizer; the link word is opened only to
// be read or written.
FreeBlock* nextOf(FreeBlock* b) {
    CANDB_UNPOISON(b, sizeof(FreeBlock));
    FreeBlock* n = b->next;
    CANDB_POISON(b, sizeof(FreeBlock));
    return n;
}

void link(FreeBlock* b, FreeBlock* next) {
    CANDB_UNPOISON(b, sizeof(FreeBlock));
    b->next = next;
    CANDB_POISON(b, sizeof(FreeBlock));
}

struct Shared {
    std::mutex mutex;
    FreeBlock* lists[RecordPool::kClasses] = {};
    std::vector<void*> slabs;
};

// Never destroyed: records may still be freed while the process exits.
Shared& shared() {
    static Shared* s = new Shared;
    return *s;
}

// A fresh slab cut into blocks of one class; returns the chain and its length.
FreeBlock* carve(Shared& s, size_t cls, uint32_t* count) {
    char* slab = static_cast<char*>(::operator new(kSlabBytes));
    s.slabs.push_back(slab);
    size_t size = blockSize(cls);
    size_t n = kSlabBytes / size;
    CANDB_POISON(slab, kSlabBytes);
    FreeBlock* head = nullptr;
    for (size_t i = n; i-- > 0;) {
        auto* b = reinterpret_cast<FreeBlock*>(slab + i * size);
        link(b, head);
        head = b;
    }
    *count = static_cast<uint32_t>(n);
    return head;
}

struct Cache {
    FreeBlock* lists[RecordPool::kClasses] = {};
    uint32_t counts[RecordPool::kClasses] = {};
    ~Cache();
};

thread_local bool tCacheGone = false;
thread_local Cache tCache;

Cache::~Cache() {
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (size_t c = 0; c < RecordPool::kClasses; ++c) {
        while (FreeBlock* b = lists[c]) {
            lists[c] = nextOf(b);
            link(b, s.lists[c]);
            s.lists[c] = b;
        }
    }
    tCacheGone = true;
}

void refill(Cache& cache, size_t cls) {
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    uint32_t moved = 0;
    while (moved < kBatch && s.lists[cls]) {
        FreeBlock* b = s.lists[cls];
        s.lists[cls] = nextOf(b);
        link(b, cache.lists[cls]);
        cache.lists[cls] = b;
        ++moved;
    }
    if (moved == 0)
        cache.lists[cls] = carve(s, cls, &moved);
    cache.counts[cls] += moved;
}

void spill(Cache& cache, size_t cls) {
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (uint32_t i = 0; i < kCacheLimit / 2 && cache.lists[cls]; ++i) {
        FreeBlock* b = cache.lists[cls];
        cache.lists[cls] = nextOf(b);
        link(b, s.lists[cls]);
        s.lists[cls] = b;
        --cache.counts[cls];
    }
}

} // namespace

void* RecordPool::allocate(size_t size) {
    if (size == 0)
        size = 1;
    if (size > kMaxBlock)
        return ::operator new(size);
    size_t cls = (size - 1) / kGranule;
    FreeBlock* b;
    if (!tCacheGone) {
        Cache& cache = tCache;
        if (!cache.lists[cls])
            refill(cache, cls);
        b = cache.lists[cls];
        cache.lists[cls] = nextOf(b);
        --cache.counts[cls];
    } else {
        // The thread is past its cache: take from the shared lists directly.
        Shared& s = shared();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.lists[cls]) {
            uint32_t n;
            s.lists[cls] = carve(s, cls, &n);
        }
        b = s.lists[cls];
        s.lists[cls] = nextOf(b);
    }
    CANDB_UNPOISON(b, blockSize(cls));
    return b;
}

void RecordPool::release(void* block, size_t size) {
    if (!block)
        return;
    if (size == 0)
        size = 1;
    if (size > kMaxBlock) {
        ::operator delete(block);
        return;
    }
    size_t cls = (size - 1) / kGranule;
    auto* b = static_cast<FreeBlock*>(block);
    CANDB_POISON(b, blockSize(cls));
    if (!tCacheGone) {
        Cache& cache = tCache;
        link(b, cache.lists[cls]);
        cache.lists[cls] = b;
        if (++cache.counts[cls] > kCacheLimit)
            spill(cache, cls);
        return;
    }
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    link(b, s.lists[cls]);
    s.lists[cls] = b;
}

size_t RecordPool::slabBytes() {
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.slabs.size() * kSlabBytes;
}

} // namespace candb_detail

// Under AddressSanitizer records come from the global heap, so that its leak and
// use-after-free reports name them precisely.
void* CANdbPooled::operator new(size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    return ::operator new(size);
#else
    return candb_detail::RecordPool::allocate(size);
#endif
}

void CANdbPooled::operator delete(void* block, size_t size) noexcept {
#if defined(__SANITIZE_ADDRESS__)
    (void)size;
    ::operator delete(block);
#else
    candb_detail::RecordPool::release(block, size);
#endif
}
