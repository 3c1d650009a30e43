/* Horizon wait-skip: at the entry of the game's vsync query routine, while the CD-ROM
 * reads, guest time jumps to the next enabled interrupt and the routine runs in its
 * native form. */
#ifndef MORVELANT_WAIT_SKIP_H
#define MORVELANT_WAIT_SKIP_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

struct dispatch_hooks;

#define WAIT_SKIP_MAX_SITES 48u
#define WAIT_SKIP_MIN_CYCLES 65u
#define WAIT_SKIP_MAX_CYCLES 1200000u

typedef struct wait_skip_trigger {
    uint32_t func;             /* routine entry (0 = none: every dispatch declines) */
    uint32_t counter_addr;     /* the word loaded into r2 */
    uint32_t gpustat_ptr_addr; /* holds 0x1F801814 */
    uint32_t timer1_ptr_addr;  /* holds 0x1F801110 */
    uint32_t timer1_cache_addr;
} wait_skip_trigger;

typedef struct wait_skip_counters {
    uint64_t calls, handled, fallback_mode, fallback_diagnostic, fallback_layout;
    uint64_t horizon_hits, horizon_cycles, extra_horizon_hits, extra_horizon_cycles;
} wait_skip_counters;

/* The dispatcher's question at pc: non-zero when the call was handled here. */
int32_t horizon_wait_skip(cpu_state* cpu, uint32_t pc);

void wait_skip_set_trigger(const wait_skip_trigger* trigger, int32_t any_site);
/* Registers one return address in the horizon list (list 1, always eligible) or the extra
 * list (list 2, eligible while the extra switch is on); 0, an address the list holds and
 * addresses past the first 48 are dropped. An address in both lists counts as list 1's. */
void sched_horizon_add_site(uint32_t pc);
void sched_horizon_add_site2(uint32_t pc);
/* Horizon (extra = 0) or extra-horizon site list replaced by these, as the adds above. */
void wait_skip_set_sites(int32_t extra, const uint32_t* sites, uint32_t count);
void wait_skip_set_switches(int32_t enabled, int32_t horizon, int32_t extra_horizon);
void wait_skip_get_switches(int32_t* enabled, int32_t* horizon, int32_t* extra_horizon);
/* The CD-ROM's recent-reading answer (null: no reading) and whether a precise slice runs. */
void wait_skip_set_probes(int32_t (*cdrom_recent)(void), int32_t (*precise_running)(void));
void wait_skip_get_counters(wait_skip_counters* out);
/* Switches on, counters cleared, no trigger, no sites. */
void wait_skip_reset(void);
/* The debug server's status text (no braces); returns its length as snprintf does. */
int wait_skip_status_text(char* buf, unsigned size);
/* Summed hits and cycles of both lists, for the performance report. */
void wait_skip_totals(uint64_t* hits, uint64_t* cycles);
void wait_skip_fill_dispatch_hooks(struct dispatch_hooks* hooks);

/* The routine's instruction words with the trigger's addresses (21 words), as the
 * native form executes them; tests interpret the same words. */
#define WAIT_SKIP_ROUTINE_WORDS 21u
void wait_skip_routine_words(const wait_skip_trigger* trigger, uint32_t out[WAIT_SKIP_ROUTINE_WORDS]);

#ifdef __cplusplus
}
#endif
#endif
