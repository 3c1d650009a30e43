// The site lists and their hooks. Every hop compares the integer moved with the
// record's screen word, so a record never follows a value it does not belong to; the
// bus's note of the last word store tells a store hook which word its own store wrote.
#include "core/bus/mem.h"
#include "devices/gte/pgxp/pgxp_sites.h"
#include "devices/gte/pgxp/pgxp_sites_internal.h"
#include "devices/gte/pgxp/pgxp_sites_lists.h"
#include "devices/gte/pgxp/pgxp_vertex_internal.h"

namespace {

// An LW and SW pair that moves one word through CPU register reg. The slot carries the record from
// the load hook to the store hook; PCs are kept masked.
struct copy_route {
    uint32_t load_pc, lw, store_pc, sw;
    uint8_t reg;
    precise_vertex slot;
};
struct mfc2_capture {
    uint32_t pc, word;
    uint8_t reg;
};
struct ram_store {
    uint32_t pc, word;
    uint8_t reg;
};
// The band limits mean nothing until banded is set by pgxp_set_store_guard_band.
struct scratch_route {
    uint32_t pc, word, base, stride, count;
    uint8_t reg, banded;
    int16_t x_min, x_max, y_min, y_max;
};

// Each array fills from the front up to its count. Entries are not removed singly;
// pgxp_clear_sites empties everything.
struct site_lists {
    copy_route routes[PGXP_COPY_ROUTES];
    uint32_t n_routes;
    mfc2_capture captures[PGXP_MFC2_CAPTURES];
    uint32_t n_captures;
    ram_store stores[PGXP_RAM_STORES];
    uint32_t n_stores;
    scratch_route scratch[PGXP_SCRATCH_ROUTES];
    uint32_t n_scratch;
    // Filled by the MFC2 hook and left in place by the store hooks, so one capture can serve
    // several stores.
    precise_vertex pending[3];  // SXY0..SXY2; SXYP uses SXY2's
    pgxp_rederive_fn rederive;
    uint32_t pc_bits;  // one bit per (pc >> 2) & 31 of every listed PC: the cheap filter
};
site_lists L;

constexpr uint32_t kScratchBase = 0x1F800000, kScratchLast = 0x1F8003FC;

// Drops the segment bits, so 0x80012344 and 0xA0012344 both become 0x00012344 and match the same
// entry.
uint32_t masked(uint32_t pc) { return pc & 0x1FFFFFFFu; }
uint32_t op_of(uint32_t w) { return w >> 26; }
uint32_t rt_of(uint32_t w) { return (w >> 16) & 31; }
// PC 0x00012344 sets bit 17. PCs 128 bytes apart share a bit, so the filter may pass an unlisted
// PC but does not reject a listed one.
void note_pc(uint32_t pc) { L.pc_bits |= 1u << ((pc >> 2) & 31); }
// Registers 12, 13 and 14 give 0, 1 and 2, and 15 gives 2. Callers must check the range first,
// since a register below 12 would wrap.
uint32_t slot_of(uint32_t gte_reg) { return gte_reg == 15 ? 2 : gte_reg - 12; }
const precise_vertex* fifo_record(uint32_t gte_reg) { return pgxp_screen_record(slot_of(gte_reg)); }

struct note {
    bool armed;
    uint32_t region, address;
};
// Takes the bus's note of the last word store, clearing it.
note take_note() {
    uint32_t addr = 0;
    const uint32_t m = mem_last_word_store(&addr);
    // Without the clear, a later hook could match a store that was not its own.
    mem_clear_last_word_store();
    // Bit 8 is the armed flag and the low byte the region: 0x102 is armed with region 2.
    return {((m >> 8) & 1) != 0, m & 0xFF, addr};
}

bool note_matches(const note& n, int region, uint32_t word) { return n.armed && int(n.region) == region && n.address == word; }

// RAM or mod memory, aligned and below 0xC0000000.
int guest_word(uint32_t address, uint32_t* word) {
    // Scratchpad addresses also end up as PGXP_REGION_NONE here; the scratch routes check their
    // own range.
    if ((address & 3) || address >= 0xC0000000u) return PGXP_REGION_NONE;
    const int region = pgxp_mem_region_of(address, word);
    return region == PGXP_REGION_RAM || region == PGXP_REGION_MOD ? region : PGXP_REGION_NONE;
}

pgxp_mem_counters& counters() { return *pgxp_mem_counters_ref(); }

// The listed entry at this PC with this instruction word, or null.
template <typename T>
const T* listed(const T* list, uint32_t n, uint32_t pc, uint32_t word) {
    // The instruction word must match as well as the PC, so other code loaded at a listed address
    // is ignored.
    pc = masked(pc);
    for (uint32_t i = 0; i < n; ++i)
        if (list[i].pc == pc && list[i].word == word) return &list[i];
    return nullptr;
}

void store_for(uint32_t word, const precise_vertex& v) {
    pgxp_mem_store(word, &v);
    ++counters().proj_stores;
}

// An equal screen word stores the slot; else the re-derivation, else a mismatch.
void store_or_rederive(uint32_t word, const precise_vertex& slot, uint32_t compare_word, uint32_t stored) {
    // compare_word is used only when the slot's own word differs from the stored one; it is what
    // the callback gets to judge.
    if (slot.screen_word == stored) return store_for(word, slot);
    if (!pgxp_rederive_store(word, &slot, compare_word, stored)) ++counters().proj_mismatches;
}

}  // namespace

