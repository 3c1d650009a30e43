// Precision tracking control: suspension, the geometry-correction switch, the drop of
// memory-shadow records on guest stores, the reset after a state load, and the hook
// tables the shadows install in the interpreter and the memory bus.
#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/interp/interp_track.h"
#include "devices/gte/gte.h"
#include "devices/gte/gte_project.h"
#include "devices/gte/gte_services.h"
#include "devices/gte/pgxp/pgxp_cpu.h"
#include "devices/gte/pgxp/pgxp_cpu_state.h"
#include "devices/gte/pgxp/pgxp_sites.h"
#include "devices/gte/pgxp/pgxp_sites_internal.h"
#include "devices/gte/pgxp/pgxp_sites_lists.h"
#include "devices/gte/pgxp/pgxp_vertex.h"
#include "devices/gte/pgxp/pgxp_vertex_internal.h"

namespace {

struct tracking_control {
    bool suspended = false;
    bool geometry = false;
    void (*update)(void) = nullptr;
};
tracking_control ctl;

// The bus's store hook: DMA and host stores drop CPU-mode records; guest stores to a
// marked word drop the memory shadow's record.
void precise_store(uint32_t region, uint32_t offset, uint32_t width, int invalidate) {
    (void)width;
    const uint32_t phys = offset;  // the RAM offset is its physical address
    if (invalidate && pgxp_cs.active) pgxp_precise_invalidate(phys);
    if (region == MEM_REGION_NONE || !pgxp_mem_enabled()) return;
    if (pgxp_mem_word_marked(phys & ~3u)) pgxp_mem_invalidate(phys);
}

// The interpreter's note at LW, SW and MFC2: the listed hooks, behind the PC filter.
void site(uint32_t pc, uint32_t insn, uint32_t address, uint32_t value) {
    if (!pgxp_site_maybe(0, pc)) return;
    const uint32_t op = insn >> 26, rt = (insn >> 16) & 31;
    if (op == 35) {
        pgxp_track_load(pc, insn, rt, address, value);
    } else if (op == 43) {
        pgxp_track_store(pc, insn, rt, address, value);
        pgxp_track_sxy_ram_store(pc, insn, address, value);
        pgxp_track_sxy_scratch_store(pc, insn, address, value);
    } else {
        pgxp_track_mfc2(pc, insn, (insn >> 11) & 31, value);
    }
}

}  // namespace

extern "C" {

int pgxp_suspend(void) {
    if (ctl.suspended) return 0;
    ctl.suspended = true;
    pgxp_precise_nest(1);
    return 1;
}

void pgxp_resume(void) {
    if (!ctl.suspended) return;
    pgxp_precise_nest(0);
    ctl.suspended = false;
}

int pgxp_tracking_suspended(void) { return ctl.suspended; }

void pgxp_set_precise_mode_update(void (*update)(void)) { ctl.update = update; }

void gte_geometry_correction_enable(int on) {
    ctl.geometry = on != 0;
    gte_vertex_generation_advance();
    if (ctl.update) ctl.update();
    else pgxp_precise_enable(ctl.geometry || gte_widescreen_active());
}

int gte_geometry_correction_enabled(void) { return ctl.geometry; }

void pgxp_mem_invalidate(uint32_t address) {
    if (!pgxp_sites_tracking() || address >= 0xC0000000u) return;
    uint32_t word = 0;
    if (pgxp_mem_region_of(address, &word) == PGXP_REGION_NONE) return;
    pgxp_mem_drop(word);
}

void gte_state_loaded(cpu_state* cpu) {
    gte_canonicalize(cpu);
    pgxp_screen_shadow_reset();
    pgxp_sites_reset_slots();
    mem_clear_last_word_store();
    pgxp_precise_new_generation();
    pgxp_mem_clear();
    gte_vertex_generation_advance();
}

void pgxp_site_hook(cpu_state* cpu, uint32_t pc, uint32_t insn, int32_t from_interp) {
    // The interpreter takes its sites through its own notes.
    if (from_interp || !pgxp_site_maybe(0, pc)) return;
    const uint32_t op = insn >> 26, rs = (insn >> 21) & 31, rt = (insn >> 16) & 31;
    const uint32_t address = cpu->r[rs] + uint32_t(int32_t(int16_t(insn & 0xFFFF)));
    if (op == 35 && rs != rt) site(pc, insn, address, cpu->r[rt]);  // rs == rt: the address is gone
    else if (op == 43) site(pc, insn, address, cpu->r[rt]);
    else if (op == 18 && rs == 0) site(pc, insn, 0, cpu->r[rt]);
}

void pgxp_install_hooks(void) {
    static const interp_track_ops ops = {pgxp_cpu_track_alu, pgxp_cpu_track_load, pgxp_cpu_track_store,
                                         pgxp_cpu_track_muldiv, pgxp_cpu_track_cop2, site};
    interp_track_set_ops(&ops);
    mem_hook_table.precise_store = precise_store;
}

}  // extern "C"
