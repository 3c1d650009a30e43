// Which hook an instruction calls, with its result as the instruction left it.
#include "core/interp/interp_track.h"

#include "core/dispatch/site_tables.h"

namespace {

// Passes operands and results of interpreted instructions to a copied table of hooks, for two
// independent users: the shadow and site tracking. The setters change the table or one user's flag
// and then recompute interp_track_on, which needs a complete table and at least one user.
// interp_track_after then decodes the instruction's word, serves the site hook first and goes on
// to the other hooks only while the shadow is on.
interp_track_ops ops;
bool have_ops = false;
bool shadow = false, sites = false;

void refresh() {
    interp_track_on = have_ops && (shadow || sites);
    interp_extras_note(INTERP_EXTRA_TRACK, interp_track_on);
}

inline uint32_t rs_of(uint32_t w) { return (w >> 21) & 31; }
inline uint32_t rt_of(uint32_t w) { return (w >> 16) & 31; }
inline uint32_t rd_of(uint32_t w) { return (w >> 11) & 31; }

void special(cpu_state* cpu, uint32_t w, uint32_t s, uint32_t t) {
    const uint32_t f = w & 63;
    // MFHI and MFLO (16, 18) count as ALU results because they too leave their value in rd.
    if (f <= 7 || (f >= 32 && f <= 43) || f == 16 || f == 18) {
        if (f != 1 && f != 5) ops.alu(cpu, w, cpu->r[rd_of(w)], s, t);
    } else if (f == 17) {
        ops.alu(cpu, w, cpu->hi, s, t);
    } else if (f == 19) {
        ops.alu(cpu, w, cpu->lo, s, t);
    } else if (f >= 24 && f <= 27) {
        ops.muldiv(cpu, w, cpu->hi, cpu->lo, s, t);
    }
}

}  // namespace

extern "C" {

int32_t interp_track_on = 0;

void interp_track_set_ops(const interp_track_ops* table) {
    // One missing hook rejects the whole table, so the calls below need no null tests. The users'
    // flags outlive a removed table and take effect again with the next one.
    have_ops = table && table->alu && table->load && table->store && table->muldiv && table->cop2 && table->site;
    if (have_ops) ops = *table;
    refresh();
}

void interp_track_set_active(int on) {
    shadow = on != 0;
    refresh();
}

void interp_track_set_sites(int on) {
    sites = on != 0;
    refresh();
}

void interp_track_after(cpu_state* cpu, uint32_t pc, uint32_t w, uint32_t s, uint32_t t) {
    const uint32_t op = w >> 26;
    // Uses the base from before the instruction, so a load that overwrites its own base register
    // still reports the right address.
    const uint32_t addr = s + uint32_t(int32_t(int16_t(w & 0xFFFF)));
    if (sites) {
        if (op == 35) ops.site(pc, w, addr, cpu->r[rt_of(w)]);
        else if (op == 43) ops.site(pc, w, addr, t);
        else if (op == 18 && rs_of(w) == 0) ops.site(pc, w, 0, cpu->r[rt_of(w)]);
    }
    if (!shadow) return;
    if (op == 0) return special(cpu, w, s, t);
    if (op >= 8 && op <= 15) return ops.alu(cpu, w, cpu->r[rt_of(w)], s, t);
    if (op >= 32 && op <= 38) return ops.load(cpu, w, addr, cpu->r[rt_of(w)]);
    if (op >= 40 && op <= 46) return ops.store(cpu, w, addr, t);
    if (op == 50 || op == 58) return ops.cop2(cpu, w, 0, addr);
    if (op == 18 && !(rs_of(w) & 0x10)) {
        const uint32_t mv = rs_of(w);
        if (mv == 0 || mv == 2) ops.cop2(cpu, w, cpu->r[rt_of(w)], 0);
        else if (mv == 4 || mv == 6) ops.cop2(cpu, w, t, 0);
    }
}

}  // extern "C"
