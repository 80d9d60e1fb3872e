// The record free lists behind the small model records. Sanitizer builds give the
// records to the global heap, so the lists are exercised here directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "../src/CANdbRecordPool.h"

namespace {

using candb_detail::RecordPool;

TEST(CANdbRecordPool, BlocksAreDistinctAlignedAndReused) {
    std::vector<std::pair<void*, size_t>> blocks;
    for (size_t size : {1u, 16u, 17u, 100u, 304u, 512u})
        for (int i = 0; i < 300; ++i)
            blocks.emplace_back(RecordPool::allocate(size), size);
    // Fill each block with its own pattern; overlapping blocks would clobber each other.
    for (size_t i = 0; i < blocks.size(); ++i)
        std::memset(blocks[i].first, static_cast<int>(i & 0xFF), blocks[i].second);
    for (size_t i = 0; i < blocks.size(); ++i) {
        auto* b = static_cast<unsigned char*>(blocks[i].first);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
        EXPECT_EQ(b[0], i & 0xFF);
        EXPECT_EQ(b[blocks[i].second - 1], i & 0xFF);
    }
    std::set<void*> distinct;
    for (auto& b : blocks)
        distinct.insert(b.first);
    EXPECT_EQ(distinct.size(), blocks.size());

    size_t slabs = RecordPool::slabBytes();
    for (auto& b : blocks)
        RecordPool::release(b.first, b.second);
    // Freed blocks serve the next requests of their size class without new slabs.
    std::vector<void*> again;
    for (int i = 0; i < 300; ++i)
        again.push_back(RecordPool::allocate(300));
    EXPECT_EQ(RecordPool::slabBytes(), slabs);
    for (void* b : again)
        RecordPool::release(b, 300);
}

TEST(CANdbRecordPool, LargeBlocksAndNullPassThrough) {
    void* big = RecordPool::allocate(RecordPool::kMaxBlock + 1);
    std::memset(big, 1, RecordPool::kMaxBlock + 1);
    RecordPool::release(big, RecordPool::kMaxBlock + 1);
    RecordPool::release(nullptr, 16);
}

TEST(CANdbRecordPool, BlocksMayBeFreedOnAnotherThread) {
    std::vector<void*> made;
    std::thread producer([&] {
        for (int i = 0; i < 5000; ++i) {
            void* b = RecordPool::allocate(48);
            std::memset(b, 0x5A, 48);
            made.push_back(b);
        }
    });
    producer.join();
    std::thread consumer([&] {
        for (void* b : made)
            RecordPool::release(b, 48);
    });
    consumer.join();
    std::vector<void*> reused;
    for (int i = 0; i < 5000; ++i)
        reused.push_back(RecordPool::allocate(48));
    std::set<void*> distinct(reused.begin(), reused.end());
    EXPECT_EQ(distinct.size(), reused.size());
    for (void* b : reused)
        RecordPool::release(b, 48);
}

} // namespace
