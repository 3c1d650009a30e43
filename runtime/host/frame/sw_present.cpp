/*
 * Uploads host pixels to one SDL texture and shows them, cleared to black first and with the
 * rewind overlay on top. sw_present_picture makes whatever is missing, uploads, blits and
 * presents, and the black and paused paths reuse the same pieces. Renderer, texture and staging
 * buffer live in host_front(); the state kept here is the last picture's geometry, the texture's
 * filter and a logical size still to be put back. That logical size must be restored before the
 * next draw, so the draw paths call sw_present_apply_logical_size first.
 */
#include "core/report/present_timing.h"
#include "host/frame/sw_present.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "host/frame/front_end_state.h"
#include "host/frame/host_pacing.h"
#include "host/frame/host_present.h"
#include "host/frame/host_frame.h"
#include "host/frame/present_cadence.h"
#include "platform/clock.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_render.h"
#include "platform/sdl/sdl_window.h"
#include "renderer_gl/present/gl_swap.h"
#include "state/menu/overlay_draw.h"
#include "state/rewind/rewind.h"

namespace {

// The logical size a movie-fill blit switched off. A non-null renderer means the restore is still
// owed.
struct pending_logical {
    platform_sdl_renderer* renderer = nullptr;
    int width = 0, height = 0;
};
pending_logical pending;

// Only the geometry is kept; the pixels stay in the texture, so this is valid only while the
// texture still holds that picture.
struct last_picture {
    host_rect source{}, destination{}, fill{};
    bool has_fill = false;
    bool valid = false;
};
last_picture last;

// The texture and filter last set, so an unchanged filter costs no SDL call; -1 matches neither
// filter.
platform_sdl_texture* scale_mode_texture = nullptr;
int scale_mode_linear = -1;
std::vector<uint32_t> black_row;

int logical_width_of(const host_front_end& f) {
    // Multiplying before dividing keeps the precision: scale 2 at 16:9 gives 2 * 16 * 480 / 9 =
    // 1706, at 4:3 it gives 1280. A missing aspect falls back to 640.
    const int w = f.aspect_h > 0 ? f.scale * f.aspect_w * 480 / f.aspect_h : 0;
    return w > 0 ? w : 640;
}

void set_scale_mode(platform_sdl_texture* texture, bool linear) {
    if (texture == scale_mode_texture && int(linear) == scale_mode_linear) return;
    platform_sdl_texture_set_linear(texture, linear);
    scale_mode_texture = texture;
    scale_mode_linear = linear;
}

// The screenshot hook reads the picture back before it is shown.
void call_before_present() {
    if (const auto shot = host_frame_neighbours_in_use().screenshot) shot();
}

platform_sdl_renderer* create_renderer(host_front_end& f) {
    char error[256] = "";
    // SDL reads this hint while it creates a renderer, so it has to be set first.
    platform_sdl_set_hint("SDL_RENDER_DRIVER", "opengl", 0);
    const bool vsync = host_swap_interval_request() != 0;
    platform_sdl_renderer* r = platform_sdl_renderer_create(f.window, vsync, error, sizeof error);
    // A driver that refuses a renderer with vsync gets a second try without it.
    if (!r) r = platform_sdl_renderer_create(f.window, 0, error, sizeof error);
    if (!r) std::fprintf(stderr, "morvelant: netplay SW present: SDL_CreateRenderer failed: %s\n", error);
    return r;
}

}  // namespace

bool sw_present_reserve_pixels(size_t count) {
    std::vector<uint32_t>& s = host_front().staging;
    if (s.size() >= count) return true;
    try {
        // Growing may move the buffer, so pointers into staging taken before this call must not be
        // used after it.
        s.resize(count);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "morvelant: failed to allocate %zu present pixels\n", count);
        return false;
    }
    return true;
}

int sw_present_ensure_texture(int width, int height) {
    host_front_end& f = host_front();
    if (f.texture && f.texture_w >= width && f.texture_h >= height) return 0;
    // Each side keeps its larger value, so the texture never shrinks: 640x576 asked for 1024x512
    // becomes 1024x576.
    const int w = std::max(f.texture_w, width), h = std::max(f.texture_h, height);
    char error[256] = "";
    platform_sdl_texture* t = platform_sdl_texture_create(f.renderer, w, h, error, sizeof error);
    if (!t) {
        std::fprintf(stderr, "morvelant: SDL_CreateTexture %dx%d failed: %s\n", w, h, error);
        return -1;
    }
    platform_sdl_texture_set_linear(t, f.linear_filter);
    // The filter cache must name the new texture, or set_scale_mode would compare against the one
    // destroyed below.
    scale_mode_texture = t;
    scale_mode_linear = f.linear_filter;
    // The old texture goes only once its successor exists, so a failed creation leaves it usable.
    // Its pixels are not carried over.
    platform_sdl_texture_destroy(f.texture);
    f.texture = t;
    f.texture_w = w;
    f.texture_h = h;
    return 0;
}

