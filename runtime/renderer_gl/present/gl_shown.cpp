// The shown picture's consumers, on whichever thread presents: the snapshot taker, the
// shown-picture log and counters, and the shown-frame recording. The recording keeps
// every picture in memory and writes its files once the last one is taken.
#include "renderer_gl/present/gl_shown.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/sdl/sdl_gl.h"
#include "renderer_gl/backend/gl_neighbours.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/diag/gl_diag.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_present.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/thread/render_thread.h"

namespace {

// One shown.csv row, kept at the same index as its picture in Recording::pixels. `script` and
// `logged` stay -1 when the picture belongs to no script entry or has no log index.
struct ShownPicture {
    uint64_t time = 0;
    float fraction = 0.0f;
    int kind = 0, script = -1, logged = -1;
    int stats[7] = {};  // mesh statistics of in-between pictures
};

// `left` is also the running flag: above 0 a recording is under way and a new one is refused.
// `skip` is used up before the first picture is kept, and `index` is the next free slot. `pixels`
// stays null until that first picture, because the stored size depends on the source's size as
// well as on `width`.
struct Recording {
    std::string folder;
    int width = 640, left = 0, skip = 0, index = 0;
    int picture_w = 0, picture_h = 0;
    uint8_t* pixels = nullptr;  // `left` pictures at the start, rows bottom-up
    std::vector<ShownPicture> shown;
} rec;
// Both presenting threads record; the presenter holds interp_mutex meanwhile, so this
// lock is always taken after that one.
std::mutex rec_lock;
// Guarded by rec_lock, because gl_shown_set_mesh_stats writes it while record_picture may be
// copying it.
int mesh_stats[7] = {};  // of the last geometry redraw

// -1 until the environment has been read, then 0 or 1 for the rest of the run.
int dump_drawn = -1;
const char* const kKindNames[3] = {"frame", "between", "drawn"};
constexpr size_t kDumpBytes = (size_t)1 << 30;

// Decides which of the two sources feeds the recording: with the variable exactly "1" only
// shown_log_drawn records, otherwise only gl_frame_shown_entry does, so one recording does not mix
// captures with window pictures.
bool only_drawn() {
    if (dump_drawn < 0) {
        const char* v = getenv("PSX_GL_SHOWN_DUMP_DRAWN");
        dump_drawn = v && strcmp(v, "1") == 0;
    }
    return dump_drawn != 0;
}

// Swapping with a temporary gives the vector's storage back, which clear() would not. `left` and
// `index` are not touched, so ending a recording is up to the caller.
void drop_buffers() {
    free(rec.pixels);
    rec.pixels = nullptr;
    std::vector<ShownPicture>().swap(rec.shown);
}

// Runs inside record_picture with rec_lock held, on the thread that took the last picture, so that
// thread waits for the disk. A file that cannot be opened is passed over and the rest are still
// written.
void write_files() {
    const size_t row = (size_t)rec.picture_w * 3, size = row * (size_t)rec.picture_h;
    const std::string& folder = rec.folder;
    FILE* csv = fopen((folder + "/shown.csv").c_str(), "w");
    if (csv)
        fputs("index,kind,alpha,microseconds,faces,camera_samples,camera_inliers,carried,held,conflicting,departed,"
              "script,logged\n",
              csv);
    const double frequency = (double)platform_sdl_perf_frequency();
    // Times are written relative to the first picture, so row 0 reads 0.
    const uint64_t first = rec.shown.empty() ? 0 : rec.shown[0].time;
    for (int i = 0; i < rec.index; ++i) {
        char name[600];
        snprintf(name, sizeof name, "%s/shown_%04d.ppm", folder.c_str(), i);
        if (FILE* f = fopen(name, "wb")) {
            fprintf(f, "P6\n%d %d\n255\n", rec.picture_w, rec.picture_h);
            const uint8_t* picture = rec.pixels + size * (size_t)i;
            // The pixels are stored bottom row first while a PPM starts at the top, hence the walk
            // from the last row down.
            for (int y = rec.picture_h - 1; y >= 0; --y) fwrite(picture + row * (size_t)y, 1, row, f);
            fclose(f);
        }
        if (!csv) continue;
        const ShownPicture& s = rec.shown[(size_t)i];
        // Counter ticks to microseconds: at a frequency of 1,000,000,000 a picture 16,000,000
        // ticks after the first gets 16000.
        const double us = frequency > 0 ? (double)(s.time - first) * 1e6 / frequency : 0.0;
        const char* kind = s.kind >= 0 && s.kind < 3 ? kKindNames[s.kind] : "frame";
        fprintf(csv, "%d,%s,%.3f,%.0f,%d,%d,%d,%d,%d,%d,%d,%d,%d\n", i, kind, (double)s.fraction, us, s.stats[0],
                s.stats[1], s.stats[2], s.stats[3], s.stats[4], s.stats[5], s.stats[6], s.script, s.logged);
    }
    if (csv) fclose(csv);
    drop_buffers();
}

// The buffers for the pictures still to record, made at the first one. Thousands of
// wide pictures would be tens of gigabytes, which Linux may grant and then end the
// program over: the buffer stays within 1 GiB and fewer pictures are recorded.
bool allocate(int w, int h) {
    // A picture is scaled down but not up, and its height follows the source's shape: 1920x1080 at
    // width 640 is stored as 640x360. The product is taken in long long so a large size cannot
    // overflow int, and a very flat source still gets one row.
    rec.picture_w = std::min(rec.width, w);
    rec.picture_h = std::max(1, (int)((long long)h * rec.picture_w / w));
    const size_t picture = (size_t)rec.picture_w * (size_t)rec.picture_h * 3;
    // At 640x360 a picture takes 691,200 bytes, so 1553 fit and a request for 2000 is cut to that.
    // At least one is allowed, even if it alone is larger than the limit.
    const size_t fit = std::max<size_t>(1, kDumpBytes / picture);
    if ((size_t)rec.left > fit) {
        rec.left = (int)fit;
        printf("morvelant: GL shown-frame dump limited to %d pictures (1 GiB)\n", rec.left);
        fflush(stdout);
    }
    rec.pixels = (uint8_t*)calloc((size_t)rec.left, picture);
    try {
        // The rows are made at full length here, so record_picture can index them without growing
        // the vector. If they do not fit in memory the pixels are freed too, and the one test
        // below covers both failures.
        if (rec.pixels) rec.shown.assign((size_t)rec.left, ShownPicture{});
    } catch (const std::bad_alloc&) {
        free(rec.pixels);
        rec.pixels = nullptr;
    }
    // Setting `left` to 0 ends the recording: later pictures return at once instead of trying the
    // allocation again, and a new recording may start.
    if (!rec.pixels) {
        drop_buffers();
        rec.left = 0;
        return false;
    }
    rec.index = 0;
    return true;
}

// One picture into the recording (after the skipped ones), rec_lock held.
void record_picture(GLuint framebuffer, int x, int y, int w, int h, int kind, float fraction, int script,
                    int logged) {
    if (rec.left <= 0) return;
    // Skipping comes before the size test, so a picture without a size still uses up one skip.
    // After the skips such a picture is ignored and takes no slot.
    if (rec.skip > 0) {
        --rec.skip;
        return;
    }
    if (w <= 0 || h <= 0) return;
    // The first kept picture fixes the stored size. If the window changes size later, its pictures
    // are scaled into that same size, which keeps every slot equally long.
    if (!rec.pixels && !allocate(w, h)) return;
    const size_t size = (size_t)rec.picture_w * (size_t)rec.picture_h * 3;
    gl_read_picture_rgb(framebuffer, x, y, w, h, rec.picture_w, rec.picture_h, rec.pixels + size * (size_t)rec.index);
    ShownPicture& s = rec.shown[(size_t)rec.index];
    s = ShownPicture{};
    s.time = platform_sdl_perf_counter();
    s.fraction = fraction;
    s.kind = kind;
    s.script = script;
    s.logged = logged;
    if (kind == GL_SHOWN_BETWEEN) memcpy(s.stats, mesh_stats, sizeof s.stats);
    ++rec.index;
    // The last picture writes everything out and frees the buffers. When allocate lowered `left`,
    // this point is simply reached sooner.
    if (--rec.left == 0) write_files();
}

// A requested snapshot: the window's picture at the width asked (at most the window's),
// rows top-down.
void take_snapshot(int ww, int wh) {
    // Once gl_snap_begin has returned a width, each path below ends in gl_snap_finish, with a null
    // picture on failure, so a request that was begun is also finished.
    const int requested = gl_snap_begin();
    if (!requested) return;
    std::vector<uint8_t> read, picture;
    int n = 0, rows = 0;
    if (ww > 0 && wh > 0) {
        n = std::min(requested, ww);
        rows = std::max(1, (int)((long long)wh * n / ww));
        try {
            read.resize((size_t)n * (size_t)rows * 3);
            picture.resize(read.size());
        } catch (const std::bad_alloc&) {
            picture.clear();
        }
        if (!picture.empty() && gl_read_picture_rgb(0, 0, 0, ww, wh, n, rows, read.data())) {
            const size_t row = (size_t)n * 3;
            // Turns the bottom-up read into top-down rows: with 360 rows, row 0 comes from row
            // 359.
            for (int y = 0; y < rows; ++y) memcpy(&picture[row * (size_t)y], &read[row * (size_t)(rows - 1 - y)], row);
        } else {
            picture.clear();
        }
    }
    gl_snap_finish(picture.empty() ? nullptr : picture.data(), n, rows, (int)host_frame_number());
}

// An unset or empty variable gives the fallback. Text that is no number becomes 0 through atoi,
// which start_recording refuses as a count or width but takes as "skip none".
int env_int(const char* name, int fallback) {
    const char* v = getenv(name);
    return v && *v ? atoi(v) : fallback;
}

// The steps of gl_renderer_record_shown without the sync.
int start_recording(const char* folder, int skip, int count, int width) {
    // A refusal changes nothing, so a running recording goes on undisturbed. The folder limit
    // keeps the path within the 600 bytes of `name` in write_files: 511 characters plus
    // "/shown_1999.ppm" still fit. Callers hold rec_lock.
    if (!folder || !folder[0] || strlen(folder) >= 512 || count < 1 || count > 2000 || width < 160 || width > 3840 ||
        rec.left > 0)
        return 0;
    drop_buffers();
    rec.folder = folder;
    rec.width = width;
    rec.index = 0;
    rec.skip = skip <= 0 ? 0 : skip;
    rec.left = count;
    return 1;
}

}  // namespace

