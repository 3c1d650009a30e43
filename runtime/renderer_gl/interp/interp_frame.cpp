// Submit, commit, the renderer's own presents, resets and suspends of frame interpolation.
#include "renderer_gl/interp/interp_frame.h"

#include <epoxy/gl.h>

#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "core/time/sched.h"
#include "platform/sdl/sdl_gl.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/draw/gl_prim_meta.h"
#include "renderer_gl/enhance/gl_zones.h"
#include "renderer_gl/interp/interp_match.h"
#include "renderer_gl/interp/interp_mesh.h"
#include "renderer_gl/interp/interp_present.h"
#include "renderer_gl/interp/interp_records.h"
#include "renderer_gl/interp/interp_slots.h"
#include "renderer_gl/interp/interp_stats.h"
#include "renderer_gl/interp/interp_vram_writes.h"
#include "renderer_gl/present/gl_capture_bands.h"
#include "renderer_gl/present/gl_shown.h"

// Ties the steps of a capture together: submit picks a slot under the lock, copies the frame
// without it, then locks again and commits, either at once or through the matching worker. The
// generation shows whether a reset came in between. Since the capture width starts at 0 and submit
// refuses a width of 0 or less, the first frame always takes the new-size path.
InterpState interp_state = [] {
    InterpState s{};
    s.capture_kind = -1;
    s.frame_interval = 1;
    return s;
}();
// The matching worker takes this mutex to commit, and counts as busy until it has. Never call
// interp_frame_wait_idle while holding it: both threads would wait for each other.
std::mutex interp_mutex;

