/* The plain RAM store in few steps, for the bus and inline in generated code (C, for
 * gcc and tcc alike): a store to main RAM with nothing watching has the effects of the
 * full store (counter, idle-loop tracking, last-word marker, bytes) and no more. */
#ifndef MORVELANT_MEM_STORE_FAST_H
#define MORVELANT_MEM_STORE_FAST_H
#include <stdint.h>
#include <string.h>

#include "core/bus/mem.h"
#include "core/bus/mem_guards.h"
#include "core/bus/mem_hooks.h"
#include "core/dispatch/parity_trace.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Inlined wherever used, however large the caller. */
#if defined(__GNUC__) && !defined(__TINYC__)
#define MEM_STORE_INLINE static inline __attribute__((always_inline))
#else
#define MEM_STORE_INLINE static inline
#endif

/* The bus's store-side state (the bus's own file keeps it). */
typedef struct mem_store_state {
    const uint32_t* sr; /* COP0 SR, for the isolated cache */
    mem_store_observer_fn observer;
    int32_t host_nesting;
    uint64_t stores;
    uint32_t last_word_addr;
    uint8_t last_word_valid, last_word_region;
} mem_store_state;
extern mem_store_state mem_store_path;

/* Which hooks a store may skip because they would do nothing. `code_hook` is the
 * code_store whose marks these are: it does nothing for a store to an unmarked page,
 * nor to a page marked MEM_CODE_MARK_RANGE outside [range_start, range_end).
 * `trace_hook` is a trace_store that does nothing now (null when none is known to);
 * their setters keep both. */
#define MEM_CODE_MARK_PAGES (MEM_RAM_BUFFER_SIZE >> 12)
enum { MEM_CODE_MARK_NONE = 0, MEM_CODE_MARK_RANGE = 1, MEM_CODE_MARK_ALL = 2 };
typedef struct mem_store_quiet {
    void (*code_hook)(uint32_t offset, uint32_t width);
    void (*trace_hook)(uint32_t offset, uint32_t width, uint32_t value);
    uint32_t range_start, range_end;
    uint8_t code_marks[MEM_CODE_MARK_PAGES];
} mem_store_quiet;
extern mem_store_quiet mem_store_quiet_hooks;

/* A store the plain path may make: main RAM without wrap, no observer, access log,
 * replay, data-shard recording, DMA or host store, parity watch, isolated cache, guarded
 * or watched word.
 * Stores the RAM offset. */
/* Its parts: what it looks at beside the address and value, and their own. */
MEM_STORE_INLINE int mem_store_plain_now(void) {
    const mem_store_state* s = &mem_store_path;
    return !s->observer &&
           (mem_fast_path.access_log | mem_fast_path.replay_active | mem_fast_path.datashard_recording | dma_nesting |
            s->host_nesting) == 0 &&
           !parity_trace_armed_flag && !(s->sr && (*s->sr & MEM_SR_ISOLATE_CACHE));
}
/* No guard looks at the store at RAM offset `off`: they look at words after the game's
 * entry, low RAM and the 0x2000 value. */
MEM_STORE_INLINE int mem_store_unguarded(uint32_t off, uint32_t value, uint32_t width) {
    return width != 4 || (off != MEM_DIAG_WATCH_OFFSET &&
                          !(mem_hook_table.game_entry_reached && (off < 16 || value == 0x2000u)));
}
MEM_STORE_INLINE int mem_store_plain_at(uint32_t addr, uint32_t value, uint32_t width, uint32_t* off) {
    const uint32_t phys = addr & 0x1FFFFFFFu, mask = mem_fast_path.ram_mask;
    if (addr >= 0xC0000000u || phys >= MEM_RAM_BUFFER_SIZE) return 0;
    *off = phys & mask;
    return *off <= mask - (width - 1) && mem_store_unguarded(*off, value, width);
}
MEM_STORE_INLINE int mem_store_plain_ok(uint32_t addr, uint32_t value, uint32_t width, uint32_t* off) {
    return mem_store_plain_now() && mem_store_plain_at(addr, value, width, off);
}

/* The hooks beside the code-page note would do nothing, and that note is the known one
 * (or none): a store's hooks are then quiet when its page's marks say so. */
