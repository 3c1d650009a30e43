// Read-outs, pictures, snapshots and the shown-frame records. Every function that reads
// GL state or renderer rings first passes the sync seam with its own name.
#include "renderer_gl/diag/gl_diag.h"

#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <vector>

#include "platform/sdl/sdl_gl.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_coherency.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/thread/render_thread.h"

namespace {

// Checks the ready flag as well as the context, as either can be missing when a debug command
// arrives.
bool backend_live() { return gl.ready && gl_renderer_has_context(); }

// Run before a read-back, so that work still queued is part of what is read.
void flush_all() {
    gl_flush_batches();
    gl_upload_pending_rects();
}

// Expects a rectangle already checked against the VRAM size and room for w * h values. It leaves
// framebuffer 0 bound, so a caller needing another binding must set it again.
void read_native(int x, int y, int w, int h, uint16_t* out) {
    glBindFramebuffer(GL_FRAMEBUFFER, gl.native_fbo);
    // With a pack buffer bound, GL would take `out` as an offset into that buffer instead of an
    // address.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // Rows are packed without padding: at w = 3 a row has 6 bytes, which the default alignment of
    // 4 would stretch to 8 and so overrun `out`.
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    glReadPixels(x, y, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, out);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// One snapshot slot shared by the askers and the presenter, all under `lock`. It goes from idle to
// requested, taking, taken and back to idle. `capsule` tells which entry asked, and `queued` is
// the width of a request waiting for a cancelled one to end.
struct Snapshot {
    std::mutex lock;
    int state = GL_SNAP_IDLE, width = 0, capsule = 0, cancel_pending = 0, queued = 0;
    // The taken values describe `pixels`; handed_frame changes only when a picture is really
    // copied out, so it keeps naming the last one delivered.
    int taken_w = 0, taken_h = 0, taken_frame = 0, handed_frame = 0;
    std::vector<uint8_t> pixels;
} snap;

// Needs snap.lock held. The slot turns idle before the size check, so a failed take cannot be
// repeated with a larger buffer. A 640 x 360 picture needs 691200 bytes.
int take_locked(uint8_t* buffer, int length, int* width, int* height) {
    if (snap.state != GL_SNAP_TAKEN) return 0;
    snap.state = GL_SNAP_IDLE;
    const long long need = (long long)snap.taken_w * snap.taken_h * 3;
    if (length < need) return 0;  // a picture that does not fit is dropped
    memcpy(buffer, snap.pixels.data(), (size_t)need);
    *width = snap.taken_w;
    *height = snap.taken_h;
    snap.handed_frame = snap.taken_frame;
    return 1;
}

// Needs snap.lock held. A picture being taken belongs to the presenter until gl_snap_finish, so it
// is only marked for dropping; in the other states the slot is idle at once.
void cancel_locked() {
    snap.queued = 0;
    if (snap.state == GL_SNAP_TAKING)
        snap.cancel_pending = 1;
    else
        snap.state = GL_SNAP_IDLE;
}

constexpr int kShownRing = 4096;
// `write` and `read` only grow while a log runs; their difference is the number of waiting records
// and the remainder by 4096 is the slot, so record 5000 lies in slot 904.
struct ShownLog {
    std::mutex lock;
    GlShownRecord ring[kShownRing];
    uint64_t write = 0, read = 0, lost = 0, generation = 0;
    uint32_t next_index = 0;
    int enabled = 0;
    uint64_t base = 0, period = 0, start = 0;
} shown_log;
// Lets the presenter skip the mutex while no log runs; `enabled`, read under the lock, has the
// final word.
int shown_log_on = 0;

// A full ring keeps what the reader has not taken yet: the new record is the one lost.
void note_locked(const GlShownRecord& record) {
    if (shown_log.write - shown_log.read >= kShownRing) {
        ++shown_log.lost;
        return;
    }
    shown_log.ring[shown_log.write++ % kShownRing] = record;
}

// The replay script's lock stands in for the interpolation lock (no thread here).
struct ShownScript {
    std::mutex lock;
    std::vector<GlShownRecord> records;
    size_t position = 0;
    uint64_t progress[4] = {};
    int64_t a = 0, b = 0;
} script;

// The script's frame of a guest cycle: 0 before its start or without a frame length.
uint32_t script_frame_locked(uint64_t cycle) {
    const uint64_t start = (uint64_t)script.a, period = (uint64_t)script.b;
    // The signed values are tested here because the casts above would turn a negative start into a
    // huge one; a zero period would divide by zero. With a = 1000 and b = 500, cycle 2600 gives
    // frame 3.
    if (script.a < 0 || script.b <= 0 || cycle <= start) return 0;
    return (uint32_t)((cycle - start) / period);
}

// Times are in performance-counter ticks. `any` tells that `last` holds a real time, so the first
// frame yields no gap.
struct ShownCounts {
    std::mutex lock;
    int counting = 0;
    uint64_t frames = 0, interpolated = 0, largest_gap = 0, last = 0;
    bool any = false;
} counts;

}  // namespace

extern "C" {

int gl_renderer_fbo_peek(int x, int y, int w, int h, uint16_t* out) {
    if (!gl_render_sync("gl_renderer_fbo_peek")) return 0;
    if (!backend_live() || !out || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > GL_VRAM_W || y + h > GL_VRAM_H)
        return 0;
    flush_all();
    // The rectangle joins gl.drawn before the resolve, and its corners are inclusive: x = 10 with
    // w = 4 covers 10 to 13.
    gl_dirty_rect_union(&gl.drawn, x, y, x + w - 1, y + h - 1);
    gl_vram_resolve_native();
    gl_coh_log(GL_COH_DEBUG_READ, x, y, x + w - 1, y + h - 1);
    read_native(x, y, w, h, out);
    return 1;
}

// Compares the whole native image with the CPU copy in gl.vram, pixel by pixel. Each output
// pointer may be null.
int gl_renderer_vram_diff(uint32_t* count, int* bounds, int* positions, uint16_t* values) {
    if (!gl_render_sync("gl_renderer_vram_diff")) return 0;
    if (!backend_live() || !gl.vram) return 0;
    std::vector<uint16_t> native;
    // A failed allocation must not leave as an exception through the C interface, so it becomes
    // the "nothing compared" result.
    try {
        native.resize((size_t)GL_VRAM_W * GL_VRAM_H);
    } catch (...) {
        return 0;
    }
    flush_all();
    gl_dirty_rect_union(&gl.drawn, 0, 0, GL_VRAM_W - 1, GL_VRAM_H - 1);
    gl_vram_resolve_native();
    gl_coh_log(GL_COH_COMPARE, 0, 0, GL_VRAM_W - 1, GL_VRAM_H - 1);
    read_native(0, 0, GL_VRAM_W, GL_VRAM_H, native.data());
    uint32_t differing = 0;
    // The box starts inside out so that the first differing pixel sets all four sides; with no
    // difference the caller gets these start values, whose maximum is below the minimum.
    int box[4] = {GL_VRAM_W, GL_VRAM_H, -1, -1}, samples = 0;
    for (int y = 0; y < GL_VRAM_H; ++y)
        for (int x = 0; x < GL_VRAM_W; ++x) {
            const size_t i = (size_t)y * GL_VRAM_W + x;
            if (native[i] == gl.vram[i]) continue;
            ++differing;
            if (x < box[0]) box[0] = x;
            if (y < box[1]) box[1] = y;
            if (x > box[2]) box[2] = x;
            if (y > box[3]) box[3] = y;
            // Spreads the samples over the differences: the 1st, 978th, 1955th and so on up to the
            // 6840th, rather than eight neighbours.
            if (samples < 8 && differing % 977 == 1) {
                if (positions) positions[samples * 2] = x, positions[samples * 2 + 1] = y;
                if (values) values[samples * 2] = native[i], values[samples * 2 + 1] = gl.vram[i];
                ++samples;
            }
        }
    if (count) *count = differing;
    if (bounds) memcpy(bounds, box, sizeof box);
    // The added 1 keeps a comparison without samples apart from 0, which means failure.
    return samples + 1;
}

void gl_renderer_flush_cpu_uploads(void) {
    if (!gl_render_sync("gl_renderer_flush_cpu_uploads")) return;
    if (gl.ready) flush_all();
}

void gl_renderer_sync_cpu(void) {
    if (!gl_render_sync("gl_renderer_sync_cpu")) return;
    gl_sync_cpu_vram();
}

// No per-frame timing history is kept: every kind reads zeros.
int gl_renderer_perf_aggregate(int kind, double* out18) {
    (void)kind;
    if (!gl_render_sync("gl_renderer_perf_aggregate")) return 0;
    if (out18) memset(out18, 0, 18 * sizeof(double));
    return 0;
}

// Returns a texture the caller owns and gives back through gl_renderer_picture_free, or 0 when
// refused. The previous 2D binding is restored so that the renderer's own state still holds.
unsigned gl_renderer_picture(const uint8_t* rgb, int width, int height) {
    if (!gl_render_sync("gl_renderer_picture")) return 0;
    if (!rgb || width < 1 || width > 4096 || height < 1 || height > 4096 || !gl_renderer_has_context()) return 0;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // RGB rows are tightly packed: a width of 5 gives 15 bytes, which an alignment of 4 would read
    // as 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The default minifying filter expects mipmaps, and with only level 0 present the texture
    // would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, (GLuint)previous);
    return texture;
}

void gl_renderer_picture_free(unsigned texture) {
    if (!gl_render_sync("gl_renderer_picture_free")) return;
    if (texture && gl_renderer_has_context()) gl_delete_textures(1, &texture);
}

int gl_renderer_snap_shown(int width) {
    if (!gl_render_sync("gl_renderer_snap_shown")) return 0;
    if (width < 64 || width > 3840) return 0;
    std::lock_guard<std::mutex> hold(snap.lock);
    // A picture taken but not yet collected gives way to the new request.
    if (snap.state == GL_SNAP_IDLE || snap.state == GL_SNAP_TAKEN) {
        snap.width = width;
        snap.capsule = 0;
        snap.state = GL_SNAP_REQUESTED;
        return 1;
    }
    // A cancelled capsule picture still occupies the slot, so one plain request may wait behind
    // it; gl_snap_finish turns it into the next request.
    if (snap.state == GL_SNAP_TAKING && snap.capsule && snap.cancel_pending && !snap.queued) {
        snap.queued = width;
        return 1;
    }
    return 0;
}

void gl_renderer_snap_cancel(void) {
    if (!gl_render_sync("gl_renderer_snap_cancel")) return;
    std::lock_guard<std::mutex> hold(snap.lock);
    cancel_locked();
}

int gl_renderer_snap_taken(uint8_t* buffer, int length, int* width, int* height) {
    if (!gl_render_sync("gl_renderer_snap_taken")) return 0;
    if (!buffer || !width || !height) return 0;
    std::lock_guard<std::mutex> hold(snap.lock);
    return take_locked(buffer, length, width, height);
}

// Unlike the plain entry it does not pass the sync seam, and it needs an idle slot: it never
// displaces another request or an uncollected picture.
int gl_renderer_snap_shown_capsule(int width) {
    if (width < 64 || width > 3840) return 0;
    std::lock_guard<std::mutex> hold(snap.lock);
    if (snap.state != GL_SNAP_IDLE) return 0;
    snap.width = width;
    snap.capsule = 1;
    snap.state = GL_SNAP_REQUESTED;
    return 1;
}

int gl_renderer_snap_taken_capsule(uint8_t* buffer, int length, int* width, int* height, int cancel) {
    if (!buffer || !width || !height) return 0;
    std::lock_guard<std::mutex> hold(snap.lock);
    // A finished picture is handed over even when `cancel` is set; the cancel only concerns one
    // that is not ready.
    if (snap.state == GL_SNAP_TAKEN) return take_locked(buffer, length, width, height);
    if (cancel) cancel_locked();
    return 0;
}

int gl_renderer_snap_frame(void) {
    std::lock_guard<std::mutex> hold(snap.lock);
    return snap.handed_frame;
}

// Each non-zero return must be followed by gl_snap_finish, also on failure, as nothing else leaves
// the taking state.
int gl_snap_begin(void) {
    std::lock_guard<std::mutex> hold(snap.lock);
    if (snap.state != GL_SNAP_REQUESTED) return 0;
    snap.state = GL_SNAP_TAKING;
    return snap.width;
}

void gl_snap_finish(const uint8_t* rgb, int width, int height, int frame) {
    std::lock_guard<std::mutex> hold(snap.lock);
    if (snap.state != GL_SNAP_TAKING) return;
    // A missing picture and a cancelled one end alike, with nothing to collect.
    if (!rgb || width < 1 || height < 1 || snap.cancel_pending) {
        snap.state = GL_SNAP_IDLE;
    } else {
        snap.pixels.assign(rgb, rgb + (size_t)width * height * 3);
        snap.taken_w = width, snap.taken_h = height, snap.taken_frame = frame;
        snap.state = GL_SNAP_TAKEN;
    }
    snap.cancel_pending = 0;
    // Runs after either outcome, since the queued request is independent of the picture that just
    // ended.
    if (snap.queued) {
        snap.width = snap.queued;
        snap.queued = 0;
        snap.capsule = 0;
        snap.state = GL_SNAP_REQUESTED;
    }
}

int shown_snap_pending(int allow) {
    std::lock_guard<std::mutex> hold(snap.lock);
    return snap.state == GL_SNAP_REQUESTED && (allow || !snap.capsule);
}

int gl_snap_state(void) {
    std::lock_guard<std::mutex> hold(snap.lock);
    return snap.state;
}

void gl_renderer_shown_log_start(uint64_t base_cycle, uint64_t cycles_per_frame) {
    {
        std::lock_guard<std::mutex> hold(shown_log.lock);
        shown_log.write = shown_log.read = shown_log.lost = 0;
        shown_log.next_index = 0;
        // The first log gets serial 1, which leaves 0 free to mean "any log" in
        // gl_shown_log_append_at.
        ++shown_log.generation;
        shown_log.enabled = 1;
        shown_log.base = base_cycle;
        shown_log.period = cycles_per_frame;
        shown_log.start = platform_sdl_perf_counter();
    }
    // Raised only after the fields are set, so whoever sees the flag finds a log that has been
    // prepared.
    __atomic_store_n(&shown_log_on, 1, __ATOMIC_RELEASE);
}

void gl_renderer_shown_log_stop(void) {
    // The flag drops first to turn new writers away; one already past it is stopped by `enabled`
    // under the lock.
    __atomic_store_n(&shown_log_on, 0, __ATOMIC_RELEASE);
    std::lock_guard<std::mutex> hold(shown_log.lock);
    shown_log.enabled = 0;
}

void gl_shown_log_note(const GlShownRecord* record) {
    if (!record || !__atomic_load_n(&shown_log_on, __ATOMIC_ACQUIRE)) return;
    std::lock_guard<std::mutex> hold(shown_log.lock);
    if (shown_log.enabled) note_locked(*record);
}

int gl_shown_log_append(int between, float fraction, int width, int height, uint64_t guest_cycle) {
    return gl_shown_log_append_at(between, fraction, width, height, guest_cycle, 0, 0);
}

uint64_t gl_shown_log_serial(void) {
    std::lock_guard<std::mutex> hold(shown_log.lock);
    return shown_log.generation;
}

int gl_shown_log_append_at(int between, float fraction, int width, int height, uint64_t guest_cycle, uint64_t time,
                           uint64_t serial) {
    if (!__atomic_load_n(&shown_log_on, __ATOMIC_ACQUIRE)) return -1;
    const uint64_t now = time ? time : platform_sdl_perf_counter(), frequency = platform_sdl_perf_frequency();
    std::lock_guard<std::mutex> hold(shown_log.lock);
    // A picture drawn before a restart of the log does not belong to the new one.
    if (!shown_log.enabled || (serial && serial != shown_log.generation)) return -1;
    // A time from before the start of the log counts as 0 instead of wrapping round.
    const uint64_t ticks = now > shown_log.start ? now - shown_log.start : 0;
    // Whole seconds and the rest are converted apart, as ticks * 1000000 could overflow in a long
    // log. At 10000000 ticks a second, 25000000 ticks give 2000000 + 500000 us.
    const uint64_t us = frequency ? ticks / frequency * 1000000u + ticks % frequency * 1000000u / frequency : 0;
    // With base 100 and period 50, cycle 260 falls in frame 3; a cycle at or before the base, or a
    // period of 0, gives frame 0.
    const uint32_t frame = guest_cycle > shown_log.base && shown_log.period
                               ? (uint32_t)((guest_cycle - shown_log.base) / shown_log.period)
                               : 0;
    const uint32_t index = shown_log.next_index++;
    // A size that does not fit 16 bits is stored as 0, not cut to a wrong number.
    const uint16_t w = width >= 1 && width <= 65535 ? (uint16_t)width : 0;
    const uint16_t h = height >= 1 && height <= 65535 ? (uint16_t)height : 0;
    GlShownRecord r{};
    memcpy(r.bytes + 0, &index, 4);
    memcpy(r.bytes + 4, &frame, 4);
    memcpy(r.bytes + 8, &fraction, 4);
    memcpy(r.bytes + 12, &w, 2);
    memcpy(r.bytes + 14, &h, 2);
    r.bytes[16] = between ? 1 : 0;
    memcpy(r.bytes + 24, &us, 8);
    // The index is used up even if the ring is full, so a lost record shows as a jump in the
    // indices the reader sees.
    note_locked(r);
    return (int)index;
}

int gl_renderer_shown_log_take(GlShownRecord* records, int max, uint64_t* lost) {
    if (!records || max <= 0) return 0;
    std::lock_guard<std::mutex> hold(shown_log.lock);
    int n = 0;
    while (shown_log.read < shown_log.write && n < max) records[n++] = shown_log.ring[shown_log.read++ % kShownRing];
    // The total since the log started; taking records does not reset it.
    if (lost) *lost = shown_log.lost;
    return n;
}

int gl_renderer_shown_script_set(const GlShownRecord* records, int count, int64_t a, int64_t b) {
    if (!records || count <= 0) return 0;
    std::vector<GlShownRecord> copy;
    try {
        // Copied before the lock is taken, so a failed allocation leaves the current script and
        // its position as they were.
        copy.assign(records, records + count);
    } catch (...) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(script.lock);
    script.records.swap(copy);
    script.position = 0;
    memset(script.progress, 0, sizeof script.progress);
    script.a = a, script.b = b;
    return 1;
}

uint32_t interp_script_frame_index(void) {
    const uint64_t cycle = render_thread_guest_cycle();
    std::lock_guard<std::mutex> hold(script.lock);
    return script_frame_locked(cycle);
}

int gl_shown_script_current(int want_frame, uint32_t frame) {
    std::lock_guard<std::mutex> hold(script.lock);
    if (script.position >= script.records.size()) return -1;
    const GlShownRecord& entry = script.records[script.position];
    uint32_t index = 0, entry_frame = 0;
    memcpy(&index, entry.bytes, 4);
    memcpy(&entry_frame, entry.bytes + 4, 4);
    // Byte 16 marks an entry that carries a fraction, which a caller asking for a whole frame must
    // not get.
    if (want_frame && (entry_frame != frame || entry.bytes[16])) return -1;
    return (int)index;
}

void gl_renderer_shown_script_status(uint64_t* p0, uint64_t* p1, uint64_t* p2, uint64_t* p3, int* remaining) {
    std::lock_guard<std::mutex> hold(script.lock);
    uint64_t* outs[4] = {p0, p1, p2, p3};
    for (int i = 0; i < 4; ++i)
        if (outs[i]) *outs[i] = script.progress[i];
    if (remaining) *remaining = (int)(script.records.size() - script.position);
}

void gl_renderer_set_shown_count(int on) {
    if (!gl_render_sync("gl_renderer_set_shown_count")) return;
    std::lock_guard<std::mutex> hold(counts.lock);
    counts.counting = on != 0;
}

void gl_renderer_shown_count_take(uint64_t* frames, uint64_t* interpolated, double* largest_gap_ms) {
    if (!gl_render_sync("gl_renderer_shown_count_take")) return;
    std::lock_guard<std::mutex> hold(counts.lock);
    if (frames) *frames = counts.frames;
    if (interpolated) *interpolated = counts.interpolated;
    // Ticks become milliseconds: 166667 at 10000000 a second is about 16.67. Without frames the
    // answer is -1, which no real gap can be.
    if (largest_gap_ms)
        *largest_gap_ms = counts.frames ? (double)counts.largest_gap * 1000.0 / (double)platform_sdl_perf_frequency()
                                        : -1.0;
    // `last` stays, so a gap that spans two takes is counted in the later one.
    counts.frames = counts.interpolated = counts.largest_gap = 0;
}

void gl_shown_count_note(int interpolated, uint64_t now) {
    std::lock_guard<std::mutex> hold(counts.lock);
    if (!counts.counting) return;
    ++counts.frames;
    if (interpolated) ++counts.interpolated;
    if (counts.any && now - counts.last > counts.largest_gap) counts.largest_gap = now - counts.last;
    counts.last = now;
    counts.any = true;
}

}  // extern "C"
