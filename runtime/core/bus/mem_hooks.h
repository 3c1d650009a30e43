/* The bus's hook points for modules that watch or take over memory accesses:
 * access record and replay, code-page tracking, precise-geometry shadows, store
 * traces, the game-entry mark. Each slot is null until its module fills it, and the
 * bus tests the pointer before calling, so an empty slot costs one load and branch.
 * Also the word set that the inline RAM fast path of generated code reads. */
#ifndef MORVELANT_MEM_HOOKS_H
#define MORVELANT_MEM_HOOKS_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Access log modes (the access log module sets `access_log`). */
enum { MEM_LOG_OFF = 0, MEM_LOG_RECORDING = 1, MEM_LOG_REPLAYING = 2 };

/* What the fast RAM path needs, in one place. */
typedef struct mem_fast_state {
    uint8_t* ram;        /* the 8 MiB RAM buffer */
    uint32_t ram_mask;   /* RAM size - 1 */
    int32_t access_log;  /* MEM_LOG_*: not OFF turns the fast path off */
    int32_t replay_active;
    /* The data-shard recording flag (datashard.h): set, loads and stores take the bus
     * functions, which report them to the recorder. */
    uint32_t datashard_recording;
} mem_fast_state;
extern mem_fast_state mem_fast_path;

typedef struct mem_hooks {
    /* Takes over every bus access while mem_fast_path.access_log is not OFF or
     * replay_active is set; performs or answers it through mem_bus_read and
     * mem_bus_store. Returns the value read (ignored for stores). */
    uint32_t (*access_log)(uint32_t addr, uint32_t value, uint32_t width, int is_store);
    /* While recording: an isolated-cache store reached the cache model. */
    void (*access_log_device_touch)(void);
    /* Precise-geometry shadows, before the bytes of a store to `region` (enum
     * mem_word_region) at `offset` (RAM offset or physical address) land: drop the
     * shadowed value; `invalidate` is set during DMA and host stores. */
    void (*precise_store)(uint32_t region, uint32_t offset, uint32_t width, int invalidate);
    /* Parity and memory-card traces of RAM stores. */
    void (*trace_store)(uint32_t offset, uint32_t width, uint32_t value);
    /* Code-page tracking of RAM stores (dirty pages, divergence, native overlay pages). */
    void (*code_store)(uint32_t offset, uint32_t width);
    /* 1 once the game's entry point has been reached. */
    int (*game_entry_reached)(void);
    /* The DMA channel in progress (-1 for none) and two progress words. */
    int32_t (*dma_progress)(uint32_t* word0, uint32_t* word1);
    /* The guest frame number. */
    uint32_t (*frame_number)(void);
    /* 1 while an own-view shadow run of the mod runtime is active. */
    int (*own_view_active)(void);
    /* BIOS image load: clear the code-page bitmaps, the overlay page tables and the
     * kernel check, and advance the dirty-bitmap generation. */
    void (*bios_load_reset)(void);
} mem_hooks;
extern mem_hooks mem_hook_table;

/* The bus access behind the access log: what the log performs or compares. */
uint32_t mem_bus_read(uint32_t addr, uint32_t width);
void mem_bus_store(uint32_t addr, uint32_t value, uint32_t width);

#ifdef __cplusplus
}
#endif
#endif
