/*
 * Turns the guest's display into one host picture per host_present_frame call: a blank, the game
 * layer's HD picture, a display or wide target shown by the GL presenter, or pixels composed in
 * the staging buffer. GL pictures go out through the gl_ helpers, which keep their arguments in
 * last_gl so that host_gl_present_again can repeat them; the others go to the software presenter.
 * The state in blanking carries over between frames, and movie_start_blanking has to update it
 * before present_blank can end the frame, so that blank frames count too.
 */
#include "core/report/picture_events.h"
#include "host/frame/host_present.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gpu/display/gpu_display.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/renderer/renderer.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_model.h"
#include "host/display_settings.h"
#include "host/frame/front_end_state.h"
#include "host/frame/gl_presenter.h"
#include "host/frame/host_frame.h"
#include "host/frame/sw_present.h"

namespace {

present_ring_state ring;
present_blank_state blanking;

// The OpenGL present last made, made again by the modal loops' redraw (the overlays
// then draw over the same picture). Host pixels stay in the staging buffer meanwhile.
struct gl_present_call {
    enum { NONE, BLANK, DISPLAY, WIDE, PIXELS } kind = NONE;
    // The meaning of the slots depends on kind: each helper stores its own argument order, and
    // host_gl_present_again has to read them back in the same order.
    int a[8] = {};
    // Only the address is kept, so a repeat shows whatever the buffer holds at that time.
    const uint32_t* pixels = nullptr;
    const uint32_t* filtered = nullptr;
} last_gl;

void gl_blank() {
    last_gl = gl_present_call{gl_present_call::BLANK};
    if (host_gl().present_blank) host_gl().present_blank();
}

void gl_display(int x, int y, int w, int h, int linear, int as_is) {
    last_gl = gl_present_call{gl_present_call::DISPLAY, {x, y, w, h, linear, as_is}};
    if (host_gl().present_display) host_gl().present_display(x, y, w, h, linear, as_is);
}

// The render thread shows the wide target it keeps; without it the captured wide picture
// is shown, and the display itself when none was captured.
void gl_wide(int x, int y, int h, int linear, int w, int as_is) {
    // Slots follow the argument order of present_wide_or_display, so the height sits in both 2 and
    // 5 and x in both 0 and 7. The repeat therefore takes as_is from slot 6.
    last_gl = gl_present_call{gl_present_call::WIDE, {x, y, h, linear, w, h, as_is, x}};
    const host_gl_presenter& gl = host_gl();
    const bool threaded = gl.render_thread_running && gl.render_thread_running();
    if (threaded && gl.present_wide_or_display) {
        gl.present_wide_or_display(x, y, h, linear, w, h, as_is, x);
        return;
    }
    if (!threaded && gl.present_captured && gl.present_captured(x, y, h, linear)) return;
    if (gl.present_display) gl.present_display(x, y, w, h, linear, as_is);
}

void gl_pixels(const uint32_t* pixels, int w, int h, int linear, int as_is, const uint32_t* filtered) {
    last_gl = gl_present_call{gl_present_call::PIXELS, {w, h, linear, as_is}, pixels, filtered};
    if (host_gl().present_pixels) host_gl().present_pixels(pixels, w, h, linear, as_is, 0, filtered, nullptr);
}

// The widescreen fields of a record, as the GPU's status has them for this frame.
void widescreen_fields(present_record& r, const WidescreenStatus& ws) {
    // Saturates instead of wrapping: 70000 is stored as 65535, not 4464.
    const auto cap = [](uint64_t v) { return uint16_t(v > 0xFFFF ? 0xFFFF : v); };
    r.native_margin2 = uint16_t(ws.mode == 2 && !ws.present_native_43 && ws.nw_extra > 0 ? ws.nw_extra : 0);
    r.frame_2d = uint8_t(gpu_frame_is_2d() != 0);
    r.wide_frame = uint8_t(ws.present_native_43 != 0);
    // The GPU's marks count frames in unsigned 32-bit arithmetic.
    const uint32_t since = uint32_t(ws.cur_frame) - ws.last_3d_frame;
    // Unsigned subtraction survives a counter wrap: frame 5 with a mark at 0xFFFFFFFE gives 7. A
    // mark ahead of the current frame gives a huge value, which is held at INT32_MAX so the signed
    // field stays positive.
    r.frames_since_wide_mark = int32_t(std::min<uint32_t>(since, INT32_MAX));
    r.wide_counters[0] = cap(ws.bg2d_generations);
    r.wide_counters[1] = cap(ws.gte_verts);
    r.recent_capture = uint8_t(gpu_frame_capture_slot_state() != 0);
}

// True means the frame is finished, even when nothing was drawn. A run of blank frames is drawn
// once and then left standing, though each still gets a record; a fresh request or an open menu
// draws it again.
bool present_blank(const GpuDisplayInfo& info, const host_frame_neighbours& n) {
    const bool blank = info.display_off || info.width <= 0 || info.visible_height <= 0 ||
                       (n.game_blank_screen && n.game_blank_screen());
    if (!blank) return false;
    present_ring_record(PRESENT_BLANK, info.width, info.visible_height, info.width);
    const bool menu = n.menu_render_request && n.menu_render_request();
    if (!blanking.blank_shown || blanking.fresh_request || menu) {
        if (host_gl_active()) {
            gl_blank();
        } else if (!sw_present_black()) {
            // blank_shown stays false and fresh_request stays set, so the next blank frame tries
            // again.
            blanking.blank_shown = false;
            return true;
        }
    }
    blanking.blank_shown = true;
    blanking.fresh_request = false;
    return true;
}

// The movie's first two pictures are painted black.
void movie_start_blanking(const GpuDisplayInfo& info, const host_frame_neighbours& n) {
    // Without the neighbour's entry the last decode counts as long past, so no picture is taken
    // for a movie.
    const double since = n.seconds_since_mdec_decode ? n.seconds_since_mdec_decode() : 1e9;
    const bool movie = info.depth24 && since <= 0.03;
    if (!info.depth24) blanking.movie_blank_count = 0;
    if (!info.depth24 || since > 0.3) blanking.movie_armed = true;
    // Arming separates a new movie from a stutter. A decode gap of 0.1 s ends movie and lets it
    // start again, but blanks nothing because movie_armed is still false; a gap above 0.3 s or a
    // 16-bit frame arms it again.
    if (blanking.movie_armed && movie && !blanking.previous_movie) {
        blanking.movie_blank_count = 2;
        blanking.movie_armed = false;
    }
    blanking.previous_movie = movie;
}

// Every pixel of the 16-bit display through the screen model's colours.
void compose_16bit(const GpuDisplayInfo& info, uint32_t* out) {
    for (int y = 0; y < info.visible_height; ++y)
        for (int x = 0; x < info.width; ++x)
            out[size_t(y) * size_t(info.width) + size_t(x)] = 0xFF000000u | gpu_display_pixel_rgb(&info, x, y);
}

// PSX_FRAME_BLEND beginning with "1", read once: each 16-bit software picture is the
// average of itself and the one before.
struct frame_blend_state {
    int enabled = -1;
    std::vector<uint32_t> history;
};
frame_blend_state blend;

void frame_blend(uint32_t* pixels, size_t count) {
    if (blend.enabled < 0) {
        const char* v = std::getenv("PSX_FRAME_BLEND");
        blend.enabled = v && v[0] == '1';
    }
    // Above 327,680 pixels the picture passes unblended and the history is left as it was.
    if (!blend.enabled || count > 0x50000) return;
    // With no earlier picture of the same pixel count there is nothing to average, so this one is
    // shown unchanged and becomes the history.
    if (blend.history.size() != count) {
        blend.history.assign(pixels, pixels + count);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint32_t a = pixels[i];
        // The mask drops the bit each channel shifts into its neighbour. Halving before adding
        // keeps a sum within 8 bits: 0xFF and 0x01 give 127 + 0 = 127.
        pixels[i] = 0xFF000000u | (((a >> 1) & 0x7F7F7Fu) + ((blend.history[i] >> 1) & 0x7F7F7Fu));
        // The unblended pixel is kept, so a picture influences only the next one and leaves no
        // longer trail.
        blend.history[i] = a;
    }
}

// The game layer's HD picture in place of the display output: 4:3, centred, filtered.
bool present_hd_picture(const host_frame_neighbours& n) {
    host_hd_picture hd{};
    if (!n.hd_picture || !n.hd_picture(&hd) || !hd.pixels || hd.width <= 0 || hd.height <= 0) return false;
    present_ring_record(PRESENT_DIRECT, hd.width, hd.height, hd.width);
    if (host_gl_active() && host_gl().present_pixels) {
        gl_pixels(hd.pixels, hd.width, hd.height, 1, 1, nullptr);
        return true;
    }
    const sw_picture picture{hd.pixels, hd.width, hd.height, hd.height, true, true, false, nullptr};
    sw_present_picture(picture);
    return true;
}

}  // namespace

