// The store: eviction of the smallest key, same-key replacement, the spare-buffer swap
// and failed captures that leave everything as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "state/rewind/rewind.h"

namespace {

// What the capture callback below writes; a length of 0 stands for a capture that failed.
struct Fill {
    size_t length;
    uint8_t byte;
};

// Follows the store's capture contract: the callback may grow the buffer through the two pointers,
// and returns the bytes written or 0 for failure.
size_t fill(void* arg, uint8_t** buffer, size_t* capacity) {
    const Fill* f = static_cast<Fill*>(arg);
    if (f->length > *capacity) {
        auto* grown = static_cast<uint8_t*>(std::realloc(*buffer, f->length));
        // After a failed realloc the old block is still valid, so buffer and capacity are left
        // untouched and still agree.
        if (!grown) return 0;
        *buffer = grown;
        *capacity = f->length;
    }
    if (f->length) std::memset(*buffer, f->byte, f->length);
    return f->length;
}

// Gives 0 for a missing key as well, so the tests fill with nonzero bytes.
uint8_t first_byte(const RewindStore* s, uint32_t key) {
    size_t n = 0;
    const uint8_t* b = rewind_store_get(s, key, &n);
    return b && n ? b[0] : 0;
}

TEST(RewindStore, EvictsTheSmallestKeyAndReplacesTheSameKey) {
    RewindStore* s = rewind_store_create(3);
    for (uint32_t key : {10u, 20u, 30u}) {
        Fill f{64, uint8_t(key)};
        ASSERT_TRUE(rewind_store_put(s, key, fill, &f));
    }
    // The store is full with 10, 20 and 30, so 40 pushes out 10.
    Fill f40{64, 40};
    ASSERT_TRUE(rewind_store_put(s, 40, fill, &f40));
    EXPECT_EQ(rewind_store_get(s, 10, nullptr), nullptr);
    EXPECT_EQ(first_byte(s, 40), 40);
    Fill again{64, 99};
    ASSERT_TRUE(rewind_store_put(s, 20, fill, &again));
    EXPECT_EQ(first_byte(s, 20), 99);
    EXPECT_EQ(first_byte(s, 30), 30);
    EXPECT_EQ(first_byte(s, 40), 40);
    EXPECT_EQ(s->used, 3);
    rewind_store_destroy(s);
}

// A put fills the spare buffer and then trades it with the slot's old one. All fills are 128
// bytes, so a recycled buffer needs no realloc and comparing addresses is meaningful.
TEST(RewindStore, SlotsAndSpareTradeBuffers) {
    RewindStore* s = rewind_store_create(2);
    Fill f{128, 1};
    ASSERT_TRUE(rewind_store_put(s, 1, fill, &f));
    ASSERT_TRUE(rewind_store_put(s, 2, fill, &f));
    const uint8_t* first = rewind_store_get(s, 1, nullptr);
    ASSERT_TRUE(rewind_store_put(s, 3, fill, &f));  // evicts 1; its buffer becomes the spare
    EXPECT_EQ(s->spare, first);
    EXPECT_EQ(s->spare_capacity, 128u);
    // Evicts key 2 and fills the spare, which is the buffer that key 1 had.
    ASSERT_TRUE(rewind_store_put(s, 4, fill, &f));
    EXPECT_EQ(rewind_store_get(s, 4, nullptr), first);  // recycled, not allocated again
    rewind_store_destroy(s);
}

TEST(RewindStore, FailedCapturesAndDropsAfterAKey) {
    // A count of 0 gives the default of 40, so the five puts below evict nothing.
    RewindStore* s = rewind_store_create(0);
    EXPECT_EQ(s->count, 40);
    Fill empty{0, 0};
    EXPECT_FALSE(rewind_store_put(s, 5, fill, &empty));
    EXPECT_EQ(s->used, 0);
    for (uint32_t key = 10; key <= 50; key += 10) {
        Fill f{16, uint8_t(key)};
        ASSERT_TRUE(rewind_store_put(s, key, fill, &f));
    }
    // Drops 30, 40 and 50 and returns how many went; the key given is itself kept.
    EXPECT_EQ(rewind_store_drop_after(s, 20), 3);
    EXPECT_EQ(s->used, 2);
    EXPECT_EQ(first_byte(s, 20), 20);
    EXPECT_EQ(rewind_store_get(s, 30, nullptr), nullptr);
    rewind_store_clear(s);
    EXPECT_EQ(rewind_store_get(s, 10, nullptr), nullptr);
    rewind_store_destroy(s);
    // Counts are capped at 512.
    RewindStore* big = rewind_store_create(9999);
    EXPECT_EQ(big->count, 512);
    rewind_store_destroy(big);
}

}  // namespace