int host_set_logical_size(platform_sdl_renderer* renderer, int width, int height) {
    if (!renderer) return -1;
    // One side of zero or less clears both, because 0x0 is how SDL turns the logical size off.
    if (width <= 0 || height <= 0) width = height = 0;
    return platform_sdl_renderer_set_logical_size(renderer, width, height) ? 0 : -1;
}

int sw_present_init() {
    host_front_end& f = host_front();
    if (!f.window) return -1;
    const int s = f.scale;
    if (!f.renderer) {
        // A restore owed to an earlier renderer means nothing to the one about to be made.
        pending = pending_logical{};
        f.renderer = create_renderer(f);
        if (!f.renderer) return -1;
        host_set_logical_size(f.renderer, logical_width_of(f), s * 480);
    }
    if (!f.texture && sw_present_ensure_texture(s * 640, s * 576) != 0) {
        std::fprintf(stderr, "morvelant: netplay SW present: SDL_CreateTexture failed: %s\n", platform_sdl_error());
        return -1;
    }
    if (f.staging.empty()) {
        // 0x5A000 is 640 * 576, so scale 2 reserves 4 * 368640 = 1474560 pixels. From scale 8 up
        // the reservation stops growing.
        const size_t n = size_t(std::min(s, 8));
        if (!sw_present_reserve_pixels(n * n * 0x5A000)) {
            std::fputs("morvelant: netplay SW present: staging alloc failed\n", stderr);
            return -1;
        }
    }
    return 0;
}

bool sw_present_apply_logical_size() {
    if (!pending.renderer) return true;
    // The renderer was replaced since the size was saved, so the restore is dropped and counts as
    // done.
    if (pending.renderer != host_front().renderer) {
        pending = pending_logical{};
        return true;
    }
    const bool ok = host_set_logical_size(pending.renderer, pending.width, pending.height) == 0;
    // After a failure the request stays pending, and the next draw tries again.
    if (ok) pending = pending_logical{};
    return ok;
}

// Draws the texture in one of two ways: a usable fill rectangle is cropped to cover the whole
// output and the destination is ignored, otherwise the source goes to the destination in logical
// coordinates.
bool sw_present_blit(const host_rect& source, const host_rect& destination, const host_rect* fill) {
    if (!sw_present_apply_logical_size()) return false;
    host_front_end& f = host_front();
    const platform_sdl_rect src{source.x, source.y, source.w, source.h};
    if (fill && fill->w > 0) {
        int ow = 0, oh = 0;
        platform_sdl_renderer_output_size(f.renderer, &ow, &oh);
        // A fill rectangle reaching outside the source falls through to the ordinary letterboxed
        // copy.
        const bool fits = fill->x >= 0 && fill->y >= 0 && fill->x + fill->w <= source.w &&
                          fill->y + fill->h <= source.h && fill->h > 0;
        if (ow > 0 && oh > 0 && source.w > 0 && source.h > 0 && fits) {
            // The width to height ratio the crop needs in source pixels, taking the whole source
            // as a 4:3 picture. A 320x240 source on a 1920x1080 output gives 1.78; a full-size
            // fill is then cut to 320x180 starting at row 30.
            const double x = (double(ow) / oh) * (source.w * 3.0) / (source.h * 4.0);
            platform_sdl_rect crop{fill->x, fill->y, fill->w, fill->h};
            if (fill->w > fill->h * x) {
                crop.w = std::max(1, int(std::lround(fill->h * x)));
                crop.x = fill->x + (fill->w - crop.w) / 2;
            } else {
                crop.h = std::max(1, int(std::lround(fill->w / x)));
                crop.y = fill->y + (fill->h - crop.h) / 2;
            }
            if (crop.w > 0) {
                // The size is saved before it is switched off, since the null destination below
                // covers the full output only without a logical size.
                platform_sdl_renderer_logical_size(f.renderer, &pending.width, &pending.height);
                pending.renderer = f.renderer;
                host_set_logical_size(f.renderer, 0, 0);
                const bool drawn = platform_sdl_renderer_copy(f.renderer, f.texture, &crop, nullptr);
                // The restore stands on the left of the && so that it runs even when the copy
                // failed.
                return sw_present_apply_logical_size() && drawn;
            }
        }
    }
    const platform_sdl_frect dst{float(destination.x), float(destination.y), float(destination.w),
                                 float(destination.h)};
    return platform_sdl_renderer_copy(f.renderer, f.texture, &src, &dst);
}

