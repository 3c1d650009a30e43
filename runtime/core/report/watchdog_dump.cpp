// Freeze dumps: the sampled counters, the heartbeat ring, the debug server's trace
// rings, samples of the main thread's native stack and the guest CPU.
#include <cstdio>
#include <cstring>

#include "core/report/freeze_watchdog.h"
#include "core/report/report_paths.h"
#include "core/report/report_sources.h"
#include "core/report/report_text.h"
#include "core/report/watchdog_internal.h"
#include "platform/clock.h"
#include "platform/native_image.h"
#include "platform/stack_sample.h"

namespace {

constexpr size_t kDumpStreamBuffer = 64 * 1024;
constexpr size_t kDumpCpuLimit = WATCHDOG_CPU_TEXT_LIMIT;
constexpr size_t kSymbolLimit = 510;

// The name is the key written in the dump; the cap is passed to the trace source and listed under
// "caps".
struct trace_ring_member {
    const char* name;
    uint32_t cap;
};
// In the order the dump lists them; the caps are entry counts.
constexpr trace_ring_member kRings[REPORT_RING_COUNT] = {
    {"wtrace_all", 262144},  {"wtrace", 65536},       {"frame_history", 3600},
    {"sio_pc_trace", 65536}, {"thread_trace", 65536}, {"restore_trace", 65536},
    {"fn_entry", 65536},     {"dirty_block", 262144},
};

// Quote, backslash and control characters become '_' so any name stays a JSON string.
void sanitize(const char* in, char* out, size_t limit) {
    // Each byte maps to one byte, so the length stays the same up to `limit`; `out` needs one more
    // for the terminator. Bytes from 0x80 up pass unchanged.
    size_t n = 0;
    for (; in[n] && n < limit; ++n) {
        const unsigned char c = static_cast<unsigned char>(in[n]);
        out[n] = (c < 0x20 || c == '"' || c == '\\' || c == 0x7F) ? '_' : char(c);
    }
    out[n] = '\0';
}

// A try-lock: it makes one attempt and never waits, so a dump begun while another is running gives
// up instead of hanging. The destructor releases the lock only if this object took it.
struct dump_lock {
    bool held = false;
    dump_lock() {
        int expected = 0;
        held = watchdog.dump_lock.compare_exchange_strong(expected, 1);
    }
    ~dump_lock() {
        if (held) watchdog.dump_lock.store(0);
    }
};

void write_header(FILE* f, uint32_t kind, const watchdog_counters* c) {
    static char text[4096];  // guarded by the dump lock
    size_t pos = 0;
    const size_t cap = sizeof text;
    text[0] = '\0';
    // Must come first, because this run also writes the opening brace of the whole dump.
    watchdog_append_fields(text, cap, &pos, WATCHDOG_FIELDS_PROGRESS, c);
    report_append(text, cap, &pos,
                  "  \"exception_entries\":%llu,\n  \"exception_reentry_blocks\":%llu,\n",
                  (unsigned long long)c->exception_entries,
                  (unsigned long long)c->exception_reentry_blocks);
    watchdog_append_fields(text, cap, &pos, WATCHDOG_FIELDS_DEVICES, c);
    watchdog_append_fields(text, cap, &pos, WATCHDOG_FIELDS_SERVER_AND_BAILS, c);
    report_append(text, cap, &pos,
                  "  \"present_slow_count\":%u,\n  \"present_vsync_disabled\":%d,\n"
                  "  \"wedge_kind\":%u,\n  \"wedge_kind_name\":\"%s\",\n  \"caps\":{",
                  c->present_slow_count, c->present_vsync_disabled, kind,
                  freeze_kind_name(kind));
    // The caps object names the rings by their short keys.
    static const char* const keys[REPORT_RING_COUNT] = {
        "wtrace_all", "wtrace", "frames", "sio_pc", "thread", "restore", "fn_entry",
        "dirty_block"};
    // `keys` and `kRings` share one index, so their order must agree or a cap would be listed
    // under the wrong ring.
    for (int i = 0; i < REPORT_RING_COUNT; ++i)
        report_append(text, cap, &pos, "%s\"%s\":%u", i ? "," : "", keys[i], kRings[i].cap);
    report_append(text, cap, &pos, "},\n");
    std::fwrite(text, 1, pos, f);
}

void write_ring(FILE* f) {
    // Works on a copy of the ring and formats one record at a time, so a short line buffer is
    // enough for any number of records.
    heartbeat_record records[HEARTBEAT_RING_SIZE];
    const uint32_t n = heartbeat_ring_copy(records, HEARTBEAT_RING_SIZE);
    char line[512];
    std::fputs("  \"heartbeat_ring\":[\n", f);
    for (uint32_t i = 0; i < n; ++i) {
        size_t pos = 0;
        watchdog_append_ring_record(line, sizeof line, &pos, &records[i], i + 1 == n);
        std::fwrite(line, 1, pos, f);
    }
    std::fputs("  ],\n", f);
}

void write_trace_rings(FILE* f) {
    for (int i = 0; i < REPORT_RING_COUNT; ++i) {
        std::fprintf(f, "  \"%s\":", kRings[i].name);
        // Without a trace source, or when it returns zero, an empty array keeps the JSON well
        // formed. A source that returns zero must therefore have written nothing.
        if (!report_source.trace_ring ||
            !report_source.trace_ring(report_trace_ring(i), f, kRings[i].cap))
            std::fputs("[]", f);
        std::fputs(",\n", f);
    }
}

// Writes both keys for every kind. A hard freeze gets one sample in "main_stack", the three other
// automatic kinds get a series in "main_stack_samples", and a fatal dump gets two empty arrays.
void write_stack_samples(FILE* f, uint32_t kind) {
    std::fputs("  \"main_stack\":", f);
    if (kind == FREEZE_HARD) {
        main_stack_sample(f);
        std::fputs(",\n  \"main_stack_samples\":[]", f);
        return;
    }
    std::fputs("[],\n  \"main_stack_samples\":", f);
    const bool others = kind == FREEZE_REENTRY_STORM || kind == FREEZE_SLOW_FRAMES ||
                        kind == FREEZE_SPIN;
    // The series is skipped when no main thread is registered, or when the caller is that thread
    // and would be sampling itself.
    if (!others || !watchdog.main.valid || platform_sample_target_is_self(&watchdog.main)) {
        std::fputs("[]", f);
        return;
    }
    std::fputc('[', f);
    for (uint32_t i = 0; i < watchdog.config.stack_samples; ++i) {
        // The pause falls only between samples, so three samples take two gaps.
        if (i) {
            std::fputc(',', f);
            platform_sleep_ns(watchdog.config.stack_gap_ns);
        }
        main_stack_sample(f);
    }
    std::fputc(']', f);
}

}  // namespace

