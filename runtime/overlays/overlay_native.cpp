// Native execution of shard functions: the request the interpreter makes for code it is
// about to run, the interrupt check points shard code calls, the self-modification
// blacklist and the switches.
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/bus/code_pages.h"
#include "core/bus/irq.h"
#include "core/interp/interp.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "core/time/slice.h"
#include "core/time/slice_quiet.h"
#include "core/time/vblank.h"
#include "overlays/overlay_loader.h"
#include "overlays/overlay_services.h"
#include "overlays/overlay_state.h"

namespace overlay_detail {

Tables T;
LoaderState L;

void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(L.message, sizeof L.message, format, args);
    va_end(args);
}

namespace {

bool blocked(uint32_t p) {
    for (int i = 0; i < L.block_count; ++i)
        if (L.block[i] == p) return true;
    return false;
}

bool diff_eligible(const Candidate& c) {
    if (!L.diff_addr) return true;
    const uint32_t a = L.diff_addr & kLow;
    for (int k = 0; k < c.count; ++k)
        if (a == c.pc || (a >= c.start[k] && a - c.start[k] < c.length[k])) return true;
    return false;
}

bool gated(const Candidate& c, uint32_t p) {
    return L.diff_mode && diff_eligible(c) && p >= 0x10000u && (L.diff_addr || c.diff_passes < 32);
}

// Steps 5 and 6: the call itself; false when the function declined it.
bool run(cpu_state* ctx, int index) {
    Candidate& c = T.cand[index];
    ++L.calls_total;
    if (L.histogram) {
        auto& h = T.hist[((c.pc / 4) * uint32_t(-79)) & 0xFFu];
        if (h.pc != c.pc) h = {c.pc, 0};
        ++h.count;
    }
    RingRecord& call = T.ring[T.ring_seq % kRingCap];
    call = {c.segment | c.pc, c.crc, uint32_t(vblank_count()), ++T.ring_seq, 0};
    const uint32_t previous_pc = L.in_progress;
    L.in_progress = c.segment | c.pc;
    if (L.unit_count < kUnitCap) L.units[L.unit_count] = index;
    ++L.unit_count;
    ++L.unit_depth;
    ++L.native_dispatches;
    const FlushFn previous_flush = L.flush;
    L.flush = T.owner_flush[c.owner];
    int32_t* kind = interp_exec_kind_word();
    const int32_t previous_kind = *kind;
    *kind = 2;
    // Conservative granularity: every cycle of the native code steps the devices.
    const int32_t stepped = sched_state.stepped;
    if (sched_native_event_granularity && L.step_before < 0) L.step_before = stepped;
    if (sched_native_event_granularity) sched_state.stepped = 1;
    // Shard code vouches for nothing it was not told, and leaves nothing vouched for.
    slice_quiet.held_pc = 0;
    c.fn(ctx);
    slice_quiet.held_pc = 0;
    if (L.flush) L.flush();
    L.flush = previous_flush;
    *kind = previous_kind;
    sched_state.stepped = stepped;
    if (L.unit_count == 1) L.step_before = -1;
    if (L.post_pump && !L.in_shadow) {
        if (ctx->pc) sched_checkpoint(ctx, ctx->pc);
        else sched_run_slice(ctx);
    }
    --L.unit_depth;
    --L.unit_count;
    call.returned = 1;
    L.in_progress = previous_pc;
    if (overlay_declined.flag) {
        overlay_declined.flag = 0;
        --L.native_dispatches;
        return false;
    }
    return true;
}

auto& miss_slot(uint32_t pc) { return T.miss_cache[(pc & 0xFFFFu) / 4]; }

bool miss_cached(uint32_t pc) {
    const auto& m = miss_slot(pc);
    return m.pc == pc && m.dirty_gen == mem_dirty_generation() && m.miss_gen == T.miss_gen &&
           m.loaded_gen == T.loaded_gen;
}

void miss_store(uint32_t pc) { miss_slot(pc) = {pc, mem_dirty_generation(), T.miss_gen, T.loaded_gen}; }

bool row_with_entry(uint32_t p) {
    for (int r = T.row_head[pc_bucket(p)]; r >= 0; r = T.rows[r].next_pc)
        if ((T.rows[r].rec.entry & kLow) == p) return true;
    return false;
}

// The probe's outcome for its pc: the candidate considered and what came of it (1 stale,
// 2 ran, 3 device-touched, 4 native execution off or blocked, 5 gated by diff mode).
void probe(uint32_t p, int index, int outcome) {
    Probe& q = L.probe;
    if (!q.set || q.pc != p) return;
    const Candidate& c = T.cand[index];
    q.chosen = c.segment | c.pc;
    q.index = index;
    q.nranges = c.count;
    q.valid = c.state == 0;
    q.outcome = outcome;
    q.in_range = 0;
    for (int i = 0; i < T.cand_count; ++i)
        for (int k = 0; k < T.cand[i].count; ++k)
            if (p >= T.cand[i].start[k] && p - T.cand[i].start[k] < T.cand[i].length[k]) {
                ++q.in_range;
                break;
            }
}

// A pass over pc's chain: 1 ran, 0 a miss, -1 nothing usable.
int chain_pass(cpu_state* ctx, int chain, uint32_t segment, uint32_t p) {
    for (int i = chain; i >= 0; i = T.cand[i].next) {
        Candidate& c = T.cand[i];
        if (c.segment != segment || c.state == 2) continue;
        if (!candidate_usable(i)) {
            probe(p, i, 1);
            continue;
        }
        if (c.device_touch) return probe(p, i, 3), 0;
        if (gated(c, p) && !L.in_shadow) {
            probe(p, i, 5);
            if (irq_in_handler()) {
                ++L.gated;
                return 0;
            }
            shadow_run(ctx, i, p | segment);
            return 1;
        }
        if (!L.native_exec || blocked(p)) {
            probe(p, i, 4);
            if (L.native_exec) ++L.block_hits;
            ++L.would_run;
            return 0;
        }
        probe(p, i, 2);
        ctx->pc = 0;
        return run(ctx, i) ? 1 : 0;
    }
    return -1;
}

int interior_pass(cpu_state* ctx, int rc, uint32_t pc, uint32_t p) {
    Candidate& c = T.cand[rc];
    if (c.device_touch) return probe(p, rc, 3), 0;
    if (!L.in_shadow && gated(c, p)) {
        probe(p, rc, 5);
        ++L.gated;
        return 0;
    }
    if (!L.in_shadow && (!L.native_exec || blocked(c.pc) || blocked(p))) {
        probe(p, rc, 4);
        ++L.would_run;
        return 0;
    }
    probe(p, rc, 2);
    ctx->pc = pc;
    return run(ctx, rc) ? 1 : 0;
}

bool env_on(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && *v != '0';
}

void read_switches() {
    if (const char* v = std::getenv("PSX_NATIVE_BLOCK")) {
        char text[1024];
        std::snprintf(text, sizeof text, "%s", v);
        int seeded = 0;
        for (char* t = std::strtok(text, " \t,"); t; t = std::strtok(nullptr, " \t,")) {
            const uint32_t pc = uint32_t(std::strtoul(t, nullptr, 0));
            if (pc && overlay_native_block_add(pc) > 0) ++seeded;
        }
        say("PSX_NATIVE_BLOCK seeded %d native-block entr%s from '%s'", seeded, seeded == 1 ? "y" : "ies", v);
    }
    if (env_on("PSX_OVERLAY_NATIVE_OFF")) {
        L.native_exec = false;
        say("PSX_OVERLAY_NATIVE_OFF set: native overlay exec OFF from boot");
    }
    const char* rate = std::getenv("PSX_OVERLAY_IRQ_RATELIMIT");
    if (env_on("PSX_OVERLAY_IRQ_SUPPRESS")) {
        overlay_set_irq_suppress(1, 0);
        say("PSX_OVERLAY_IRQ_SUPPRESS set: native overlay IRQ checks suppressed from boot");
    } else if (rate && *rate) {
        const uint32_t n = uint32_t(std::strtoul(rate, nullptr, 0));
        overlay_set_irq_suppress(1, n ? n : 1);
        say("PSX_OVERLAY_IRQ_RATELIMIT set: native overlay IRQ checks every %u call(s)", L.irq_rate);
    }
    if (const char* b = std::getenv("PSX_OVERLAY_IRQ_BUDGET"); b && *b) {
        L.irq_budget = uint32_t(std::strtoul(b, nullptr, 0));
        say("PSX_OVERLAY_IRQ_BUDGET set: native overlay IRQ checks every %u guest cycle(s)", L.irq_budget);
    }
    if (env_on("PSX_OVERLAY_IRQ_NO_CDROM")) {
        L.irq_no_cdrom = true;
        say("PSX_OVERLAY_IRQ_NO_CDROM set: native overlay CDROM-only IRQ checks suppressed");
    }
    if (env_on("PSX_OVERLAY_IRQ_DEFER_CDROM")) {
        L.irq_defer_cdrom = true;
        say("PSX_OVERLAY_IRQ_DEFER_CDROM set: native overlay CDROM IRQ delivery deferred");
    }
    if (env_on("PSX_OVERLAY_IRQ_POST_PUMP")) {
        L.post_pump = true;
        say("PSX_OVERLAY_IRQ_POST_PUMP set: native overlay dispatch-return IRQ pump enabled");
    }
    if (env_on("PSX_OVERLAY_DIFF")) {
        L.diff_mode = true;
        say("PSX_OVERLAY_DIFF set: native/interp shadow diff ON from boot");
    }
    if (const char* a = std::getenv("PSX_OVERLAY_DIFF_ADDR"); a && *a) {
        L.diff_addr = uint32_t(std::strtoul(a, nullptr, 0));
        say("PSX_OVERLAY_DIFF_ADDR set: shadow diff restricted to 0x%08X", L.diff_addr);
    }
}

}  // namespace

}  // namespace overlay_detail

