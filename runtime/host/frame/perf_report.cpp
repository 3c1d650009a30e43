/*
 * Measures where host time goes and prints it when an environment variable or the FPS toggle asks
 * for it. At a frame's start perf_frame_start credits the time since perf_mark_frame_end as guest
 * work, then lets the bench window, the cadence report and the frame report compare growing totals
 * with a base each has stored. Pacer and overlay times arrive through the perf_add functions in
 * between. The states d, fr and fps are independent, so resetting one leaves the bases of the
 * others alone.
 */
#include "host/frame/perf_report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bus/mem.h"
#include "core/interp/interp.h"
#include "core/report/present_timing.h"
#include "devices/spu/spu_diag.h"
#include "core/time/vblank.h"
#include "host/audio/host_audio.h"
#include "host/frame/front_end_state.h"
#include "host/frame/gl_presenter.h"
#include "host/frame/host_frame.h"
#include "overlays/capture/overlay_capture.h"
#include "overlays/overlay_loader.h"
#include "platform/clock.h"
#include "platform/sdl/sdl_gl.h"
#include "platform/sdl/sdl_window.h"
#include "renderer_gl/diag/gl_readouts.h"
#include "renderer_gl/queue/render_queue.h"

namespace {

constexpr uint64_t kFreq = 1000000000ull;  // the counter is the monotonic clock in ns

bool on_switch(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] && v[0] != '0';
}

// A whole decimal number, nothing after it.
bool whole_number(const char* text, unsigned long long* out) {
    // The digits are checked by hand because strtoull would also take leading blanks, a sign and
    // trailing text.
    if (!text || !text[0]) return false;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    // strtoull reports overflow only through errno and never clears it, so a stale error would
    // reject a good number.
    errno = 0;
    *out = std::strtoull(text, nullptr, 10);
    return errno == 0;
}

// State of the runtime diagnostics. The work, pacer and overlay fields are totals in ns that only
// grow; the bench window and the cadence report each keep their own base snapshot, so their spans
// may overlap without disturbing each other.
struct Diag {
    bool read = false, enabled = false;
    uint32_t interval_ms = 5000;
    uint64_t bench_start = 0, bench_end = 0;
    bool armed = false, start_taken = false, reported = false;
    perf_snapshot_record bench_base{};
    uint64_t guest_work = 0, pacer = 0, autocapture = 0, provider_poll = 0;
    uint64_t last_end = 0;
    bool cadence_base_taken = false;
    perf_snapshot_record cadence_base{};
    host_audio_stats_record audio_base{};
} d;

// The normal pacer waits of every host frame, which the frame report reads.
uint64_t normal_pacer_ns = 0;

// Base values of the frame report. An interval of -1 means the environment is still unread, 0
// means the report is off; start and last are in ms, while ticks, pacer and the render totals are
// in ns.
struct Report {
    int interval = -1;
    uint64_t start = 0, last = 0, counter = 0, ticks = 0, pacer = 0;
    uint64_t render_waits = 0, render_busy = 0;
} fr;

// The main thread's waits on the render thread and the render thread's busy time, ns.
void render_thread_totals(uint64_t* waits, uint64_t* busy, bool* running) {
    // Three separate kinds of wait are summed, since in each of them the main thread stands idle;
    // host_frame_report subtracts the sum from its busy time.
    RenderThreadStats st{};
    render_thread_get_stats(&st);
    *waits = st.frame_wait_ns + st.ring_full_wait_ns + st.sync_wait_ns;
    *busy = st.busy_ns;
    *running = st.running != 0;
}

// State of the FPS readout. on is -1 until PSX_FPS_TELEMETRY has been read; base_title holds the
// window title without the readout and is empty when it has not been taken.
struct Fps {
    int on = -1;
    bool has_base = false;
    uint64_t base_time = 0, base_frame = 0;
    std::string base_title;
} fps;

// Takes "start:end" in host frames: "120:720" arms a window of 600 frames. A missing colon, a
// start of 0 or an end not above the start leaves the window unarmed, and the rest of the
// diagnostics run on without it.
void parse_bench(const char* v) {
    unsigned long long a = 0, b = 0;
    const char* colon = std::strchr(v, ':');
    bool ok = colon != nullptr;
    if (ok) {
        const std::string first(v, size_t(colon - v));
        ok = whole_number(first.c_str(), &a) && whole_number(colon + 1, &b) && a >= 1 && b > a;
    }
    if (!ok) {
        std::fprintf(stderr,
                     "morvelant: ignoring invalid PSX_BENCH_WINDOW='%s' (expected start:end, start >= 1, end > start)\n",
                     v);
        return;
    }
    d.bench_start = a;
    d.bench_end = b;
    d.armed = true;
}

