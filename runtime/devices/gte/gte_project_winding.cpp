// The NCLIP winding memo: the last two NCLIPs' precise winding (from the CPU-mode
// shadow's positions), so that triangles whose integer vertices were clamped at the
// screen edge, or collapsed to zero area, are still culled by their true facing when
// widescreen shows more than the game drew for.
#include "core/time/vblank.h"
#include "devices/gte/gte_hooks.h"
#include "devices/gte/gte_project_internal.h"
#include "devices/gte/gte_project_state.h"
#include "devices/gte/gte_services.h"

namespace {

int8_t sign_of(int64_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

gte_winding_pc_slot* pc_slot(gte_pc_table& t, uint32_t pc) {
    // The hash's top eight bits give a first index of 0 to 255, so the table needs at least 256
    // slots; collisions step to the next slot and wrap round.
    uint32_t i = (pc * 0x9E3779B1u) >> 24;
    for (int probe = 0; probe < GTE_WINDING_PC_SLOTS; ++probe, i = (i + 1) % GTE_WINDING_PC_SLOTS) {
        gte_winding_pc_slot& slot = t.slots[i];
        if (slot.pc == pc) return &slot;
        // A free slot ends the search and is claimed for this pc. That works because
        // gte_winding_tables_reset empties whole tables, leaving no holes in a probe chain.
        if (slot.pc == 0) {
            slot.pc = pc;
            return &slot;
        }
    }
    // With every slot taken by other PCs the sample is dropped and only counted, and the caller
    // gets null.
    ++t.overflow;
    return nullptr;
}

// PC 0 would read as a free slot: it is kept as 1.
void record_pc(int table, uint32_t pc, bool a, bool b) {
    gte_winding_pc_slot* slot = pc_slot(gte_proj.tables[table], pc ? pc : 1);
    if (!slot) return;
    ++slot->total;
    // The two counts depend on the table. At NCLIP they are sign mismatches and triangles with a
    // vertex at the edge; at a query they are answers that differ from the plain result and
    // queries the memo could not serve.
    slot->count_a += a;
    slot->count_b += b;
    slot->last_frame = uint32_t(vblank_count());
}

bool memo_current(const gte_winding_memo& m) { return m.valid && m.generation == gte_proj.generation; }

int clamped_winding(const gte_winding_memo& m, int32_t mac0, int8_t* sign) {
    // Matching mac0 ties the memo to the triangle the caller is asking about. On a 0 return the
    // sign is left unwritten.
    if (!memo_current(m) || !m.clamped || m.mac0 != mac0 || gte_hook_tracking_suspended()) return 0;
    if (sign) *sign = m.sign;
    return 1;
}

// What NCLIP's three vertices say of the memo: clamped at the screen edge, or a
// degenerate triangle whose precise points are sound.
struct vertex_summary {
    bool clamped = false, degenerate = false, at_edge = false;
};

vertex_summary summarise(const cpu_state* cpu, const int32_t px[3], const int32_t py[3], int32_t mac0) {
    const uint32_t h = gte_effective_h(cpu);
    bool all_placed = true, all_exact = true, all_in_range = true, any_clamped = false;
    vertex_summary out;
    for (int i = 0; i < 3; ++i) {
        const uint32_t word = cpu->gte_data[GTE_SXY0 + i];
        const int32_t sx = int16_t(word), sy = int16_t(word >> 16);
        // SXY0 pairs with SZ1: the depth FIFO holds four entries against three screen positions,
        // so SZ0 belongs to an older vertex.
        const uint32_t sz = cpu->gte_data[GTE_SZ1 + i] & 0xFFFFu;
        // The shift rounds down, so -0.5 becomes pixel -1, not 0.
        const int32_t ix = px[i] >> 16, iy = py[i] >> 16;
        const bool y_equal = iy == sy;
        const bool exact = y_equal && ix >= -4095 && ix <= 4095 && ix == sx;
        // Only X may be clamped, and the precise pixel must lie beyond the limit: sx = 1023 with
        // ix = 1500 is clamped, while ix = 1023 counts as exact. Y has to agree in both cases.
        const bool clamped = y_equal && ((sx == 1023 && ix > 1023) || (sx == -1024 && ix < -1024));
        // This bound is slightly looser than the one in in_range. With h = 1000 it accepts sz =
        // 500, whereas in_range needs 501, because 1000 < 2 * 500 is false.
        const bool near = sz != 0 && sz >= h / 2;
        const bool in_range = sx >= -1023 && sx <= 1022 && sy >= -1023 && sy <= 1022 && h < 2 * sz;
        all_placed = all_placed && (exact || clamped) && near;
        all_exact = all_exact && exact && near;
        all_in_range = all_in_range && in_range;
        any_clamped = any_clamped || clamped;
        out.at_edge = out.at_edge || sx == -1024 || sx == 1023 || sy == -1024 || sy == 1023;
    }
    // All three vertices must be accounted for, and at least one of them by clamping. The
    // degenerate case rules out clamping, so the two flags are never set together.
    out.clamped = all_placed && any_clamped;
    out.degenerate = mac0 == 0 && all_exact && !any_clamped && all_in_range;
    return out;
}

}  // namespace

extern "C" {

void gte_set_winding_override(int on) { gte_proj.override_on = on != 0; }
int gte_winding_override_enabled(void) { return gte_proj.override_on; }

uint32_t gte_vertex_generation(void) { return gte_proj.generation; }

void gte_vertex_generation_advance(void) {
    gte_projection_state& s = gte_proj;
    // The wrap skips 0, the generation of an empty memo.
    s.generation = s.generation == UINT32_MAX ? 1 : s.generation + 1;
    s.current = s.previous = gte_winding_memo{};
}

// Only this flag goes: the sign and the clamped state still answer queries after a register write.
void gte_memo_clear_degenerate(void) { gte_proj.current.degenerate = false; }

void gte_nclip_memo_update(const cpu_state* cpu, int32_t mac0) {
    gte_projection_state& s = gte_proj;
    const bool suspended = gte_hook_tracking_suspended() != 0;
    // The shift comes before the early returns, so an NCLIP without precise positions still moves
    // the older memo back and leaves an invalid current one.
    s.previous = s.current;
    if (suspended) s.previous.valid = false;
    s.current = gte_winding_memo{};
    s.current.mac0 = mac0;
    if (suspended || !gte_widescreen_active()) return;

    int32_t px[3], py[3];
    for (uint32_t i = 0; i < 3; ++i) {
        // Each position must shadow the word now in its register. One missing vertex abandons the
        // triangle, counted once.
        if (!gte_sxy_position(i, cpu->gte_data[GTE_SXY0 + i], 1, &px[i], &py[i])) {
            ++s.without;
            return;
        }
    }
    // 16.16 points: 128 bits keep any pair of s32 positions exact.
    const __int128 w = __int128(int64_t(px[1]) - px[0]) * (int64_t(py[2]) - py[0]) -
                       __int128(int64_t(px[2]) - px[0]) * (int64_t(py[1]) - py[0]);
    // The sign follows MAC0's own orientation, so the two compare directly: (0,0), (1,0), (0,1) is
    // positive in both.
    gte_winding_memo& m = s.current;
    m.sign = w > 0 ? 1 : w < 0 ? -1 : 0;
    m.valid = true;
    m.generation = s.generation;
    ++s.evaluated;

    const vertex_summary v = summarise(cpu, px, py, mac0);
    m.clamped = v.clamped;
    m.degenerate = v.degenerate;
    // A zero mac0 against a nonzero precise area counts as a mismatch; a zero precise area does
    // not, whatever mac0 holds.
    const bool mismatch = (w > 0 && mac0 <= 0) || (w < 0 && mac0 >= 0);
    s.mismatches += mismatch;
    record_pc(GTE_WINDING_AT_NCLIP, last_store_pc, mismatch, v.at_edge);
}

int8_t gte_nclip_sign(int32_t mac0, uint32_t guest_pc) {
    const gte_winding_memo& m = gte_proj.current;
    const int8_t plain = sign_of(mac0);
    // Without a current memo for this very mac0 the answer falls back to the integer sign. A
    // usable memo can also answer 0 where mac0 is nonzero.
    const bool usable = gte_proj.override_on && memo_current(m) && m.mac0 == mac0;
    const int8_t answer = usable ? m.sign : plain;
    record_pc(GTE_WINDING_AT_QUERY, guest_pc, answer != plain, !usable);
    return answer;
}

int gte_clamped_winding(int32_t mac0, int8_t* sign) { return clamped_winding(gte_proj.current, mac0, sign); }

int gte_previous_clamped_winding(int32_t mac0, int8_t* sign) { return clamped_winding(gte_proj.previous, mac0, sign); }

int gte_degenerate_front(int32_t mac0, uint32_t guest_pc) {
    const gte_winding_memo& m = gte_proj.current;
    const bool from_memo = mac0 == 0 && gte_proj.override_on && gte_widescreen_active() && memo_current(m) &&
                           m.degenerate && m.mac0 == 0 && !gte_hook_tracking_suspended() && !gte_overlay_in_shadow();
    // Only a positive precise winding is a front; a negative or zero one returns 0, the same as
    // having no memo.
    const bool front = from_memo && m.sign == 1;
    record_pc(GTE_WINDING_AT_QUERY, guest_pc, front, !from_memo);
    return front;
}

size_t gte_winding_pc_table(int table, gte_winding_pc_slot* out, size_t capacity) {
    if (table != GTE_WINDING_AT_NCLIP && table != GTE_WINDING_AT_QUERY) return 0;
    size_t used = 0;
    for (const gte_winding_pc_slot& slot : gte_proj.tables[table].slots) {
        // The result counts all occupied slots, even those beyond capacity, so a call with a null
        // out yields the size to allocate.
        if (slot.pc == 0) continue;
        if (out && used < capacity) out[used] = slot;
        ++used;
    }
    return used;
}

void gte_winding_stats(gte_winding_counters* out) {
    const gte_projection_state& s = gte_proj;
    *out = gte_winding_counters{s.evaluated, s.without, s.mismatches, {s.tables[0].overflow, s.tables[1].overflow}};
}

// The overflow counts go with the tables, but the evaluated, without and mismatch totals carry on.
void gte_winding_tables_reset(void) {
    gte_proj.tables[0] = gte_pc_table{};
    gte_proj.tables[1] = gte_pc_table{};
}

}  // extern "C"
