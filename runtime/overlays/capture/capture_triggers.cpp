// When a snapshot is taken: the capture entry table of DMA blocks, the outgoing evidence
// before a DMA write, the periodic tick with its writer and the offer to the compiler.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/bus/mem.h"
#include "core/dispatch/site_tables.h"
#include "core/interp/code_evidence.h"
#include "core/report/host_spans.h"
#include "devices/cdrom/cdrom_accel.h"
#include "overlays/capture/capture_state.h"
#include "overlays/overlay_loader.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace {

// Decides when evidence is saved. Recorded DMA blocks fill the entry table and arm capture; a DMA
// about to overwrite executed pages first sends them to the preserve writer, so that call must
// come before the bytes change. The tick does one step per host frame: join a finished writer,
// retry a pending snapshot, offer a written digest to the compiler, or sample the pressure and
// perhaps start a new snapshot. All of it works on the one trigger record.
constexpr uint32_t kPage = 4096;
constexpr uint64_t kIntervalFrames = 120, kIntervalMs = 2000, kTriggerFrames = 300, kTriggerMs = 5000;
constexpr uint64_t kDispatchPressure = 128, kInsnPressure = 100000;
constexpr uint32_t kMaxMultiplier = 64;

uint64_t (*clock_ms)(void);

// In frames: 6 after the first failure, 12 after the second, and 60 from the tenth on.
uint64_t backoff(uint32_t attempts) { return std::min<uint64_t>(6ull * attempts, 60); }

int provider_busy() {
    const capture_compile_provider& p = capture_triggers().provider;
    return p.busy ? p.busy() : 0;
}

void drop_provider_digest(CaptureTriggers& t) {
    t.provider_digest = 0;
    t.provider_next_frame = 0;
    t.provider_attempts = 0;
}

void provider_step(CaptureTriggers& t) {
    // The digest stays in place while the provider is busy or the retry frame lies ahead, and
    // later ticks come back here.
    if (!t.provider_digest || t.frame < t.provider_next_frame || provider_busy()) return;
    const int64_t regions = overlay_registered_region_count();
    if (t.provider_digest == t.last_started && regions == t.regions_at_start) {
        // Compiling again would change nothing: the next trigger waits longer.
        ++t.futile_skips;
        // Doubles up to 64. The first futile offer waits 600 frames or 10 seconds, the longest
        // wait is 19200 frames or 320 seconds, whichever passes first.
        if (t.multiplier < kMaxMultiplier) t.multiplier *= 2;
        t.next_trigger_frame = t.frame + t.multiplier * kTriggerFrames;
        t.next_trigger_ms = capture_now_ms() + t.multiplier * kTriggerMs;
        drop_provider_digest(t);
        return;
    }
    if (!t.provider.start || !t.provider.start()) {
        ++t.provider_attempts;
        t.provider_next_frame = t.frame + backoff(t.provider_attempts);
        return;
    }
    ++t.triggers;
    t.last_started = t.provider_digest;
    t.multiplier = 1;
    // This count was read before the start, so regions that the compile adds later show up as a
    // change.
    t.regions_at_start = regions;
    drop_provider_digest(t);
}

void write_failed(CaptureSnapshot* s, uint64_t frame) {
    ++s->attempts;
    s->retry_frame = frame + backoff(s->attempts);
}

bool same_entry(const CaptureEntry& e, uint32_t length, const uint8_t* bytes) {
    return e.length == length && std::memcmp(e.bytes.data(), bytes, length) == 0;
}

}  // namespace

CaptureTriggers& capture_triggers() {
    static CaptureTriggers t;
    return t;
}

uint64_t capture_now_ms() { return clock_ms ? clock_ms() : platform_monotonic_ns() / 1000000u; }

