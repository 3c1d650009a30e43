// Swap records and the slow-swap watch. The records are touched by the thread that
// presents with their context; the held mask, the pacer flag and the counters are read
// by the host and the watchdog, hence atomic.
#include "renderer_gl/present/gl_swap.h"

#include <stdio.h>

#include <atomic>

#include "platform/sdl/sdl_window.h"
#include "renderer_gl/backend/gl_settings.h"

namespace {

// The first value is the watch's own bit in `held`: 1, 2 and 4, so the three can be set and
// cleared independently.
GlSwapWatch watch_game{1, 0, 0, 0}, watch_presenter{2, 0, 0, 0}, watch_renderer{4, 0, 0, 0};
std::atomic<uint32_t> held{0};
// 1 once vsync has been given up. From then on the functions here ask for interval 0 whatever the
// caller wants, until gl_swap_watch_reset.
std::atomic<uint32_t> pacer{0};
std::atomic<uint32_t> slow_gl{0}, slow_sdl{0};
std::atomic<int> requested{1};
// Null until a window is set, which gl_renderer_set_swap_interval takes as "no context yet".
platform_sdl_window* swap_window = nullptr;

int sdl_set(int interval) { return platform_sdl_gl_set_swap_interval(interval); }
int sdl_get(int* interval) {
    *interval = platform_sdl_gl_swap_interval();
    return 1;
}
uint64_t sdl_counter() { return platform_sdl_perf_counter(); }
uint64_t sdl_frequency() { return platform_sdl_perf_frequency(); }

const GlSwapSeam sdl_seam = {sdl_set, sdl_get, platform_sdl_gl_swap, sdl_counter, sdl_frequency, 0};
GlSwapSeam seam = sdl_seam;

// Owes the driver a re-apply of `interval`: the swaps that follow count down from 32 and then try
// again. The bit in `held` lets other threads see this without touching the watch.
void arm(GlSwapWatch* w, int interval) {
    w->pending = 1;
    w->interval = interval;
    w->countdown = 32;
    held.fetch_or(w->mask);
}

void disarm(GlSwapWatch* w) {
    w->pending = 0;
    w->countdown = 0;
    held.fetch_and(~w->mask);
}

// Counts a countdown down; true when it reached 0 (at once when it already was).
bool count_down(int* countdown) {
    if (*countdown > 0) --*countdown;
    return *countdown == 0;
}

}  // namespace

GlSwapRecord gl_swap_game = {"game", &watch_game, 0, 0, 0, 0};
GlSwapRecord gl_swap_presenter = {"presenter", &watch_presenter, 0, 0, 0, 0};

