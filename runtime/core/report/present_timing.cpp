// The present timing ring (no lock: the host frame opens a record, the presenting thread
// stamps the newest, each field a word of its own, so a record read while stamped may
// miss a stage) and the swap cadence ring (sequence counter, odd while written).
#include "core/report/present_timing.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/clock.h"

namespace {

struct timing_slot {
    std::atomic<uint64_t> stage[4];
    // A cleared slot has index 0, the same as record 0, so a reader must also compare with
    // timing_count.
    std::atomic<uint64_t> index;
};
timing_slot timing[PRESENT_TIMING_RING];
std::atomic<uint64_t> timing_count{0};
uint64_t (*tick_source)(void) = platform_monotonic_ns;
// Belongs to tick_source: the two are set together, and us_per_tick turns tick differences into
// microseconds with it.
uint64_t tick_frequency = 1000000000ull;
char backend[16] = "software";
int32_t present_mode;

std::atomic<uint32_t> intervals[SWAP_CADENCE_RING];
std::atomic<uint64_t> interval_count{0}, sequence{0};
uint64_t last_us;
bool last_set;
// Set by a reader and carried out by the next successful present, so that a reader never changes
// the interval count itself.
std::atomic<int> reset_request{0};

constexpr auto kRelaxed = std::memory_order_relaxed;

timing_slot* newest() {
    const uint64_t n = timing_count.load(kRelaxed);
    return n ? &timing[(n - 1) % PRESENT_TIMING_RING] : nullptr;
}

void clear_slot(timing_slot& r) {
    for (std::atomic<uint64_t>& stage : r.stage) stage.store(0, kRelaxed);
    r.index.store(0, kRelaxed);
}

// A copy of record n while the ring holds it.
bool held(uint64_t n, present_timing_record* out) {
    const timing_slot& r = timing[n % PRESENT_TIMING_RING];
    // Records 5 and 4101 share slot 5, and the stored index tells which one is there. The count
    // test refuses record 0 while the ring is empty.
    if (r.index.load(kRelaxed) != n || n >= timing_count.load(kRelaxed)) return false;
    for (int s = 0; s < 4; ++s) out->stage[s] = r.stage[s].load(kRelaxed);
    out->index = n;
    return true;
}

// A frequency of 0 makes one tick count as one microsecond instead of dividing by zero.
double us_per_tick() { return tick_frequency ? 1000000.0 / double(tick_frequency) : 1.0; }

}  // namespace

