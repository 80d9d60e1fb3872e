// Free lists for the small, fixed-size records that a read creates by the ten
// thousand (signals, receiver entries, value descriptions, attribute values). A
// database is built and freed as a whole, a pattern that general-purpose heaps
// serve slowly; the lists hand blocks back and forth in a few instructions.
//
// Blocks come from 64 KB slabs that are kept for the life of the process; the free
// lists are shared by all threads under a short lock. (No per-thread caches: a
// library that host programs load and unload must not leave thread-exit work
// behind.)
#pragma once
#include <cstddef>
#include <cstdint>

namespace candb_detail {

class RecordPool {
  public:
    static constexpr size_t kGranule = 16;
    static constexpr size_t kMaxBlock = 512;
    static constexpr size_t kClasses = kMaxBlock / kGranule;

    // Blocks of more than kMaxBlock bytes come from the global heap.
    static void* allocate(size_t size);
    static void release(void* block, size_t size);

    // Blocks held in slabs, free or in use, for tests.
    static size_t slabBytes();
};

} // namespace candb_detail
