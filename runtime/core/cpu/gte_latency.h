/* The GTE's busy time after each command, by its low 6 bits, in cycles. The runtime's
 * gte_command_latency and the recompiler, which works out the wait of a GTE read after
 * a command in the same timed run, read this one table. */
#ifndef MORVELANT_GTE_LATENCY_H
#define MORVELANT_GTE_LATENCY_H
#include <stdint.h>

static inline uint32_t gte_latency_of(uint32_t command) {
    static const uint8_t latency[64] = {
        /* 0x00 */ 14, 14, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 5, 0, 0, 0,
        /* 0x10 */ 7, 7, 7, 18, 12, 0, 43, 0, 0, 0, 7, 16, 10, 0, 13, 0,
        /* 0x20 */ 29, 0, 0, 0, 0, 0, 0, 0, 4, 7, 16, 0, 0, 4, 4, 0,
        /* 0x30 */ 22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 38,
    };
    return latency[command & 0x3Fu];
}

#endif
