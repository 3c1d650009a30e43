/*
 * Hands one screenshot request from an asker to the present path, which writes it as an RGB PNG.
 * Asking fills a single slot under a mutex; the present side empties the slot, reads the
 * renderer's output and encodes it outside the lock. A FILE given with the request is closed by
 * this code. The result flag and the counter then tell how it went.
 */
#include "host/picture/present_shot.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "core/image/png_write.h"
#include "host/frame/front_end_state.h"
#include "platform/sdl/sdl_render.h"

namespace {

// The request: a path opened when the shot is written, or a file opened by the asker.
struct Request {
    char path[512] = "";
    FILE* file = nullptr;
    bool pending = false;
};

std::mutex shot_mutex;
Request staged;
std::atomic<uint32_t> shot_count{0};
std::atomic<int> shot_wrote{0};

bool window_run() { return !host_front().headless && host_front().window; }

// A newer request replaces one not yet taken (its file is closed, left empty).
void stage(const char* path, FILE* file) {
    std::lock_guard<std::mutex> lock(shot_mutex);
    if (staged.file) std::fclose(staged.file);
    staged = Request{};
    if (path) std::memcpy(staged.path, path, std::strlen(path) + 1);
    staged.file = file;
    staged.pending = true;
}

bool take(Request* out) {
    std::lock_guard<std::mutex> lock(shot_mutex);
    if (!staged.pending) return false;
    *out = staged;
    // Clearing the slot leaves the taker's copy as the file's one owner, so a later request cannot
    // close it.
    staged = Request{};
    return true;
}

bool write_rgb(const Request& r, const uint8_t* rgb, int w, int h) {
    const bool picture = rgb && w > 0 && h > 0;
    // Without a picture a path is not opened, so no empty file appears; a handed-over file is
    // still closed below.
    FILE* file = r.file ? r.file : picture ? std::fopen(r.path, "wb") : nullptr;
    if (!file) return false;
    const int ok = picture ? png_write_image(file, rgb, uint32_t(w), uint32_t(h), 3) : 0;
    // The close comes first so that it happens even after a failed encode, and its own failure
    // fails the shot.
    return std::fclose(file) == 0 && ok;
}

void finish(const Request& r, const uint8_t* rgb, int w, int h) {
    // Stored before the count rises, so an asker that sees a new count reads a result at least
    // that recent. Failed shots count too.
    shot_wrote = write_rgb(r, rgb, w, h) ? 1 : 0;
    ++shot_count;
}

// The renderer's whole output as RGB rows; empty when it cannot be read.
std::vector<uint8_t> read_output(platform_sdl_renderer* renderer, int* w, int* h) {
    std::vector<uint8_t> rgb;
    if (!renderer || !platform_sdl_renderer_output_size(renderer, w, h) || *w <= 0 || *h <= 0) return rgb;
    std::vector<uint32_t> argb;
    try {
        argb.resize(size_t(*w) * size_t(*h));
        rgb.resize(argb.size() * 3);
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!platform_sdl_renderer_read_pixels(renderer, nullptr, argb.data(), *w * 4)) return {};
    for (size_t i = 0; i < argb.size(); ++i) {
        rgb[i * 3] = uint8_t(argb[i] >> 16), rgb[i * 3 + 1] = uint8_t(argb[i] >> 8), rgb[i * 3 + 2] = uint8_t(argb[i]);
    }
    return rgb;
}

}  // namespace

int present_shot_request(const char* path) {
    // At most 511 characters pass, which leaves room for the ending zero that stage copies.
    if (!path || !path[0] || std::strlen(path) >= sizeof staged.path) return 0;
    if (!window_run()) return 0;
    stage(path, nullptr);
    return 1;
}

// On 0 the file stays with the caller; after 1 it belongs to this code.
int present_shot_request_file(FILE* file) {
    if (!file || !window_run()) return 0;
    stage(nullptr, file);
    return 1;
}

int present_shot_available() { return window_run() ? 1 : 0; }

// Falls to 0 once the request is taken, before the file is written; the counter marks the end.
int present_shot_pending() {
    std::lock_guard<std::mutex> lock(shot_mutex);
    return staged.pending ? 1 : 0;
}

void host_present_screenshot(platform_sdl_renderer* renderer) {
    Request r;
    if (!take(&r)) return;
    int w = 0, h = 0;
    const std::vector<uint8_t> rgb = read_output(renderer, &w, &h);
    finish(r, rgb.empty() ? nullptr : rgb.data(), w, h);
}

void present_shot_write(const uint8_t* rgb, int width, int height) {
    Request r;
    if (take(&r)) finish(r, rgb, width, height);
}

int present_shot_wrote() { return shot_wrote.load(); }
uint32_t host_screenshot_count() { return shot_count.load(); }
