/* Reading the newest entries of a fixed trace ring written at total AND (size - 1). */
#ifndef MORVELANT_DEVICES_SPU_RING_H
#define MORVELANT_DEVICES_SPU_RING_H
#include <stdint.h>

#include <algorithm>

/* Copies the newest min(n, total, size) entries, oldest first; size is a power of two. */
template <typename T>
uint32_t spu_ring_read_newest(T* destination, uint32_t n, const T* ring, uint32_t size, uint64_t total) {
    if (!destination || n == 0) return 0;
    const uint64_t take = std::min<uint64_t>({n, total, size});
    for (uint64_t i = 0; i < take; ++i) destination[i] = ring[(total - take + i) & (size - 1)];
    return static_cast<uint32_t>(take);
}

#endif
