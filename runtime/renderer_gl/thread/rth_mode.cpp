// The render-thread mode: start and stop, the frame boundary that decides whether a
// frame is drawn on the render thread, the syncs that bring the context to the main
// thread, and the two VRAM copies merged page by page at each hand-over.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "core/time/sched.h"
#include "gpu/display/gpu_display.h"
#include "gpu/renderer/renderer.h"
#include "gpu/soft/sw_renderer.h"
#include "gpu/transfer/vram_tracking.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_neighbours.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/present/gl_present_internal.h"
#include "renderer_gl/thread/rth_internal.h"

// Keeps two VRAM copies, the producer's own and a malloc'ed mirror for the render thread, and
// decides which of them the back end points at. While calls are queued the back end works on the
// mirror; a sync closes the batch, takes the context, merges the mirror into the producer's copy
// and points the back end there. Calls then run directly until an eligible frame boundary merges
// the other way and gives the context back. Proxies ask render_thread_caller on each call whether
// to queue, run directly or refuse.
int rth_producer_area[4] = {0, 0, GL_VRAM_W - 1, GL_VRAM_H - 1};
uint64_t rth_frame_base = 0;

namespace {

constexpr uint64_t kRing = 0x2000000;
constexpr size_t kVramBytes = (size_t)GL_VRAM_W * GL_VRAM_H * sizeof(uint16_t);

struct Mode {
    std::atomic<int> active{0};
    std::atomic<int> generation{0};
    // -1 means not read yet; 0 and 1 are settled, so render_thread_set_enabled takes precedence
    // over the environment variable.
    int setting = -1;
    uint16_t* producer_vram = nullptr;
    uint16_t* mirror = nullptr;
    // Pages written on each side since the copies last met. The producer touches render_record
    // only when it holds the context or has no render thread running.
    VramPageRecord producer_record{}, render_record{};
    const char* last_sync = "";
    uint64_t syncs = 0;
    std::atomic<uint64_t> refusals{0};
    std::atomic<bool> warned{false};
} mode;

// The generation this thread started the mode with. Each start raises mode.generation and stores
// it here, so after a first start by thread A (1) and a second by thread B (2), A no longer counts
// as the producer. Before the first start both are 0 and every thread passes.
thread_local int thread_generation = 0;

bool producer_thread() { return thread_generation == mode.generation.load(std::memory_order_relaxed); }

void point_back_end_at(uint16_t* vram) {
    gl.vram = vram;
    sw_renderer_set_vram(vram);
}

void read_draw_area() {
    sw_renderer_get_draw_area(&rth_producer_area[0], &rth_producer_area[1], &rth_producer_area[2],
                              &rth_producer_area[3]);
}

// The producer's part of a sync: the batch closed, everything executed, the context here.
bool acquire(const char* reason) {
    // With the context already here there is nothing to take: a repeated sync neither merges again
    // nor raises the count.
    if (!mode.active.load() || !producer_thread() || render_thread_held_by_caller()) return false;
    rth_close_batch();
    render_thread_acquire_context(reason);
    mode.last_sync = reason;
    ++mode.syncs;
    return true;
}

// The host UI asks to draw over the frame, unless it asks only for what the queued
// present draws anyway.
bool menu_wants_frame() {
    const uint32_t bits = host_menu_render_request();
    if (!(bits & 0x10)) return false;
    // 0x70 leaves the frame to the queued present; 0x30 (no 0x40) and 0x78 (0x08 set) both take it
    // away from the render thread.
    return !((bits & 0x20) && (bits & 0x40) && !(bits & 0x08));
}

bool frame_eligible() {
    return gl.ready && gl_renderer_has_context() && !gpu_display_is_24bit() && !menu_wants_frame();
}

}  // namespace

