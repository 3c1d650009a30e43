/* The determinism self-check: every few hundred host frames a snapshot, SPAN recorded
 * frames of input and machine digests, then replays of the same frames from the
 * snapshot compared digest by digest. Reports go to standard error. Main thread only. */
#ifndef MORVELANT_SELFCHECK_H
#define MORVELANT_SELFCHECK_H
#include <stddef.h>
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SELFCHECK_SPAN_MAX 120u
#define SELFCHECK_PADS 8u

typedef struct selfcheck_settings {
    int32_t on;
    uint32_t interval, span;
    int32_t fault;
    uint32_t prime;
    int32_t mash;
    uint32_t mash_rate, mash_seed;
} selfcheck_settings;

/* The switches through `lookup` (getenv when null), clamped to their ranges. */
selfcheck_settings selfcheck_read_settings(const char* (*lookup)(const char* name));

typedef struct selfcheck_pad_entry {
    uint16_t buttons; /* active low */
    uint8_t axes[4];
    uint8_t mode;    /* 0..3 */
    uint8_t present; /* 1 when recorded */
} selfcheck_pad_entry;

/* One recorded host frame: its input and the digests of every part of the machine. */
typedef struct selfcheck_record {
    selfcheck_pad_entry pads[SELFCHECK_PADS];
    uint32_t cpu, clk, tim, ram, dirty, extra, core, av, aux, cd, spad, dma;
    uint32_t sio[5]; /* sioR, sioP, sioM, sioT, the tail */
} selfcheck_record;

/* Digests of the machine now into `out` (its input left as it is). */
void selfcheck_digest(const cpu_state* cpu, selfcheck_record* out);
/* The comma-joined names of the parts that differ into `parts` (may be null); returns
 * their number. */
int selfcheck_compare(const selfcheck_record* a, const selfcheck_record* b, char* parts, size_t size);
/* Writes the "gpr_diff" line of saved against the context's registers; returns the
 * number listed (at most 12). */
int selfcheck_gpr_diff(const uint32_t saved[32], const cpu_state* cpu, const char* label);

/* The input generator: seed, hold counter, last value, changes. */
typedef struct selfcheck_mash_state {
    uint32_t seed, hold;
    uint16_t last;
    uint32_t changes;
} selfcheck_mash_state;
void selfcheck_mash_reset(selfcheck_mash_state* m, uint32_t seed);
uint16_t selfcheck_mash_next(selfcheck_mash_state* m, uint32_t rate);

/* What the host offers the self-check (every entry optional). */
typedef struct selfcheck_host {
    uint64_t (*frame_number)(void);
    void (*set_frame_number)(uint64_t frame);
    void (*pad_set_frame)(int pad, const selfcheck_pad_entry* entry);
    void (*light_after_load)(void);
} selfcheck_host;
void selfcheck_set_host(const selfcheck_host* host);

void selfcheck_init(cpu_state* cpu, uint32_t bios_word, uint32_t entry_word);
void selfcheck_tick(void);
void selfcheck_snapshot(cpu_state* cpu, uint32_t hint_pc);
void selfcheck_present(void);
int32_t selfcheck_active(void);
int32_t selfcheck_replaying(void);
int32_t selfcheck_resimulating(void);
/* With mash on in states 1 to 3: the generated button word; else 0. */
int32_t selfcheck_mash_input(uint16_t* buttons);
void selfcheck_record_pad(int pad, uint16_t buttons, const uint8_t axes[4], uint8_t mode);
/* The window state: 0 off, 1 idle, 2 armed, 3 recording, 4 waiting to load, 5 replaying. */
int32_t selfcheck_state(void);

/* The slice's self-check entries (service and running) filled in. */
struct slice_hooks;
void selfcheck_fill_slice_hooks(struct slice_hooks* hooks);

/* Tests: a hook run on every replayed frame before its digest (pass 1..3, index). */
void selfcheck_set_replay_probe(void (*probe)(int pass, uint32_t index));
/* Tests: back to off, with no snapshot. */
void selfcheck_reset(void);

#ifdef __cplusplus
}
#endif
#endif
