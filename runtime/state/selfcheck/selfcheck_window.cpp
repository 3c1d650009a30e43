// The self-check's windows: arming at a host frame, the snapshot at a safe point, the
// recording, and the replays from the snapshot with their comparisons.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/bus/code_pages.h"
#include "core/bus/mem.h"
#include "core/dispatch/run_loop.h"
#include "core/dispatch/site_tables.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "core/time/slice.h"
#include "core/time/vblank.h"
#include "devices/spu/spu.h"
#include "gpu/display/gpu_display.h"
#include "overlays/overlay_loader.h"
#include "state/savestate.h"
#include "state/savestate_blob.h"
#include "state/selfcheck/selfcheck.h"

namespace {

// Records a span of host frames after a snapshot, then runs it again from that snapshot and
// compares digests frame by frame. selfcheck_tick drives the state machine held in W, once per
// host frame, while selfcheck_snapshot and selfcheck_present carry out the loads it has armed.
// Optional priming passes are not compared. Of the three counted passes, the first is held against
// the recording, the second against the first and the third against the second; only the last
// comparison decides the verdict. Finished and aborted windows both leave through end_window.
constexpr uint32_t kFirstWindow = 900, kGrace = 10;
// The order matters: selfcheck_mash_input tests a range of states, and selfcheck_state hands out
// the bare number.
enum State { OFF, IDLE, ARMED, RECORDING, WAIT_LOAD, REPLAYING };
typedef unsigned long long ull;

// One replayed frame as kept for the next pass. Only rec decides whether frames match; the other
// fields feed the reports.
struct Compared {
    selfcheck_record rec;
    uint32_t r[32];
    uint64_t cycles;
    uint32_t frame_pos, pc;
};

// The settings, the current window and the running totals. Only selfcheck_reset clears all of it;
// end_window leaves counters and arrays as they are.
struct Window {
    State state = OFF;
    selfcheck_settings s{};
    cpu_state* cpu = nullptr;
    uint32_t bios = 0, entry = 0;
    // boundary counts ticks and keeps rising through a load, unlike the host's frame number, which
    // is set back. Deadlines and the next window can therefore be measured with it.
    uint32_t boundary = 0, next_window = kFirstWindow, deadline = 0, number = 0;
    uint8_t* snap = nullptr;
    size_t snap_len = 0;
    uint32_t snap_boundary = 0, snap_frame_pos = 0;
    uint64_t snap_host_frame = 0;
    selfcheck_pad_entry input[SELFCHECK_PADS]{};
    selfcheck_record recorded[SELFCHECK_SPAN_MAX]{};
    uint32_t recorded_pc[SELFCHECK_SPAN_MAX]{};
    Compared cmp[SELFCHECK_SPAN_MAX]{};
    // pass is the number of counted passes completed, so the one under way is reported as pass +
    // 1.
    uint32_t replay_index = 0, pass = 0;
    bool ambient = false, load_armed = false;
    uint32_t ambient_left = 0;
    // Frames that differ: drift is the recording against pass 1, cold is pass 1 against 2, warm is
    // pass 2 against 3. The _first fields hold the index of the first such frame.
    uint32_t drift = 0, cold = 0, warm = 0;
    uint32_t drift_first = 0, cold_first = 0, warm_first = 0;
    char drift_parts[160] = "";
    Compared post_load{};
    uint64_t post_load_host_frame = 0;
    uint32_t passes = 0, fails = 0;
    selfcheck_mash_state mash{};
    uint32_t mash_boundary = 0;
    bool mash_seen = false;
};

Window W;
selfcheck_host host{};
void (*replay_probe)(int, uint32_t) = nullptr;

uint64_t host_frame() { return host.frame_number ? host.frame_number() : 0; }
void clear_input() { std::memset(W.input, 0, sizeof W.input); }
// No shard loads while a window re-simulates; what missed meanwhile is asked again after.
void overlay_freeze(bool on) {
    overlay_set_load_frozen(on);
    if (!on) overlay_forget_misses();
}

// Also reached by aborts before a snapshot exists, when free gets a null pointer.
void end_window() {
    std::free(W.snap);
    W.snap = nullptr;
    W.snap_len = 0;
    overlay_freeze(false);
    // Counted from the end of the window: one that ends at boundary 1100 with interval 600 lets
    // the next arm from 1700 on.
    W.next_window = W.boundary + W.s.interval;
    W.load_armed = false;
    W.ambient = false;
    W.state = IDLE;
}

// An aborted window counts as neither a pass nor a failure.
void abort_window(const char* reason) {
    std::fprintf(stderr, "morvelant: selfcheck win#%u aborted (%s)\n", W.number, reason);
    end_window();
}

// Armed at boundary 900, a window has deadline 910 and is given up by the tick that reaches 911.
bool deadline_passed() { return W.boundary > W.deadline; }

// Only asks for a load, which follows at the next point that can serve it. Each pass gets its own
// grace period.
void arm_pass() {
    W.deadline = W.boundary + kGrace;
    W.load_armed = true;
    W.state = WAIT_LOAD;
}

Compared live(const cpu_state* cpu) {
    Compared c{};
    selfcheck_digest(cpu, &c.rec);
    std::memcpy(c.r, cpu->r, sizeof c.r);
    c.cycles = sched_now();
    c.frame_pos = timers_frame_position();
    c.pc = cpu->pc;
    return c;
}

// The 0xBFC00000 range is accepted as it stands. Other addresses lose their top three bits and
// must then lie in RAM above the first 4096 bytes: 0x80010000 becomes 0x00010000 and passes.
bool pc_in_range(uint32_t pc) {
    const uint32_t phys = pc & 0x1FFFFFFF;
    if (pc >= 0xBFC00000u && pc <= 0xBFCFFFFFu) return true;
    return phys >= 4096 && phys < mem_ram_size();
}

// Takes the first usable address, the caller's hint before the fallbacks, and returns 0 when none
// fits. With no interrupt record the candidate is 0, which pc_in_range rejects.
uint32_t pick_pc(const cpu_state* cpu, uint32_t hint) {
    const irq_ring_record* irq = irq_ring_newest();
    const uint32_t candidates[] = {hint, irq ? irq->epc : 0u, sched_slice_pc(), cpu->r[31], cpu->pc};
    for (uint32_t pc : candidates)
        if (sched_pc_dispatchable(pc) && (pc & 3) == 0 && pc != 0x80000080u && pc != 0xBFC00180u &&
            pc != 0x80000000u && pc_in_range(pc))
            return pc;
    return 0;
}

void take_snapshot(cpu_state* cpu, uint32_t hint) {
    const uint32_t pc = pick_pc(cpu, hint);
    // The state stays ARMED, so the search goes on until the deadline.
    if (!pc) return;  // the next safe point
    // The chosen pc goes into a copy, so taking a snapshot does not move the running CPU.
    cpu_state copy = *cpu;
    copy.pc = pc;
    if (!savestate_capture_memory(&copy, W.bios, W.entry, &W.snap, &W.snap_len)) return abort_window("snap save failed");
    W.snap_boundary = W.boundary;
    // Frame position and host frame number are kept beside the blob, and load_snapshot puts them
    // back itself.
    W.snap_frame_pos = timers_frame_position();
    W.snap_host_frame = host_frame();
    W.state = RECORDING;
    std::fprintf(stderr, "morvelant: selfcheck win#%u snap boundary=%u pc=0x%08x bytes=%zu span=%u csv=%u host_f=%llu%s\n",
                 W.number, W.boundary, pc, W.snap_len, W.s.span, W.snap_frame_pos, ull(W.snap_host_frame),
                 pc != hint ? " (picked)" : "");
}

// Pass 1 stores the machine as it is right after the load, and the later passes are held against
// that. A mismatch here means that the loads already gave different machines, before any frame was
// replayed. It is reported but does not count towards the verdict.
void post_load_report(const cpu_state* cpu, int pass) {
    const Compared now = live(cpu);
    const uint64_t hf = host_frame();
    if (pass == 1) {
        W.post_load = now;
        W.post_load_host_frame = hf;
        std::fprintf(stderr, "morvelant: selfcheck win#%u replay#1 begin pc=0x%08x span=%u post_load core=%08x ram=%08x "
                             "cpu=%08x clk=%08x cyc=%llu host_f=%llu ovl=%d freeze=%d\n",
                     W.number, cpu->pc, W.s.span, now.rec.core, now.rec.ram, now.rec.cpu, now.rec.clk, ull(now.cycles),
                     ull(hf), overlay_registered_region_count(), overlay_load_frozen());
        return;
    }
    const Compared& ref = W.post_load;
    char parts[160];
    const int n = selfcheck_compare(&ref.rec, &now.rec, parts, sizeof parts);
    std::fprintf(stderr, "morvelant: selfcheck win#%u replay#%d begin pc=0x%08x span=%u post_load %s parts=%s "
                         "core=%08x/%08x ram=%08x/%08x cpu=%08x/%08x clk=%08x/%08x cyc=%llu/%llu host_f=%llu/%llu "
                         "ovl=%d freeze=%d\n",
                 W.number, pass, cpu->pc, W.s.span, n ? "MISMATCH" : "MATCH", n ? parts : "-", ref.rec.core,
                 now.rec.core, ref.rec.ram, now.rec.ram, ref.rec.cpu, now.rec.cpu, ref.rec.clk, now.rec.clk,
                 ull(ref.cycles), ull(now.cycles), ull(W.post_load_host_frame), ull(hf), overlay_registered_region_count(),
                 overlay_load_frozen());
    char label[48];
    const bool regs_differ = std::memcmp(ref.r, cpu->r, sizeof ref.r) != 0;
    if (n || regs_differ) {
        std::snprintf(label, sizeof label, n ? "win#%u post_load" : "win#%u post_load_gpr", W.number);
        selfcheck_gpr_diff(ref.r, cpu, label);
    }
    if (ref.pc != cpu->pc)
        std::fprintf(stderr, "morvelant: selfcheck win#%u post_load PC 0x%08x vs 0x%08x\n", W.number, ref.pc, cpu->pc);
}

void load_snapshot(cpu_state* cpu, const char* via) {
    if (!cpu) return abort_window("load with null cpu");
    if (!W.snap) return abort_window("no snap blob");
    // Cleared first, so one request leads to one load whichever caller gets here.
    W.load_armed = false;
    const int pass = W.ambient ? 0 : int(W.pass) + 1;
    mem_write_watch_record ww{};
    mem_write_watch_stats(&ww);
    std::fprintf(stderr, "morvelant: selfcheck win#%u load ambient pre pass=%d via=%s dirty_resume=%08x irq_resume=%08x "
                         "irq_chk_pc=%08x irq_chk_cyc=%llu tot_chk=%llu fast_m=%u code_gen=%u stores=%llu irqctx=%llu "
                         "ls_sup=%d ls_mode=%d idle_skip=%d ovl=%d txt_div=%u kb_clean=%llu kb_mism=%llu\n",
                 W.number, pass, via, 0u, 0u, sched_slice_pc(), ull(sched_now()), ull(sched_slice_counter()), 0u, 0u,
                 0ull, 0ull, 0, 0, int(sched_idle_skip_enabled()), overlay_registered_region_count(),
                 mem_diverged_page_count(), ull(ww.intact),
                 ull(ww.changed));
    // An abort here leaves the state at IDLE, and none of the resets below are made.
    if (!savestate_load_blob(W.snap, W.snap_len, W.bios, W.entry, cpu, nullptr, 1))
        return abort_window("snap load failed");
    sched_reset_after_restore(cpu);
    irq_reset_delivery_state();
    // The clock digest includes this position, so it must be restored before post_load_report
    // takes its digests.
    timers_set_frame_position(W.snap_frame_pos);
    if (host.set_frame_number) host.set_frame_number(W.snap_host_frame);
    spu_cd_ring_clear();
    if (host.light_after_load) host.light_after_load();
    gpu_clear_vblank_callbacks();
    W.replay_index = 0;
    W.state = REPLAYING;
    if (W.ambient) {
        std::fprintf(stderr, "morvelant: selfcheck win#%u ambient-prime begin pc=0x%08x span=%u via=%s\n", W.number,
                     cpu->pc, W.s.span, via);
    } else {
        // The counters still hold the previous window's results, which finish_window needed, so
        // they are cleared only when the first counted pass begins.
        if (pass == 1) {
            W.drift = W.cold = W.warm = 0;
            W.drift_first = W.cold_first = W.warm_first = 0;
            W.drift_parts[0] = 0;
        }
        post_load_report(cpu, pass);
    }
    // Kept last, after the state, the index and the reports: the restart is tied to a longjmp (see
    // the message in selfcheck_init), so code placed after it cannot be relied on to run.
    sched_restart_at(cpu->pc);
}

// A blocked start is not put off by an interval: next_window stays where it is, so each following
// tick tries again.
void idle_tick() {
    if (W.boundary < W.next_window || !dispatch_game_entry_reached() || gpu_display_is_24bit() || savestate_pending())
        return;
    ++W.number;
    clear_input();
    // Stays frozen until end_window, so that the recording and all replays run under the same rule
    // for overlay loads.
    overlay_freeze(true);
    W.deadline = W.boundary + kGrace;
    W.state = ARMED;
}

void record_tick(uint32_t previous) {
    if (savestate_pending()) return abort_window("user savestate during record");
    // previous is the boundary before this tick. After a snapshot at 905 the first tick gives
    // index 0, and with span 32 the one with previous 936 gives index 31 and arms the first pass.
    const uint32_t index = previous - W.snap_boundary;
    if (index < W.s.span) {
        std::memcpy(W.recorded[index].pads, W.input, sizeof W.input);
        selfcheck_digest(W.cpu, &W.recorded[index]);
        W.recorded_pc[index] = W.cpu->pc;
        // Each record gets only the input noted since the tick before.
        clear_input();
    }
    if (index + 1 >= W.s.span) {
        W.pass = 0;
        W.ambient_left = W.s.prime;
        // With prime 0 the counted passes start at once.
        W.ambient = W.s.prime > 0;
        arm_pass();
    }
}

void finish_window() {
    char drift[256];
    if (W.drift)
        std::snprintf(drift, sizeof drift, "restore-drift %u/%u (first idx=%u parts=%s)", W.drift, W.s.span,
                      W.drift_first, W.drift_parts);
    else
        std::snprintf(drift, sizeof drift, "restore-drift 0/%u", W.s.span);
    // Cold mismatches and restore drift are printed in either case but do not make a window fail.
    if (W.warm) {
        ++W.fails;
        std::fprintf(stderr, "morvelant: selfcheck win#%u FAIL warm-resim(#2vs#3) mismatched=%u/%u first_idx=%u; "
                             "cold(#1vs#2) mismatched=%u/%u first_idx=%u; %s (pass=%u fail=%u)",
                     W.number, W.warm, W.s.span, W.warm_first, W.cold, W.s.span, W.cold_first, drift, W.passes, W.fails);
    } else {
        ++W.passes;
        std::fprintf(stderr, "morvelant: selfcheck win#%u PASS warm-resim(#2vs#3) %u/%u; cold(#1vs#2) mismatched=%u/%u; "
                             "%s (pass=%u fail=%u)",
                     W.number, W.s.span, W.s.span, W.cold, W.s.span, drift, W.passes, W.fails);
    }
    if (W.s.mash) std::fprintf(stderr, " mash_edges=%u", W.mash.changes);
    std::fprintf(stderr, "\n");
    end_window();
}

void end_of_pass() {
    if (W.ambient) {
        // With prime 2 the first pass lowers the count to 1 and arms another; the second lowers it
        // to 0 and goes on to the counted passes.
        if (W.ambient_left > 0 && --W.ambient_left > 0) {
            std::fprintf(stderr, "morvelant: selfcheck win#%u ambient-prime pass done (%u left)\n", W.number,
                         W.ambient_left);
            return arm_pass();
        }
        std::fprintf(stderr, "morvelant: selfcheck win#%u ambient-prime done \xE2\x80\x94 starting counted resims\n",
                     W.number);
        W.ambient = false;
        W.pass = 0;
        return arm_pass();
    }
    ++W.pass;
    if (W.pass == 1 && W.s.fault) {
        // Flips one bit in a stored result of pass 1, so pass 2 reports a cold mismatch there, at
        // index 16 for span 32.
        W.cmp[W.s.span / 2].rec.ram ^= 1u;
        std::fprintf(stderr, "morvelant: selfcheck win#%u fault injected idx=%u\n", W.number, W.s.span / 2);
    }
    if (W.pass < 3) return arm_pass();
    finish_window();
}

void cold_report(uint32_t i, const Compared& stored, const char* parts) {
    std::fprintf(stderr, "morvelant: selfcheck win#%u COLD idx=%u parts=%s raw_pc=%08x/%08x\n", W.number, i, parts,
                 stored.pc, W.cpu->pc);
    char label[48];
    std::snprintf(label, sizeof label, "win#%u cold idx=%u", W.number, i);
    selfcheck_gpr_diff(stored.r, W.cpu, label);
    irq_delivery_trace_print(label);
}

// Every differing frame gets its line, but registers and the interrupt trace are printed for the
// first one only, as later differences may just follow from it.
void warm_report(uint32_t i, const Compared& stored, const Compared& now, const char* parts, bool first) {
    const selfcheck_record &a = stored.rec, &b = now.rec;
    std::fprintf(stderr, "morvelant: selfcheck win#%u DIVERGE idx=%u parts=%s core=%08x/%08x ram=%08x/%08x "
                         "cpu=%08x/%08x clk=%08x/%08x av=%08x/%08x cd=%08x/%08x sioT=%08x/%08x cyc=%llu/%llu "
                         "d_cyc=%lld csv=%u/%u host_f=%llu raw_pc=%08x/%08x\n",
                 W.number, i, parts, a.core, b.core, a.ram, b.ram, a.cpu, b.cpu, a.clk, b.clk, a.av, b.av, a.cd, b.cd,
                 a.sio[3], b.sio[3], ull(stored.cycles), ull(now.cycles),
                 (long long)(now.cycles - stored.cycles), stored.frame_pos, now.frame_pos, ull(host_frame()),
                 stored.pc, now.pc);
    if (!first) return;
    char label[48];
    std::snprintf(label, sizeof label, "win#%u idx=%u", W.number, i);
    selfcheck_gpr_diff(stored.r, W.cpu, label);
    irq_delivery_trace_print(label);
}

void replay_tick() {
    if (savestate_pending()) return abort_window("user savestate during replay");
    const uint32_t i = W.replay_index;
    if (i < W.s.span) {
        if (host.pad_set_frame)
            for (uint32_t p = 0; p < SELFCHECK_PADS; ++p) {
                // A copy, so that correcting the mode leaves the recording unchanged for the next
                // pass.
                selfcheck_pad_entry e = W.recorded[i].pads[p];
                if (!e.present) continue;
                if (e.mode > 3) e.mode = 0;
                host.pad_set_frame(int(p), &e);
            }
        // Runs before the digest, so a change the probe makes to the machine shows up in this
        // frame's comparison.
        if (replay_probe && !W.ambient) replay_probe(int(W.pass) + 1, i);
        Compared now = live(W.cpu);
        std::memcpy(now.rec.pads, W.recorded[i].pads, sizeof now.rec.pads);
        char parts[160];
        // Priming passes feed input and advance the index like the others, but store and compare
        // nothing.
        if (!W.ambient) {
            Compared& stored = W.cmp[i];
            if (W.pass == 0) {
                now.pc = W.cpu->pc;
                stored = now;
                if (selfcheck_compare(&W.recorded[i], &now.rec, parts, sizeof parts)) {
                    // The increment happens on each mismatch, while the condition holds only for
                    // the first, whose index and parts are kept.
                    if (!W.drift++) {
                        W.drift_first = i;
                        std::snprintf(W.drift_parts, sizeof W.drift_parts, "%s", parts);
                    }
                }
            } else if (W.pass == 1) {
                // The count rises only when the comparison found a difference, because && skips it
                // otherwise; the block runs for the first difference alone.
                if (selfcheck_compare(&stored.rec, &now.rec, parts, sizeof parts) && !W.cold++) {
                    W.cold_first = i;
                    cold_report(i, stored, parts);
                }
                // Pass 2 replaces the reference whether or not it matched. Pass 3 is thus compared
                // with a run that itself followed a complete replay, and a difference seen only in
                // pass 1 does not reach the verdict.
                stored = now;
            } else if (selfcheck_compare(&stored.rec, &now.rec, parts, sizeof parts)) {
                const bool first = !W.warm++;
                if (first) W.warm_first = i;
                warm_report(i, stored, now, parts, first);
            }
        }
        ++W.replay_index;
    }
    // Tested in the same tick that handled the last frame, so the next load is armed without an
    // extra frame.
    if (W.replay_index >= W.s.span) end_of_pass();
}

}  // namespace

