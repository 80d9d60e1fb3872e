#include "CANdbRecordPool.h"

#include <atomic>
#include <new>
#include <thread>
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

// The lists are shared by all threads. A lock is held for a few instructions, so
// a waiting thread spins briefly and then yields.
class SpinLock {
  public:
    void lock() {
        for (int spins = 0; flag_.test_and_set(std::memory_order_acquire); ++spins)
            if (spins >= 64)
                std::this_thread::yield();
    }
    void unlock() { flag_.clear(std::memory_order_release); }

  private:
    std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

struct Shared {
    SpinLock lock;
    FreeBlock* lists[RecordPool::kClasses] = {};
    std::vector<void*> slabs;
};

// Never destroyed: records may still be freed while the process exits.
Shared& shared() {
    static Shared* s = new Shared;
    return *s;
}

// A fresh slab cut into blocks of one class, chained into its free list.
void carve(Shared& s, size_t cls) {
    // Aligned explicitly: the system heap of 32-bit Windows gives only 8-byte alignment.
    char* slab = static_cast<char*>(::operator new(kSlabBytes, std::align_val_t{RecordPool::kGranule}));
    s.slabs.push_back(slab);
    size_t size = blockSize(cls);
    CANDB_POISON(slab, kSlabBytes);
    FreeBlock* head = s.lists[cls];
    for (size_t i = kSlabBytes / size; i-- > 0;) {
        auto* b = reinterpret_cast<FreeBlock*>(slab + i * size);
        link(b, head);
        head = b;
    }
    s.lists[cls] = head;
}

} // namespace

void* RecordPool::allocate(size_t size) {
    if (size == 0)
        size = 1;
    if (size > kMaxBlock)
        return ::operator new(size);
    size_t cls = (size - 1) / kGranule;
    Shared& s = shared();
    s.lock.lock();
    if (!s.lists[cls]) {
        try {
            carve(s, cls);
        } catch (...) {
            s.lock.unlock();
            throw;
        }
    }
    FreeBlock* b = s.lists[cls];
    s.lists[cls] = nextOf(b);
    s.lock.unlock();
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
    Shared& s = shared();
    s.lock.lock();
    link(b, s.lists[cls]);
    s.lists[cls] = b;
    s.lock.unlock();
}

size_t RecordPool::slabBytes() {
    Shared& s = shared();
    s.lock.lock();
    size_t bytes = s.slabs.size() * kSlabBytes;
    s.lock.unlock();
    return bytes;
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