extern "C" {

int render_thread_active(void) { return mode.active.load(); }

int render_thread_start(int frames_in_flight) {
    if (frames_in_flight <= 0) frames_in_flight = 2;
    if (mode.active.load() || !gl_renderer_has_context() || !gl.ready || !gl.vram) return 0;
    mode.producer_vram = gl.vram;
    mode.mirror = static_cast<uint16_t*>(malloc(kVramBytes));
    if (!mode.mirror) return 0;
    gl_flush_batches();
    glFlush();
    // Pending batches are flushed first, then the mirror starts as an exact copy, which is why
    // both page records can start empty.
    memcpy(mode.mirror, mode.producer_vram, kVramBytes);
    read_draw_area();
    point_back_end_at(mode.mirror);
    mode.producer_record = VramPageRecord{};
    mode.render_record = VramPageRecord{};
    rth_frame_base = host_frame_number();
    // Active before the thread runs, so that the render thread knows itself from the start.
    mode.active.store(1);
    const RenderThreadConfig config = {kRing, frames_in_flight, render_thread_execute, render_thread_gl_context_cb,
                                       nullptr};
    // On failure each step is undone in turn; the back end must leave the mirror before it is
    // freed.
    if (!render_thread_start_queue(&config)) {
        mode.active.store(0);
        point_back_end_at(mode.producer_vram);
        free(mode.mirror);
        mode.mirror = nullptr;
        return 0;
    }
    vram_set_page_record(&mode.producer_record);
    thread_generation = mode.generation.fetch_add(1) + 1;
    gpu_refresh_renderer();
    printf("morvelant: render thread on, %d frames in flight at most\n", frames_in_flight);
    fflush(stdout);
    return 1;
}

void render_thread_stop(void) {
    if (!mode.active.load() || !producer_thread()) return;
    // The sync must come before the queue stops and the mirror is freed, as it executes what is
    // queued and brings the mirror's pages home.
    render_thread_sync("stop");
    render_thread_stop_queue();
    mode.active.store(0);
    vram_set_page_record(nullptr);
    point_back_end_at(mode.producer_vram);
    free(mode.mirror);
    mode.mirror = nullptr;
    gpu_refresh_renderer();
}

void render_thread_set_enabled(int on) { mode.setting = on ? 1 : 0; }

void render_thread_sync(const char* reason) {
    // The reason pointer is kept, not copied, for render_thread_last_sync, so pass a string that
    // lives on, such as a literal.
    if (!acquire(reason ? reason : "?")) return;
    render_thread_merge_vram(mode.producer_vram, mode.mirror);
    point_back_end_at(mode.producer_vram);
}

void render_thread_sync_framework(const char* reason) { render_thread_sync(reason ? reason : "framework"); }

int render_thread_sync_checked(const char* reason) {
    if (render_thread_caller() == RTH_REFUSE) return 0;
    render_thread_sync(reason);
    return 1;
}

void render_thread_merge_vram(uint16_t* destination, const uint16_t* source) {
    gpu_vram_copy_dirty(destination, source, &mode.producer_record, &mode.render_record, 0);
}

void render_thread_frame_boundary(void) {
    if (mode.setting == -1) {
        const char* v = getenv("PSX_RENDER_THREAD");
        // Only the first character counts: "1" and "10" turn the mode on, "on" and an unset
        // variable leave it off.
        mode.setting = v && v[0] == '1' ? 1 : 0;
    }
    if (mode.setting == 0) {
        render_thread_stop();
        return;
    }
    if (!mode.active.load() && !render_thread_start(2)) return;
    if (!producer_thread()) return;
    if (!frame_eligible()) {
        // The main thread keeps the context for the coming frame, so no frame end is queued below;
        // later boundaries try again.
        render_thread_sync("ineligible");
    } else if (render_thread_held_by_caller()) {
        // The merge, the switch to the mirror and the reading of the draw area (which direct calls
        // may have changed) must precede the release, after which the render thread may use all
        // three.
        gpu_vram_copy_dirty(mode.mirror, mode.producer_vram, &mode.producer_record, &mode.render_record, 0);
        point_back_end_at(mode.mirror);
        read_draw_area();
        render_thread_release_context();
    }
    rth_close_batch();
    if (!render_thread_held_by_caller()) render_thread_end_frame();
}

int render_thread_gl_context_cb(void*, int acquire_it) {
    // When the producer makes or drops the context, the page record it set in render_thread_start
    // stays as it is.
    if (render_thread_is_current()) vram_set_page_record(acquire_it ? &mode.render_record : nullptr);
    GlPresenter& p = gl_presenter;
    // Making it current forgets the capability cache and keeps the pacer's interval.
    if (acquire_it) return gl_context_make_current(p.window, p.context);
    glFlush();
    return gl_context_make_current(p.window, nullptr);
}

int render_thread_caller(void) {
    // The render thread runs directly, or the commands it executes would be queued again.
    if (!mode.active.load() || render_thread_is_current()) return RTH_DIRECT;
    if (!producer_thread()) {
        mode.refusals.fetch_add(1);
        if (!mode.warned.exchange(true))
            fprintf(stderr, "morvelant: WARNING: renderer call from another thread ignored while the render thread runs\n");
        return RTH_REFUSE;
    }
    if (render_thread_held_by_caller()) return RTH_DIRECT;
    if (gpu_display_is_24bit()) {
        // This query can itself sync, so a caller must act on the latest answer and not on one
        // taken earlier.
        render_thread_sync("depth24");
        return RTH_DIRECT;
    }
    return RTH_QUEUE;
}

uint64_t render_thread_refusal_count(void) { return mode.refusals.load(); }
const char* render_thread_last_sync(void) { return mode.last_sync; }
uint64_t render_thread_sync_count(void) { return mode.syncs; }

uint32_t render_thread_host_ui_bits(void) { return rth_present.ui_bits; }

// Started at host frame 100 with 5 frames completed, it returns 105.
uint64_t render_thread_frame_number(void) { return rth_frame_base + render_thread_frames_completed(); }

uint64_t render_thread_guest_cycle(void) { return render_thread_is_current() ? rth_present.cycle : sched_now(); }

}  // extern "C"

void rth_sync_taking(uint16_t* vram, const char* reason) {
    if (!mode.active.load() || !producer_thread()) return;
    if (!render_thread_held_by_caller()) {
        acquire(reason);
        // Dropping the record replaces the merge of a normal sync: the pages the render thread
        // wrote belong to the VRAM being replaced.
        mode.render_record = VramPageRecord{};
    }
    mode.producer_vram = vram;
    point_back_end_at(vram);
    mode.producer_record.all = 1;
}

void rth_setting_forget(void) { mode.setting = -1; }
