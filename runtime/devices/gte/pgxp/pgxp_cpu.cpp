// The CPU-mode shadow's switches, generations, memory records, lookups and diagnostics.
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/bus/mem_hooks.h"
#include "core/interp/interp_track.h"
#include "devices/gte/pgxp/pgxp_cpu_state.h"
#include "devices/gte/pgxp/pgxp_sites.h"

pgxp_cpu_shadow pgxp_cs;

using namespace pgxp_cpu_detail;

namespace {

// Half-open ranges of physical addresses, covering 8 MiB, 1 MiB and 1 KiB. mem_record keeps one
// record for each 32-bit word in them.
constexpr uint32_t kModBase = 0x800000, kModEnd = 0x1000000;
constexpr uint32_t kModHiBase = 0x1F000000, kModHiEnd = 0x1F100000;
constexpr uint32_t kScratchBase = 0x1F800000, kScratchEnd = 0x1F800400;

// Must follow every change to enabled or nest, so that the interpreter's tracking switches
// together with the shadow.
void refresh_active() {
    pgxp_cs.active = pgxp_cs.enabled && pgxp_cs.nest == 0;
    interp_track_set_active(pgxp_cs.active);
}

void zero_all() {
    pgxp_cpu_shadow& s = pgxp_cs;
    precise_reg* mem = s.mem;
    pgxp_store_entry* ring = s.ring;
    // The copy has to be taken before the reset below, which also returns generation and pending
    // to their defaults; the caller then sets the generation it wants.
    const pgxp_cpu_shadow keep = s;
    s = pgxp_cpu_shadow{};
    // Switches, counters and the allocations stay; only records and exact values go.
    s.mem = mem;
    // The ring's contents survive, so ring_written must survive too: it gives the next slot and
    // the next sequence number.
    s.ring = ring;
    s.ring_written = keep.ring_written;
    s.nest = keep.nest;
    s.enabled = keep.enabled;
    s.active = keep.active;
    s.cpu_mode = keep.cpu_mode;
    s.culling = keep.culling;
    s.extended = keep.extended;
    s.persp = keep.persp;
    s.tolerance = keep.tolerance;
    s.counters = keep.counters;
    // The memory records live outside the struct, so assigning a fresh struct does not clear them.
    // The pointer is null until allocate has succeeded for it.
    if (mem) std::memset(static_cast<void*>(mem), 0, sizeof(precise_reg) * kPgxpMemRecords);
}

bool allocate() {
    pgxp_cpu_shadow& s = pgxp_cs;
    // Both blocks are kept once obtained. If one allocation fails the other stays, and a later
    // call retries only the missing one.
    if (s.mem && s.ring) return true;
    // calloc: the pages are only touched when a record is written.
    if (!s.mem) s.mem = static_cast<precise_reg*>(std::calloc(kPgxpMemRecords, sizeof(precise_reg)));
    if (!s.ring) s.ring = static_cast<pgxp_store_entry*>(std::calloc(PGXP_STORE_RING, sizeof(pgxp_store_entry)));
    return s.mem && s.ring;
}

const precise_reg* table_record(int kind, uint32_t index) {
    // Kind 0 takes a guest address and the others an array index; anything out of range gives
    // null, which pgxp_precise_record turns into 0.
    if (kind == 0) return mem_record(index);
    if (kind == 1) return index < 34 ? &pgxp_cs.cpu[index] : nullptr;
    if (kind == 2) return index < 32 ? &pgxp_cs.gd[index] : nullptr;
    return nullptr;
}

bool floats_of(const precise_reg* r, uint32_t value, float out[4]) {
    constexpr uint16_t need = PGXP_X_VALID | PGXP_Y_VALID | PGXP_PERSP_VALID;
    // Comparing the value rejects a record whose word has since been changed without the record
    // being updated. All three flags are needed, as the four floats are copied together.
    if (!pgxp_cs.enabled || !pgxp_cs.persp || !r || !current(*r) || r->value != value || (r->flags & need) != need)
        return false;
    std::memcpy(out, r->persp, sizeof r->persp);
    return true;
}

}  // namespace

