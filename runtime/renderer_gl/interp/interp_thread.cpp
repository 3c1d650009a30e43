// The presenter thread: start, loop and end.
#include "renderer_gl/interp/interp_thread.h"

#include <epoxy/gl.h>
#include <stdio.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/thread.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/diag/gl_debug.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_mesh_render.h"
#include "renderer_gl/interp/interp_overlay.h"
#include "renderer_gl/interp/interp_pacing.h"
#include "renderer_gl/interp/interp_present.h"
#include "renderer_gl/interp/interp_programs.h"
#include "renderer_gl/interp/interp_records.h"
#include "renderer_gl/interp/interp_slots.h"
#include "renderer_gl/interp/interp_stats.h"
#include "renderer_gl/present/gl_present_internal.h"
#include "renderer_gl/present/gl_swap.h"

namespace {

// Runs the presenter thread from its start to the join. The starter makes a shared context, gives
// the game its own context back and polls ready until the thread answers. Each pass of the loop
// reads the settings under interp_mutex, waits without it, then takes it again to check the
// settings and present. Clearing run asks the thread to finish; it then frees its GL objects while
// its context is still current and sets ended. Only after the join is the context destroyed.
struct Presenter {
    platform_thread* thread = nullptr;
    platform_sdl_gl_context* context = nullptr;
    // ready is 0 until the thread has answered, then 1 or -1. A -1 alone does not mean the thread
    // is gone: it also runs on without the geometry programs, and ended tells the two apart.
    std::atomic<int> run{0}, ready{0}, ended{0};
    // The time and counter values at the last report, from which the next one takes its
    // differences.
    uint64_t report_time = 0, report_captures = 0, report_presents = 0;
} presenter;

double ms(uint64_t ticks, uint64_t freq) { return (double)ticks * 1000.0 / (double)freq; }

void release_gl() {
    // Submit waits on the fence under the lock: it must not see one deleted.
    std::lock_guard<std::mutex> hold(interp_mutex);
    InterpPresenterGl& g = interp_presenter_gl;
    if (g.fence) glDeleteSync(g.fence);
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    // Clears the fence pointer together with the names, so that whoever takes the lock next finds
    // no deleted fence.
    g = InterpPresenterGl{};
}

// One pass of the loop: the schedule, the wait and, under the lock, one present.
bool loop_once(InterpSchedule* schedule, int* applied_interval) {
    InterpState& s = interp_state;
    const uint64_t freq = interp_frequency();
    int interval = 0, diagnostics = 0;
    double rate = 0.0;
    uint64_t generation = 0, phase_period = 0;
    {
        // The settings are copied out so that the long wait below runs without the lock and does
        // not hold up the game's thread.
        std::lock_guard<std::mutex> hold(interp_mutex);
        interval = gl_swap_requested_interval();
        rate = s.target_rate, diagnostics = s.diagnostics;
        generation = s.generation, phase_period = s.phase_period;
    }
    if (interval != *applied_interval) {
        gl_presenter_set_swap_interval(GL_PRESENTER_INTERP, interval);
        *applied_interval = interval;
    }
    // A negative rate gives period 0, which means no paced wait in this pass.
    const uint64_t period = rate < 0.0 ? 0 : interp_present_period(rate, freq);
    const uint64_t deadline = interp_schedule_deadline(schedule, interp_now(), period, generation, phase_period);
    if (period) interp_paced_wait(deadline, freq, period);
    const uint64_t woke = interp_now();
    std::unique_lock<std::mutex> held(interp_mutex);
    const uint64_t locked = interp_now();
    schedule->wake = 0;
    bool presented = false;
    // The settings changed during the wait, so the deadline belongs to an old schedule. This pass
    // presents nothing and the next one reads the new values.
    if (s.generation != generation || s.target_rate != rate) {
        schedule->hold = 0;
    } else if (presenter.run.load() && s.enabled) {
        presented = interp_present_once(held, freq, period, &schedule->next_due, &schedule->wake, &schedule->hold);
        // A hold is tied to the generation it was made in.
        if (schedule->hold) schedule->hold_generation = s.generation;
    }
    if (diagnostics && presented && interp_stats.warmup <= 0) {
        // Without a period there was no deadline to miss. Waking early counts as 0, since the
        // unsigned difference would wrap to a huge value.
        if (period) interp_stats.wake_late.add(woke > deadline ? ms(woke - deadline, freq) : 0.0);
        interp_stats.lock_wait.add(ms(locked - woke, freq));
        // Counted from the moment the lock was taken, so it covers the whole call that presents.
        interp_stats.draw_swap.add(ms(interp_now() - locked, freq));
    }
    if (diagnostics) interp_presenter_report(interp_now(), freq);
    // False only when nothing was presented and no period paced the pass; the caller then sleeps 1
    // ms instead of spinning.
    return presented || period;
}

void thread_main(void*) {
    platform_thread_set_name("psx-gl-interp");
    if (!platform_sdl_gl_make_current(gl_presenter.window, presenter.context)) {
        // ended must be set before ready: the starter stops polling at ready and then reads ended,
        // and in the other order it could take a dead thread for a running one.
        presenter.ended.store(1);
        presenter.ready.store(-1);
        return;
    }
    if (gl_swap_interval_held_off()) gl_presenter_set_swap_interval(GL_PRESENTER_INTERP, 0);
    // Vertex array objects are not shared between contexts, so the presenter needs its own, made
    // on this thread.
    glGenVertexArrays(1, &interp_presenter_gl.vao);
    // Without its programs the geometry method is refused; the blends run either way.
    presenter.ready.store(interp_programs_build() ? 1 : -1);
    InterpSchedule schedule{};
    // Differs from a requested interval of 0 or 1, so the first pass applies either of them.
    int applied = 2;
    {
        std::lock_guard<std::mutex> hold(interp_mutex);
        presenter.report_time = interp_now();
        presenter.report_captures = interp_state.captures, presenter.report_presents = interp_state.presents;
    }
    while (presenter.run.load())
        if (!loop_once(&schedule, &applied)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // These deletions need the presenter's context, so they come before it is released from the
    // thread.
    release_gl();
    interp_programs_release();
    interp_mesh_targets_release();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    platform_sdl_gl_make_current(nullptr, nullptr);
    presenter.ended.store(1);
}

void forget_context() {
    platform_sdl_gl_context_destroy(presenter.context);
    presenter.context = nullptr;
    gl_swap_record_clear(&gl_swap_presenter);
}

}  // namespace

bool interp_presenter_report(unsigned long long now, unsigned long long freq) {
    // A time before the last report is refused first, because the unsigned difference would wrap.
    // At 1000000 ticks a second a report is due after 5000000 ticks.
    if (now < presenter.report_time || now - presenter.report_time < 5 * freq) return false;
    const InterpState& s = interp_state;
    // Captures and presents are given as differences since the last report, the last three counts
    // as they stand.
    const std::string text = interp_report_text(
        interp_stats, (double)(now - presenter.report_time) / (double)freq, s.captures - presenter.report_captures,
        s.presents - presenter.report_presents, s.mode == 2, s.retained_overlay_layers, s.native_snapshots,
        s.intermediate_pictures);
    fputs(text.c_str(), stdout);
    fflush(stdout);
    interp_stats_restart(&interp_stats);
    presenter.report_time = now;
    presenter.report_captures = s.captures, presenter.report_presents = s.presents;
    return true;
}

bool interp_presenter_start(int debug_context) {
    // A thread that has ended but was not joined gives false here and is not started again until
    // interp_presenter_stop has cleared it.
    if (presenter.thread) return !presenter.ended.load();
    const GlPresenter& game = gl_presenter;
    if (!game.window || !game.context) return false;
    char error[256] = "";
    presenter.context = platform_sdl_gl_context_create_shared(game.window, debug_context, error, sizeof error);
    // The driver's messages from the presenter's context are told apart from the game's.
    if (presenter.context && debug_context) gl_debug_output_install(1);
    // Making the context made it current here: the game's goes back.
    gl_context_make_current(game.window, game.context);
    // Tested only after the game's context is current again, so a failure leaves the caller's GL
    // state usable too.
    if (!presenter.context) {
        printf("morvelant: GL frame interpolation context failed: %s\n", error);
        return false;
    }
    // The flags are set before the thread exists: it would leave its loop at once if it found run
    // still 0.
    presenter.run.store(1);
    presenter.ready.store(0);
    presenter.ended.store(0);
    presenter.thread = platform_thread_start(thread_main, nullptr, nullptr);
    // Either answer ends the wait, and the thread gives one on both of its paths.
    if (presenter.thread)
        while (!presenter.ready.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (presenter.thread && !presenter.ended.load()) return true;
    // The window is another context's (EGL lets one hold it) or no thread: nothing stays.
    interp_presenter_stop();
    return false;
}

int interp_presenter_ready(void) { return presenter.ready.load(); }
bool interp_presenter_running(void) { return presenter.thread && !presenter.ended.load(); }

void interp_presenter_stop(void) {
    presenter.run.store(0);
    // The thread takes interp_mutex in its loop and while cleaning up, so joining it with that
    // mutex held would deadlock. Without a thread, as after a failed start, only the context is
    // dropped.
    if (presenter.thread) platform_thread_join(presenter.thread);
    presenter.thread = nullptr;
    if (presenter.context) forget_context();
}

void gl_interp_shutdown(void) {
    interp_frame_stop_worker();
    {
        // The lock ends with this block, before interp_presenter_stop joins a thread that needs
        // it.
        std::lock_guard<std::mutex> hold(interp_mutex);
        // From here on a pass that gets the lock presents nothing, although the thread itself runs
        // until the stop below.
        interp_state.enabled = 0;
        interp_state.target_rate = 0.0;
        interp_frame_reset();
    }
    interp_slots_release(1);
    interp_overlay_release(1);
    interp_records_free();
    interp_presenter_stop();
}
