/* Store guards of the bus and the diagnostic ring of one watched RAM word.
 *
 * Some guards recognise a store by the BIOS instruction that makes it: the store's
 * PC matches, the loaded BIOS module is the one the guards were written for (its
 * identity word equals the guard identity), and the RAM copy of the instruction still
 * equals the BIOS image word. The guard identity has no value by default, so these
 * guards stay off until a build that knows its BIOS sets it. */
#ifndef MORVELANT_MEM_GUARDS_H
#define MORVELANT_MEM_GUARDS_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Identity word of the loaded BIOS module's descriptor (set by the BIOS backend). */
void mem_set_bios_identity(uint32_t identity);
void mem_clear_bios_identity(void);
/* The identity the guards were written for. */
void mem_set_guard_identity(uint32_t identity);
void mem_clear_guard_identity(void);

/* 1 when the store at `pc` is the known BIOS instruction at `image_addr`. */
int mem_known_bios_instruction(uint32_t pc, uint32_t image_addr);

/* Memory-card event guard, switch PSX_ORVANE_CARD_EVCB_PROTECT (on only when its
 * value begins with '1'). -1 makes the next store read the switch again. */
void mem_set_card_guard(int32_t state);
int mem_card_guard_enabled(void);

/* 1 when the word store must be dropped (after the game's entry point). */
int mem_guard_drops_word_store(uint32_t phys, uint32_t value);

#define MEM_DIAG_RING_SIZE 32u
#define MEM_DIAG_WATCH_OFFSET 0x79D44u

typedef struct mem_diag_entry {
    uint64_t sequence;   /* 1 for the first store recorded */
    uint32_t value;
    uint32_t previous;
    uint32_t store_pc;
    int32_t dma_nesting;
    int32_t dma_channel; /* -1: none */
    uint32_t dma_word0;
    uint32_t dma_word1;
    uint32_t frame;
} mem_diag_entry;

/* Word stores recorded so far (the newest entry's sequence). */
uint64_t mem_diag_count(void);
/* Entry `back` stores before the newest (0 = newest): 1, or 0 when there is none. */
int mem_diag_entry_get(uint32_t back, mem_diag_entry* out);
void mem_diag_reset(void);
/* The bus records a word store to the watched offset (before the bytes land). */
void mem_diag_note(uint32_t value, uint32_t previous);

#ifdef __cplusplus
}
#endif
#endif