host_rect sw_present_destination(int s, int logical_width, int visible_height, bool centred_4x3) {
    const int L = s * 480;
    if (!centred_4x3) return host_rect{0, 0, logical_width, L};
    // At scale 2 in a 1706 wide area the picture is 1280 wide from x 213. With 200 visible lines
    // it is 200 * 960 / 240 = 800 high from y 80; a line count outside 1 to 239 keeps the full
    // height.
    host_rect d{(logical_width - s * 640) / 2, 0, s * 640, L};
    if (visible_height >= 1 && visible_height <= 239) {
        d.h = std::max(1, visible_height * L / 240);
        d.y = (L - d.h) / 2;
    }
    return d;
}

bool sw_present_picture(const sw_picture& p) {
    host_front_end& f = host_front();
    if ((!f.renderer || !f.texture) && sw_present_init() != 0) return false;
    // An empty picture still asks for a 1x1 texture, so the later steps have one to work with.
    if (sw_present_ensure_texture(std::max(p.width, 1), std::max(p.height, 1)) != 0) return false;
    // From here the texture may be new or half written, so the old geometry no longer describes
    // it. A failure further down leaves nothing to redraw.
    last.valid = false;
    const platform_sdl_rect area{0, 0, p.width, p.height};
    if (p.width > 0 && p.height > 0 && !platform_sdl_texture_update(f.texture, &area, p.pixels, p.width * 4))
        return false;
    const int s = f.scale;
    if (p.width > 0 && p.height > 0 && p.height < s * 576) {
        // Linear filtering would otherwise pick up stale rows under the picture.
        if (black_row.size() < size_t(p.width)) black_row.assign(size_t(p.width), 0xFF000000u);
        const platform_sdl_rect row{0, p.height, p.width, 1};
        platform_sdl_texture_update(f.texture, &row, black_row.data(), p.width * 4);
    }
    const host_rect source{0, 0, p.width, p.height};
    const host_rect destination = sw_present_destination(s, logical_width_of(f), p.visible_height, p.direct_or_24bit);
    // HD pictures are filtered linearly whatever the setting, other 24-bit pictures never, and the
    // rest follow the front end's choice.
    set_scale_mode(f.texture, p.hd || (!p.depth24 && f.linear_filter));
    platform_sdl_renderer_clear(f.renderer, 0, 0, 0);
    if (!sw_present_blit(source, destination, p.fill)) return false;
    // Recorded only after a successful blit. The fill rectangle is copied because the caller owns
    // the one pointed to.
    last = last_picture{source, destination, p.fill ? *p.fill : host_rect{}, p.fill != nullptr, true};
    rewind_overlay_draw(f.renderer);
    // A present blocking over a quarter second is a slow swap for the vsync watch.
    const uint64_t before = platform_monotonic_ns();
    host_sdl_present(f.renderer);
    gl_renderer_vsync_watch(f.renderer, platform_monotonic_ns() - before > 250000000ull ? 1 : 0);
    return true;
}

// The last picture stays remembered, so a later paused redraw shows it again unless
// sw_present_forget_last was called.
bool sw_present_black() {
    host_front_end& f = host_front();
    if (!f.renderer && sw_present_init() != 0) return false;
    if (!sw_present_apply_logical_size()) return false;
    platform_sdl_renderer_clear(f.renderer, 0, 0, 0);
    rewind_overlay_draw(f.renderer);
    host_sdl_present(f.renderer);
    return true;
}

// The overlays draw over the last picture on both paths, the rewind strip with its fade.
void host_redraw_paused_frame() {
    host_front_end& f = host_front();
    rewind_overlay_fade(host_time_ms());
    if (host_gl_active()) {
        if (!host_gl_present_again() && host_gl().present_blank) host_gl().present_blank();
        return;
    }
    // Nothing is created here: without a renderer the redraw is skipped. Without a valid last
    // picture the overlay is shown over black.
    if (!f.renderer || !sw_present_apply_logical_size()) return;
    platform_sdl_renderer_clear(f.renderer, 0, 0, 0);
    if (last.valid && !sw_present_blit(last.source, last.destination, last.has_fill ? &last.fill : nullptr)) return;
    rewind_overlay_draw(f.renderer);
    host_sdl_present(f.renderer);
}

void sw_present_forget_last() { last.valid = false; }

void host_sdl_present(platform_sdl_renderer* renderer) {
    // SDL leaves the back buffer undefined after a present, so a screenshot has to read it before.
    call_before_present();
    debug_present_ring_stamp(2);
    platform_sdl_renderer_present(renderer);
    debug_present_ring_stamp(3);
    swap_cadence_stamp(1);
    ++host_front().presents;
}