extern "C" {

int pgxp_sites_tracking(void) { return pgxp_mem_enabled() && !pgxp_tracking_suspended(); }

void pgxp_sites_reset_slots(void) {
    // The lists, the PC filter and the callback survive this; only the carried records go.
    for (precise_vertex& p : L.pending) p = precise_vertex{};
    for (uint32_t i = 0; i < L.n_routes; ++i) L.routes[i].slot = precise_vertex{};
}

void pgxp_clear_sites(void) {
    // This also removes the re-derivation callback and the guard bands, so they must be set again.
    // With pc_bits at 0 the filter rejects every PC.
    L = site_lists{};
    mem_clear_last_word_store();
}

// A 1 means only that the PC may be listed; the hooks still search their lists. The first argument
// is ignored.
int pgxp_site_maybe(int, uint32_t pc) { return (L.pc_bits >> ((masked(pc) >> 2) & 31)) & 1; }

int pgxp_add_copy_route(uint32_t load_pc, uint32_t lw, uint32_t store_pc, uint32_t sw, uint32_t reg) {
    if ((load_pc & 3) || (store_pc & 3) || reg < 1 || reg > 31) return 0;
    // 0x23 is LW and 0x2B is SW. Both must name reg as rt, or the slot would not describe the
    // register being stored.
    if (op_of(lw) != 0x23 || op_of(sw) != 0x2B || rt_of(lw) != reg || rt_of(sw) != reg) return 0;
    load_pc = masked(load_pc);
    store_pc = masked(store_pc);
    for (uint32_t i = 0; i < L.n_routes; ++i) {
        const copy_route& r = L.routes[i];
        // Adding an identical route again succeeds without a second entry; the same load PC with
        // any other detail is refused.
        if (r.load_pc == load_pc) return r.lw == lw && r.store_pc == store_pc && r.sw == sw && r.reg == reg;
        // A store PC belongs to one route, because the store hook stops at the first match.
        if (r.store_pc == store_pc) return 0;
    }
    if (L.n_routes == PGXP_COPY_ROUTES) return 0;
    L.routes[L.n_routes++] = copy_route{load_pc, lw, store_pc, sw, uint8_t(reg), {}};
    note_pc(load_pc);
    note_pc(store_pc);
    return 1;
}

int pgxp_add_mfc2_capture(uint32_t pc, uint32_t word, uint32_t reg) {
    // Opcode 0x12 with a zero rs field is MFC2, and bits 11 to 15 name the GTE register, which
    // must be one of the SXY registers.
    if ((pc & 3) || reg < 12 || reg > 15 || op_of(word) != 0x12 || ((word >> 21) & 31) != 0 ||
        ((word >> 11) & 31) != reg)
        return 0;
    pc = masked(pc);
    for (uint32_t i = 0; i < L.n_captures; ++i)
        if (L.captures[i].pc == pc) return L.captures[i].word == word && L.captures[i].reg == reg;
    if (L.n_captures == PGXP_MFC2_CAPTURES) return 0;
    L.captures[L.n_captures++] = mfc2_capture{pc, word, uint8_t(reg)};
    note_pc(pc);
    return 1;
}

int pgxp_add_ram_store(uint32_t pc, uint32_t word, uint32_t reg) {
    // Here reg is the GTE register whose pending slot feeds the store, not the SW's rt, so it is
    // not compared with the word.
    if ((pc & 3) || reg < 12 || reg > 15 || op_of(word) != 0x2B) return 0;
    pc = masked(pc);
    for (uint32_t i = 0; i < L.n_stores; ++i)
        if (L.stores[i].pc == pc) return L.stores[i].word == word && L.stores[i].reg == reg;
    if (L.n_stores == PGXP_RAM_STORES) return 0;
    L.stores[L.n_stores++] = ram_store{pc, word, uint8_t(reg)};
    note_pc(pc);
    return 1;
}

int pgxp_add_scratch_store_route(uint32_t pc, uint32_t word, uint32_t reg, uint32_t base, uint32_t stride,
                                 uint32_t count) {
    if ((pc & 3) || (base & 3) || (stride & 3) || stride == 0 || count == 0 || reg < 12 || reg > 15 ||
        op_of(word) != 0x2B)
        return 0;
    if (base < kScratchBase || base > kScratchLast) return 0;
    // The sum is 64-bit because a 32-bit product could wrap: stride 0x40000000 with count 5 would
    // add 0 and pass. The zero check on count above keeps count - 1 from wrapping.
    if (uint64_t(base) + uint64_t(stride) * (count - 1) > kScratchLast) return 0;
    pc = masked(pc);
    for (uint32_t i = 0; i < L.n_scratch; ++i) {
        const scratch_route& r = L.scratch[i];
        if (r.pc == pc) return r.word == word && r.reg == reg && r.base == base && r.stride == stride && r.count == count;
    }
    if (L.n_scratch == PGXP_SCRATCH_ROUTES) return 0;
    L.scratch[L.n_scratch++] = scratch_route{pc, word, base, stride, count, uint8_t(reg), 0, 0, 0, 0, 0};
    note_pc(pc);
    return 1;
}

int pgxp_set_store_guard_band(uint32_t pc, uint32_t word, int16_t x_min, int16_t x_max, int16_t y_min,
                              int16_t y_max) {
    // Equal limits are allowed. The route must already be listed, and a second call replaces its
    // band.
    if (x_max < x_min || y_max < y_min) return 0;
    pc = masked(pc);
    for (uint32_t i = 0; i < L.n_scratch; ++i) {
        scratch_route& r = L.scratch[i];
        if (r.pc != pc || r.word != word) continue;
        r.banded = 1;
        r.x_min = x_min;
        r.x_max = x_max;
        r.y_min = y_min;
        r.y_max = y_max;
        return 1;
    }
    return 0;
}

void pgxp_set_rederive_callback(pgxp_rederive_fn callback) { L.rederive = callback; }

uint32_t pgxp_track_load(uint32_t pc, uint32_t lw, uint32_t, uint32_t address, uint32_t value) {
    if (!pgxp_sites_tracking()) return value;
    pc = masked(pc);
    for (uint32_t i = 0; i < L.n_routes; ++i) {
        copy_route& r = L.routes[i];
        if (r.load_pc != pc || r.lw != lw) continue;
        ++counters().route_load_hits;
        // Emptied before the lookup, so a load that finds no record cannot leave an older one for
        // the paired store.
        r.slot = precise_vertex{};
        if (address & 3 || address >= 0xC0000000u) return value;
        uint32_t word = 0;
        if (pgxp_mem_region_of(address, &word) == PGXP_REGION_NONE) return value;
        precise_vertex v;
        if (pgxp_mem_reach(address, value, &v) == PGXP_FOUND) {
            r.slot = v;
            ++counters().route_load_copies;
        }
        return value;
    }
    return value;
}

void pgxp_track_store(uint32_t pc, uint32_t sw, uint32_t, uint32_t address, uint32_t value) {
    if (!pgxp_sites_tracking()) return;
    pc = masked(pc);
    for (uint32_t i = 0; i < L.n_routes; ++i) {
        copy_route& r = L.routes[i];
        if (r.store_pc != pc || r.sw != sw) continue;
        // Taken before the address checks, so the note is used up on each path out of a matched
        // store.
        const note n = take_note();
        ++counters().route_store_hits;
        const precise_vertex slot = r.slot;
        // One load feeds one store: a second store without a new load finds an invalid slot.
        r.slot = precise_vertex{};
        uint32_t word = 0;
        const int region = guest_word(address, &word);
        if (region == PGXP_REGION_NONE) return;
        if (!note_matches(n, region, word)) {
            ++counters().proj_misses;
            return;
        }
        if (!slot.valid) return;
        // The register may have changed between load and store; the record is kept only if the
        // integer is still the same.
        if (slot.screen_word == value) {
            pgxp_mem_store(word, &slot);
            ++counters().route_stores;
        } else {
            ++counters().route_mismatches;
        }
        return;
    }
}

uint32_t pgxp_track_mfc2(uint32_t pc, uint32_t word, uint32_t gte_reg, uint32_t value) {
    if (!pgxp_sites_tracking() || gte_reg < 12 || gte_reg > 15) return value;
    const mfc2_capture* c = listed(L.captures, L.n_captures, pc, word);
    if (!c || c->reg != gte_reg) return value;
    precise_vertex& slot = L.pending[slot_of(gte_reg)];
    // Emptied first, so a missing or different FIFO record leaves nothing pending rather than the
    // previous capture.
    slot = precise_vertex{};
    const precise_vertex* f = fifo_record(gte_reg);
    if (f && f->valid && f->screen_word == value) slot = *f;
    return value;
}

void pgxp_track_sxy_ram_store(uint32_t pc, uint32_t sw, uint32_t address, uint32_t value) {
    if (!pgxp_sites_tracking()) return;
    const ram_store* s = listed(L.stores, L.n_stores, pc, sw);
    if (!s) return;
    const note n = take_note();
    // A misaligned store uses up the note but is not counted as an attempt.
    if (address & 3) return;
    ++counters().proj_attempts;
    uint32_t word = 0;
    const int region = guest_word(address, &word);
    if (region == PGXP_REGION_NONE) return;
    if (!note_matches(n, region, word)) {
        ++counters().proj_misses;
        return;
    }
    const precise_vertex& slot = L.pending[slot_of(s->reg)];
    // No guard band applies to RAM stores, so the callback compares against the slot's own word.
    if (slot.valid) store_or_rederive(word, slot, slot.screen_word, value);
}

void pgxp_track_sxy_scratch_store(uint32_t pc, uint32_t sw, uint32_t address, uint32_t value) {
    if (!pgxp_sites_tracking()) return;
    const scratch_route* s = listed(L.scratch, L.n_scratch, pc, sw);
    if (!s) return;
    const note n = take_note();
    if (address & 3) return;
    ++counters().proj_attempts;
    const uint32_t phys = address & 0x1FFFFFFFu;
    // With base 0x1F800010, stride 8 and count 4, the words at 0x1F800010, 18, 20 and 28 pass;
    // 0x1F800014 fails the remainder and 0x1F800030 gives index 4. Testing phys < base first keeps
    // the subtraction from wrapping.
    if (phys < s->base || (phys - s->base) % s->stride || (phys - s->base) / s->stride >= s->count) return;
    if (!note_matches(n, PGXP_REGION_SCRATCH, phys)) {
        ++counters().proj_misses;
        return;
    }
    const precise_vertex& slot = L.pending[slot_of(s->reg)];
    if (!slot.valid) return;
    if (slot.screen_word == value) return store_for(phys, slot);
    uint32_t compare = slot.screen_word;
    if (s->banded) {
        // X is the signed low half and Y the signed high half. With limits 0..319 and 0..239,
        // 0xFFF60190 is (400, -10), clamps to (319, 0) and compares as 0x0000013F.
        int32_t x = int16_t(compare), y = int16_t(compare >> 16);
        x = x < s->x_min ? s->x_min : x > s->x_max ? s->x_max : x;
        y = y < s->y_min ? s->y_min : y > s->y_max ? s->y_max : y;
        compare = (uint32_t(uint16_t(y)) << 16) | uint16_t(x);
        if (compare == value) {
            // The copy takes the clamped integer and the mark but keeps the record's x and y; the
            // pending slot stays unclamped for later stores.
            precise_vertex c = slot;
            c.screen_word = value;
            c.clamped = 1;
            return store_for(phys, c);
        }
    }
    // For a banded route, compare is now the clamped word, so the callback judges the value after
    // the clamp.
    if (!pgxp_rederive_store(phys, &slot, compare, value)) ++counters().proj_mismatches;
}

void pgxp_note_swc2(uint32_t address, uint32_t gte_reg) {
    if (!pgxp_sites_tracking()) return;
    // The note is taken before the register check, so an SWC2 of another register also uses it up.
    const note n = take_note();
    if (gte_reg < 12 || gte_reg > 15) return;
    uint32_t word = 0;
    const int region = guest_word(address, &word);
    if (region == PGXP_REGION_NONE) return;
    if (!note_matches(n, region, word)) {
        ++counters().proj_misses;
        return;
    }
    // SWC2 stores straight from the GTE, so the record comes from the FIFO with no pending slot
    // and no listed PC.
    const precise_vertex* f = fifo_record(gte_reg);
    if (f && f->valid) pgxp_mem_store(word, f);
}

int pgxp_rederive_store(uint32_t address, const precise_vertex* pending, uint32_t record_word, uint32_t stored) {
    // A record without depth or with a saturated position is refused before the callback is asked.
    if (!L.rederive || !pending->valid || pending->depth == 0 || pending->saturated) return 0;
    if (!L.rederive(record_word, stored)) return 0;
    const int32_t sx = int16_t(stored), sy = int16_t(stored >> 16);
    // The bounds are the GTE's screen coordinate range; a half outside it cannot be a projected
    // position.
    if (sx < -1024 || sx > 1023 || sy < -1024 || sy > 1023) return 0;
    precise_vertex c = *pending;
    c.screen_word = stored;
    // The position becomes the stored integer in 16.16, so X 100 gives 6553600 and the fraction is
    // lost. The record's depth is kept.
    c.x = sx * 65536;
    c.y = sy * 65536;
    // These states described the old position and would be wrong for the new one.
    c.unscaled = 0;
    c.clamped = 0;
    c.ext_state = PGXP_EXT_NONE;
    store_for(address, c);
    return 1;
}

void pgxp_geometry_vertex_counters(uint64_t out[4]) {
    // The four counters are reported as zero; out must have room for all of them.
    for (int i = 0; i < 4; ++i) out[i] = 0;
}

}  // extern "C"