namespace {

interp_clock_fn clock_now = nullptr, clock_frequency = nullptr;
// Atomic so that interp_suspend_source can read without the lock. The two combined are kept in
// interp_state.suspended.
std::atomic<int> suspend_sources[2];

uint64_t clamp(uint64_t v, uint64_t lo, uint64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The slot that holds neither of the two newest captures.
int next_slot(const InterpState& s) {
    // Slots are 0, 1 and 2, which add up to 3, so taking away the two in use leaves the free one:
    // newest 2 and previous 0 give 1. This needs the two to differ, which commits keep true by
    // filling only the slot chosen here.
    if (s.history_count == 0) return 0;
    if (s.history_count == 1) return s.newest == 0 ? 1 : 0;
    return 3 - s.newest - s.previous;
}

bool capturing(const InterpState& s) { return s.enabled && !s.suspended; }

// The slot's old band goes back to its target first; a wide target's surface, when the
// capture is to read it, is resolved by the copy itself.
bool capture(int slot, unsigned framebuffer, int x, int y, int width, int height, int kind, int scene_index,
             int scale) {
    if (!gl_capture_band_restore(slot)) return false;
    if (kind == 1) gl_mark_captured_rows(framebuffer, y, height);
    // Without a multisampled surface the copy reads the framebuffer that was passed in.
    const GLuint surface = scene_index >= 0 ? gl_wide_msaa_framebuffer(scene_index) : 0;
    const InterpState& s = interp_state;
    const int with_depth = s.mode == 2 && gl_settings.ssao && gl.geometry_correction;
    if (!interp_slot_copy(slot, surface ? surface : framebuffer, x * scale, y * scale, width * scale,
                          height * scale, with_depth, scene_index >= 0))
        return false;
    // Nonzero from the check counts as success. For other captures the same check in submit, after
    // the fence, is enough.
    return scene_index < 0 || gl_check_error_context_lost() != 0;
}

// The fence the presenter waits on before it draws from the slot; glFinish stands in
// when none can be made.
void fence_slot(InterpSlot& slot) {
    slot.copy_fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // The presenter waits from another context, and a fence still sitting in this one's command
    // queue might never signal; the flush sends it off.
    if (slot.copy_fence)
        glFlush();
    else
        glFinish();
}

}  // namespace

void interp_set_clock(interp_clock_fn now, interp_clock_fn frequency) {
    clock_now = now;
    clock_frequency = frequency;
}
uint64_t interp_now(void) { return clock_now ? clock_now() : platform_sdl_perf_counter(); }
uint64_t interp_frequency(void) { return clock_frequency ? clock_frequency() : platform_sdl_perf_frequency(); }

// The caller holds interp_mutex. Slot pictures stay in place; a history_count of 0 is what makes
// them unused. The new generation makes the worker drop a job it has not yet committed. The mode,
// the on/off state and retry_after survive.
void interp_frame_reset(void) {
    InterpState& s = interp_state;
    s.history_count = s.newest = s.previous = 0;
    s.capture_width = s.capture_height = 0;
    s.capture_kind = -1;
    s.capture_aspect43 = s.capture_linear = s.capture_scale = 0;
    s.newest_cycle = s.newest_time = s.newest_commit_time = s.commit_latency = 0;
    s.frame_interval = 1;
    s.main_present_pending = 0;
    s.presented_cycle = 0;
    interp_records_drop();  // bumps the generation
    ++s.resets;
}

// After every VRAM write, upload or copy, on the drawing thread.
extern "C" void interp_frame_note_vram_write(int x, int y, int width, int height) {
    vram_write_table_note(&interp_vram_writes, x, y, width, height);
}

void interp_frame_reset_locked(void) {
    // Must come before the lock, since the worker needs the mutex to become idle.
    interp_frame_wait_idle();
    std::lock_guard<std::mutex> hold(interp_mutex);
    interp_frame_reset();
}

// Does not wait for the worker: when the history is emptied, the changed generation is enough to
// have a running job dropped.
void interp_frame_configure(int enabled, int mode, double target_rate, double display_hz) {
    mode = mode == 1 || mode == 2 ? mode : 0;
    const char* diag = getenv("PSX_GL_INTERP_DIAG");
    std::lock_guard<std::mutex> hold(interp_mutex);
    InterpState& s = interp_state;
    // Unset, empty and "0" all leave diagnostics off.
    s.diagnostics = diag && diag[0] && strcmp(diag, "0") != 0;
    if (s.enabled != (enabled != 0) || s.mode != mode) interp_frame_reset();
    s.display_hz = display_hz;
    s.enabled = enabled != 0;
    s.target_rate = s.enabled ? target_rate : 0.0;
    s.mode = mode;
}

void interp_set_suspend_source(int source, int on) {
    std::atomic<int>& word = suspend_sources[source ? 1 : 0];
    // An unchanged source returns before the wait, so repeated calls cost little.
    if (word.load() == (on != 0)) return;
    interp_frame_wait_idle();
    std::lock_guard<std::mutex> hold(interp_mutex);
    word.store(on != 0);
    const int now = suspend_sources[0].load() || suspend_sources[1].load();
    // Only a change of the combined state empties the history. With source 0 already on, turning
    // source 1 on or off resets nothing; clearing the last one does.
    if (now != interp_state.suspended) interp_frame_reset();
    interp_state.suspended = now;
}

int interp_suspend_source(int source) { return suspend_sources[source ? 1 : 0].load(); }

// The caller holds interp_mutex: submit when it commits directly, the worker's finish otherwise.
// `time` is when the frame was submitted, not when this runs.
void interp_frame_commit(int slot, int scale, int filter_linear, int aspect43, int kind, uint64_t time,
                         uint64_t cycle) {
    InterpState& s = interp_state;
    const uint64_t now = interp_now(), freq = interp_frequency();
    // The gap between two captures, held between 1/240 and 1/10 of a second. At 1,000,000 ticks a
    // second a gap of 16,667 stays, while a pause of 500,000 counts as 100,000. A time that did
    // not advance leaves the interval alone.
    if (s.history_count > 0 && s.newest_time && s.newest_time < time)
        s.frame_interval = clamp(time - s.newest_time, freq / 240, freq / 10);
    // Ticks from submit to commit, at most a tenth of a second, and 0 if the clock did not
    // advance.
    const uint64_t latency = now > time ? (now - time < freq / 10 ? now - time : freq / 10) : 0;
    // A running average in which the new value weighs a quarter; the 2 rounds to nearest. A
    // latency of 800 after an average of 400 gives 2002 / 4 = 500. The first capture sets it
    // directly.
    s.commit_latency = s.history_count > 0 ? (latency + 3 * s.commit_latency + 2) / 4 : latency;
    s.newest_time = time;
    s.newest_commit_time = now;
    if (s.history_count > 0) {
        // Must run before `newest` takes the new slot, or both would name the same one.
        s.previous = s.newest;
        s.history_count = 2;
    } else {
        s.history_count = 1;
    }
    s.newest = slot;
    ++s.captures;
    s.capture_kind = kind;
    s.newest_cycle = cycle;
    s.capture_scale = scale;
    s.capture_linear = filter_linear;
    s.capture_aspect43 = aspect43;
}

// Returns 1 when the presenter takes over showing the frame and 0 when the renderer must present
// it itself. A 0 does not mean the frame was refused: the first capture after a reset is committed
// as history and still returns 0.
int interp_frame_submit(unsigned framebuffer, int x, int y, int width, int height, int filter_linear, int aspect43,
                        int kind, int scene_index) {
    InterpState& s = interp_state;
    {
        std::lock_guard<std::mutex> hold(interp_mutex);
        if (!capturing(s) || !framebuffer || width <= 0 || height <= 0) return 0;
    }
    // Read before any waiting, so the latency worked out in commit covers matching and copying
    // too.
    const uint64_t time = interp_now();
    if (time < s.retry_after) return 0;
    const bool geometry = s.mode == 2, async = geometry && interp_match_running();
    // The last job must have committed or been dropped first, or next_slot would choose from a
    // history about to change.
    interp_frame_wait_idle();
    DrawRecording* recording = nullptr;
    if (async) {
        recording = interp_mesh_take(framebuffer, y, width, height);
    } else if (geometry) {
        // No matching worker: the frame's mesh is matched now.
        const uint64_t start = s.diagnostics ? interp_now() : 0;
        interp_mesh_build_inline(framebuffer, y, width, height);
        if (s.diagnostics)
            interp_stats.matching.add((double)(interp_now() - start) * 1000.0 / (double)interp_frequency());
    }
    const uint64_t cycle = sched_now();
    const int scale = gl.scale > 0 ? gl.scale : 1;
    const int sw = width * scale, sh = height * scale;
    int slot = 0;
    uint64_t generation = 0;
    bool posted = false;
    {
        std::lock_guard<std::mutex> hold(interp_mutex);
        // Sizes are compared in scaled pixels, so a new scale alone also starts over: 320x240 goes
        // from 640x480 at scale 2 to 1280x960 at scale 4. A changed filter does not.
        if (sw == s.capture_width && sh == s.capture_height && kind == s.capture_kind && aspect43 == s.capture_aspect43) {
            slot = next_slot(s);
        } else {
            // A new picture size or kind: the history no longer matches.
            interp_frame_reset();
            s.present_cost = s.phase_period = 0;
            // Written after the reset, which clears them; otherwise the next frame would mismatch
            // again. `slot` stays 0, the choice for an empty history.
            s.capture_width = sw, s.capture_height = sh;
            s.capture_kind = kind, s.capture_aspect43 = aspect43;
        }
        // Read after a possible reset and compared again once the unlocked copy is done.
        generation = s.generation;
        if (recording) {
            MatchJob job{};
            job.recording = recording;
            interp_mesh_prev_snapshot(recording, width, height, &job.snapshot);
            job.time = time, job.cycle = cycle, job.generation = generation;
            job.framebuffer = framebuffer;
            job.y = y, job.height = height, job.filter_linear = filter_linear, job.aspect43 = aspect43;
            job.slot = slot, job.scale = scale, job.kind = kind;
            // Posted before the copy so that matching and copying overlap. From here on each path
            // must give a verdict, or the worker stays busy and the next wait never ends.
            interp_match_post(job);
            posted = true;
        }
    }
    // The copy runs unlocked: the presenter keeps drawing from the other two slots.
    bool copied = capture(slot, framebuffer, x, y, width, height, kind, scene_index, scale);
    if (copied) {
        InterpSlot& target = interp_slots[slot];
        target.glow_result[0] = 0, target.glow_result[1] = -1;
        target.cycle = cycle;
        gl_prim_meta_camera(target.camera);
        target.filter_linear = filter_linear != 0;
        // Fenced after the last copy command, so that the presenter's wait covers the whole copy.
        fence_slot(target);
        copied = gl_check_error_context_lost() != 0;
        if (copied) shown_log_drawn(target.framebuffer, 0, 0, sw, sh);
    }
    // A capture of a wide target's surface holds rows the target never got.
    if (copied && scene_index >= 0) copied = interp_slot_take_band(slot, scene_index, y, height) != 0;
    std::unique_lock<std::mutex> hold(interp_mutex);
    // A reset, a suspend or switching off may have come during the copy; the slot then no longer
    // belongs to the current history.
    if (copied && generation == s.generation && capturing(s)) {
        s.retry_after = 0;
        // The presenter's draws from the older slots come before the game's next ones.
        if (interp_presenter_gl.fence) gl_zone_wait_fence(0, interp_presenter_gl.fence);
        const uint64_t locked = s.diagnostics ? interp_now() : 0;
        // Keeps this recording marked in use until the next kept capture replaces it; null only
        // releases the last one.
        interp_match_hold(posted ? recording : nullptr);
        int taken = 0;
        if (posted) {
            // The worker commits once its match is done.
            taken = s.history_count > 1;
            // The worker may wake now but cannot commit before this function releases
            // interp_mutex, so the fields below are set first.
            interp_match_verdict(MATCH_KEEP);
        } else {
            // A frame without a recording has nothing to match: it falls back and commits now.
            if (geometry) interp_mesh_publish(framebuffer, y, height);
            interp_frame_commit(slot, scale, filter_linear, aspect43, kind, time, cycle);
            // Counted after the commit, so the second capture after a reset is already taken. The
            // posted path counts before the worker commits and takes over from the third.
            taken = s.history_count > 1;
        }
        if (!taken) {
            s.main_present_cycle = cycle;
            s.main_present_pending = 1;
        }
        // How long a capture keeps the presenter waiting.
        if (s.diagnostics)
            interp_stats.capture_lock.add((double)(interp_now() - locked) * 1000.0 / (double)interp_frequency());
        return taken;
    }
    interp_records.current_mesh = nullptr;
    // Lets the worker finish, so that the wait below can end.
    if (posted) interp_match_verdict(MATCH_DROP);
    if (!copied) {
        // Captures wait a second after a GL failure; the renderer presents meanwhile.
        s.retry_after = interp_now() + interp_frequency();
        interp_frame_reset();
    }
    // The worker's finish needs this mutex, so it is released before waiting.
    hold.unlock();
    if (posted) {
        interp_frame_wait_idle();
        // Cleared only when the worker is idle, as it uses the recording until then.
        recording->in_use = 0;
    }
    return 0;
}

void interp_frame_presented(int window_width, int window_height) {
    InterpState& s = interp_state;
    std::lock_guard<std::mutex> hold(interp_mutex);
    if (!s.enabled) return;
    s.last_swap_time = interp_now();
    // Each swap updates the time, but the cycle and window size change only for a frame that
    // submit left to the renderer. A reset in between clears the mark.
    if (!s.main_present_pending) return;
    s.presented_cycle = s.main_present_cycle;
    s.presented_width = window_width, s.presented_height = window_height;
    s.main_present_pending = 0;
}
