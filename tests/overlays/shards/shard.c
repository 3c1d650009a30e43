/* A shard library of our own for the loader's tests, standing for what the overlay
 * compile makes of two tiny guest functions:
 *   0x80101000: addu v0, a0, a1; jr ra; nop
 *   0x80101010: sw t0, 0(a2); jr ra; nop
 * The first also stores the shard's tag at 0x801FFF00, so a test sees which shard ran.
 * Variants: SHARD_ABI, SHARD_PAIR, SHARD_NO_B (lacks the second), SHARD_EXTRA (one
 * function no manifest names), SHARD_TEN (ten more functions at 0x80102000 + 16 n),
 * SHARD_T0 (the first stores no tag but leaves t0 changed, as no interpreter would),
 * SHARD_KSEG1 (the first as func_A0101000, for a kseg1 manifest),
 * SHARD_HANDBACK (the first hands all of its code back to the guest at once),
 * SHARD_SWITCH (the first meets a thread switch before its work: the scheduler asks
 * the shadow run to stop, as its switch paths do when one is active),
 * SHARD_PC0 (the first returns leaving pc 0 rather than its return address),
 * SHARD_TAGGED (the first is a sprite-tag site: slot 14 records the packet at a0),
 * SHARD_SELECTOR (the first answers the immediate selection of group a0, slot 53). */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "core/cpu/cpu_state.h"

#ifndef SHARD_ABI
#define SHARD_ABI 35
#endif
#ifndef SHARD_TAG
#define SHARD_TAG 0x6CC
#endif
#define EXPORT __attribute__((visibility("default")))

typedef void (*decline_fn)(cpu_state*, uint32_t, uint32_t);
typedef void (*check_fn)(cpu_state*, uint32_t);
typedef void (*tag_fn)(cpu_state*, uint32_t, uint32_t, uint32_t);
typedef uint32_t (*selector_fn)(uint32_t);
static void* const* services;

/* A library the loader refuses must never get this far. */
__attribute__((constructor)) static void mark_loaded(void) {
    const char* path = getenv("VT_SHARD_MARK");
    FILE* f = path ? fopen(path, "a") : NULL;
    if (f) {
        fputs("constructor ran\n", f);
        fclose(f);
    }
}

EXPORT uint32_t overlay_abi(void) { return SHARD_ABI; }
EXPORT void overlay_init(void* const* table) { services = table; }
EXPORT void overlay_flush_cycles(void) {}
#ifdef SHARD_PAIR
EXPORT uint64_t overlay_pair_id(void) { return SHARD_PAIR; }
#endif

/* These functions have no resume labels: an interior entry declines (slot 16). */
static int at_top(cpu_state* cpu) {
    if (!cpu->pc) return 1;
    const uint32_t pc = cpu->pc;
    cpu->pc = 0;
    ((decline_fn)services[16])(cpu, pc, 0);
    return 0;
}

#ifdef SHARD_SWITCH
int32_t overlay_shadow_request_escape(void);  /* the program's */
int32_t overlay_shadow_escape_pending(void);
/* The test hears what the program answered about a pending escape around the request. */
void shard_note_escape_pending(int32_t before, int32_t after) __attribute__((weak));
#endif

#ifdef SHARD_KSEG1
#define FUNC_A func_A0101000
#else
#define FUNC_A func_80101000
#endif

#ifdef SHARD_HANDBACK
EXPORT void func_80101000(cpu_state* cpu) { cpu->pc = 0x80101000u; }
#else
EXPORT void FUNC_A(cpu_state* cpu) {
    if (!at_top(cpu)) return;
#ifdef SHARD_SWITCH
    {
        const int32_t before = overlay_shadow_escape_pending();
        overlay_shadow_request_escape();
        if (shard_note_escape_pending) shard_note_escape_pending(before, overlay_shadow_escape_pending());
    }
#endif
#ifdef SHARD_TAGGED
    ((tag_fn)services[14])(cpu, 0, 0, 0);
#endif
#ifdef SHARD_T0
    cpu->r[8] = 0xBADu;
#else
    cpu->write32(0x801FFF00u, SHARD_TAG);
#endif
    cpu->r[2] = cpu->r[4] + cpu->r[5];
#ifdef SHARD_SELECTOR
    cpu->r[2] = ((selector_fn)services[53])(cpu->r[4]);
#endif
    ((check_fn)services[2])(cpu, cpu->r[31]);
#ifdef SHARD_PC0
    cpu->pc = 0;
#else
    cpu->pc = cpu->r[31];
#endif
}
#endif

#ifndef SHARD_NO_B
EXPORT void func_80101010(cpu_state* cpu) {
    if (!at_top(cpu)) return;
    cpu->write32(cpu->r[6], cpu->r[8]);
    cpu->pc = cpu->r[31];
}
#endif

#ifdef SHARD_EXTRA
EXPORT void func_80109990(cpu_state* cpu) { cpu->pc = cpu->r[31]; }
#endif

#ifdef SHARD_TEN
#define RETURNS(n) \
    EXPORT void func_801020##n##0(cpu_state* cpu) { cpu->pc = cpu->r[31]; }
RETURNS(0) RETURNS(1) RETURNS(2) RETURNS(3) RETURNS(4) RETURNS(5) RETURNS(6) RETURNS(7) RETURNS(8) RETURNS(9)
#endif