using namespace overlay_detail;

extern "C" {

// The counts and heads only: every record array is written before its count covers it, so
// the tens of megabytes behind them are never touched until used.
void overlay_loader_reset(void) {
    warm_stop();
    for (int i = 0; i < T.bundle_count; ++i) std::free(T.bundles[i].records);
    std::memset(T.hist, 0, sizeof T.hist);
    T.ring_seq = 0;
    T.cache_count = T.row_count = T.row_node_count = 0;
    T.row_overflow = false;
    for (int* heads : {T.row_head, T.row_tail}) std::memset(heads, 0xFF, sizeof T.row_head);
    std::memset(T.ci_head, 0xFF, sizeof T.ci_head);
    std::memset(T.row_page_head, 0xFF, sizeof T.row_page_head);
    std::memset(T.entry_bits, 0, sizeof T.entry_bits);
    T.cand_count = T.valid_count = T.page_node_count = 0;
    T.page_overflow = false;
    std::memset(T.map_pc, 0, sizeof T.map_pc);
    std::memset(T.page_head, 0xFF, sizeof T.page_head);
    std::memset(T.region_cache, 0, sizeof T.region_cache);
    std::memset(T.miss_cache, 0, sizeof T.miss_cache);
    T.reg_gen = T.miss_gen = T.loaded_gen = 1;
    T.loaded_count = T.owners = T.bundle_count = T.checked_count = 0;
    T.table_found_full = false;
    L = LoaderState{};
    S = ShadowState{};
    overlay_declined = overlay_decline_state{};
}

void overlay_loader_init(const char* cache_root, const char* game_id, uint32_t config_hash) {
    overlay_loader_reset();
    L.histogram = env_on("PSX_RUNTIME_PERF_DIAG");
    fingerprints_start();
    std::snprintf(L.root, sizeof L.root, "%s", cache_root ? cache_root : "");
    std::snprintf(L.game, sizeof L.game, "%s", game_id ? game_id : "");
    L.config_hash = config_hash;
    canonical_root_start();
    overlay_fill_service_table();
    scan_overlay_cache();
    overlay_preload_resident();
    overlay_warm_start();
    read_switches();
    L.active = true;
    // Only a started loader is asked: the interpreter's calls and block entries pay nothing
    // for it otherwise.
    interp_set_overlay_entry(overlay_try_native_from_interp, overlay_entry_marked);
}

int overlay_loader_active(void) { return L.active; }

static int native_at(cpu_state* ctx, uint32_t pc) {
    if ((pc >= 0x40000000u && pc < 0x80000000u) || pc >= 0xC0000000u || (pc >> 29) == 1) return 0;
    const uint32_t p = pc & kLow, segment = pc & 0xE0000000u;
    const bool territory = p < 0x10000u || p >= mem_overlay_region_floor() || mem_page_needs_interp(pc);
    if (L.probe.set && L.probe.pc == p) ++L.probe.hits;
    if (territory && miss_cached(pc)) return 0;
    for (int pass = 0; pass < 2; ++pass) {
        const int chain = chain_of(p);
        if (chain < 0) {
            if (L.active && territory && p < kRam) {
                const int rc = region_lookup(segment, p);
                if ((rc < 0 || (T.cand[rc].device_touch && row_with_entry(p))) && pass == 0 &&
                    demand_load(segment, pc))
                    continue;
                if (rc >= 0 && candidate_usable(rc)) return interior_pass(ctx, rc, pc, p);
            }
        } else {
            const int r = chain_pass(ctx, chain, segment, p);
            if (r >= 0) return r;
        }
        if (pass == 0 && territory && demand_load(segment, pc)) continue;
        break;
    }
    ++L.misses;
    if (territory) miss_store(pc);
    return 0;
}

int run_native_at(cpu_state* ctx, uint32_t pc) {
    const int ran = native_at(ctx, pc);
    if (pc >= 0xA0000000u) ++(ran ? L.hits_high : L.misses_high);
    return ran;
}

int overlay_try_native_from_interp(cpu_state* ctx, uint32_t pc) {
    if (!L.active || !L.native_exec) return 0;
    if (pc >= 0xC0000000u || (pc >= 0x40000000u && pc < 0x80000000u) || (pc >> 29) == 1) return 0;
    if (chain_of(pc & kLow) < 0 && !overlay_entry_marked(pc) && !(T.cand_count || T.row_count)) return 0;
    static const bool defer = [] {
        const char* v = std::getenv("PSX_OVERLAY_UNIT_DEFER");
        return !(v && (*v == '0' || *v == 'N' || *v == 'n'));
    }();
    const bool log = L.fp_log;
    cpu_state before;
    if (log) before = *ctx;
    if (defer) ++L.unit_depth;
    const int ran = run_native_at(ctx, pc);
    if (defer) --L.unit_depth;
    // A request that ran nothing leaves its record to the interpreter, which logs the
    // entry with what interpreting it left.
    if (log && ran) fingerprint_call(ctx, pc, before, true);
    return ran;
}

int overlay_try_native_block(cpu_state* ctx, uint32_t pc) { return L.active ? run_native_at(ctx, pc) : 0; }

int overlay_irq_suppressed(void) {
    bool suppressed = false;
    if (L.in_shadow) suppressed = true;
    else if (L.irq_suppress && (L.irq_rate == 0 || ++L.irq_calls % L.irq_rate != 0)) suppressed = true;
    else if (L.irq_no_cdrom && (irq_stat() & irq_mask()) == 4) suppressed = true;
    else if (L.irq_budget) {
        const uint64_t now = sched_now();
        if (now - L.irq_last_cycle < L.irq_budget) suppressed = true;
        else L.irq_last_cycle = now;
    }
    if (suppressed) ++L.irq_suppressed_calls;
    return suppressed;
}

// A check point at the unit's return, or at a target inside the innermost running unit.
static bool unit_target(const cpu_state* ctx, uint32_t target) {
    if (target == ctx->r[31]) return true;
    if (L.unit_count <= 0 || L.unit_count > kUnitCap) return false;
    const Candidate& c = T.cand[L.units[L.unit_count - 1]];
    const uint32_t p = target & kLow;
    if ((target & 0xE0000000u) != c.segment) return false;
    for (int k = 0; k < c.count; ++k)
        if (p >= c.start[k] && p - c.start[k] < c.length[k]) return true;
    return false;
}

static void irq_check(cpu_state* ctx, uint32_t target, bool at) {
    static const bool unit_defer = [] {
        const char* v = std::getenv("PSX_OVERLAY_UNIT_IRQ_DEFER");
        return v && (*v == '1' || *v == 'Y' || *v == 'y');
    }();
    uint64_t* o = L.irq_outcome;
    if (unit_defer && L.unit_depth > 0) return void(++o[0]);
    if (overlay_irq_suppressed()) return void(++o[1]);
    if (!(irq_stat() & irq_mask())) return void(++o[2]);
    if ((ctx->cop0[COP0_SR] & 0x401) != 0x401) return void(++o[3]);
    if (!irq_would_deliver()) return void(++o[4]);
    ++o[5];
    const bool marked = at && unit_target(ctx, target);
    if (marked) ++sched_native_unit_marker;
    const bool defer_cd = L.irq_defer_cdrom && (irq_mask() & 4);
    if (defer_cd) irq_restore_registers(irq_stat(), irq_mask() & ~4u);
    if (at) sched_checkpoint(ctx, target);
    else sched_run_slice(ctx);
    if (defer_cd) irq_restore_registers(irq_stat(), irq_mask() | 4u);
    if (marked) --sched_native_unit_marker;
}

void overlay_irq_check(cpu_state* ctx) { irq_check(ctx, 0, false); }
void overlay_irq_check_at(cpu_state* ctx, uint32_t target) { irq_check(ctx, target, true); }

void overlay_blacklist_written(uint32_t address, uint32_t length) {
    const uint32_t a = address & kLow;
    for (int u = (L.unit_count < kUnitCap ? L.unit_count : kUnitCap) - 1; u >= 0; --u) {
        Candidate& c = T.cand[L.units[u]];
        bool overlaps = false;
        for (int k = 0; k < c.count; ++k)
            if (a < c.start[k] + c.length[k] && c.start[k] < a + length) overlaps = true;
        if (!overlaps || c.state == 2) continue;
        if (c.state == 0) --T.valid_count;
        c.state = 2;
        ++L.selfmod_blacklists;
        L.last_selfmod_pc = last_store_pc;
        L.last_selfmod_addr = address;
        L.last_selfmod_len = length;
        say("blacklist self-mod entry 0x%08X (write 0x%08X)", c.segment | c.pc, address);
    }
}

void overlay_miss_cache_bump(void) {
    if (++T.miss_gen == 0) {
        std::memset(T.miss_cache, 0, sizeof T.miss_cache);
        T.miss_gen = 1;
    }
}

void overlay_set_native_exec(int flag) { L.native_exec = flag != 0; }
void overlay_set_diff_mode(int flag) { L.diff_mode = flag != 0; }
void overlay_set_irq_suppress(int flag, uint32_t rate_limit) {
    L.irq_rate = rate_limit;
    L.irq_calls = 0;
    L.irq_suppressed_calls = 0;
    L.irq_suppress = flag != 0;
}

int overlay_native_block_add(uint32_t pc) {
    const uint32_t p = pc & kLow;
    if (blocked(p)) return L.block_count;
    if (L.block_count >= kBlockCap) return -1;
    L.block[L.block_count++] = p;
    return L.block_count;
}

void overlay_native_block_clear(void) {
    L.block_count = 0;
    L.block_hits = 0;
}

int overlay_native_block_list(uint32_t* out, int capacity) {
    for (int i = 0; i < L.block_count && i < capacity; ++i) out[i] = L.block[i];
    return L.block_count;
}

void overlay_probe_set(uint32_t pc) {
    L.probe = Probe{};
    L.probe.set = true;
    L.probe.pc = pc & kLow;
    L.probe.index = L.probe.nranges = L.probe.in_range = -1;
    L.probe.outcome = -2;
}

overlay_probe_record overlay_probe_result(void) {
    const Probe& q = L.probe;
    return {q.pc, q.hits, q.chosen, q.index, q.nranges, q.in_range, q.valid, q.outcome};
}

uint32_t overlay_hottest_pc(uint64_t* count) {
    uint32_t pc = 0;
    uint64_t most = 0;
    for (auto& h : T.hist) {
        if (h.count > most) most = h.count, pc = h.pc;
        h.count = 0;
    }
    if (count) *count = most;
    return L.histogram ? pc : 0;
}

int32_t overlay_unit_depth(void) { return L.unit_depth; }
uint32_t overlay_native_in_progress_pc(void) { return L.in_progress; }
const char* overlay_last_message(void) { return L.message; }
const char* overlay_cache_root(void) { return L.root; }
const char* overlay_game_id(void) { return L.game; }

}  // extern "C"