MEM_STORE_INLINE int mem_store_hooks_now(void) {
    const mem_hooks* h = &mem_hook_table;
    const mem_store_quiet* q = &mem_store_quiet_hooks;
    return !h->precise_store && (!h->trace_store || h->trace_store == q->trace_hook) &&
           (!h->code_store || h->code_store == q->code_hook);
}
/* The RAM words code_store noted as stored inside the reference image, a bit per word
 * (code_store keeps them): a store inside one noted word it passes by (its page is
 * touched then: the noted words are forgotten whenever the touched pages are). */
extern uint32_t mem_code_stored_words[MEM_RAM_BUFFER_SIZE / 4 / 32];
MEM_STORE_INLINE int mem_code_word_noted(uint32_t off, uint32_t width) {
    const uint32_t w = off >> 2;
    return ((off + width - 1) >> 2) == w && ((mem_code_stored_words[w >> 5] >> (w & 31)) & 1);
}
MEM_STORE_INLINE int mem_store_marks_quiet(uint32_t off, uint32_t width) {
    const mem_store_quiet* q = &mem_store_quiet_hooks;
    const uint8_t mark = q->code_marks[off >> 12];
    return mark == MEM_CODE_MARK_NONE ||
           (mark == MEM_CODE_MARK_RANGE &&
            (off >= q->range_end || off + width <= q->range_start || mem_code_word_noted(off, width)));
}

/* The hooks that may act on a store at `off` are the code note alone, on a page of the
 * reference image (mem_store_hooks_now holding): that note reads neither the time nor the
 * CPU, while the kernel's and native pages' may do more. */
MEM_STORE_INLINE int mem_store_note_only(uint32_t off) {
    return mem_store_hooks_now() && mem_store_quiet_hooks.code_marks[off >> 12] == MEM_CODE_MARK_RANGE;
}

/* No hook would act on the store of `width` bytes at `off`. */
MEM_STORE_INLINE int mem_store_hooks_quiet(uint32_t off, uint32_t width) {
    return mem_store_hooks_now() && (!mem_hook_table.code_store || mem_store_marks_quiet(off, width));
}

/* What a word store at RAM offset `off` leaves as the last word stored. */
MEM_STORE_INLINE void mem_store_last_word(uint32_t off) {
    mem_store_state* s = &mem_store_path;
    if (off < 0x200000u && (off & 3) == 0) {
        s->last_word_valid = 1;
        s->last_word_region = MEM_REGION_RAM;
        s->last_word_addr = off;
    } else {
        s->last_word_valid = 0;
        s->last_word_region = 0;
    }
}

/* The store's own effects after its hooks; `ram` is mem_fast_path.ram (a caller may hold
 * it where a store could not change it). */
MEM_STORE_INLINE void mem_store_commit_in(uint8_t* ram, uint32_t addr, uint32_t off, uint32_t value, uint32_t width) {
    mem_store_state* s = &mem_store_path;
    uint8_t* at = ram + off;
    ++s->stores;
    if (mem_tracking.active) {
        mem_tracking.addr = width == 4 ? addr : 0xFFFFFFFFu;
        if (width == 4) mem_tracking.value = value;
    }
    if (width == 4) {
        memcpy(at, &value, 4);
        mem_store_last_word(off);
    } else if (width == 2) {
        const uint16_t v = (uint16_t)value;
        memcpy(at, &v, 2);
    } else {
        *at = (uint8_t)value;
    }
}

MEM_STORE_INLINE void mem_store_commit(uint32_t addr, uint32_t off, uint32_t value, uint32_t width) {
    mem_store_commit_in(mem_fast_path.ram, addr, off, value, width);
}

/* The plain store with the hooks that may act, out of line (value within its width). */
void mem_store_hooked(uint32_t addr, uint32_t off, uint32_t value, uint32_t width);

/* The whole plain store (value within its width); 0 with nothing done when the store
 * must take the bus's full road. */
MEM_STORE_INLINE int mem_store_fast(uint32_t addr, uint32_t value, uint32_t width) {
    uint32_t off;
    if (!mem_store_plain_ok(addr, value, width, &off)) return 0;
    if (mem_store_hooks_quiet(off, width)) mem_store_commit(addr, off, value, width);
    else mem_store_hooked(addr, off, value, width);
    return 1;
}

#ifdef __cplusplus
}
#endif
#endif