// Also returns enabled to -1, so the environment variable is read again at the next blend.
void host_frame_blend_reset() { blend = frame_blend_state{}; }

bool host_gl_present_again() {
    // The helper called below stores the same call again, so a repeat can itself be repeated.
    // False means no GL picture was made yet.
    const gl_present_call c = last_gl;
    switch (c.kind) {
    case gl_present_call::DISPLAY: gl_display(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5]); return true;
    case gl_present_call::WIDE: gl_wide(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[6]); return true;
    case gl_present_call::PIXELS: gl_pixels(c.pixels, c.a[0], c.a[1], c.a[2], c.a[3], c.filtered); return true;
    case gl_present_call::BLANK: gl_blank(); return true;
    default: return false;
    }
}

present_ring_state& present_ring() { return ring; }
present_blank_state& present_blanking() { return blanking; }

present_record& present_ring_record(int kind, int display_width, int picture_height, int presented_width) {
    // writes counts all records ever made and its remainder picks the slot, so the oldest record
    // is overwritten. The returned reference lets host_present_frame fill in or correct the record
    // afterwards.
    present_record& r = ring.records[ring.writes % kPresentRingSize];
    ++ring.writes;
    r = present_record{};
    r.frame = uint32_t(host_frame_state().frame);
    r.display_width = uint16_t(display_width);
    r.picture_height = uint16_t(picture_height);
    r.presented_width = uint16_t(presented_width);
    r.kind = uint8_t(kind);
    return r;
}