// Ticks here are ns, so 16,683,000 ticks give 16.683 ms. The OpenGL ticks have another frequency
// and must not go through this.
double ms(uint64_t ticks) { return double(ticks) * 1000.0 / double(kFreq); }

}  // namespace

// Reads the environment once, however often it is called; perf_frame_start calls it every frame.
// Without PSX_RUNTIME_PERF_DIAG the other two variables are not looked at.
void perf_diag_init() {
    if (d.read) return;
    d.read = true;
    if (!on_switch("PSX_RUNTIME_PERF_DIAG")) return;
    d.enabled = true;
    if (const char* v = std::getenv("PSX_RUNTIME_PERF_DIAG_MS")) {
        unsigned long long n = 0;
        if (!whole_number(v, &n)) std::fprintf(stderr, "morvelant: ignoring invalid PSX_RUNTIME_PERF_DIAG_MS='%s'\n", v);
        else d.interval_ms = uint32_t(n < 250 ? 250 : n > 600000 ? 600000 : n);
    }
    if (const char* v = std::getenv("PSX_BENCH_WINDOW")) parse_bench(v);
    std::printf("morvelant: runtime perf diagnostics enabled: interval=%u ms", d.interval_ms);
    if (d.armed) std::printf(", bench=%llu:%llu", (unsigned long long)d.bench_start, (unsigned long long)d.bench_end);
    std::printf("\n");
    std::fflush(stdout);
}

bool perf_diag_enabled() { return d.enabled; }
// Clears the read flag as well, so the next perf_diag_init takes the environment afresh.
void perf_diag_reset() { d = Diag{}; }

void perf_mark_frame_end() {
    if (d.enabled) d.last_end = platform_monotonic_ns();
}

void perf_add_pacer(uint64_t ns, bool normal) {
    if (d.enabled) d.pacer += ns;
    // Counted even with the diagnostics off, because the frame report has its own switch and needs
    // this total for its idle time.
    if (normal) normal_pacer_ns += ns;
}

void perf_add_overlay_time(bool poll, uint64_t ns) {
    if (d.enabled) (poll ? d.provider_poll : d.autocapture) += ns;
}

// Gathers the running totals without clearing those kept here, so a caller gets a span by
// subtracting an earlier snapshot. The caller passes now, which lets the bench window use the same
// instant that closed the guest work.
perf_snapshot_record perf_snapshot(uint64_t now) {
    const interp_counters c = interp_get_counters();
    spu_mix_info spu{};
    spu_mix_stats(&spu);
    perf_snapshot_record r{};
    r.now = now;
    r.frame = host_frame_state().frame;
    r.guest_work = d.guest_work;
    r.pacer = d.pacer;
    r.autocapture = d.autocapture;
    r.provider_poll = d.provider_poll;
    r.insns_run = c.insns_run;
    r.entries = c.blocks_run;
    r.spu_frames = spu.frames_mixed;
    // Without an active OpenGL renderer the six values stay 0 from the initialization above, and
    // the rates made from them come out as 0.
    if (host_gl_active()) gl_renderer_runtime_diag(r.gl);
    overlay_loader_counts o;
    overlay_loader_counters(&o);
    r.ovl_loads = uint64_t(o.libraries);
    r.ovl_invalidations = o.transitions;
    r.ovl_native = o.native_dispatches;
    r.ovl_interp = o.misses;
    r.ovl_unregistered = o.no_manifest;
    r.ovl_stale = o.stale_marks;
    r.ovl_revalidations = o.revalidations;
    r.shadow_calls = o.shadow_calls;
    r.divergences = o.divergences;
    r.first_divergence = o.first_divergence;
    r.load_us_total = o.load_us_total;
    r.load_us_max = o.load_us_max;
    r.load_us_last = o.load_us_last;
    r.hot_pc = overlay_hottest_pc(&r.hot_calls);
    overlay_capture_trigger_stats(nullptr, &r.capture_triggers, &r.capture_last_dispatch);
    r.capture_entries = overlay_capture_entry_count();
    return r;
}