extern "C" {

// The table is copied, so the caller need not keep it. Null removes every callback.
void selfcheck_set_host(const selfcheck_host* h) { host = h ? *h : selfcheck_host{}; }

void selfcheck_init(cpu_state* cpu, uint32_t bios_word, uint32_t entry_word) {
    const selfcheck_settings s = selfcheck_read_settings(nullptr);
    if (!s.on) return;
    if (!hle_scheduler_enabled()) {
        std::fprintf(stderr, "morvelant: selfcheck disabled \xE2\x80\x94 requires the HLE scheduler (rewind longjmp)\n");
        return;
    }
    // Must come before the assignments below, since it rebuilds W and would wipe them.
    selfcheck_reset();
    W.s = s;
    W.cpu = cpu;
    W.bios = bios_word;
    W.entry = entry_word;
    selfcheck_mash_reset(&W.mash, s.mash_seed);
    W.state = IDLE;
    W.next_window = kFirstWindow;
    if (sched_idle_skip_enabled() == 1) {
        sched_set_idle_skip(0);
        std::fprintf(stderr, "morvelant: selfcheck \xE2\x80\x94 idle_skip forced off\n");
    }
    std::fprintf(stderr, "morvelant: selfcheck enabled interval=%u span=%u fault=%d prime=%u mash=%d rate=%u seed=%u\n",
                 s.interval, s.span, s.fault, s.prime, s.mash, s.mash_rate, s.mash_seed);
}

void selfcheck_tick(void) {
    if (W.state == OFF) return;
    if (W.state == REPLAYING) sched_clear_restart_flag();
    // Raised before the switch, so the handlers see the new boundary; record_tick also gets the
    // old one to work out its index.
    const uint32_t previous = W.boundary++;
    switch (W.state) {
    case IDLE: return idle_tick();
    case ARMED:
        // Input noted before the snapshot is dropped at each tick, so the first recorded frame
        // does not inherit it.
        clear_input();
        if (deadline_passed()) abort_window("no BB-edge save opportunity");
        return;
    case RECORDING: return record_tick(previous);
    case WAIT_LOAD:
        if (deadline_passed()) abort_window("no BB-edge load opportunity");
        return;
    case REPLAYING: return replay_tick();
    default: return;
    }
}

void selfcheck_snapshot(cpu_state* cpu, uint32_t hint_pc) {
    if (W.state != WAIT_LOAD && W.state != ARMED) return;
    // The moment must allow a state step at the pc the guest resumes at.
    if (!cpu || !savestate_point_allowed(pick_pc(cpu, hint_pc))) return;
    if (W.state == WAIT_LOAD && W.load_armed) return load_snapshot(cpu, "poll");
    if (W.state == ARMED) take_snapshot(cpu, hint_pc);
}

// A second way to serve an armed load. It uses the context given at init, and does nothing if
// selfcheck_snapshot was there first.
void selfcheck_present(void) {
    if (W.state == WAIT_LOAD && W.load_armed) load_snapshot(W.cpu, "present");
}

int32_t selfcheck_active(void) { return W.state != OFF; }
// Includes the recording itself, which selfcheck_resimulating leaves out.
int32_t selfcheck_replaying(void) { return W.state == RECORDING || W.state == WAIT_LOAD || W.state == REPLAYING; }
int32_t selfcheck_resimulating(void) { return W.state == WAIT_LOAD || W.state == REPLAYING; }
int32_t selfcheck_state(void) { return W.state; }

// Draws one new value per boundary, so several calls within a frame get the same buttons and the
// sequence does not depend on how often it is asked. During replays it returns 0 and leaves the
// generator alone, as the input then comes from the recording.
int32_t selfcheck_mash_input(uint16_t* buttons) {
    if (!W.s.mash || W.state < IDLE || W.state > RECORDING) return 0;
    if (!W.mash_seen || W.mash_boundary != W.boundary) {
        selfcheck_mash_next(&W.mash, W.s.mash_rate);
        W.mash_seen = true;
        W.mash_boundary = W.boundary;
    }
    if (buttons) *buttons = W.mash.last;
    return 1;
}

// A later call for the same pad within a frame replaces the earlier one. Calls outside arming and
// recording are ignored, which keeps replays from altering the input.
void selfcheck_record_pad(int pad, uint16_t buttons, const uint8_t axes[4], uint8_t mode) {
    if ((W.state != ARMED && W.state != RECORDING) || pad < 0 || pad >= int(SELFCHECK_PADS)) return;
    selfcheck_pad_entry& e = W.input[pad];
    e.buttons = buttons;
    // Without axes, each is recorded as 0x80.
    for (int i = 0; i < 4; ++i) e.axes[i] = axes ? axes[i] : 0x80;
    e.mode = mode;
    e.present = 1;
}

static int32_t running(void) { return selfcheck_active(); }

void selfcheck_fill_slice_hooks(slice_hooks* hooks) {
    hooks->selfcheck_service = selfcheck_snapshot;
    hooks->selfcheck_running = running;
}

void selfcheck_set_replay_probe(void (*probe)(int pass, uint32_t index)) { replay_probe = probe; }

// The snapshot is freed by hand because Window holds it as a raw pointer and its destructor does
// not release it. Building the object anew in place gives every field its default again, while the
// host table and the probe lie outside W and survive.
void selfcheck_reset(void) {
    std::free(W.snap);
    W.~Window();
    new (&W) Window();
}

}  // extern "C"
