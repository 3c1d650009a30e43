/* A block of host bytes written into guest RAM as a DMA transfer would write it. */
#ifndef VANTORQUE_GAME_TIMING_GUEST_BLOCK_H
#define VANTORQUE_GAME_TIMING_GUEST_BLOCK_H
#include <cstdint>

extern "C" {
/* 1 when the length bytes went in word by word through the bus (pages marked dirty,
 * overlay capture told of a block outside the stack area, with the tag); address and
 * length multiples of 4 and the range inside RAM. Length 0 succeeds at once. 0 during an
 * own-view run or for a bad range. */
int debug_write_guest_block(uint32_t address, const void* buffer, uint32_t length, int32_t tag);
}

#endif