namespace pgxp_cpu_detail {

bool coord_matches(int32_t p, int32_t i, bool fine) {
    // The 64-bit difference cannot overflow, and one whole unit is 0x10000.
    const int64_t d = int64_t(p) - (int64_t(i) << 16);
    // Fine matching allows just under one unit below and just under two above: i = 10 accepts p
    // above 9.0 and below 12.0.
    if (fine && d >= -0xFFFF && d <= 0x1FFFF) return true;
    const uint32_t half = uint32_t(i) & 0xFFFF;
    const uint32_t sign = (half >> 15) & 1;
    const bool inner = ((half >> 11) & 1) == sign && ((half >> 12) & 1) == sign;
    // The extended range widens this to just under four units below and five above, so i = 10
    // accepts p above 6.0 and below 15.0.
    if (pgxp_cs.extended && i >= -1023 && i <= 1022 && inner) return d >= -0x3FFFF && d <= 0x4FFFF;
    // Otherwise the whole part, rounded down, must be equal: i = 10 accepts 10.0 up to but not
    // including 11.0.
    return (p >> 16) == i;
}

precise_reg* mem_record(uint32_t address) {
    // Addresses from here up have no record. Below it the mask folds the segments together, so
    // 0x80001000 and 0xA0001000 share the record of 0x00001000.
    if (address >= 0xC0000000u) return nullptr;
    const uint32_t phys = address & 0x1FFFFFFFu;
    // Tested before the check on mem, because these records are part of the struct and exist
    // without the allocated table.
    if (phys >= kScratchBase && phys < kScratchEnd) return &pgxp_cs.scratch[(phys - kScratchBase) >> 2];
    if (!pgxp_cs.mem) return nullptr;
    if (phys < kModBase) return &pgxp_cs.mem[(phys & mem_fast_path.ram_mask) >> 2];  // 8 MiB mode has its own words
    // The first 8 MiB take 0x200000 records at four bytes each, so this range follows them:
    // 0x800004 maps to index 0x200001. The next range starts at 0x400000 and ends at 0x43FFFF,
    // which the table must be large enough to hold.
    if (phys < kModEnd) return &pgxp_cs.mem[0x200000 + ((phys - kModBase) >> 2)];
    if (phys >= kModHiBase && phys < kModHiEnd) return &pgxp_cs.mem[0x400000 + ((phys - kModHiBase) >> 2)];
    return nullptr;
}

bool precise_value(const precise_reg& r, const pgxp_exact& e, uint32_t value, double* out) {
    // An exact double for this value wins over the 16.16 record, which is consulted only when
    // there is none.
    if (e.generation == pgxp_cs.generation && e.value == value) {
        *out = e.v;
        return true;
    }
    if (!current(r) || (r.flags & 3) != 3 || r.value != value) return false;
    const int32_t sv = int32_t(value);
    const bool sign_ext = sv >= -0x8000 && sv <= 0x7FFF;
    const bool zero_ext = value <= 0xFFFF;
    // A record describes two halves, so it can stand for a whole number only if the upper half
    // merely extends the lower. For 0x0000FFF0 the x part is about -16 and 65536 is added to give
    // 65520; 0xFFFFFFF0 stays at -16.
    if (!sign_ext && !zero_ext) return false;
    if ((r.y >> 16) != half_hi(value)) return false;
    *out = r.x / 65536.0 + (zero_ext && !sign_ext ? 65536.0 : 0.0);
    return true;
}

void store_ring_append(uint32_t insn, uint32_t address, uint32_t value, const precise_reg* source,
                       const precise_reg* stored) {
    pgxp_cpu_shadow& s = pgxp_cs;
    if (!s.ring) return;
    // The mask requires a power-of-two ring size. ring_written keeps counting, so old entries are
    // overwritten while their sequence numbers stay unique.
    pgxp_store_entry& e = s.ring[s.ring_written & (PGXP_STORE_RING - 1)];
    e = pgxp_store_entry{};
    e.sequence = s.ring_written++;
    e.address = address;
    e.value = value;
    // The instruction's top six bits are its opcode, and bits 16 to 20 name the register being
    // stored.
    e.opcode = uint8_t(insn >> 26);
    e.reg = uint8_t((insn >> 16) & 31);
    // Whether the source was current is settled now, since a later generation change would alter
    // the answer.
    e.source_current = source && current(*source);
    e.source_flags = source ? source->flags : 0;
    e.stored_flags = stored ? stored->flags : 0;
    e.x = stored ? stored->x : 0;
    e.y = stored ? stored->y : 0;
}

}  // namespace pgxp_cpu_detail

