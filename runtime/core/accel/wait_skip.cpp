// The horizon wait-skip: switches, the two return-address lists, the counters and the
// vsync query routine's native form.
#include "core/accel/wait_skip.h"

#include <cstdio>

#include "core/cpu/cpu_timing.h"
#include "core/cpu/insn_decode.h"
#include "core/dispatch/direct_call.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/time/load_timing.h"
#include "core/time/sched.h"

namespace {

// Takes over calls to one guest routine, the vsync query, and may first advance guest time to a
// coming event. The dispatcher asks horizon_wait_skip at a pc; it declines with 0 unless the
// trigger, argument, guard and pointer words all fit. Past those checks the routine is always
// executed from its instruction words, and the time jump is an extra that depends on the CD-ROM
// probe, the caller's return address and the distance to the event. Switches, lists, probes and
// counts share the single record W.
constexpr uint32_t kGpuStat = 0x1F801814, kTimer1 = 0x1F801110;

struct SiteList {
    uint32_t pcs[WAIT_SKIP_MAX_SITES];
    uint32_t count;
    bool has(uint32_t pc) const {
        for (uint32_t i = 0; i < count; ++i)
            if (pcs[i] == pc) return true;
        return false;
    }
};

// The three switches default to on and the rest to zero, so assigning WaitSkip{} is a full reset.
struct WaitSkip {
    bool enabled = true, horizon = true, extra = true;
    bool any_site;
    wait_skip_trigger trigger;
    SiteList sites[2];
    int32_t (*cdrom_recent)(void);
    int32_t (*precise_running)(void);
    wait_skip_counters n;
} W;

// MIPS encodings of the routine's instructions.
uint32_t i_type(uint32_t op, uint32_t rs, uint32_t rt, uint32_t imm) {
    return op << 26 | rs << 21 | rt << 16 | (imm & 0xFFFF);
}
// The low half is sign-extended when added, so the high half is rounded up to make up for it:
// 0x8009A000 gives 0x800A, and 0x800A0000 - 0x6000 is the address again.
uint32_t hi_of(uint32_t a) { return (a + 0x8000) >> 16; }
enum : uint32_t { kV0 = 2, kV1 = 3, kT0 = 8, kS0 = 16, kS1 = 17, kSp = 29, kRa = 31 };
enum : uint32_t { kLui = 15, kLw = 35, kSw = 43, kAddiu = 9, kAndi = 12 };

uint32_t cycles_to_wake() {
    uint32_t c = sched_next_irq_event();
    // An interrupt this near lies below WAIT_SKIP_MIN_CYCLES and would never be skipped to, so the
    // CD-ROM's own next event is tried instead. The 64 here and the minimum of 65 belong together.
    // The replacement can also be out of range; the caller checks it.
    if (c <= 64) {
        const sched_device_ops* cd = sched_device_table(SCHED_DEV_CDROM);
        c = cd && cd->next_event ? cd->next_event(0xFFFFFFFFu) : SCHED_NO_EVENT;
    }
    return c;
}

// Each word as generated code runs it: the instruction-cache fetch, then the load's
// delay or the plain step, then its effect.
void run_routine(cpu_state* cpu) {
    uint32_t words[WAIT_SKIP_ROUTINE_WORDS];
    wait_skip_routine_words(&W.trigger, words);
    uint32_t* r = cpu->r;
    for (uint32_t i = 0; i < WAIT_SKIP_ROUTINE_WORDS; ++i) {
        // The pc is the guest routine's own address, so the cache fetches touch the same lines as
        // the guest code would.
        const uint32_t w = words[i], pc = W.trigger.func + 4 * i;
        const uint32_t op = w >> 26, rs = (w >> 21) & 31, rt = (w >> 16) & 31;
        // Computed before the switch because several loads overwrite their own base register, as
        // lw v1, v1 does. addiu uses the same sum as its result.
        const uint32_t addr = r[rs] + uint32_t(int32_t(int16_t(w & 0xFFFF)));
        icache_fetch(cpu, pc);
        if (op != kLw) instr_step(cpu, insn_named_regs(w));
        switch (op) {
        case kLui: r[rt] = w << 16; break;
        case kLw: r[rt] = mem_read32_delayed(cpu, addr, rt, 1u << rs); break;
        case kSw: cpu->write32(addr, r[rt]); break;
        case kAddiu: r[rt] = addr; break;
        case kAndi: r[rt] = r[rs] & (w & 0xFFFF); break;
        default:
            // Only two words have opcode 0, subu and jr, so the function field is enough to tell
            // them apart. The loop carries on after jr, which lets the last word release the stack
            // frame as the delay slot.
            if ((w & 63) == 0x23) r[(w >> 11) & 31] = r[rs] - r[rt];  // subu
            else cpu->pc = r[rs];  // jr ra: the dispatcher goes on at the caller, after the slot
            break;
        }
    }
}

// The first 48 distinct non-zero addresses are kept, in registration order.
void add_site(SiteList& l, uint32_t pc) {
    if (pc && !l.has(pc) && l.count < WAIT_SKIP_MAX_SITES) l.pcs[l.count++] = pc;
}

}  // namespace

