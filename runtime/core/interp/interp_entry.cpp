// interpret_at: the recursion guard, the game-entry check, the execution markers, the
// periodic slice; and the per-frame entry counters with their run-report fragment.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bus/code_pages.h"
#include "core/cpu/guest_access.h"
#include "core/dispatch/mod_sites.h"
#include "core/dispatch/site_tables.h"
#include "core/interp/interp_entry.h"
#include "core/interp/interp_runs.h"
#include "core/interp/interp_state.h"
#include "core/report/fault.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "core/time/slice.h"
#include "core/time/vblank.h"

namespace interp_detail {
// Enters guest code at a pc and keeps the books around that entry. interpret_at checks the
// recursion depth, counts two watched entries, marks the execution kind, runs native code or the
// block loop, puts the marks back and then takes the periodic slice when enough instructions have
// run. Counters, records and marks live in the one object I, which interp_reset overwrites in
// place. Entries can nest, so what belongs to a single entry is held in its locals.
InterpState I;
InterpBlockProfile profile[INTERP_PROFILE_SIZE];
}  // namespace interp_detail

using namespace interp_detail;

namespace {

constexpr const char* kCounterNames[3] = {"reentry_interp_8001A954", "dispatch_8001A954", "dispatch_80046264"};

bool installed;

void install() {
    if (installed) return;
    installed = true;
    guest_set_aligned_read(interp_aligned_read);
}

// A negative cached value means the variable has to be read again. Unset or empty gives 256; text
// that atoi turns into 0, or a value like 10, is raised to 32.
int32_t recursion_limit() {
    if (I.recursion_limit < 0) {
        const char* v = std::getenv("PSX_RECURSION_LIMIT");
        I.recursion_limit = (v && *v) ? std::atoi(v) : 256;
        if (I.recursion_limit < 32) I.recursion_limit = 32;
    }
    return I.recursion_limit;
}

// Where code the game loads at run time lives: the kernel area, above the overlay
// region floor, or a page that needs interpretation.
bool overlay_territory(uint32_t pc) {
    const uint32_t p = pc & 0x1FFFFFFFu;
    return p < 0x10000u || p >= mem_overlay_region_floor() || mem_page_needs_interp(pc);
}

void periodic_slice(cpu_state* cpu) {
    if (I.c.insns_run - I.last_slice_mark < INTERP_PERIODIC_SLICE) return;
    ++I.c.periodic_slices;
    // Moved before the slice runs, so an entry made from inside it does not find the same span
    // still due. With the mark at 10000 the next slice falls due at 14096.
    I.last_slice_mark = I.c.insns_run;
    const uint32_t before = cpu->pc;
    forced_slice(cpu, before, INTERP_SLICE_PERIODIC);
    // A slice that leaves pc at 0 would lose the place to go on from, so it is put back; another
    // nonzero pc is kept.
    if (cpu->pc == 0 && before != 0) {
        cpu->pc = before;
        ++I.c.reseated;
    }
}

}  // namespace

namespace interp_detail {

void tick_frame_counter(int index) {
    PerFrameCounter& c = I.frame_counters[index];
    const uint32_t frame = uint32_t(vblank_count());
    if (frame == c.frame) {
        ++c.count;
        return;
    }
    // A frame's count is filed when the first entry of a different frame arrives, so max and the
    // ring lag behind the running frame. Three entries in frame 7 and then one in frame 9 file {7,
    // 3}, stamped with the cycle of that later entry, and start frame 9 at 1.
    if (c.frame != 0xFFFFFFFFu) {
        c.ring[c.total % 32] = {c.frame, c.count, sched_now()};
        ++c.total;
        if (c.count > c.max) c.max = c.count;
    }
    c.frame = frame;
    c.count = 1;
}

}  // namespace interp_detail