extern "C" {

void pgxp_precise_new_generation(void) {
    pgxp_cpu_shadow& s = pgxp_cs;
    // Inside a nest the change is only noted; several requests become one when the outermost level
    // ends.
    if (s.nest) {
        s.pending = true;
        return;
    }
    s.pending = false;
    // Raising the number retires the records without touching them. After a wrap, old records
    // could match again, so they are cleared and counting restarts at 1, leaving 0 to mark an
    // invalid record.
    if (++s.generation == 0) {
        zero_all();
        s.generation = 1;
    }
}

uint32_t pgxp_precise_generation(void) { return pgxp_cs.generation; }

void pgxp_precise_enable(int on) {
    pgxp_cpu_shadow& s = pgxp_cs;
    const bool want = on != 0;
    if (want && !allocate()) return;  // left off, quietly
    if (want) pgxp_install_hooks();
    if (want == s.enabled) return;
    s.enabled = want;
    // Invalidations are ignored while the shadow is inactive, so records from before a switch
    // cannot be relied on and are retired here, or when the nest ends.
    pgxp_precise_new_generation();
    refresh_active();
}

int pgxp_precise_enabled(void) { return pgxp_cs.enabled; }
int pgxp_precise_active(void) { return pgxp_cs.active; }
void pgxp_set_cpu_mode(int on) { pgxp_cs.cpu_mode = on != 0; }
int pgxp_cpu_mode_enabled(void) { return pgxp_cs.cpu_mode; }
void pgxp_set_culling(int on) { pgxp_cs.culling = on != 0; }
int pgxp_culling_enabled(void) { return pgxp_cs.culling; }
void pgxp_set_extended_range(int on) { pgxp_cs.extended = on != 0; }
int pgxp_extended_range_enabled(void) { return pgxp_cs.extended; }
void pgxp_set_match_tolerance(float pixels) { pgxp_cs.tolerance = pixels; }
float pgxp_match_tolerance(void) { return pgxp_cs.tolerance; }

void pgxp_set_perspective_floats(int on) {
    // Returning when nothing changes keeps a repeated call from discarding the live records.
    if ((on != 0) == pgxp_cs.persp) return;
    pgxp_cs.persp = on != 0;
    pgxp_precise_new_generation();
}
int pgxp_perspective_floats_enabled(void) { return pgxp_cs.persp; }

void pgxp_precise_nest(int up) {
    pgxp_cpu_shadow& s = pgxp_cs;
    if (up) {
        ++s.nest;
    } else if (s.nest && --s.nest == 0 && s.pending) {
        pgxp_precise_new_generation();
    }
    refresh_active();
}

uint32_t pgxp_precise_nest_depth(void) { return pgxp_cs.nest; }

void pgxp_precise_invalidate(uint32_t physical) {
    if (!pgxp_cs.active) return;
    // The address is aligned to its word, so a write to any byte drops the whole word's record.
    // Generation 0 is never a live one.
    if (precise_reg* r = mem_record(physical & 0x1FFFFFFCu)) r->generation = 0;
}

int pgxp_sxy_position(uint32_t index, uint32_t value, int require_value, int32_t* x, int32_t* y) {
    if (index > 3) return 0;
    // Records 12 to 15 of gd belong to SXY0, SXY1, SXY2 and SXYP.
    const precise_reg& r = pgxp_cs.gd[12 + index];
    if (!current(r) || (r.flags & 3) != 3 || (require_value && r.value != value)) return 0;
    *x = r.x;
    *y = r.y;
    return 1;
}

int pgxp_sxy_floats(uint32_t index, uint32_t value, float out[4]) {
    return index <= 3 && floats_of(&pgxp_cs.gd[12 + index], value, out);
}

int pgxp_lookup_floats(uint32_t address, uint32_t value, float out[4]) {
    return floats_of(mem_record(address), value, out);
}

int pgxp_precise_record(int kind, uint32_t index, pgxp_reg_view* out) {
    const precise_reg* r = table_record(kind, index);
    // Returning 1 means only that the slot exists. A stale record is reported too, with its first
    // field set to 0.
    if (!r) return 0;
    *out = pgxp_reg_view{uint8_t(current(*r)), r->value, r->flags, r->x, r->y, r->z};
    return 1;
}

int pgxp_exact_value(int kind, uint32_t index, uint32_t value, double* out) {
    const pgxp_exact* e = nullptr;
    if (kind == 1 && index < 34) e = &pgxp_cs.ex_cpu[index];
    if (kind == 2 && index < 32) e = &pgxp_cs.ex_gd[index];
    if (kind == 3 && index < 32) e = &pgxp_cs.ex_gc[index];
    // Kinds 4 and 5 accept only indices 1 to 3; index 0 finds nothing.
    if (kind == 4 && index >= 1 && index <= 3) e = &pgxp_cs.mv_mac[index];
    if (kind == 5 && index >= 1 && index <= 3) e = &pgxp_cs.mv_ir[index];
    if (!e || e->generation != pgxp_cs.generation || e->value != value) return 0;
    *out = e->v;
    return 1;
}

// The caller gets the live ring, not a copy; it is null with capacity 0 before allocation. Once
// something has been written, the newest entry is at (written - 1) & (capacity - 1).
const pgxp_store_entry* pgxp_store_ring(uint32_t* capacity, uint64_t* written) {
    if (capacity) *capacity = pgxp_cs.ring ? PGXP_STORE_RING : 0;
    if (written) *written = pgxp_cs.ring_written;
    return pgxp_cs.ring;
}

void pgxp_precise_counters_get(pgxp_precise_counters* out) { *out = pgxp_cs.counters; }

// Nothing records misses or frame walls yet: both rings stay empty.
void pgxp_miss_ring(uint32_t* capacity, uint64_t* written) {
    if (capacity) *capacity = PGXP_MISS_RING;
    if (written) *written = 0;
}

void pgxp_frame_wall_ring(uint32_t* capacity, uint64_t* written) {
    if (capacity) *capacity = PGXP_WALL_RING;
    if (written) *written = 0;
}

}  // extern "C"
