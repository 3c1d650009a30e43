// What the watchdog thread knows of the guest: a copy the guest thread makes when the
// watchdog has asked for one, at its next due events. The watchdog never reads a live
// guest word; a guest thread that stops serving leaves the last copy, which is what a
// freeze looks like. On the guest thread itself (ticks driven there, the fatal dump)
// everything is read live.
#include <cstring>
#include <mutex>

#include "core/report/report_sources.h"
#include "core/report/report_text.h"
#include "core/report/watchdog_internal.h"
#include "platform/thread.h"

namespace {

struct guest_sample {
    watchdog_counters counters;
    char cpu[WATCHDOG_CPU_TEXT_LIMIT];
    size_t cpu_length;
    int32_t mdec;
    uint64_t mdec_cycle;
};

// Written by the guest thread, read by the watchdog; both copy whole samples under it.
std::mutex sample_lock;
guest_sample shared{};

void take_live(guest_sample* s) {
    watchdog_gather(&s->counters);
    s->cpu_length = 0;
    s->cpu[0] = '\0';
    report_append_cpu_compact(s->cpu, sizeof s->cpu, &s->cpu_length, sizeof s->cpu, report_cpu());
    s->mdec_cycle = 0;
    s->mdec = report_source.mdec_last_decode ? report_source.mdec_last_decode(&s->mdec_cycle) : 0;
}

// The copy for the watchdog thread (asking for the next one), else the live values.
void current(guest_sample* out) {
    if (!watchdog_on_thread()) return take_live(out);
    {
        const std::lock_guard<std::mutex> hold(sample_lock);
        *out = shared;
    }
    __atomic_store_n(&watchdog_sample_wanted, 1, __ATOMIC_RELAXED);
}

}  // namespace

extern "C" {

int32_t watchdog_sample_wanted;

void watchdog_serve_sample(void) {
    __atomic_store_n(&watchdog_sample_wanted, 0, __ATOMIC_RELAXED);
    static guest_sample fresh;  // the guest thread's alone
    take_live(&fresh);
    // A watchdog that holds the copy now gets this one at its next ask.
    std::unique_lock<std::mutex> hold(sample_lock, std::try_to_lock);
    if (hold.owns_lock()) shared = fresh;
    else __atomic_store_n(&watchdog_sample_wanted, 1, __ATOMIC_RELAXED);
}

}  // extern "C"

void watchdog_sample_counters(watchdog_counters* out) {
    static thread_local guest_sample s;
    current(&s);
    *out = s.counters;
    out->wall = platform_wall_seconds();  // the tick's time, also for an old copy
}

int watchdog_append_cpu(char* buffer, size_t capacity, size_t* position, size_t limit) {
    static thread_local guest_sample s;
    current(&s);
    if (s.cpu_length == 0 || s.cpu_length >= limit) return 0;
    return report_append_bytes(buffer, capacity, position, s.cpu, s.cpu_length);
}

int32_t watchdog_sample_mdec(uint64_t* cycle) {
    static thread_local guest_sample s;
    current(&s);
    *cycle = s.mdec_cycle;
    return s.mdec;
}
