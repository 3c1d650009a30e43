/* Direct calls between compiled game functions: a `jal` to a known compiled function
 * runs the callee on the host stack and, when it comes back, goes on in the caller,
 * doing on the way exactly the dispatcher's steps for the callee's entry and for the
 * return address. Whenever one of those steps would do anything but run the compiled
 * code there, the call takes the dispatcher's road instead. */
#ifndef MORVELANT_DIRECT_CALL_H
#define MORVELANT_DIRECT_CALL_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"
#include "core/dispatch/dispatch_tables.h"
#include "core/time/slice_quiet.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Nested direct calls held on one host stack at most: deeper ones (and recursion past
 * it) go through the dispatcher. */
#define GAME_DIRECT_DEPTH 32

/* The call of target from the compiled function `self` returning to ret (a label of
 * self): nonzero when it came back to ret and self goes on there natively (pc 0), with
 * what holds at ret (SCHED_QUIET_*, slice_quiet.h) above bit 0; 0 when self must return
 * with pc where the guest goes on (target when nothing ran). */
int32_t game_call_direct(cpu_state* cpu, uint32_t target, uint32_t ret, guest_native_fn self);

/* A call site's answers of where the dispatcher would run compiled code, for its return
 * address (back: null where the caller would not go on at ret), dated by the code epoch
 * and by the tables' and hooks' changes (zeroed: none yet); go and home: the target's
 * and back where their entry is one ring record as far as the hooks and pc say; laid:
 * go's code where both are set (a laid-out leaf's call tests that alone). */
typedef struct game_call_site {
    uint64_t epoch;
    uint32_t forgets;
    const game_dispatch_row* go;
    const game_dispatch_row* home;
    const game_dispatch_row* back;
    guest_native_fn laid;
    /* The laid-out road's stamp: its site tests held in this era (game_direct.era); 0 when
     * the answers are worked out again. */
    uint64_t era;
} game_call_site;

/* game_call_direct after the call's checkpoint, for a caller that found that checkpoint
 * and the callee entry's both quiet (sched_quiet_ahead of 2) and has counted neither;
 * `word`: what holds at the callee's entry (SCHED_QUIET_*, HELD among them); `leaf`: the
 * compiled code of target where it is a plain leaf (one timed run returning through ra,
 * writing neither sp nor ra, storing nothing, no label, hook or site), else null. */
int32_t game_call_quiet(cpu_state* cpu, uint32_t target, uint32_t ret, guest_native_fn self, game_call_site* site,
                        uint32_t word, guest_native_fn leaf);

/* Direct calls remember, per code epoch and game tables, where the dispatcher would run
 * compiled code; new tables, descriptors or dispatch hooks make them forget. */
void game_direct_forget(void);

/* Calls made directly, and calls declined for the depth bound, since start-up; laid:
 * those of them that took a plain leaf's road laid out at the call site (direct_leaf.h),
 * which game_direct.counts keeps apart from direct. */
typedef struct game_direct_counts {
    uint64_t direct, too_deep, laid;
    uint64_t passes; /* laid passes taken from their loop's own code (recomp_game_rt.h) */
} game_direct_counts;
game_direct_counts game_direct_stats(void);

/* Where compiled code may call directly: the dispatcher names the pc it hands to the
 * native entry, which takes the name; compiled code entered by any other road (a call
 * from interpreted code) leaves every call to the dispatcher. */
void game_direct_offer(uint32_t pc);
int32_t game_direct_take(uint32_t pc);

/* The state of the running native frames: per host stack, kept across fiber switches,
 * dropped when the run loop unwinds. */
typedef struct game_direct_frames {
    int32_t allowed;
    uint32_t depth;
} game_direct_frames;
game_direct_frames game_direct_save(void);
void game_direct_restore(game_direct_frames frames);

/* What the calls read beside the sites, C-visible for the inline leaf calls
 * (direct_leaf.h): the frames, the counts, the epoch and the forgets that date a site,
 * the wait skip the hooks give (taken with them), whether it is none or the plain one and
 * where it may act (GAME_SKIP_*), and the depth below which a leaf's call may take its
 * laid-out road (GAME_DIRECT_DEPTH; 0 leaves every call to the road itself, which tests
 * compare with). */
typedef struct game_direct_state {
    game_direct_frames frames;
    game_direct_counts counts;
    const uint64_t* date_at;
    uint32_t forgets;
    int32_t (*wait_skip)(cpu_state* cpu, uint32_t pc);
    int32_t skip_plain;
    uint32_t skip_at;
    uint32_t leaf_depth;
    /* A new one at every laid-out call whose gate grants LEAF: what a site's stamp vouches
     * for stands while the LEAF that came of that grant does. */
    uint64_t era;
} game_direct_state;
/* The wait skip whose declines change nothing but its own counts: no DMA transfer, hook
 * or last yield, which the laid-out calls' vouches rest on (skip_plain). */
void game_direct_plain_skip(int32_t (*skip)(cpu_state* cpu, uint32_t pc));
/* The one pc at which `skip`, where it is the plain skip, acts at all (GAME_SKIP_NOWHERE:
 * none); elsewhere it returns at once, counting nothing. Until told, a plain skip may act
 * anywhere. */
void game_direct_plain_skip_at(int32_t (*skip)(cpu_state* cpu, uint32_t pc), uint32_t pc);
/* skip_at: no wait skip acts at any pc, or one may act at every pc (never a word's pc);
 * else the pc at which the plain one acts. */
#define GAME_SKIP_NOWHERE 0u
#define GAME_SKIP_ANYWHERE 1u
extern game_direct_state game_direct;
/* The site's answers stand as they were worked out. */
SLICE_QUIET_INLINE int32_t game_site_current(const game_call_site* site) {
    return site->epoch == *game_direct.date_at && site->forgets == game_direct.forgets;
}

#ifdef __cplusplus
}
#endif
#endif