extern "C" {

void overlay_capture_set_provider(const capture_compile_provider* provider) {
    capture_triggers().provider = provider ? *provider : capture_compile_provider{};
}
void overlay_capture_set_enabled(int on) { capture_triggers().enabled = on != 0; }
void overlay_capture_set_auto(int on) { capture_triggers().auto_on = on != 0; }
void overlay_capture_set_clock(uint64_t (*now_ms)(void)) { clock_ms = now_ms; }

void overlay_capture_record(uint32_t address, uint32_t length, const uint8_t* bytes) {
    CaptureTriggers& t = capture_triggers();
    if (!t.enabled || !length || !bytes) return;
    // Blocks seen before the game's entry is reached are ignored. Once armed, capture stays so
    // until the reset.
    if (!t.armed) {
        if (!dispatch_game_entry_reached()) return;
        t.armed = true;
    }
    const uint64_t start = host_span_now();
    // Matched by exact start address: overlapping blocks with different starts are separate
    // entries.
    auto it = std::find_if(t.entries.begin(), t.entries.end(), [&](const CaptureEntry& e) { return e.address == address; });
    if (it != t.entries.end()) {
        if (!same_entry(*it, length, bytes)) {
            it->bytes.assign(bytes, bytes + length);
            it->length = length;
            // New bytes at a known address clear the flag; a repeat of the same block leaves it
            // alone. A full table still updates the addresses it knows.
            it->flag = 0;
        }
    } else if (t.entries.size() < CAPTURE_ENTRY_LIMIT) {
        try {
            t.entries.push_back(CaptureEntry{address, length, std::vector<uint8_t>(bytes, bytes + length), 0});
        } catch (const std::bad_alloc&) {
        }
    }
    host_span_record(7, start, length);
}

void overlay_capture_dma(uint32_t address, uint32_t length) {
    const CaptureTriggers& t = capture_triggers();
    if (!t.enabled || !t.armed || !length) return;
    const uint32_t ram_size = mem_ram_size(), dest = address & mem_ram_mask() & 0x7FFFFFu;
    if (dest >= ram_size) return;
    const uint64_t start = host_span_now();
    // The 64-bit sum keeps a large length from wrapping before it is cut to the RAM size.
    const uint32_t end = std::min<uint64_t>(uint64_t(dest) + length, ram_size);
    // Partly covered pages count: 0x1000 bytes at 0x1800 end at 0x2800, which gives first 1 and
    // stop 3, so pages 1 and 2.
    const uint32_t first = dest / kPage, stop = (end + kPage - 1) / kPage;
    if (stop > first && capture_pages_executed(code_evidence_maps().executed, first, stop - 1)) {
        CaptureSnapshot* s = capture_snapshot_take(first * kPage, stop * kPage, true);
        // When the queue refuses the snapshot it still belongs here, so it is freed and the same
        // range is written at once on this thread.
        if (!s || !capture_preserve_queue(s)) {
            capture_free(s);
            if (!overlay_capture_write_now("preserve-sync-fallback", first * kPage, stop * kPage, 1))
                std::fprintf(stderr,
                             "morvelant: ERROR: could not preserve outgoing overlay evidence; discarding stale epoch\n");
        }
        // Done even if saving failed, since the old evidence would otherwise be credited to the
        // incoming bytes. The neighbour pages added by widening keep theirs.
        code_evidence_clear_pages(first, stop - first);
    }
    host_span_record(8, start, length);
}

void overlay_capture_tick(void) {
    CaptureTriggers& t = capture_triggers();
    const uint64_t frame = ++t.frame;
    if (t.write_state.load() == kWriteDone) {
        t.gate = kGateWriteJoin;
        // The join comes before the snapshot is touched, so the writer is finished with it and its
        // result can be read.
        platform_thread_join(t.writer);
        t.writer = nullptr;
        t.write_state.store(kWriteIdle);
        CaptureSnapshot* s = t.pending;
        if (!s) return;
        if (!s->result) {
            // The snapshot stays pending, so the retry writes the same bytes under the same
            // sequence.
            write_failed(s, frame);
            return;
        }
        t.provider_digest = s->result;
        t.provider_next_frame = frame;
        t.provider_attempts = 0;
        // Offered at once; if it is not taken, the digest blocks sampling on later ticks until it
        // is dropped, so only one waits at a time.
        provider_step(t);
        // The snapshot passes to the carried slot, so pending is cleared without freeing it.
        capture_carry(s);
        t.pending = nullptr;
        return;
    }
    if (t.pending) {
        t.gate = kGateWriteRetry;
        if (t.write_state.load() != kWriteIdle || frame < t.pending->retry_frame) return;
        if (!capture_start_writer(t.pending)) write_failed(t.pending, frame);
        return;
    }
    if (t.provider_digest) {
        t.gate = kGateProviderPending;
        provider_step(t);
        return;
    }
    // Tested after the steps above, so switching auto capture off still lets a pending write and
    // its offer finish.
    if (!t.auto_on || !t.armed) {
        t.gate = kGateDisabled;
        return;
    }
    if (t.write_state.load() != kWriteIdle) {
        t.gate = kGateWriteBusy;
        return;
    }
    const uint64_t now = capture_now_ms();
    // Waits only while both limits are unmet: frame 50 after a sample still samples if 2000 ms
    // have passed.
    if (frame - t.sample_frame < kIntervalFrames && now - t.sample_ms < kIntervalMs) {
        t.gate = kGateInterval;
        return;
    }
    t.sampled = true;
    t.sample_frame = frame;
    t.sample_ms = now;
    const uint64_t dispatches = dirty_dispatch_count(), insns = dirty_insn_count();
    // Pressure is the growth since the last sample. The base moves even when nothing triggers, so
    // pressure met while not yet due is not saved up.
    t.dispatch_pressure = dispatches - t.last_dispatch;
    t.insn_pressure = insns - t.last_insns;
    t.last_dispatch = dispatches;
    t.last_insns = insns;
    t.gate = kGateNone;
    const bool pressure = t.dispatch_pressure >= kDispatchPressure || t.insn_pressure >= kInsnPressure;
    const bool due = frame >= t.next_trigger_frame || now >= t.next_trigger_ms;
    if (!pressure || cdrom_recent_activity() || provider_busy() || !due) return;
    // Set before the copy is tried, so a failed snapshot also waits 300 frames or 5 seconds.
    t.next_trigger_frame = frame + kTriggerFrames;
    t.next_trigger_ms = now + kTriggerMs;
    CaptureSnapshot* s = capture_snapshot_take(0, mem_ram_size(), false);
    if (!s) return;
    if (capture_start_writer(s)) {
        // Cleared only once the writer has started with its own copies; if the start fails, the
        // evidence stays for a later trigger.
        code_evidence_clear();  // a new evidence epoch
        return;
    }
    capture_free(s);
    t.pending = nullptr;
}

void overlay_capture_reset(void) {
    // Writers are stopped before the record is destroyed, because they work on it.
    overlay_capture_join_writer();
    overlay_capture_shutdown();
    CaptureTriggers& t = capture_triggers();
    capture_free(t.carried);
    // The atomic member makes the record unassignable, so it is destroyed and built again in
    // place. The destructor does not free raw pointers, hence the free above.
    t.~CaptureTriggers();
    new (&t) CaptureTriggers;
    // The core's counts only grow: a fresh start samples from where they stand.
    t.last_dispatch = dirty_dispatch_count();
    t.last_insns = dirty_insn_count();
    clock_ms = nullptr;
}

}  // extern "C"