extern "C" {

// Writes one complete JSON array and nothing around it, so it fits both places in
// write_stack_samples. If sampling yields no frames, the loop is skipped and the array is empty.
void main_stack_sample(FILE* out) {
    uintptr_t frames[PLATFORM_STACK_SAMPLE_MAX_FRAMES];
    const int n = platform_sample_thread_stack(&watchdog.main, frames,
                                               PLATFORM_STACK_SAMPLE_MAX_FRAMES,
                                               watchdog.config.sample_timeout_ns);
    std::fputc('[', out);
    for (int i = 0; i < n; ++i) {
        std::fprintf(out, "%s{\"depth\":%u,\"addr\":\"0x%016llX\"", i ? "," : "", unsigned(i),
                     (unsigned long long)frames[i]);
        // `raw` serves both lookups in turn, which works because each result is cleaned and
        // printed before the next call.
        char raw[1024], clean[kSymbolLimit + 1];
        uintptr_t displacement = 0, base = 0;
        // A failed lookup only leaves out its own fields; depth and address are there for each
        // frame.
        if (platform_symbol_of(frames[i], raw, sizeof raw, &displacement)) {
            sanitize(raw, clean, kSymbolLimit);
            std::fprintf(out, ",\"symbol\":\"%s\",\"displacement\":%llu", clean,
                         (unsigned long long)displacement);
        }
        if (platform_image_of(frames[i], raw, sizeof raw, &base)) {
            sanitize(raw, clean, kSymbolLimit);
            std::fprintf(out, ",\"module\":\"%s\",\"rva\":\"0x%llX\"", clean,
                         (unsigned long long)(frames[i] - base));
        }
        std::fputc('}', out);
    }
    std::fputc(']', out);
}

// Returns 1 only if the file was written and closed without error. Returning 0 covers a dump
// already in progress as well as a failed one, and freeze_dump_result takes such a result.
int write_freeze_dump(uint32_t kind, const watchdog_counters* counters) {
    dump_lock lock;
    if (!lock.held) return 0;
    // The running number keeps two dumps from the same second apart. It is used up even if the
    // file cannot be opened.
    const uint32_t n = watchdog.dumps_started.fetch_add(1);
    char name[128], path[REPORT_PATH_MAX];
    std::snprintf(name, sizeof name, "psx_freeze_dump_%s_%lld_%u.json", watchdog.backend,
                  (long long)counters->wall, n);
    data_path(name, path, sizeof path);
    FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    // Guarded by the dump lock; static so that a dump from a crash handler allocates less.
    static char stream_buffer[kDumpStreamBuffer];
    // Has to precede the first write to the stream. The buffer must also stay alive until fclose,
    // which a static one does.
    std::setvbuf(f, stream_buffer, _IOFBF, kDumpStreamBuffer);
    write_header(f, kind, counters);
    write_ring(f);
    write_trace_rings(f);
    write_stack_samples(f, kind);
    std::fputs("\n", f);
    // The stack samples end without a comma, so the separator before the CPU text is written here.
    std::fputs(",\n", f);
    static char cpu[kDumpCpuLimit];
    size_t pos = 0;
    cpu[0] = '\0';
    watchdog_append_cpu(cpu, sizeof cpu, &pos, kDumpCpuLimit);
    std::fwrite(cpu, 1, pos, f);
    std::fputs("\n", f);
    std::fputs("}\n", f);
    // The error flag is read before fclose because the stream cannot be used afterwards. fclose
    // flushes the last buffered bytes and can fail by itself; being first in the condition, it
    // runs even when a write has already failed.
    const bool failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || failed) {
        // An incomplete dump is deleted, so it cannot be mistaken for a full one.
        std::remove(path);
        return 0;
    }
    return 1;
}

}  // extern "C"