extern "C" {

void gl_frame_shown(int kind, float fraction) {
    int script = -1;
    // A replay script's entry belongs to the renderer's own picture only while
    // interpolation runs and the entry is for this very frame.
    if (kind == GL_SHOWN_FRAME) {
        // interp_mutex is taken for the renderer's own frames only. The presenter holds it already
        // while showing its pictures, and a std::mutex cannot be locked twice by one thread. It is
        // released again before rec_lock is taken further on.
        bool interpolating = false;
        {
            std::lock_guard<std::mutex> hold(interp_mutex);
            interpolating = interp_state.enabled != 0;
        }
        if (interpolating) script = gl_shown_script_current(1, interp_script_frame_index());
    }
    gl_frame_shown_entry(kind, fraction, script);
}

void gl_frame_shown_entry(int kind, float fraction, int script) {
    int ww = 0, wh = 0;
    gl_present_window_size(&ww, &wh);
    // Logged first because the index it returns goes into the recording's row. The log, the
    // snapshot and the counter are served even when only drawn pictures are recorded.
    const int logged = frame_log_append(kind, fraction, ww, wh, 0, 0);
    take_snapshot(ww, wh);
    gl_shown_count_note(kind == GL_SHOWN_BETWEEN, platform_sdl_perf_counter());
    if (only_drawn()) return;
    std::lock_guard<std::mutex> hold(rec_lock);
    record_picture(0, 0, 0, ww, wh, kind, fraction, script, logged);
}

int frame_log_append(int between, float fraction, int width, int height, uint64_t time, uint64_t serial) {
    // An in-between belongs to the capture the presenter shows.
    const uint64_t cycle = between ? interp_presenter_gl.shown_cycle : render_thread_guest_cycle();
    return gl_shown_log_append_at(between, fraction, width, height, cycle, time, serial);
}

void shown_log_drawn(GLuint framebuffer, int x, int y, int width, int height) {
    if (!only_drawn()) return;
    std::lock_guard<std::mutex> hold(rec_lock);
    record_picture(framebuffer, x, y, width, height, GL_SHOWN_DRAWN, 1.0f, -1, -1);
}

void gl_shown_set_mesh_stats(const int stats[7]) {
    std::lock_guard<std::mutex> hold(rec_lock);
    memcpy(mesh_stats, stats, sizeof mesh_stats);
}

void gl_shown_dump_from_environment(void) {
    std::lock_guard<std::mutex> hold(rec_lock);
    const char* folder = getenv("PSX_GL_SHOWN_DUMP");
    // A running recording is ruled out here, so a refusal by start_recording below can only mean
    // bad values, which is what the message says.
    if (!folder || !folder[0] || rec.left > 0) return;
    const int width = env_int("PSX_GL_SHOWN_DUMP_WIDTH", 640), count = env_int("PSX_GL_SHOWN_DUMP_COUNT", 240);
    if (!start_recording(folder, env_int("PSX_GL_SHOWN_DUMP_SKIP", 0), count, width))
        printf("morvelant: PSX_GL_SHOWN_DUMP ignored (folder under 512 characters, count 1..2000, width "
               "160..3840)\n");
}

int gl_renderer_record_shown(const char* directory, int skip, int count, int width) {
    // The sync is done before rec_lock is taken, so nobody waits in it while holding the lock the
    // presenting threads need.
    if (!gl_render_sync("gl_renderer_record_shown")) return 0;
    std::lock_guard<std::mutex> hold(rec_lock);
    return start_recording(directory, skip, count, width);
}

int gl_shown_recording_left(void) {
    std::lock_guard<std::mutex> hold(rec_lock);
    return rec.left;
}

void gl_shown_recording_drop(void) {
    std::lock_guard<std::mutex> hold(rec_lock);
    // Pictures taken so far are discarded unwritten. The buffer has to be freed before the reset,
    // since `pixels` is a plain pointer and the assignment would lose it.
    drop_buffers();
    rec = Recording{};
}

// Blits the rectangle into a temporary texture of the output size, which does the scaling on the
// GPU, and reads that back. The bindings and the scissor switch it changes are put back at the
// end, so it can be called in the middle of other GL work.
int gl_read_picture_rgb(GLuint framebuffer, int x, int y, int w, int h, int out_w, int out_h, uint8_t* out) {
    if (!out || w <= 0 || h <= 0 || out_w <= 0 || out_h <= 0) return 0;
    GLint read_fb = 0, draw_fb = 0, texture = 0, pack_buffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fb);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fb);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLuint target = 0, fbo = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, out_w, out_h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // The scissor test also clips blits, so leaving it on could cut parts out of the picture.
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(x, y, x + w, y + h, 0, 0, out_w, out_h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    // With a pack buffer bound, glReadPixels would take `out` as an offset into that buffer
    // instead of an address.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // RGB rows are packed tightly. At the default alignment of 4 a 427-pixel row of 1281 bytes
    // would be padded to 1284, and the read would run past the caller's buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, out_w, out_h, GL_RGB, GL_UNSIGNED_BYTE, out);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, (GLuint)pack_buffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)read_fb);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)draw_fb);
    gl_delete_framebuffers(1, &fbo);
    gl_delete_textures(1, &target);
    glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    return 1;
}

}  // extern "C"
