// The frame trace: a ring of record slots of a power-of-two capacity, and its JSON and
// Chrome exports (written through a counting writer so a null buffer gives the length).
#include "debug/pictures/frame_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Entry s names stage_us[s], so the order here has to match the order recorders fill that array
// in. Both exports print the names with %s for each index below kFrameTraceStages, so a list with
// too few entries would hand them a null pointer.
const char* const kStageNames[kFrameTraceStages] = {
    "guest_sim",     "pair_total",    "eye_begin_l",   "eye_guest_l",  "eye_end_l",     "eye_restore_l",
    "eye_begin_r",   "eye_guest_r",   "eye_end_r",     "eye_restore_r", "xr_wait_frame", "xr_begin_frame",
    "xr_acquire",    "xr_wait_image", "xr_copy",       "xr_release",   "xr_end_frame",  "pose_age",
    "hud_capture",   "hud_draw",      "hud_readback",  "game_env",     "game_world",    "game_text",
    "game_traverse", "game_icon",     "game_submit",   "game_laser",   "game_select"};
// Entry b names bit b of a record's flags. The loop in the Chrome export runs to 10, so a new name
// needs that limit raised as well.
const char* const kFlagNames[10] = {"published", "stale", "shed", "failed", "xr_empty",
                                    "scene", "io", "no_telemetry", "baseline_reused", "xr_repeat"};

// Record number s, counted from 1, lives in slot (s - 1) % capacity. count is the total appended
// since the last reset, not the fill level, and both the dropped figure and the export range are
// derived from it.
struct Trace {
    bool loaded = false;
    int enabled = 0;
    // A power of two from 64 to kFrameTraceSlots. slots is allocated at kFrameTraceSlots whatever
    // this says, so an index taken modulo capacity stays inside the vector.
    uint32_t capacity = 2048;
    std::vector<FrameTraceRecord> slots;
    uint64_t count = 0, missing = 0;
    std::string runtime;
    uint32_t target_period_us = 0;
} trace;

StereoShedSettings shed;
uint64_t (*trace_clock)();

// Reads the environment on first use. The slots are allocated by the same reload, so anything that
// touches them has to come through here first.
void load() {
    if (trace.loaded) return;
    frame_trace_settings_reload();
}

// Appends to a std::string; the export copies it out at the end.
void put(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void put(std::string& out, const char* format, ...) {
    // One call can add at most 1023 characters and the rest of a longer piece is lost, which is
    // why the exports build each record from several calls.
    char piece[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    // vsnprintf returns the length it wanted, not what it stored, so a cut piece is appended as
    // the 1023 characters really present.
    if (n > 0) out.append(piece, size_t(n) < sizeof piece ? size_t(n) : sizeof piece - 1);
}

// JSON escape, cut to `most` characters of output.
std::string escaped(const char* text, size_t most) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        // Unsigned, so that bytes from 0x80 up are not taken for negative values and escaped as
        // control characters.
        const unsigned char c = static_cast<unsigned char>(*p);
        char piece[8];
        if (c == '"' || c == '\\') std::snprintf(piece, sizeof piece, "\\%c", c);
        else if (c == '\n') std::snprintf(piece, sizeof piece, "\\n");
        else if (c < 0x20) std::snprintf(piece, sizeof piece, "\\u%04x", c);
        else std::snprintf(piece, sizeof piece, "%c", c);
        // The whole escape is tested before it is added, so none is split. With most at 55 and 54
        // characters out, a quote, which needs two, ends the text.
        if (out.size() + std::strlen(piece) > most) break;
        out += piece;
    }
    return out;
}