// Prints one line for the armed window, then stays silent until perf_diag_reset. Both ends are
// matched by equality, so the frame counter has to land on each: a run that is already past the
// start frame takes no base and prints nothing.
void perf_bench_window(uint64_t now) {
    if (!d.enabled || !d.armed || d.reported) return;
    const uint64_t frame = host_frame_state().frame;
    if (frame == d.bench_start) {
        d.bench_base = perf_snapshot(now);
        d.start_taken = true;
    }
    if (frame != d.bench_end || !d.start_taken) return;
    // e minus b gives the growth inside the window. capture_last_dispatch is printed as it stands,
    // since it describes the last trigger and is no running total.
    const perf_snapshot_record e = perf_snapshot(now), &b = d.bench_base;
    std::printf("[BENCH] window=%llu:%llu frames=%llu wall_ms=%.3f guest_work_ms=%.3f pacer_ms=%.3f "
                "autocapture_main_ms=%.3f provider_poll_ms=%.3f dirty_insns=+%llu dirty_dispatches=+%llu "
                "overlay_native=+%llu overlay_interp=+%llu overlay_loads=+%u overlay_invalidations=+%u "
                "overlay_unregistered=+%u overlay_stale=+%llu overlay_revalidations=+%u capture_triggers=+%u "
                "capture_overlays=+%d capture_last_dispatch_delta=%llu\n",
                (unsigned long long)d.bench_start, (unsigned long long)d.bench_end,
                (unsigned long long)(e.frame - b.frame), ms(e.now - b.now), ms(e.guest_work - b.guest_work),
                ms(e.pacer - b.pacer), ms(e.autocapture - b.autocapture), ms(e.provider_poll - b.provider_poll),
                (unsigned long long)(e.insns_run - b.insns_run), (unsigned long long)(e.entries - b.entries),
                (unsigned long long)(e.ovl_native - b.ovl_native), (unsigned long long)(e.ovl_interp - b.ovl_interp),
                unsigned(e.ovl_loads - b.ovl_loads), unsigned(e.ovl_invalidations - b.ovl_invalidations),
                unsigned(e.ovl_unregistered - b.ovl_unregistered), (unsigned long long)(e.ovl_stale - b.ovl_stale),
                unsigned(e.ovl_revalidations - b.ovl_revalidations), e.capture_triggers - b.capture_triggers,
                int(e.capture_entries - b.capture_entries), (unsigned long long)e.capture_last_dispatch);
    std::fflush(stdout);
    d.reported = true;
}

void perf_cadence_report() {
    if (!d.enabled) return;
    const uint64_t now = platform_monotonic_ns();
    host_audio_stats_record a{};
    host_audio_stats(&a);
    // The first call only stores the bases; a rate needs two points, and the totals may hold work
    // from before the diagnostics began.
    if (!d.cadence_base_taken) {
        d.cadence_base = perf_snapshot(now);
        d.audio_base = a;
        d.cadence_base_taken = true;
        return;
    }
    const perf_snapshot_record& b = d.cadence_base;
    if (now - b.now < uint64_t(d.interval_ms) * 1000000ull) return;
    const perf_snapshot_record e = perf_snapshot(now);
    const double s = double(e.now - b.now) / double(kFreq);
    // Milliseconds spent per second of wall time: 2,500,000,000 ns of guest work over 5 s reads
    // 500 ms/s, half of the time.
    auto per_s = [&](uint64_t ticks) { return ms(ticks) / s; };
    auto rate = [&](uint64_t grown) { return double(grown) / s; };
    // The OpenGL times are in SDL performance-counter ticks, so they are divided by that counter's
    // own frequency; the floor of 1 keeps a reported 0 from dividing by zero.
    const double gl_freq = double(std::max(platform_sdl_perf_frequency(), 1ull));
    auto gl_ms_per_s = [&](int k) { return double(e.gl[k] - b.gl[k]) * 1000.0 / gl_freq / s; };
    std::printf("morvelant: runtime cadence: guest=%.2f Hz, spu=%.1f Hz, audio_fill=%.1f ms, underruns=+%llu, "
                "overflows=+%llu, corr=%+.5f; GL upload=%.1f calls/s %.1f rect/s %.2f Mpix/s, cpu=%.1f tex=%.1f "
                "draw=%.1f ms/s; work guest=%.1f pacer=%.1f autocapture=%.1f provider_poll=%.1f ms/s, dirty=%.0f "
                "insn/s %.0f dispatch/s; overlay native=+%llu interp=+%llu hot_native_owner=0x%08X/activations>=+%llu "
                "shadow=+%llu div=+%llu first_div=0x%08X loads=+%u revalidations=+%u load_wall=%.1f ms max=%.1f "
                "last=%.1f ms; capture triggers=+%u overlays=+%d last_dispatch_delta=%llu\n",
                rate(e.frame - b.frame), rate(e.spu_frames - b.spu_frames), a.fill_ms,
                (unsigned long long)(a.underruns - d.audio_base.underruns),
                (unsigned long long)(a.overflow_drops - d.audio_base.overflow_drops), a.correction,
                rate(e.gl[0] - b.gl[0]), rate(e.gl[1] - b.gl[1]), rate(e.gl[2] - b.gl[2]) / 1e6, gl_ms_per_s(3),
                gl_ms_per_s(4), gl_ms_per_s(5), per_s(e.guest_work - b.guest_work), per_s(e.pacer - b.pacer),
                per_s(e.autocapture - b.autocapture), per_s(e.provider_poll - b.provider_poll),
                rate(e.insns_run - b.insns_run), rate(e.entries - b.entries),
                (unsigned long long)(e.ovl_native - b.ovl_native), (unsigned long long)(e.ovl_interp - b.ovl_interp),
                e.hot_pc, (unsigned long long)e.hot_calls, (unsigned long long)(e.shadow_calls - b.shadow_calls),
                (unsigned long long)(e.divergences - b.divergences), e.first_divergence,
                unsigned(e.ovl_loads - b.ovl_loads), unsigned(e.ovl_revalidations - b.ovl_revalidations),
                double(e.load_us_total - b.load_us_total) / 1000.0, double(e.load_us_max) / 1000.0,
                double(e.load_us_last) / 1000.0, e.capture_triggers - b.capture_triggers,
                int(e.capture_entries - b.capture_entries), (unsigned long long)e.capture_last_dispatch);
    std::fflush(stdout);
    // Moved only after printing, because b is a reference to this very record and would otherwise
    // show no growth. The real elapsed time becomes the next span's start, so a late report does
    // not distort the rates.
    d.cadence_base = e;
    d.audio_base = a;
}