extern "C" {

// The words keep every visible effect of the routine: the device reads, the stack writes and the
// values left in v1 and t0. The timer difference in s1 is lost when s1 is reloaded from the stack;
// the result is the counter word in v0. The negative stack adjustment fits because i_type keeps
// the low 16 bits, 0xFFE0.
void wait_skip_routine_words(const wait_skip_trigger* t, uint32_t out[WAIT_SKIP_ROUTINE_WORDS]) {
    const uint32_t words[WAIT_SKIP_ROUTINE_WORDS] = {
        i_type(kLui, 0, kV1, hi_of(t->gpustat_ptr_addr)),
        i_type(kLw, kV1, kV1, t->gpustat_ptr_addr),
        i_type(kLui, 0, kV0, hi_of(t->timer1_ptr_addr)),
        i_type(kLw, kV0, kV0, t->timer1_ptr_addr),
        i_type(kAddiu, kSp, kSp, uint32_t(-32)),
        i_type(kSw, kSp, kRa, 28),
        i_type(kSw, kSp, kS1, 24),
        i_type(kSw, kSp, kS0, 20),
        i_type(kLw, kV1, kS0, 0),  // GPU status
        i_type(kLw, kV0, kS1, 0),  // root counter 1
        i_type(kLui, 0, kT0, hi_of(t->timer1_cache_addr)),
        i_type(kLw, kT0, kT0, t->timer1_cache_addr),
        kS1 << 21 | kT0 << 16 | kS1 << 11 | 0x23,  // subu s1, s1, t0
        i_type(kAndi, kS1, kS1, 0xFFFF),
        i_type(kLui, 0, kV0, hi_of(t->counter_addr)),
        i_type(kLw, kV0, kV0, t->counter_addr),
        i_type(kLw, kSp, kRa, 28),
        i_type(kLw, kSp, kS1, 24),
        i_type(kLw, kSp, kS0, 20),
        kRa << 21 | 8,  // jr ra
        i_type(kAddiu, kSp, kSp, 32),
    };
    for (uint32_t i = 0; i < WAIT_SKIP_ROUTINE_WORDS; ++i) out[i] = words[i];
}

int32_t horizon_wait_skip(cpu_state* cpu, uint32_t pc) {
    // A zero func declines even at pc 0, and calls to other addresses are not counted.
    if (!W.trigger.func || W.trigger.func != pc) return 0;
    ++W.n.calls;
    // Only the query form, with a0 = -1, is handled. Each decline counts its reason and returns 0
    // through the comma operator, before any guest register or time is changed.
    if (!W.enabled || cpu->r[4] != 0xFFFFFFFFu) return ++W.n.fallback_mode, 0;
    if (W.precise_running && W.precise_running()) return ++W.n.fallback_diagnostic, 0;
    // The routine loads its device addresses from these two guest words. Unexpected contents mean
    // the trigger does not fit what is in memory now.
    if (cpu->read32(W.trigger.gpustat_ptr_addr) != kGpuStat || cpu->read32(W.trigger.timer1_ptr_addr) != kTimer1)
        return ++W.n.fallback_layout, 0;
    const uint32_t ra = cpu->r[31];
    // The first list wins for an address held by both, so turning the extra switch off does not
    // disable it.
    const bool horizon_site = W.sites[0].has(ra), extra_site = !horizon_site && W.sites[1].has(ra);
    const bool reading = W.cdrom_recent && W.cdrom_recent();
    // any_site lets every caller qualify, but the horizon switch and a recent CD-ROM read are
    // still required.
    if (W.horizon && reading && (W.any_site || horizon_site || (extra_site && W.extra))) {
        const uint32_t c = cycles_to_wake();
        if (c >= WAIT_SKIP_MIN_CYCLES && c <= WAIT_SKIP_MAX_CYCLES) {
            // Time moves before the routine runs, so its status and timer loads happen at the
            // later time.
            sched_add_cycles_slow(c);
            // With any_site on, hits are booked under the horizon counters even for an address
            // from the extra list.
            const bool extra_hit = extra_site && !W.any_site;
            ++(extra_hit ? W.n.extra_horizon_hits : W.n.horizon_hits);
            (extra_hit ? W.n.extra_horizon_cycles : W.n.horizon_cycles) += c;
        }
    }
    // Runs whether or not time was skipped: a call that passed the checks is answered here, and a
    // missed jump is no decline.
    run_routine(cpu);
    ++W.n.handled;
    return 1;
}

void wait_skip_set_trigger(const wait_skip_trigger* trigger, int32_t any_site) {
    W.trigger = trigger ? *trigger : wait_skip_trigger{};
    W.any_site = any_site != 0;
    // The address is registered again at each change of func, here and in wait_skip_reset, so that
    // the direct-call side does not keep the old one. A null trigger registers 0.
    game_direct_plain_skip_at(horizon_wait_skip, W.trigger.func);
}

void sched_horizon_add_site(uint32_t pc) { add_site(W.sites[0], pc); }
void sched_horizon_add_site2(uint32_t pc) { add_site(W.sites[1], pc); }

void wait_skip_set_sites(int32_t extra, const uint32_t* sites, uint32_t count) {
    SiteList& l = W.sites[extra ? 1 : 0];
    // The list is emptied first, so null sites or a zero count clear it.
    l.count = 0;
    for (uint32_t i = 0; sites && i < count; ++i) add_site(l, sites[i]);
}

void wait_skip_set_switches(int32_t enabled, int32_t horizon, int32_t extra_horizon) {
    W.enabled = enabled != 0;
    W.horizon = horizon != 0;
    W.extra = extra_horizon != 0;
}

void wait_skip_get_switches(int32_t* enabled, int32_t* horizon, int32_t* extra_horizon) {
    *enabled = W.enabled;
    *horizon = W.horizon;
    *extra_horizon = W.extra;
}

// Without a CD-ROM probe no time is skipped, though the routine is still handled; without the
// second probe the diagnostic fallback does not occur.
void wait_skip_set_probes(int32_t (*cdrom_recent)(void), int32_t (*precise_running)(void)) {
    W.cdrom_recent = cdrom_recent;
    W.precise_running = precise_running;
}

void wait_skip_get_counters(wait_skip_counters* out) {
    if (out) *out = W.n;
}

void wait_skip_reset(void) {
    // This also removes both probes, so they must be set again before time can be skipped.
    W = WaitSkip{};
    game_direct_plain_skip_at(horizon_wait_skip, W.trigger.func);
}

int wait_skip_status_text(char* buf, unsigned size) {
    using ull = unsigned long long;
    const wait_skip_counters& n = W.n;
    // The return value is the full text length without the terminator, even when the buffer was
    // too small; a result of size or more means the text was cut.
    return std::snprintf(buf, size,
                         "\"enabled\":%d,\"horizon_enabled\":%d,\"extra_horizon_enabled\":%d,\"horizon_any\":%d,"
                         "\"calls\":%llu,\"handled\":%llu,\"fallback_mode\":%llu,\"fallback_diagnostic\":%llu,"
                         "\"fallback_layout\":%llu,\"horizon_sites\":%u,\"horizon_hits\":%llu,\"horizon_cycles\":%llu,"
                         "\"extra_horizon_sites\":%u,\"extra_horizon_hits\":%llu,\"extra_horizon_cycles\":%llu",
                         W.enabled, W.horizon, W.extra, W.any_site, ull(n.calls), ull(n.handled),
                         ull(n.fallback_mode), ull(n.fallback_diagnostic), ull(n.fallback_layout), W.sites[0].count,
                         ull(n.horizon_hits), ull(n.horizon_cycles), W.sites[1].count, ull(n.extra_horizon_hits),
                         ull(n.extra_horizon_cycles));
}

// Either pointer may be null when only one total is wanted.
void wait_skip_totals(uint64_t* hits, uint64_t* cycles) {
    if (hits) *hits = W.n.horizon_hits + W.n.extra_horizon_hits;
    if (cycles) *cycles = W.n.horizon_cycles + W.n.extra_horizon_cycles;
}

// Its declines change nothing but its counts, and it acts at its trigger's function alone:
// the laid-out calls may vouch across them, and a laid pass calling elsewhere leaves it out.
void wait_skip_fill_dispatch_hooks(dispatch_hooks* hooks) {
    hooks->horizon_wait_skip = horizon_wait_skip;
    game_direct_plain_skip(horizon_wait_skip);
    game_direct_plain_skip_at(horizon_wait_skip, W.trigger.func);
}

}  // extern "C"