extern "C" {

// A null source brings back the monotonic clock, and the given frequency is then ignored. Both are
// plain variables, so change them while no thread is stamping.
void present_timing_set_clock(uint64_t (*ticks)(void), uint64_t frequency) {
    tick_source = ticks ? ticks : platform_monotonic_ns;
    tick_frequency = ticks ? frequency : 1000000000ull;
}

void present_timing_begin(void) {
    const uint64_t n = timing_count.load(kRelaxed);
    timing_slot& r = timing[n % PRESENT_TIMING_RING];
    // Removes the stages of the record held 4096 frames earlier, so a stage that is not stamped
    // this time reads 0.
    clear_slot(r);
    r.index.store(n, kRelaxed);
    r.stage[0].store(tick_source(), kRelaxed);
    timing_count.store(n + 1, kRelaxed);
}

void debug_present_ring_stamp(int stage) {
    timing_slot* r = newest();
    // Stage 0 is refused here because only present_timing_begin and present_timing_restamp_input
    // set it. Before the first begin there is no record to stamp.
    if (stage < 1 || stage > 3 || !r) return;
    r->stage[stage].store(tick_source(), kRelaxed);
}

void present_timing_restamp_input(void) {
    if (timing_slot* r = newest()) r->stage[0].store(tick_source(), kRelaxed);
}

uint64_t present_timing_total(void) { return timing_count.load(kRelaxed); }

int present_timing_read(uint64_t index, present_timing_record* out) { return held(index, out) ? 1 : 0; }

void present_timing_reset(void) {
    for (timing_slot& r : timing) clear_slot(r);
    timing_count.store(0, kRelaxed);
}

// Keeps at most 15 characters; null gives an empty name.
void debug_set_backend_name(const char* name) { std::snprintf(backend, sizeof backend, "%s", name ? name : ""); }
const char* debug_backend_name(void) { return backend; }
void debug_set_present_mode(int32_t mode) { present_mode = mode; }
int32_t debug_present_mode(void) { return present_mode; }

// Writes the last count records, oldest first (120 when count is 0 or less), with times in
// microseconds from the first listed record's input stage. At one tick per nanosecond, an origin
// of 5,000,000 and a paced stage of 7,000,000 print as 2000.0.
size_t present_timing_frames_json(char* buffer, size_t size, int count) {
    if (!buffer || size < 3) return 0;
    const uint64_t want = count <= 0 ? 120 : uint64_t(count);
    const uint64_t total = timing_count.load(kRelaxed);
    const uint64_t n = std::min(want, total);
    const double k = us_per_tick();
    size_t len = size_t(std::snprintf(buffer, size, "["));
    bool first = true;
    uint64_t origin = 0;
    for (uint64_t i = total - n; i < total; ++i) {
        present_timing_record r;
        if (!held(i, &r)) continue;
        // Stops the list when little room is left, so it is the newest records that go missing. A
        // buffer of 100 bytes gives just "[]".
        if (size - len < 128) break;
        if (first) origin = r.stage[0];
        double v[4];
        // An unstamped stage prints as -1. Both ticks become doubles before the subtraction, so a
        // stage earlier than the origin comes out negative instead of wrapping.
        for (int s = 0; s < 4; ++s) v[s] = (s == 0 || r.stage[s]) ? (double(r.stage[s]) - double(origin)) * k : -1.0;
        len += size_t(std::snprintf(buffer + len, size - len,
                                    "%s{\"f\":%llu,\"input\":%.1f,\"paced\":%.1f,\"swap_begin\":%.1f,\"swap_end\":%.1f}",
                                    first ? "" : ",", (unsigned long long)r.index, v[0], v[1], v[2], v[3]));
        first = false;
    }
    len += size_t(std::snprintf(buffer + len, size - len, "]"));
    return std::min(len, size - 1);
}

// Writes one named member without outer braces and sorts the caller's values in place. The result
// is the length snprintf wanted, which can exceed size, so the caller has to check it.
size_t duration_stats_json(char* buffer, size_t size, const char* name, double* values, int count) {
    if (count <= 0)
        return size_t(std::snprintf(buffer, size,
                                    "\"%s\":{\"mean_us\":%.1f,\"min_us\":%.1f,\"max_us\":%.1f,\"p50_us\":%.1f,"
                                    "\"p95_us\":%.1f,\"n\":%d}",
                                    name, 0.0, 0.0, 0.0, 0.0, 0.0, 0));
    std::sort(values, values + count);
    double sum = 0;
    for (int i = 0; i < count; ++i) sum += values[i];
    // Truncation picks the index: with 10 values p50 is values[5] and p95 is values[9], the
    // largest.
    const int p95 = count == 1 ? 0 : int(count * 0.95);
    return size_t(std::snprintf(buffer, size,
                                "\"%s\":{\"mean_us\":%.1f,\"min_us\":%.1f,\"max_us\":%.1f,\"p50_us\":%.1f,"
                                "\"p95_us\":%.1f,\"n\":%d}",
                                name, sum / count, values[0], values[count - 1], values[int(count * 0.5)],
                                values[p95], count));
}

size_t present_timing_summary_json(char* buffer, size_t size, int window) {
    const uint64_t want = window <= 0 ? 240 : uint64_t(window);
    const uint64_t total = timing_count.load(kRelaxed);
    // The clamp to the ring size also keeps each list within its array, as one record adds at most
    // one value to a list.
    const uint64_t n = std::min<uint64_t>({want, total, PRESENT_TIMING_RING});
    // Static scratch space shared by all calls, so only one thread at a time may build a summary.
    static double lists[4][PRESENT_TIMING_RING];
    int counts[4] = {0, 0, 0, 0};
    const double k = us_per_tick();
    auto take = [&](int list, uint64_t earlier, uint64_t later) {
        // A pair with an unstamped or reversed end is left out, so the four statistics can have
        // different n.
        if (earlier && later && later >= earlier) lists[list][counts[list]++] = double(later - earlier) * k;
    };
    for (uint64_t i = total - n; i < total; ++i) {
        present_timing_record r, before;
        if (!held(i, &r)) continue;
        // The record before the window still counts if held, so a window of 240 can give 240
        // periods, not 239.
        if (i > 0 && held(i - 1, &before)) take(0, before.stage[0], r.stage[0]);
        take(1, r.stage[0], r.stage[2]);
        take(2, r.stage[2], r.stage[3]);
        take(3, r.stage[0], r.stage[1]);
    }
    static const char* const names[4] = {"frame_period", "input_to_swap", "swap_block", "input_to_paced"};
    size_t len = size_t(std::snprintf(buffer, size, "{\"backend\":\"%s\",\"present_mode\":%d,\"frames\":%llu,",
                                      backend, present_mode, (unsigned long long)total));
    // duration_stats_json may push len past size when the buffer is too small; the loop then ends,
    // and the last line caps the result at size - 1.
    for (int m = 0; m < 4 && len < size; ++m) {
        if (m && len + 1 < size) buffer[len++] = ',';
        len += duration_stats_json(buffer + len, size - len, names[m], lists[m], counts[m]);
    }
    if (len < size) len += size_t(std::snprintf(buffer + len, size - len, "}"));
    return std::min(len, size ? size - 1 : 0);
}

void swap_cadence_stamp(int result) { swap_cadence_stamp_at(result, platform_monotonic_ns()); }

void swap_cadence_stamp_at(int result, uint64_t now_ns) {
    // A failed present leaves last_us alone, so the next interval spans it: successes at 10 and 30
    // ms with a failure at 20 ms give one interval of 20,000 us.
    if (!result) return;
    const uint64_t now = now_ns / 1000;
    sequence.fetch_add(1);
    // The present that carries out a reset records no interval; it only becomes the start of the
    // next one.
    if (reset_request.exchange(0)) {
        interval_count.store(0);
    } else if (last_set && now > last_us) {
        const uint64_t d = std::min<uint64_t>(now - last_us, 0xFFFFFFFFull);
        const uint64_t c = interval_count.load();
        intervals[c % SWAP_CADENCE_RING].store(uint32_t(d));
        interval_count.store(c + 1);
    }
    last_us = now;
    last_set = true;
    sequence.fetch_add(1);
}

// Copies the intervals, newest first, and accepts the copy only if the sequence was even and
// unchanged around it. After three failed attempts the result is all zero with valid 0.
void swap_cadence_stats(int32_t window_ms, int reset, swap_cadence_stats_t* out) {
    // One 16 KiB scratch array per thread keeps it off the stack and lets several threads read at
    // once.
    static thread_local uint32_t taken[SWAP_CADENCE_RING];
    uint32_t n = 0;
    uint64_t sum = 0;
    bool valid = false;
    for (int attempt = 0; attempt < 3 && !valid; ++attempt) {
        n = 0;
        sum = 0;
        const uint64_t seq = sequence.load();
        if (seq & 1) continue;
        // While a reset is pending the old intervals are hidden: the result is valid but empty.
        if (!reset_request.load()) {
            const uint64_t count = interval_count.load();
            const uint64_t most = std::min<uint64_t>(count, SWAP_CADENCE_RING);
            for (uint64_t k = 0; k < most; ++k) {
                const uint32_t v = intervals[(count - 1 - k) % SWAP_CADENCE_RING].load();
                // Stops before the interval that would pass the window. With 16,667 us each and a
                // 50 ms window, two are taken, because three add up to 50,001 us.
                if (window_ms > 0 && sum + v > uint64_t(window_ms) * 1000) break;
                sum += v;
                taken[n++] = v;
            }
        }
        valid = sequence.load() == seq;
    }
    // Asked for after the copy, so this call still reports the intervals that the reset will
    // discard.
    if (reset) reset_request.store(1);
    *out = swap_cadence_stats_t{};
    if (!valid) return;
    out->valid = 1;
    if (n == 0 || sum == 0) return;
    std::sort(taken, taken + n);
    out->count = n;
    out->sum_us = sum;
    out->mean_us = uint32_t(sum / n);
    out->p50_us = taken[n / 2];
    // With n = 100 the indexes are 50 for p50, 94 for p95 and 98 for p99.
    out->p95_us = taken[95ull * (n - 1) / 100];
    out->p99_us = taken[99ull * (n - 1) / 100];
    out->max_us = taken[n - 1];
    // A hitch is longer than one and a half medians, tested in whole numbers: with a median of
    // 16,667, 25,000 is not one (50,000 against 50,001) but 25,001 is.
    for (uint32_t i = 0; i < n; ++i)
        if (2ull * taken[i] > 3ull * out->p50_us) ++out->hitches;
    out->span_ms = double(sum) / 1000.0;
    out->fps = double(n) * 1000000.0 / double(sum);
}

// Writes members without the enclosing braces, which the caller supplies.
size_t swap_cadence_json(int32_t window_ms, int reset, char* buffer, size_t size) {
    swap_cadence_stats_t s;
    swap_cadence_stats(window_ms, reset, &s);
    const int n = std::snprintf(buffer, size,
                                "\"valid\":%s,\"measurement\":\"host_api_completion\",\"swaps\":%u,\"span_ms\":%.1f,"
                                "\"fps\":%.2f,\"mean_us\":%u,\"p50_us\":%u,\"p95_us\":%u,\"p99_us\":%u,\"max_us\":%u,"
                                "\"hitches\":%u",
                                s.valid ? "true" : "false", s.count, s.span_ms, s.fps, s.mean_us, s.p50_us, s.p95_us,
                                s.p99_us, s.max_us, s.hitches);
    return n < 0 ? 0 : std::min(size_t(n), size ? size - 1 : 0);
}

// Must not run during a stamp: the stamp's closing increment would leave the zeroed sequence odd,
// and readers would take every later state for a write in progress.
void swap_cadence_clear(void) {
    interval_count.store(0);
    sequence.store(0);
    reset_request.store(0);
    last_set = false;
    last_us = 0;
}

}  // extern "C"