extern "C" {

void gl_swap_set_seam(const GlSwapSeam* s) {
    // The vendor flag describes the driver and not the functions, so it outlives the return to
    // SDL's. A seam passed in brings its own flag.
    const int nvidia = seam.nvidia;
    seam = s ? *s : sdl_seam;
    if (!s) seam.nvidia = nvidia;
}

void gl_swap_set_nvidia(int nvidia) { seam.nvidia = nvidia != 0; }

void gl_swap_set_window(platform_sdl_window* window) { swap_window = window; }

int gl_swap_apply(GlSwapRecord* r, int interval) {
    const bool paced = pacer.load() != 0;
    const int used = paced ? 0 : interval;
    int ok = seam.set_interval(used);
    // A driver may lack adaptive vsync, the negative intervals, so plain vsync is tried in its
    // place.
    if (!ok && used < 0) ok = seam.set_interval(1);
    if (!ok) printf("morvelant: GL %s rejected swap interval %d (%s)\n", r->name, used, platform_sdl_error());
    int read = 0;
    r->read_valid = seam.get_interval(&read) != 0;
    r->interval_read = read;
    // While pacing, a 0 read back from the driver is the proof that counts. Without it
    // gl_swap_and_watch applies 0 again after 32 swaps.
    if (paced && r->read_valid && read == 0) {
        r->zero_confirmed = 1;
        r->reapply_countdown = 0;
    } else {
        r->zero_confirmed = 0;
        r->reapply_countdown = paced ? 32 : 0;
    }
    // A watch already pending is settled here: cleared when the driver reports the wanted
    // interval, otherwise armed for another 32 swaps. Without a pending watch a mismatch does not
    // start one.
    if (r->watch->pending) {
        if (!r->read_valid || read != used)
            arm(r->watch, used);
        else
            disarm(r->watch);
    }
    if (!ok || !r->read_valid) return 0;
    printf("morvelant: GL %s swap interval %d (requested %d)\n", r->name, read, used);
    return 1;
}

void gl_swap_and_watch(GlSwapRecord* r, uint64_t* after_out) {
    GlSwapWatch* w = r->watch;
    if (pacer.load()) {
        // An interval owed from before the pacer is replaced by 0, so the retry cannot turn vsync
        // back on.
        if (w->pending) w->interval = 0;
        if ((!r->zero_confirmed || w->pending) && count_down(&r->reapply_countdown)) gl_swap_apply(r, 0);
    } else if (w->pending && count_down(&w->countdown)) {
        gl_swap_apply(r, w->interval);
    }
    // A swap is timed only when a long wait would mean something: no re-apply is owed, the
    // interval is not known to be 0, and the driver is NVIDIA's.
    const bool measure = !w->pending && !(r->read_valid && r->interval_read == 0) && seam.nvidia;
    const uint64_t before = measure ? seam.counter() : 0;
    seam.swap(swap_window);
    uint64_t after = 0;
    if (measure || after_out) after = seam.counter();
    if (after_out) *after_out = after;
    // Slow means over a quarter of a second: at 1,000,000,000 ticks a second, more than
    // 250,000,000. A counter that ran backwards is ignored, as the unsigned difference would be
    // huge.
    if (!measure || after < before || after - before <= seam.frequency() / 4) return;
    int f = 0;
    if (!seam.get_interval(&f) || f == 0) return;
    // The first two slow swaps are just counted and the third acts. Both GL presenters share the
    // count. Once the pacer is on, a slow swap is acted on without counting.
    if (!pacer.load() && slow_gl.fetch_add(1) + 1 < 3) return;
    const int applied = gl_swap_apply(r, 0);
    int now = -1;
    const int read = seam.get_interval(&now);
    if (applied && read && now == 0) {
        r->zero_confirmed = 1;
        // The exchange lets the message appear once, even if both presenters get here.
        if (pacer.exchange(1) == 0)
            fprintf(stderr, "morvelant: repeated slow NVIDIA GL swaps; using the wall-clock pacer for this session\n");
        return;
    }
    // If the driver still reports the old interval, nothing changed and there is nothing to
    // repair. Otherwise vsync is in an unclear state, so the old interval is put back. Arming
    // first matters: gl_swap_apply settles only a pending watch, and clears this one if the
    // interval reads back right.
    if (pacer.load() || (read && now == f)) return;
    arm(w, f);
    gl_swap_apply(r, f);
}

static GlSwapRecord* presenter_record(int presenter) {
    return presenter == GL_PRESENTER_INTERP ? &gl_swap_presenter : &gl_swap_game;
}

uint64_t gl_presenter_swap(int presenter) {
    uint64_t after = 0;
    gl_swap_and_watch(presenter_record(presenter), &after);
    return after;
}

int gl_presenter_set_swap_interval(int presenter, int interval) {
    return gl_swap_apply(presenter_record(presenter), interval);
}

void gl_apply_swap_interval(platform_sdl_renderer* renderer, int interval) {
    if (!renderer) return;
    const bool paced = pacer.load() != 0;
    const int used = paced ? 0 : interval;
    // In the ordinary case the value is set without being checked. Read-back is used once a retry
    // is owed or the pacer is on.
    if (!watch_renderer.pending && !paced) {
        platform_sdl_renderer_set_vsync(renderer, used);
        return;
    }
    // Reading first avoids a needless set. After a set, the renderer must also report the value
    // before the watch is cleared.
    if (platform_sdl_renderer_vsync(renderer) == used ||
        (platform_sdl_renderer_set_vsync(renderer, used) && platform_sdl_renderer_vsync(renderer) == used))
        disarm(&watch_renderer);
    else
        arm(&watch_renderer, used);
}

// The SDL renderer's counterpart of gl_swap_and_watch. The caller measures the time and passes the
// verdict in `slow`, which is ignored while a re-apply is owed or the pacer runs.
void gl_renderer_vsync_watch(platform_sdl_renderer* renderer, int slow) {
    if (!renderer) return;
    GlSwapWatch* w = &watch_renderer;
    if (pacer.load()) {
        if (w->pending && count_down(&w->countdown)) gl_apply_swap_interval(renderer, 0);
        return;
    }
    if (w->pending) {
        if (count_down(&w->countdown)) gl_apply_swap_interval(renderer, w->interval);
        return;
    }
    if (!slow) return;
    const int old = platform_sdl_renderer_vsync(renderer);
    if (old <= 0) return;
    // As with GL, the third slow swap acts, but on a separate count. If vsync then reads back as 0
    // the pacer takes over. If it is unchanged nothing is done, and on another value the old one
    // is restored under a pending watch.
    if (slow_sdl.fetch_add(1) + 1 < 3) return;
    const int set = platform_sdl_renderer_set_vsync(renderer, 0);
    const int now = platform_sdl_renderer_vsync(renderer);
    if (set && now == 0) {
        pacer.store(1);
        return;
    }
    if (now == old) return;
    arm(w, old);
    gl_apply_swap_interval(renderer, old);
}

void gl_swap_record_clear(GlSwapRecord* r) {
    r->zero_confirmed = 0;
    r->reapply_countdown = 0;
    disarm(r->watch);
}

// Kind 2 asks about the two GL contexts and kind 1 about the SDL renderer; other kinds have no
// watch.
int gl_swap_recheck_pending(int kind) {
    if (kind == 2) return watch_game.pending || watch_presenter.pending;
    if (kind == 1) return watch_renderer.pending;
    return 0;
}

int gl_swap_interval_held_off(void) { return pacer.load() != 0; }

uint32_t gl_slow_swap_count(void) { return slow_gl.load() + slow_sdl.load(); }

uint32_t gl_swap_held_mask(void) { return held.load(); }

// Clears the counts, the pacer and the watches but sends nothing to the driver, so a vsync turned
// off earlier stays off until an interval is applied again.
void gl_swap_watch_reset(void) {
    slow_gl.store(0);
    slow_sdl.store(0);
    pacer.store(0);
    disarm(&watch_game);
    disarm(&watch_presenter);
    disarm(&watch_renderer);
}

int gl_renderer_set_swap_interval(int interval) {
    if (!gl_render_sync("gl_renderer_set_swap_interval")) return 0;
    // Stored before it is applied, so gl_swap_requested_interval reports what was asked even when
    // the pacer or the driver holds another value.
    requested.exchange(interval);
    // Before the context exists the interval is only remembered; context creation applies it.
    return swap_window ? gl_swap_apply(&gl_swap_game, interval) : 1;
}

int gl_swap_requested_interval(void) { return requested.load(); }

}  // extern "C"
