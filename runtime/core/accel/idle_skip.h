/* Idle-loop skip: a guest loop that only waits for an interrupt handler is recognised
 * at scheduler slices and guest time jumps ahead by whole iterations, ending no later
 * than the next enabled interrupt. Off by default. */
#ifndef MORVELANT_IDLE_SKIP_H
#define MORVELANT_IDLE_SKIP_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

struct slice_hooks;

#define IDLE_SKIP_MAX_SITES 16u

typedef void (*idle_skip_writer_fn)(uint32_t addr, uint32_t value);

void idle_skip_tick(cpu_state* cpu, uint32_t pc);
void idle_skip_scan(cpu_state* cpu, uint32_t pc);
int32_t idle_skip_enabled(void);

/* Start-up wiring; each clears the armed flag. A null store word selects a dummy. */
void idle_skip_set_writer(idle_skip_writer_fn writer);
void idle_skip_set_sites(const uint32_t* pcs, uint32_t count);
void idle_skip_set_store_words(int32_t* tracking, uint32_t* last_addr, uint32_t* last_value);
int32_t idle_skip_is_site(uint32_t pc);
uint64_t idle_skip_site_mask(void);

/* Start-up switches: the environment (PSX_IDLE_SKIP, PSX_IDLE_SKIP_EXT) wins over the
 * game description's words. */
void idle_skip_configure(int32_t game_idle_skip, int32_t game_store_counters);
/* -1 = unread (read lazily from PSX_IDLE_SKIP_EXT), 0 off, 1 on. */
void idle_skip_set_store_counters(int32_t value);
/* Netplay and the self-check turn the skip off with a console line. */
void idle_skip_force_off_netplay(void);
void idle_skip_force_off_selfcheck(void);
/* Optional guards: a precise slice runs; the interpreter records or replays. */
void idle_skip_set_guards(int32_t (*precise_running)(void), int32_t (*access_log_active)(void));

typedef struct idle_skip_stats {
    uint64_t skips;
    uint64_t skipped_cycles;
    uint32_t last_pc;
    uint32_t last_quantum;
} idle_skip_stats;
void idle_skip_get_stats(idle_skip_stats* out);

/* Drops all candidate state (after a state load) and the statistics with `all`. */
void idle_skip_reset(int32_t all);
/* Fills slice_hooks.idle_skip_tick. */
void idle_skip_fill_slice_hooks(struct slice_hooks* hooks);

#ifdef __cplusplus
}
#endif
#endif