void host_frame_report(uint64_t counter) {
    const uint64_t now_ns = platform_monotonic_ns();
    const uint64_t now = now_ns / 1000000u;
    // First call: reads the interval and takes every base at once, so the first report covers only
    // time after this point. The interval check below then returns, as no time has passed.
    if (fr.interval < 0) {
        const char* v = std::getenv("PSX_FRAME_REPORT_MS");
        // Looser than whole_number: only the first character must be a digit, so "500ms" reads as
        // 500. Zero, or a value of 0x7FFFFFFF and above, switches the report off.
        const long n = v && v[0] >= '0' && v[0] <= '9' ? std::strtol(v, nullptr, 10) : 0;
        fr.interval = n > 0 && n < 0x7FFFFFFF ? int(n) : 0;
        fr.start = fr.last = now;
        fr.counter = counter;
        fr.ticks = now_ns;
        fr.pacer = normal_pacer_ns;
        bool running = false;
        render_thread_totals(&fr.render_waits, &fr.render_busy, &running);
        if (fr.interval > 0) {
            std::printf("morvelant: frame report every %d ms\n", fr.interval);
            std::fflush(stdout);
        }
    }
    if (fr.interval == 0 || now - fr.last < uint64_t(fr.interval)) return;
    const double t = double(now_ns - fr.ticks) / double(kFreq);
    uint64_t waits = 0, busy = 0;
    bool running = false;
    render_thread_totals(&waits, &busy, &running);
    // Idle time is the waits on the render thread plus the normal pacer waits, in seconds. With
    // 0.25 s and 0.35 s of them in a 1 s span, emu_busy is 40%.
    const double idle = double(waits - fr.render_waits) * 1e-9 + double(normal_pacer_ns - fr.pacer) / double(kFreq);
    const double emu_busy = t > 0 ? (1.0 - idle / t) * 100.0 : 0.0;
    // Zero when the render thread is not running.
    const double render_busy = t > 0 && running ? double(busy - fr.render_busy) * 1e-9 / t * 100.0 : 0.0;
    const double fps_now = now > fr.last ? double(counter - fr.counter) / (double(now - fr.last) / 1000.0) : 0.0;
    const double avg = now > fr.start ? double(counter) / (double(now - fr.start) / 1000.0) : 0.0;
    std::printf("morvelant: frames=%llu elapsed_ms=%llu fps=%.1f avg_fps=%.1f emu_busy=%.1f%% render_busy=%.1f%% "
                "dynres=%d load=%.2f gen_fps=%.1f real_fps=%.1f\n",
                (unsigned long long)counter, (unsigned long long)(now - fr.start), fps_now, avg, emu_busy, render_busy, 0,
                0.0, 0.0, 0.0);
    std::fflush(stdout);
    fr.last = now;
    fr.counter = counter;
    fr.ticks = now_ns;
    fr.pacer = normal_pacer_ns;
    fr.render_waits = waits;
    fr.render_busy = busy;
}

