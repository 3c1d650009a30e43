// Audio taps and the audio trace ring. The host's audio device thread writes tap 2
// while the guest thread reads it: each tap is published under a sequence count (one
// writer at a time), so a reader retries until it has one consistent set of counters.
// Each tap's newest frames are kept in a ring beside its counters, written before the
// count that covers them is published.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "devices/spu/spu.h"
#include "devices/spu/spu_diag.h"
#include "devices/spu/spu_ring.h"

namespace {

// seq is even while the counters are settled and odd while publish() is changing them. The
// counters are atomics so that a reader overlapping a writer gets stale values rather than a data
// race. rate stands outside the sequence protocol and is read and set alone.
struct Tap {
    std::atomic<uint32_t> seq{0};
    std::atomic<uint64_t> frames{0}, non_silent{0}, loud{0};
    std::atomic<int32_t> peak{0};
    std::atomic<int32_t> rate{44100};
};

// total counts the entries recorded since the last reset and also picks the next ring slot, so it
// must move on by exactly one per entry.
struct TraceState {
    Tap taps[AUDIO_TAPS];
    audio_trace_entry ring[AUDIO_TRACE_ENTRIES];
    uint64_t total;
    uint64_t kind_count[7];   // kinds 2-6 used
    uint32_t kind2_highest;
    uint32_t kind2_lowest = 0xFFFFFFFFu;
    uint32_t marker;
};
TraceState tr;

// The rings, in frame order: frame n of a tap at n mod AUDIO_TAP_RING_FRAMES.
int16_t tap_ring[AUDIO_TAPS][AUDIO_TAP_RING_FRAMES * 2];

// Stores count stereo frames (two samples, 4 bytes each) beginning at the tap's frame number at.
// It doesn't touch the counters; the caller publishes afterwards.
void ring_store(uint32_t tap, uint64_t at, const int16_t* frames, uint32_t count) {
    // Only the newest ringful of an oversized batch can survive. at moves on by the same amount as
    // the source pointer, so each kept frame still lands in the slot its number gives.
    if (count > AUDIO_TAP_RING_FRAMES) {
        frames += size_t(count - AUDIO_TAP_RING_FRAMES) * 2;
        at += count - AUDIO_TAP_RING_FRAMES;
        count = AUDIO_TAP_RING_FRAMES;
    }
    while (count > 0) {
        const uint32_t slot = uint32_t(at % AUDIO_TAP_RING_FRAMES);
        // A copy stops at the ring's end and the loop goes on from slot 0: 30 frames starting 10
        // slots before the end become copies of 10 and 20.
        const uint32_t n = std::min(count, AUDIO_TAP_RING_FRAMES - slot);
        std::memcpy(&tap_ring[tap][size_t(slot) * 2], frames, size_t(n) * 4);
        frames += size_t(n) * 2, at += n, count -= n;
    }
}

// Callers must be the tap's only writer at that moment, since the sequence is advanced by a plain
// load and store. The release fence after the odd store means that a reader who saw any new
// counter also sees a changed sequence on its second look.
void publish(Tap& t, uint64_t frames, uint64_t non_silent, uint64_t loud, int32_t peak) {
    const uint32_t s = t.seq.load(std::memory_order_relaxed);
    t.seq.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    t.frames.store(frames, std::memory_order_relaxed);
    t.non_silent.store(non_silent, std::memory_order_relaxed);
    t.loud.store(loud, std::memory_order_relaxed);
    t.peak.store(peak, std::memory_order_relaxed);
    // The release store makes the counters, and the ring frames written before them, visible to a
    // reader that acquires this even value.
    t.seq.store(s + 2, std::memory_order_release);
}

}  // namespace

extern "C" {

audio_tap_counts audio_tap_read(uint32_t tap) {
    audio_tap_counts c{};
    if (tap >= AUDIO_TAPS) return c;
    const Tap& t = tr.taps[tap];
    for (;;) {
        const uint32_t s1 = t.seq.load(std::memory_order_acquire);
        // Odd means a publish is under way, so the reader spins until it ends.
        if (s1 & 1) continue;
        c.frames = t.frames.load(std::memory_order_relaxed);
        c.non_silent = t.non_silent.load(std::memory_order_relaxed);
        c.loud = t.loud.load(std::memory_order_relaxed);
        c.peak = t.peak.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // An unchanged sequence proves that the four values belong together. The acquire fence
        // keeps their loads ahead of this second look.
        if (t.seq.load(std::memory_order_relaxed) == s1) return c;
    }
}

void audio_tap_update(uint32_t tap, const int16_t* frames, int32_t count) {
    if (tap >= AUDIO_TAPS || !frames || count <= 0) return;
    Tap& t = tr.taps[tap];
    uint64_t non_silent = t.non_silent.load(std::memory_order_relaxed);
    uint64_t loud = t.loud.load(std::memory_order_relaxed);
    int32_t peak = t.peak.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < count; ++i) {
        // Widening before abs lets -32768 count as 32768. A frame of (-300, 5) has p = 300 and
        // raises both non_silent and loud.
        const int32_t p = std::max(std::abs(static_cast<int32_t>(frames[2 * i])), std::abs(static_cast<int32_t>(frames[2 * i + 1])));
        if (p > 0) ++non_silent;
        if (p > 256) ++loud;
        peak = std::max(peak, p);
    }
    const uint64_t at = t.frames.load(std::memory_order_relaxed);
    ring_store(tap, at, frames, uint32_t(count));
    publish(t, at + static_cast<uint64_t>(count), non_silent, loud, peak);
}