extern "C" {

int32_t interpret_at(cpu_state* cpu, uint32_t pc, uint32_t return_pc) {
    const bool override_asked = mod_override_asked == pc;
    mod_override_asked = 0;
    install();
    if (dispatch_depth > recursion_limit() && !I.recursion_tripped) {
        I.recursion_tripped = true;
        I.recursion_func = pc;
        fatal_halt("dispatch recursion guard tripped \xE2\x80\x94 runaway self-call (see dispatch_depth + "
                   "dirty_block cycle for the recursing PC)");
    }
    game_entry_check(cpu, pc);
    if (pc == 0x8001A954u) tick_frame_counter(1);
    else if (pc == 0x80046264u) tick_frame_counter(2);

    // Saved because entries can nest: the outer marks come back before the result is looked at, on
    // failure too.
    const int32_t kind = I.exec_kind, subkind = I.exec_subkind;
    I.exec_kind = 1;
    I.exec_subkind = 1;
    // An entry a shard covers in overlay territory goes into the first-pass log with the
    // registers it came with and left with: the loader's request logs a native run, the
    // interpreted run is logged here.
    const bool logged = first_pass.enabled && first_pass.enabled() && overlay_territory(pc) && first_pass.covers(pc);
    cpu_state before;
    if (logged) before = *cpu;
    // Compiled code at pc runs without entering the block loop.
    int32_t result = 1;
    const bool native = interp_native_entry(cpu, pc);
    if (!native) {
        I.override_asked = override_asked;
        result = interp_block_loop(cpu, pc, return_pc);
    }
    if (logged && !native && result == 1) first_pass.record(pc, &before, cpu, 0);
    I.exec_kind = kind;
    I.exec_subkind = subkind;
    if (result != 1) return result;
    if (cpu->pc == 0) {
        ++I.c.null_pc_returns;
        if (!I.null_pc.set)
            I.null_pc = {1, result, pc, cpu->r[31], irq_in_handler(), sched_forced_slice_pc()};
    }
    periodic_slice(cpu);
    return 1;
}

// Must name the same addresses as the tests in interpret_at, or a direct call of compiled code
// would skip a count.
int32_t interp_counts_entry(uint32_t pc) { return pc == 0x8001A954u || pc == 0x80046264u; }
const interp_slice_words interp_slice = {&I.c.insns_run, &I.last_slice_mark};
static_assert(INTERP_PERIODIC_SLICE == 4096, "interp_periodic_slice_due's span");

int32_t dispatch_exec_kind(void) { return I.exec_kind; }
int32_t interp_exec_subkind(void) { return I.exec_subkind; }
int32_t* interp_exec_kind_word(void) { return &I.exec_kind; }
int32_t* interp_exec_subkind_word(void) { return &I.exec_subkind; }

void interp_slice_counter_reset(void) {
    I.last_slice_mark = I.c.insns_run;
    I.poll_counter = 0;
    I.last_poll_insns = I.c.insns_run;
}

int32_t interp_dispatch_counters_json(char* buf, size_t size) {
    if (!buf || !size) return 0;
    size_t n = 0;
    buf[0] = 0;
    auto put = [&](const char* fmt, auto... args) {
        if (n >= size) return;
        const int w = std::snprintf(buf + n, size - n, fmt, args...);
        // w is the length the whole text wanted, so a cut text moves n to size - 1, where the
        // terminator is: size 10, n 4 and w 8 give 9.
        if (w > 0) n += size_t(w) < size - n ? size_t(w) : size - n - 1;
    };
    const int order[3] = {0, 1, 2};
    for (int i : order) {
        const PerFrameCounter& c = I.frame_counters[i];
        put("  \"%s\": {\"max_per_frame\":%u,\"cur_frame\":%u,\"cur_count\":%u,\"history\":[", kCounterNames[i],
            c.max, c.frame, c.count);
        // Oldest record first: with 40 filed, 32 are held and reading starts at slot 8, the one
        // the next record would overwrite.
        const uint64_t held = c.total < 32 ? c.total : 32;
        for (uint64_t k = 0; k < held; ++k) {
            if (size - n < 96) break;
            const PerFrameCounter::Record& r = c.ring[(c.total - held + k) % 32];
            put("%s{\"f\":%u,\"n\":%u,\"cyc\":%llu}", k ? "," : "", r.frame, r.count,
                static_cast<unsigned long long>(r.cycle));
        }
        put("]},\n");
    }
    return int32_t(n);
}

interp_counters interp_get_counters(void) { return I.c; }
interp_abort_record interp_last_abort(void) { return I.abort_rec; }
interp_null_pc_record interp_first_null_pc(void) { return I.null_pc; }
uint32_t interp_recursion_func(void) { return I.recursion_func; }

void interp_reset(void) {
    I = InterpState{};
    interp_profile_clear();
    bitmaps_clear();
    interp_detail::runs_reset();
    installed = false;
    install();
}

// An unwind skips the code that would have restored the marks and the slot context, so they are
// set back to idle here, and a load still waiting to land is dropped.
void interp_after_unwind(void) {
    I.exec_kind = 0;
    I.exec_subkind = 0;
    I.slot = SlotContext{};
    I.native_depth = 0;
    I.abort_flag = false;
    I.load = PendingLoad{};
}

void interp_reread_switches(void) {
    I.recursion_limit = -1;
    I.recursion_tripped = false;
    I.dirty_poll = -1;
    I.mixed_owner = -1;
}

}  // extern "C"