// The record's text arrays may be filled to the last byte with no terminator; strnlen stops at the
// array's size.
std::string bounded(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// Calls fn on the newest records, oldest first; a max of zero or less means all that are held.
// With count 5000, capacity 2048 and max 10 it visits 4991 to 5000.
template <typename Fn>
void each_record(int max, Fn fn) {
    uint64_t n = trace.count < trace.capacity ? trace.count : trace.capacity;
    if (max > 0 && uint64_t(max) < n) n = uint64_t(max);
    for (uint64_t s = trace.count - n + 1; s <= trace.count && n; ++s) {
        const FrameTraceRecord& r = trace.slots[(s - 1) % trace.capacity];
        // A reload can change the capacity while old records keep their slots. Going from 2048 to
        // 4096, record 2049 lies in slot 0 but is looked for in slot 2048; the number does not
        // match, so it is skipped.
        if (r.seq == s) fn(r);
    }
}

long finish(const std::string& text, char* buffer, long size) {
    if (size < 0) return 0;
    if (buffer && size > 0) {
        // One byte is kept for the terminator. A 100-character text with size 64 gives 63
        // characters and a zero and still returns 100, so a caller sizing its buffer from the
        // result must add one.
        const size_t n = text.size() < size_t(size) - 1 ? text.size() : size_t(size) - 1;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return long(text.size());
}

}  // namespace

int frame_trace_enabled() { return load(), trace.enabled; }
uint32_t frame_trace_capacity() { return load(), trace.capacity; }
uint64_t frame_trace_count() { return trace.count; }
// Worked out from the current capacity rather than counted: 5000 records in 2048 slots give 2952.
uint64_t frame_trace_dropped() { return load(), trace.count > trace.capacity ? trace.count - trace.capacity : 0; }
uint64_t frame_trace_missing() { return trace.missing; }

void frame_trace_set_clock(uint64_t (*clock_ms)()) { trace_clock = clock_ms; }
uint64_t frame_trace_clock_ms() { return trace_clock ? trace_clock() : 0; }

// Clears the records and the runtime's details but keeps the settings and the clock. Cleared slots
// have seq 0, which no lookup matches because numbering starts at 1.
void frame_trace_reset() {
    trace.slots.assign(kFrameTraceSlots, FrameTraceRecord{});
    trace.count = trace.missing = 0;
    trace.runtime.clear();
    trace.target_period_us = 0;
}

void frame_trace_settings_reload() {
    trace.loaded = true;
    const char* on = std::getenv("PSX_FRAME_TRACE");
    // Unset, empty, or anything starting with '0' means off, so "01" is off too.
    trace.enabled = on && *on && *on != '0';
    trace.capacity = 2048;
    if (const char* cap = std::getenv("PSX_FRAME_TRACE_CAP")) {
        // Base 0 takes decimal, hex and octal. Text without a number yields 0, which like any
        // value under 64 leaves the default of 2048.
        const unsigned long long v = std::strtoull(cap, nullptr, 0);
        if (v >= 64) {
            // Rounds up to a power of two and stops at kFrameTraceSlots: 100 becomes 128, 3000
            // becomes 4096, and so does 100000.
            uint32_t p = 64;
            while (p < v && p < kFrameTraceSlots) p <<= 1;
            trace.capacity = p;
        }
    }
    // Allocates just once, so a later reload leaves recorded slots in place.
    if (trace.slots.empty()) trace.slots.assign(kFrameTraceSlots, FrameTraceRecord{});
}

void frame_trace_set_runtime(const char* name, uint32_t target_period_us) {
    trace.runtime = name ? name : "";
    trace.target_period_us = target_period_us;
}

// The enabled switch is not consulted here; the record is stored either way.
void frame_trace_record(const FrameTraceRecord& record) {
    load();
    FrameTraceRecord& slot = trace.slots[trace.count % trace.capacity];
    slot = record;
    // Set after the copy, so the caller's seq is overwritten. The slot was chosen from count
    // before this increment, which matches the (s - 1) used in each_record.
    slot.seq = ++trace.count;
}

long frame_trace_export_json(char* buffer, long size, int max) {
    load();
    std::string t;
    put(t, "{\"enabled\":%d,\"capacity\":%u,\"count\":%llu,\"dropped\":%llu,\"missing\":%llu,\"runtime\":\"%s\","
           "\"target_period_us\":%u,\"records\":[",
        trace.enabled, trace.capacity, (unsigned long long)trace.count, (unsigned long long)frame_trace_dropped(),
        (unsigned long long)trace.missing, escaped(trace.runtime.c_str(), 255).c_str(), trace.target_period_us);
    bool first = true;
    each_record(max, [&](const FrameTraceRecord& r) {
        put(t, "%s{\"seq\":%llu,\"open_ms\":%llu,\"guest_frame\":%llu,\"guest_cycle\":%llu,\"attempt\":%llu,"
               "\"pair_id\":%llu,\"pair_age_ms\":%llu,\"source\":%u,\"eye_failed\":%d,\"shed\":%u,\"shed_ms\":%u,",
            first ? "" : ",", (unsigned long long)r.seq, (unsigned long long)r.open_ms,
            (unsigned long long)r.guest_frame, (unsigned long long)r.guest_cycle, (unsigned long long)r.attempt,
            (unsigned long long)r.pair_id, (unsigned long long)r.pair_age_ms, r.source, r.eye_failed, r.shed, r.shed_ms);
        put(t, "\"prims\":%u,\"tex_prims\":%u,\"prims_l\":%u,\"prims_r\":%u,\"tex_prims_l\":%u,\"tex_prims_r\":%u,"
               "\"cycles_l\":%u,\"cycles_r\":%u,\"vram_leaks\":%u,\"tex_bytes\":%llu,\"flags\":%u,"
               "\"xr_display_delta_us\":%u,\"xr_submit_fresh\":%u,",
            r.prims, r.tex_prims, r.prims_l, r.prims_r, r.tex_prims_l, r.tex_prims_r, r.cycles_l, r.cycles_r,
            r.vram_leaks, (unsigned long long)r.tex_bytes, r.flags, r.xr_display_delta_us, r.xr_submit_fresh);
        put(t, "\"failure\":\"%s\",\"note\":\"%s\",\"stages_us\":{",
            escaped(bounded(r.failure, sizeof r.failure).c_str(), 55).c_str(),
            escaped(bounded(r.note, sizeof r.note).c_str(), 55).c_str());
        for (int s = 0; s < kFrameTraceStages; ++s) put(t, "%s\"%s\":%u", s ? "," : "", kStageNames[s], r.stage_us[s]);
        t += "}}";
        first = false;
    });
    t += "]}";
    return finish(t, buffer, size);
}

long frame_trace_export_chrome(char* buffer, long size, int max) {
    load();
    std::string t = "{\"traceEvents\":[";
    bool first = true;
    each_record(max, [&](const FrameTraceRecord& r) {
        std::string flags;
        for (int b = 0; b < 10; ++b)
            if (r.flags & (1u << b)) {
                if (!flags.empty()) flags += '|';
                flags += kFlagNames[b];
            }
        // All ten names joined by bars come to 84 characters, so the cut takes effect only if the
        // table grows.
        if (flags.size() > 95) flags.resize(95);
        // Chrome trace times are in microseconds. A record holds stage durations but no start
        // times, so the stages are laid end to end from open_ms: at 5 ms, stages of 300, 0 and 200
        // us give events at 5000 and 5300.
        uint64_t ts = r.open_ms * 1000;
        for (int s = 0; s < kFrameTraceStages; ++s) {
            if (r.stage_us[s]) {
                put(t, "%s{\"name\":\"%s\",\"ph\":\"X\",\"ts\":%llu,\"dur\":%llu,\"pid\":1,\"tid\":1,\"args\":{"
                       "\"seq\":%llu,\"attempt\":%llu,\"pair_id\":%llu,\"flags\":\"%s\"}}",
                    first ? "" : ",", kStageNames[s], (unsigned long long)ts, (unsigned long long)r.stage_us[s],
                    (unsigned long long)r.seq, (unsigned long long)r.attempt, (unsigned long long)r.pair_id,
                    flags.c_str());
                // Cleared per event, not per record, because a record whose stages are all zero
                // writes nothing and must not cause a comma.
                first = false;
            }
            ts += r.stage_us[s];
        }
    });
    t += "]}";
    return finish(t, buffer, size);
}

const StereoShedSettings& stereo_shed_settings() { return shed; }
void stereo_shed_defaults() { shed = StereoShedSettings{}; }

// Variables that are not set leave their field alone, so for a fresh configuration
// stereo_shed_defaults has to run first.
void stereo_shed_apply_env() {
    if (const char* v = std::getenv("PSX_STEREO_SHED")) shed.enabled = *v && *v != '0';
    if (const char* v = std::getenv("PSX_STEREO_SHED_PROBE_MS")) {
        char* end;
        double d = std::strtod(v, &end);
        // Written as a negated comparison so that NaN falls to the minimum too, as does text
        // without a number.
        if (end == v || !(d >= 10)) d = 10;
        shed.probe_ms = d > 5000 ? 5000 : d;
    }
    if (const char* v = std::getenv("PSX_STEREO_SHED_MAX_STREAK")) {
        long n = std::strtol(v, nullptr, 0);
        // Held to 1..240; text without a number parses as 0 and so becomes 1.
        shed.max_streak = n <= 0 ? 1 : n > 240 ? 240 : int32_t(n);
    }
    if (const char* v = std::getenv("PSX_STEREO_SHED_HYSTERESIS")) {
        char* end;
        double d = std::strtod(v, &end);
        if (end == v || !(d >= 0.5)) d = 0.5;
        shed.hysteresis = d > 1 ? 1 : d;
    }
}

// Zeroes the runtime fields and keeps the configured values, whereas stereo_shed_defaults resets
// both.
void stereo_shed_reset_runtime() {
    for (int64_t& f : shed.runtime_fields) f = 0;
}