// Copies up to count frames from frame number first and returns how many were kept. A start that
// is no longer held is moved up to the oldest held frame, which the caller learns through
// copied_from; the early returns of 0 leave copied_from unwritten.
uint32_t audio_tap_copy(uint32_t tap, uint64_t first, uint32_t count, int16_t* out, uint64_t* copied_from) {
    if (tap >= AUDIO_TAPS || !out) return 0;
    // The writer of tap 2 may already be filling the slots after the published count: the
    // frames a batch of that size from the ring's far end are left out.
    constexpr uint64_t held_frames = AUDIO_TAP_RING_FRAMES - SPU_OUTPUT_FRAMES;
    const auto oldest = [](uint64_t total) { return total > held_frames ? total - held_frames : 0; };
    const uint64_t total = audio_tap_read(tap).frames;
    first = std::max(first, oldest(total));
    if (first >= total) return 0;
    count = uint32_t(std::min<uint64_t>(count, total - first));
    for (uint32_t i = 0; i < count;) {
        const uint32_t slot = uint32_t((first + i) % AUDIO_TAP_RING_FRAMES);
        const uint32_t n = std::min(count - i, AUDIO_TAP_RING_FRAMES - slot);
        std::memcpy(out + size_t(i) * 2, &tap_ring[tap][size_t(slot) * 2], size_t(n) * 4);
        i += n;
    }
    // Frames the writer went past while they were copied are dropped from the front.
    const uint64_t held = oldest(audio_tap_read(tap).frames);
    // With first = 1000, count = 500 and held = 1200, 200 frames are lost: the last 300 slide to
    // the front of out and first becomes 1200. The ranges can overlap, hence memmove. If
    // everything was overtaken, the result is 0.
    if (held > first) {
        const uint64_t lost = std::min<uint64_t>(held - first, count);
        std::memmove(out, out + size_t(lost) * 2, size_t(count - lost) * 4);
        first += lost;
        count -= uint32_t(lost);
    }
    if (copied_from) *copied_from = first;
    return count;
}

void audio_tap_set_rate(uint32_t tap, int32_t rate) {
    // A rate of 0 is ignored and the previous rate stays.
    if (tap < AUDIO_TAPS && rate != 0) tr.taps[tap].rate.store(rate, std::memory_order_relaxed);
}

int32_t audio_tap_rate(uint32_t tap) {
    return tap < AUDIO_TAPS ? tr.taps[tap].rate.load(std::memory_order_relaxed) : 44100;
}

uint64_t audio_tap_frames(uint32_t tap) { return tap < AUDIO_TAPS ? audio_tap_read(tap).frames : 0; }

// Each tap's four counters agree with one another, but the taps are read in turn, so they need not
// describe the same instant.
void audio_stats_snapshot(audio_stats* d) {
    if (!d) return;
    std::memset(d, 0, sizeof *d);
    for (uint32_t i = 0; i < AUDIO_TAPS; ++i) {
        const audio_tap_counts c = audio_tap_read(i);
        d->frames[i] = c.frames;
        d->non_silent[i] = c.non_silent;
        d->loud[i] = c.loud;
        d->peak[i] = c.peak;
    }
    d->kind2_count = tr.kind_count[2];
    d->kind3_count = tr.kind_count[3];
    d->kind4_count = tr.kind_count[4];
    d->kind2_highest = tr.kind2_highest;
    // Until a kind 2 entry exists the minimum still holds its all-ones start value, which is
    // reported as 0.
    d->kind2_lowest = tr.kind_count[2] ? tr.kind2_lowest : 0;
    d->kind5_count = tr.kind_count[5];
    d->kind6_count = tr.kind_count[6];
    d->trace_total = tr.total;
}

// Returns the trace total from before the reset. Tap rates, tap ring samples and old trace entries
// stay in place; with the counts at zero, audio_tap_copy() finds nothing to hand out.
uint64_t audio_taps_reset(void) {
    const uint64_t previous = tr.total;
    for (Tap& t : tr.taps) publish(t, 0, 0, 0, 0);
    tr.total = 0;
    tr.marker = 0;
    std::memset(tr.kind_count, 0, sizeof tr.kind_count);
    tr.kind2_highest = 0;
    tr.kind2_lowest = 0xFFFFFFFFu;
    return previous;
}

int32_t audio_stats_query(uint32_t) { return -1; }

uint64_t audio_trace_record(uint16_t kind, uint32_t value, uint32_t limit) {
    // The mask picks the right slot only while AUDIO_TRACE_ENTRIES is a power of two. The entry's
    // sequence is the total before it is counted, so the first one is 0, while the function
    // returns the total after it.
    audio_trace_entry& e = tr.ring[tr.total & (AUDIO_TRACE_ENTRIES - 1)];
    e.sequence = tr.total;
    e.tap0_frames = tr.taps[AUDIO_TAP_OUTPUT].frames.load(std::memory_order_relaxed);
    e.marker = tr.marker;
    e.kind = kind;
    e.zero = 0;
    e.value = value;
    e.limit = limit;
    ++tr.total;
    // Other kinds are still traced but not counted; the test also keeps the index inside
    // kind_count.
    if (kind >= 2 && kind <= 6) ++tr.kind_count[kind];
    if (kind == AUDIO_TRACE_HOST_TAKE) {
        tr.kind2_highest = std::max(tr.kind2_highest, limit);
        tr.kind2_lowest = std::min(tr.kind2_lowest, limit);
    }
    return tr.total;
}

uint32_t audio_trace_read(audio_trace_entry* destination, uint32_t n) {
    return spu_ring_read_newest(destination, n, tr.ring, AUDIO_TRACE_ENTRIES, tr.total);
}

uint64_t audio_trace_count(void) { return tr.total; }
void audio_trace_set_marker(uint32_t marker) { tr.marker = marker; }

}  // extern "C"