// Sets the interval back to -1, so the next report call reads the variable again and takes new
// bases. The normal pacer total keeps growing, which does no harm as only its difference is used.
void host_frame_report_reset() { fr = Report{}; }

// The guest work is added before the reports, so their snapshots include the frame just run.
// last_end is not cleared here: each start needs a perf_mark_frame_end before the next one, or the
// same stretch would be counted twice.
void perf_frame_start(uint64_t counter) {
    perf_diag_init();
    const uint64_t now = platform_monotonic_ns();
    if (d.enabled && d.last_end) d.guest_work += now - d.last_end;
    perf_bench_window(now);
    perf_cadence_report();
    host_frame_report(counter);
}

// title[n] is the first byte dropped, so the cut is good once that byte begins a letter. With max
// 255 and a three-byte letter at bytes 254 to 256, n steps back to 254 and the whole letter goes.
std::string host_title_cut(const std::string& title, size_t max) {
    if (title.size() <= max) return title;
    size_t n = max;
    // Back off continuation bytes so the cut never splits a letter.
    while (n > 0 && (static_cast<unsigned char>(title[n]) & 0xC0) == 0x80) --n;
    return title.substr(0, n);
}

void host_fps_toggle() {
    // The environment is read before flipping, so with PSX_FPS_TELEMETRY set the very first toggle
    // switches the readout off.
    if (fps.on < 0) fps.on = on_switch("PSX_FPS_TELEMETRY") ? 1 : 0;
    fps.on = !fps.on;
    fps.has_base = false;
    if (!fps.on && host_front().window && !fps.base_title.empty())
        platform_sdl_window_set_title(host_front().window, fps.base_title.c_str());
    // Either way the next readout takes the base afresh.
    fps.base_title.clear();
}

void host_fps_reset() {
    // The shown title carries the readout: the next base is read from the plain one.
    if (host_front().window && !fps.base_title.empty())
        platform_sdl_window_set_title(host_front().window, fps.base_title.c_str());
    fps.base_title.clear();
    fps.has_base = false;
}

void host_fps_readout(uint64_t counter) {
    if (fps.on < 0) fps.on = on_switch("PSX_FPS_TELEMETRY") ? 1 : 0;
    if (!fps.on) return;
    const uint64_t now = platform_monotonic_ns();
    if (!fps.has_base) {
        fps.has_base = true;
        fps.base_time = now;
        fps.base_frame = counter;
        // Taken only while empty: once a readout has been shown, the window title contains it, and
        // reading it back would append one readout to another.
        if (host_front().window && fps.base_title.empty())
            fps.base_title = platform_sdl_window_title(host_front().window);
        return;
    }
    if (now - fps.base_time < kFreq) return;
    const double secs = double(now - fps.base_time) / double(kFreq);
    const double game = double(counter - fps.base_frame) / secs;
    // Speed against the console's field rate: 60 game frames a second read 1.00x on NTSC, 25 read
    // 0.50x on PAL.
    const double speed = game / (timers_is_pal() ? 50.0 : 59.94);
    if (!host_front().headless && host_front().window) {
        swap_cadence_stats_t swaps{};
        swap_cadence_stats(1000, 0, &swaps);
        char tail[160];
        std::snprintf(tail, sizeof tail, "  [Game %.0f fps %.2fx] [Present %.1f fps, %u hitch, max %u ms]", game, speed,
                      swaps.fps, swaps.hitches, swaps.max_us / 1000u);
        platform_sdl_window_set_title(host_front().window, host_title_cut(fps.base_title + tail).c_str());
    }
    // Written without a window too, so a headless run still gets its figures.
    std::fprintf(stderr, "[FPS] game: %.1f fps (%.2fx) | frames: %llu\n", game, speed, (unsigned long long)counter);
    std::fflush(stderr);
    fps.base_time = now;
    fps.base_frame = counter;
}

uint32_t guest_ram_peek(uint32_t index, uint32_t count) {
    uint8_t* ram = mem_ram();
    const uint32_t size = mem_ram_size();
    if (!ram || size == 0 || count == 0) return 0;
    // Masking folds mirrored addresses onto RAM and relies on a power-of-two size: with 2 MiB,
    // 0x80001000 becomes 0x1000.
    const uint32_t at = index & (size - 1);
    uint32_t v = 0;
    // Stops at the end of RAM instead of wrapping, leaving the bytes beyond as 0. Bytes 34 12 with
    // count 2 give 0x1234.
    for (uint32_t i = 0; i < count && at + i < size; ++i) v |= uint32_t(ram[at + i]) << (8 * (i % 4));
    return v;
}
