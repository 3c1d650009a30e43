// The panorama's capture cycle: VRAM read at most every 60 frames (at once on a new
// layout), a new identity sends the period, clears the renderer's texture and hands the
// worker a job, and only a result for the current identity reaches the renderer.
#include <cstring>

#include "game/screens/guest.h"
#include "game/sky/sky_hooks.h"
#include "game/sky/sky_internal.h"
#include "game/sky/sky_picture.h"
#include "game/sprites/ot_reorder.h"
#include "gpu/gpu.h"
#include "gpu/wide/gpu_sky.h"

namespace vantorque::sky {
namespace {

constexpr uint32_t kCaptureFrames = 60;

// An identity of 0 stands for "nothing captured yet" and makes update_picture try again at each
// call.
struct Capture {
    uint32_t last_capture_frame = 0;
    uint64_t last_identity = 0;
};
Capture& capture() {
    static Capture c;
    return c;
}

// Gives the pointer test the int-returning form that Runtime's vram_ready slot takes.
int vram_ready() { return gpu_vram() != nullptr; }

// The identity covers both picture and palette, so a change in either starts a new job. It is
// recorded before the job is submitted, because update_picture accepts only a result that carries
// it.
void capture_vram(const SkyLayout& l, int32_t px, int32_t py) {
    Capture& c = capture();
    const VramWord vram = screens::guest().vram;
    SkyJob job;
    read_palette(vram, px, py, job.palette);
    SkyPicture p = capture_picture(l, vram);
    const uint64_t identity = sky_identity(p, job.palette);
    if (identity == c.last_identity) return;
    c.last_identity = identity;
    const SkyPeriod period = sky_period(p.pixel_hash);
    const Runtime& rt = runtime();
    rt.forward_period(period.ms, period.mode);
    // An empty texture takes the old panorama away, so that it is not shown for the new sky while
    // the worker is busy.
    rt.forward_texture(0, 0, 0, nullptr);
    job.identity = identity;
    job.width = p.width, job.height = p.height;
    // The pixels are moved out here, so sky_identity, which takes the whole picture, has to run
    // earlier.
    job.pixels = std::move(p.pixels);
    job.pixel_hash = p.pixel_hash;
    job.rows_above = rows_above(period.ms);
    rt.submit(std::move(job));
}

}  // namespace

// The initialisers follow the order of Runtime's members. Several slots share a signature, such as
// strip_limits and set_edges, so the compiler would not notice a swap. The reference is mutable,
// which lets tests replace single slots.
Runtime& runtime() {
    static Runtime r{gpu_sky_strip_begin,
                     gpu_sky_strip_horizon,
                     gpu_sky_strip_limits,
                     gpu_sky_strip_sprite,
                     gpu_sky_widen_sprite,
                     gpu_set_sky_scroll,
                     gpu_set_sky_edges,
                     gpu_widescreen_x,
                     gpu_note_quad_centre,
                     vram_ready,
                     gpu_forward_sky_map,
                     gpu_forward_sky_texture,
                     gpu_forward_sky_period,
                     vantorque_sprite_packet_hook,
                     submit_job,
                     take_result};
    return r;
}

void update_picture(const SkyLayout& l, int32_t px, int32_t py, bool changed, uint32_t frame) {
    if (l.rows == 0) return;
    Capture& c = capture();
    const Runtime& rt = runtime();
    // The unsigned difference stays right when the frame counter wraps: from 0xFFFFFFF0 to 0x2C is
    // 60 frames.
    if (changed || c.last_identity == 0 || frame - c.last_capture_frame >= kCaptureFrames) {
        // Stamped before the checks below, so once a picture has been captured, a failed attempt
        // also waits out the interval unless the layout changes.
        c.last_capture_frame = frame;
        if (rt.vram_ready() && px >= 0 && px <= 768 && py >= 0 && py <= 511) capture_vram(l, px, py);
    }
    std::optional<SkyResult> r = rt.take();
    // A result for an earlier sky is dropped, and one without height leaves the texture as it is.
    if (r && r->identity == c.last_identity && r->height > 0)
        rt.forward_texture(r->width, r->height, r->band_row, r->pixels.data());
}

const uint8_t* replacement_picture(int width, int height, int band_row, const uint8_t* pixels, uint64_t* size,
                                   const StoredReplacement& stored) {
    constexpr size_t kPixelBytes = size_t(1280) * 396;
    if (size) *size = 0;
    // The size must match before the comparison below, which reads 1280 * 396 = 506880 bytes from
    // both pictures.
    if (width != 1280 || height != 396 || band_row != 12 || !pixels || !stored.pixels || !stored.file) return nullptr;
    if (std::memcmp(pixels, stored.pixels, kPixelBytes) != 0) return nullptr;
    if (size) *size = stored.file_size;
    return stored.file;
}

const uint8_t* replacement_picture(int width, int height, int band_row, const uint8_t* pixels, uint64_t* size) {
    return replacement_picture(width, height, band_row, pixels, size, StoredReplacement{nullptr, nullptr, 441634});
}

// With the identity back at 0, the next update_picture with a usable layout attempts a capture
// without waiting.
void reset_capture() { capture() = Capture{}; }

}  // namespace vantorque::sky
