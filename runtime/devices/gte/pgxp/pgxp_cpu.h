/* The CPU-mode precision shadow: a precise record for every CPU register, GTE register
 * and guest memory word, moved and combined as the interpreter runs instructions and as
 * the GTE projects, so screen words keep their sub-pixel positions on their way to the
 * GPU. Records count only in the current generation, so dropping all is one increment. */
#ifndef MORVELANT_PGXP_CPU_H
#define MORVELANT_PGXP_CPU_H
#include <stddef.h>
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    PGXP_X_VALID = 0x01,
    PGXP_Y_VALID = 0x02,
    PGXP_Z_VALID = 0x04,
    PGXP_PERSP_VALID = 0x08,
    PGXP_X_FINE = 0x10,
    PGXP_Y_FINE = 0x20,
    PGXP_EXTENDED = 0x40
};

/* 36 bytes. */
typedef struct precise_reg {
    int32_t x, y; /* 16.16: the low half, the high half */
    uint16_t z;
    uint16_t flags;
    uint32_t value;      /* the integer this record shadows */
    uint32_t generation; /* counts only when equal to the current one */
    float persp[4];      /* x, y, z, w */
} precise_reg;

/* Switches. */
void pgxp_precise_enable(int on);
int pgxp_precise_enabled(void);
int pgxp_precise_active(void);
void pgxp_set_cpu_mode(int on);
int pgxp_cpu_mode_enabled(void);
void pgxp_set_culling(int on);
int pgxp_culling_enabled(void);
void pgxp_set_extended_range(int on);
int pgxp_extended_range_enabled(void);
void pgxp_set_perspective_floats(int on);
int pgxp_perspective_floats_enabled(void);
void pgxp_set_match_tolerance(float pixels);
float pgxp_match_tolerance(void);
void pgxp_precise_new_generation(void);
uint32_t pgxp_precise_generation(void);
/* Suspension nesting (tracking suspended): inactive while nested. */
void pgxp_precise_nest(int up);
uint32_t pgxp_precise_nest_depth(void);

/* The interpreter's hooks. */
void pgxp_cpu_track_alu(cpu_state* cpu, uint32_t insn, uint32_t result, uint32_t rs_value, uint32_t rt_value);
void pgxp_cpu_track_load(cpu_state* cpu, uint32_t insn, uint32_t address, uint32_t value);
void pgxp_cpu_track_store(cpu_state* cpu, uint32_t insn, uint32_t address, uint32_t value);
void pgxp_cpu_track_muldiv(cpu_state* cpu, uint32_t insn, uint32_t hi, uint32_t lo, uint32_t rs_value,
                           uint32_t rt_value);
void pgxp_cpu_track_cop2(cpu_state* cpu, uint32_t insn, uint32_t value, uint32_t address);

/* A DMA or host store reached this word. */
void pgxp_precise_invalidate(uint32_t physical);

/* Lookups. */
int pgxp_sxy_position(uint32_t index, uint32_t value, int require_value, int32_t* x, int32_t* y);
int pgxp_sxy_floats(uint32_t index, uint32_t value, float out[4]);
int pgxp_lookup_floats(uint32_t address, uint32_t value, float out[4]);

/* Diagnostics: a record by kind (0 memory address, 1 CPU register 0-33, 2 GTE data
 * register); 0 when there is none. */
typedef struct pgxp_reg_view {
    uint8_t current;
    uint32_t value;
    uint16_t flags;
    int32_t x, y;
    uint16_t z;
} pgxp_reg_view;
int pgxp_precise_record(int kind, uint32_t index, pgxp_reg_view* out);
/* An exact value (kind 1 CPU register, 2 GTE data, 3 GTE control, 4 MVMVA MAC1-3,
 * 5 MVMVA IR1-3 by index 1..3): 1 with it when current and shadowing `value`. */
int pgxp_exact_value(int kind, uint32_t index, uint32_t value, double* out);

typedef struct pgxp_store_entry {
    uint64_t sequence;
    uint32_t zero0, zero1;
    uint32_t address, value;
    uint8_t opcode, reg, source_current, zero2;
    uint16_t source_flags, stored_flags;
    int32_t x, y;
} pgxp_store_entry;
enum { PGXP_STORE_RING = 0x40000, PGXP_MISS_RING = 0x10000, PGXP_WALL_RING = 8192 };
/* The ring (null before allocation), its capacity and the entries ever written. */
const pgxp_store_entry* pgxp_store_ring(uint32_t* capacity, uint64_t* written);
/* The miss and frame wall rings: their capacities and the entries ever written. */
void pgxp_miss_ring(uint32_t* capacity, uint64_t* written);
void pgxp_frame_wall_ring(uint32_t* capacity, uint64_t* written);

typedef struct pgxp_precise_counters {
    uint64_t vertices, position_pass, position_fail;
    uint64_t nclip_evaluated, nclip_disagree, nclip_override;
    uint64_t hook_calls, hook_skipped;
} pgxp_precise_counters;
void pgxp_precise_counters_get(pgxp_precise_counters* out);

#ifdef __cplusplus
}
#endif
#endif
