// The CPU-mode shadow's one state record and the helpers its files share.
#pragma once
#include <cstdint>

#include "devices/gte/gte_internal.h"
#include "devices/gte/gte_project_internal.h"
#include "devices/gte/pgxp/pgxp_cpu.h"

struct pgxp_exact {
    double v = 0;
    uint32_t value = 0;
    uint32_t generation = 0;
};

struct pgxp_cpu_shadow {
    precise_reg cpu[34] = {};  // r0-r31, HI, LO
    precise_reg gd[32] = {}, gc[32] = {};
    precise_reg scratch[256] = {};
    precise_reg* mem = nullptr;  // 0x440000 records once enabled
    pgxp_store_entry* ring = nullptr;
    uint64_t ring_written = 0;
    pgxp_exact ex_cpu[34] = {}, ex_gd[32] = {}, ex_gc[32] = {};
    pgxp_exact mv_mac[4] = {}, mv_ir[4] = {};
    uint32_t generation = 1;
    uint32_t nest = 0;
    bool enabled = false, active = false, pending = false;
    bool cpu_mode = false, culling = false, extended = false, persp = false;
    float tolerance = 0.5f;
    pgxp_precise_counters counters = {};
};
extern pgxp_cpu_shadow pgxp_cs;

constexpr uint32_t kPgxpHi = 32, kPgxpLo = 33;
constexpr uint32_t kPgxpMemRecords = 0x440000;

namespace pgxp_cpu_detail {

inline bool current(const precise_reg& r) { return r.generation == pgxp_cs.generation; }
inline int32_t half_lo(uint32_t v) { return int32_t(int16_t(v & 0xFFFF)); }
inline int32_t half_hi(uint32_t v) { return int32_t(int16_t(v >> 16)); }

// A record shadowing `value` with nothing known.
inline precise_reg blank(uint32_t value) {
    precise_reg r{};
    r.value = value;
    r.generation = pgxp_cs.generation;
    return r;
}

// The record's integer changes to v: the halves that changed lose their positions.
inline void revalue(precise_reg& r, uint32_t v) {
    if (v != r.value) r.flags &= uint16_t(~(PGXP_EXTENDED | PGXP_PERSP_VALID));
    if ((r.flags & PGXP_X_VALID) && (v & 0xFFFF) != (r.value & 0xFFFF))
        r.flags &= uint16_t(~(PGXP_X_VALID | PGXP_Z_VALID | PGXP_X_FINE));
    if ((r.flags & PGXP_Y_VALID) && (v >> 16) != (r.value >> 16))
        r.flags &= uint16_t(~(PGXP_Y_VALID | PGXP_Z_VALID | PGXP_Y_FINE));
    r.value = v;
}

// A copy of a current record with the value change rule applied, else a blank one.
inline precise_reg carried(const precise_reg* src, uint32_t v) {
    if (!src || !current(*src)) return blank(v);
    precise_reg r = *src;
    revalue(r, v);
    return r;
}

// Whether coordinate p (16.16) matches integer i; `fine` allows up to a pixel beside.
bool coord_matches(int32_t p, int32_t i, bool fine);

// The memory record of a guest address, or null (no table, or no record there).
precise_reg* mem_record(uint32_t address);

// The exact value (or precise X for a 16-bit integer) of a register's record.
bool precise_value(const precise_reg& r, const pgxp_exact& e, uint32_t value, double* out);
inline void set_exact(pgxp_exact& e, double v, uint32_t value) { e = {v, value, pgxp_cs.generation}; }
inline void drop_exact(pgxp_exact& e) { e.generation = 0; }

void store_ring_append(uint32_t insn, uint32_t address, uint32_t value, const precise_reg* source,
                       const precise_reg* stored);

}  // namespace pgxp_cpu_detail

// The GTE's seams.
extern "C" {
void pgxp_cpu_project(const gte_work* w, const gte_projection* p);
void pgxp_cpu_sxy_written(uint32_t reg, uint32_t value);
int32_t pgxp_precise_nclip(const cpu_state* cpu, int32_t mac0);
void pgxp_precise_mvmva(uint32_t command, const int32_t vec[3], const gte_work* w);
void pgxp_precise_mvmva_clear(void);
}