void host_present_frame() {
    const host_frame_neighbours& n = host_frame_neighbours_in_use();
    // Has to come before present_blank and the reset below, since both clear fresh_request.
    if (blanking.fresh_request && host_gl_active() && host_gl().flush_cpu_uploads) host_gl().flush_cpu_uploads();
    GpuDisplayInfo info{};
    gpu_display_info(&info);
    movie_start_blanking(info, n);
    if (present_blank(info, n)) return;
    // Clearing this makes the next blank frame draw black again over the picture shown now.
    blanking.blank_shown = false;
    blanking.fresh_request = false;
    if (present_hd_picture(n)) return;

    const int width = info.width, visible = info.visible_height;
    const int picture_height = info.depth24 && info.output_height > 0 ? info.output_height : visible;
    // A 2D frame under the aspect handling is shown as it is, like a 24-bit one.
    const bool handling = host_display().handling_on;
    WidescreenStatus ws{};
    gpu_widescreen_status(&ws);
    // Direct pictures are never widened, whatever the wide settings say.
    const bool direct = info.depth24 != 0 || (handling && ws.present_native_43 != 0);
    const bool native_wide = ws_native_wide_on() != 0;
    const bool wide = !direct && handling && renderer_has_wide_display() && !gpu_frame_capture_slot_state() &&
                      (native_wide || gpu_geometry_correction_enabled());
    int presented = wide && native_wide ? width + ws_native_wide_extra() : width;
    // The larger of the two scales is used because either path may fill the buffer. At scale 2 a
    // 320x240 picture needs 320 * 240 * 4 = 307,200 pixels. If the reservation fails, the frame
    // ends with no record and no new picture.
    const int s = std::clamp(std::max(host_front().scale, renderer_scale()), 1, 8);
    if (!sw_present_reserve_pixels(size_t(presented) * size_t(std::max(visible, picture_height)) * size_t(s * s)))
        return;
    present_record& record =
        present_ring_record(direct ? PRESENT_DIRECT : wide ? PRESENT_WIDE : PRESENT_COMPOSED, width, picture_height,
                            presented);
    widescreen_fields(record, ws);
    bool as_is = host_present_as_is();
    debug_display_ring_push(DISPLAY_EV_PRESENT, 3, uint32_t(info.start_y) << 16 | uint32_t(info.start_x));
    const bool gl = host_gl_active() && gpu_renderer_kind() == RENDERER_KIND_OPENGL;
    const int linear = host_front().linear_filter;
    // On this path the staging buffer, smoothing and blending are not involved. 24-bit pictures
    // are excluded because they are read out, blanked and filtered as host pixels below.
    if (gl && !info.depth24 && host_frame_state().gl_gpu_present) {
        if (wide) gl_wide(info.start_x, info.start_y, visible, linear, width, as_is);
        else gl_display(info.start_x, info.start_y, width, visible, linear, direct || as_is);
        return;
    }
    // Reached for a 16-bit display only when gl_gpu_present is off; the sync has to precede the
    // pixel reads below.
    if (gl && !info.depth24 && host_gl().sync_cpu) host_gl().sync_cpu();

    uint32_t* pixels = host_front().staging.data();
    const uint32_t* shown = pixels;
    // The software path composes a 16-bit display at the internal scale.
    int c = !gl && !info.depth24 && host_front().scale > 1 ? std::min(host_front().scale, s) : 1;
    // From here c is the scale of the picture really made: a successful wide read-back replaces it
    // with r, and w and h are derived from it at the end.
    bool wide_made = false;
    if (wide) {
        const int r = std::clamp(renderer_scale(), 1, 8);
        // Counted in pixels, while the pitch passed below is in bytes, hence its factor of 4. With
        // r = 2, 240 lines and 384 columns this is 368,640 pixels.
        const size_t need = size_t(r) * size_t(visible) * size_t(r) * size_t(presented);
        wide_made = need <= host_front().staging.size() &&
                    renderer_render_wide_display(pixels, r * presented * 4, info.start_x, info.start_y, visible) > 0;
        if (wide_made) {
            c = r;
        } else {
            // The plain display instead, and the record says so.
            presented = width;
            record.presented_width = uint16_t(width);
            record.kind = PRESENT_COMPOSED;
            record.fallback = 1;
        }
    }
    if (!wide_made && info.depth24) {
        gpu_display_read_rgb24(&info, pixels, width, host_frame_state().depth24_margin, nullptr);
        // The black goes in after the read and before the filter, so the filter sees black as
        // well. The count drops once per picture, which gives the two blanked pictures.
        if (blanking.movie_blank_count > 0 && width >= 8) {
            --blanking.movie_blank_count;
            std::fill(pixels, pixels + size_t(width) * size_t(info.output_height), 0xFF000000u);
        }
        // The filter may answer with another buffer, so the picture to show is shown from here on,
        // while pixels remains the unfiltered one.
        if (n.movie_filter) shown = n.movie_filter(pixels, width, picture_height);
    } else if (!wide_made && c > 1) {
        renderer_render_display_hires(pixels, c * width * 4, info.start_x, info.start_y, width, visible);
    } else if (!wide_made) {
        compose_16bit(info, pixels);
    }
    // A wide read-back is already at its own width.
    as_is = direct || info.depth24 || (as_is && !wide_made);
    const int w = c * presented, h = c * picture_height;
    // An installed smoothing hook takes the place of frame_blend, so PSX_FRAME_BLEND then has no
    // effect. Without it, only unscaled 16-bit software pictures are blended.
    if (n.frame_smoothing) n.frame_smoothing(pixels, w, h, !info.depth24 && !direct && !gl);
    else if (!gl && !info.depth24 && c == 1 && !wide_made) frame_blend(pixels, size_t(width) * size_t(visible));
    // Tests only for an active presenter, not for the OpenGL renderer, so software-rendered
    // pictures also leave here when GL shows them. 24-bit pictures are passed with linear off.
    if (host_gl_active() && host_gl().present_pixels) {
        gl_pixels(shown, w, h, !info.depth24 && linear, as_is, shown != pixels ? shown : nullptr);
        return;
    }
    // What the renderer would show at its own width is drawn 4:3 and centred here.
    const sw_picture picture{shown, w, h, visible, as_is, false, info.depth24 != 0, nullptr};
    sw_present_picture(picture);
}
