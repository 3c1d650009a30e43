// Context creation on the game window, the presentation programs and the present
// entries. Presents run on the thread that holds the context.
#include "renderer_gl/present/gl_present.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <initializer_list>
#include <string>

#include "platform/sdl/sdl_gl.h"
#include "platform/sdl/sdl_window.h"
#include "platform/sleep.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_coherency.h"
#include "renderer_gl/diag/gl_debug.h"
#include "renderer_gl/enhance/gl_depth_copy.h"
#include "renderer_gl/enhance/gl_depth_rules.h"
#include "renderer_gl/backend/gl_neighbours.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/present/gl_overlay.h"
#include "renderer_gl/present/gl_present_internal.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/enhance/gl_ssao.h"
#include "renderer_gl/present/gl_shown.h"
#include "renderer_gl/enhance/gl_zones.h"
#include "renderer_gl/backend/gl_shaders.h"
#include "renderer_gl/present/gl_swap.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/ddgi/ddgi_level.h"
#include "renderer_gl/present/gl_wide.h"
#include "renderer_gl/interp/interp_thread.h"
#include "renderer_gl/thread/rth_custom.h"
#include "renderer_gl/thread/rth_wire.h"

GlPresenter gl_presenter;

namespace {

GlHostCallbacks host{};
// Bits of injected faults that have not been taken yet.
int faults = 0;
bool debug_requested = false;
uint64_t swaps = 0;

// A ring: present number 4096 overwrites entry 0.
GlPresentProbe probes[4096];
// The interpolation thread records its presents too.
std::atomic<uint64_t> probe_count{0};

bool probing() {
    // The environment is read at the first call and the answer kept for the life of the process.
    static const bool on = [] {
        const char* v = getenv("PSX_GL_PRESENT_PROBE");
        return v && v[0] == '1';
    }();
    return on;
}

}  // namespace

void gl_present_probe(int kind, const int* source, GlBox box) {
    // The atomic increment hands each caller its own index, so two presenting threads do not write
    // the same record at the same time.
    GlPresentProbe& p = probes[probe_count.fetch_add(1) % 4096];
    p = {};
    p.frame = (uint32_t)host_frame_number();
    p.ms = platform_sdl_ticks_ms();
    p.kind = (uint8_t)kind;
    for (int i = 0; i < 4; ++i) p.source[i] = (int16_t)(source ? source[i] : 0);
    p.viewport[0] = (int16_t)box.x;
    p.viewport[1] = (int16_t)box.y;
    p.viewport[2] = (int16_t)box.width;
    p.viewport[3] = (int16_t)box.height;
    // The record above is made for every present. The readbacks below make the CPU wait for the
    // GPU, so they run only when asked for.
    if (!probing()) return;
    p.error = (uint16_t)gl_read_error();
    uint8_t px[4] = {};
    int ww = 0, wh = 0;
    gl_present_window_size(&ww, &wh);
    // Reads the middle of the window's back buffer, which is why the present entries call this
    // before the swap.
    glReadPixels(ww / 2, wh / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    p.r = px[0], p.g = px[1], p.b = px[2];
    // For kind 0 the middle of the source is read too. A 320 by 240 rectangle at 0, 0 and scale 4
    // is read at 640, 480, so a wrong window pixel can be told from wrong VRAM contents.
    if (kind == 0 && source && source[2] > 0 && source[3] > 0) {
        const int s = gl.scale;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.scaled_fbo);
        glReadPixels((source[0] + source[2] / 2) * s, (source[1] + source[3] / 2) * s, 1, 1, GL_RGBA,
                     GL_UNSIGNED_BYTE, px);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        p.vr = px[0], p.vg = px[1], p.vb = px[2], p.read = 1;
    }
}

namespace {

// A test hook: PSX_GL_TEST_STALL_MS holds the GPU inside the present's timing zone that
// long, so the GPU timing sees a slow frame.
void test_stall() {
    static const int ms = [] {
        const char* v = getenv("PSX_GL_TEST_STALL_MS");
        return v ? atoi(v) : 0;
    }();
    if (ms <= 0) return;
    // Submits the commands so far, so that the sleep falls between them and the end of the timing
    // zone.
    glFlush();
    host_sleep_us((uint32_t)ms * 1000u);
}

GLuint link(GLuint vertex, const char* fragment) { return gl_link_program(vertex, fragment, 0); }

GLuint link_sampling(GLuint vertex, const char* fragment) { return gl_present_link_sampling(vertex, fragment); }

// Each name is tested and then zeroed, so this works after a build that stopped halfway as well as
// at shutdown. It needs the context current.
void delete_programs() {
    GlPresenter& p = gl_presenter;
    for (GLuint* prog : {&p.present, &p.mitchell, &p.aa, &p.blend, &p.copy}) {
        if (*prog) gl_delete_program(*prog);
        *prog = 0;
    }
    gl_ssao_release();
    gl_crack_mark_release();
    gl_overlay_release();
    if (p.present_tex) gl_delete_textures(1, &p.present_tex);
    if (p.vao) gl_delete_vertex_arrays(1, &p.vao);
    p.present_tex = p.vao = 0;
}

// Success depends on the present and blend programs alone. The Mitchell, anti-aliasing and copy
// programs may stay 0; the code that uses them checks and does without.
bool build_programs() {
    GlPresenter& p = gl_presenter;
    glGenTextures(1, &p.present_tex);
    glBindTexture(GL_TEXTURE_2D, p.present_tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    const GLuint vs = gl_compile_shader(GL_VERTEX_SHADER, gl_shader_present_vert);
    // What exists so far is left in the presenter; gl_renderer_init_context calls delete_programs
    // on failure.
    if (!vs) return false;
    p.present = link_sampling(vs, gl_shader_present_frag);
    p.mitchell = link(vs, gl_shader_mitchell_frag);
    p.aa = link_sampling(vs, gl_shader_aa_frag);
    gl_ssao_build_programs(vs);
    gl_crack_mark_build(vs);
    GLint samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    p.max_samples = samples;
    GLfloat range[2] = {1, 1};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
    // Empties the error queue so that the glGetError below answers for glLineWidth alone.
    gl_drain_errors();
    glLineWidth(2.0f);
    // A context may report a wide range and still refuse widths above 1 with an error. The trial
    // with 2 decides; a refusal limits the width to 1.
    p.max_line_width = glGetError() == GL_NO_ERROR && range[1] > 1 ? range[1] : 1.0f;
    glLineWidth(1.0f);
    // The depth effects' switches, read once per context.
    gl_depth_read_environment();
    if (gl_ssao_programs_ready()) gl_ssao_read_environment();
    p.blend = link_sampling(vs, gl_shader_blend_frag);
    if (p.present && p.blend) {
        glGenVertexArrays(1, &p.vao);
        p.copy = link(vs, gl_shader_copy_present_frag);
    }
    // The linked programs no longer need the shader object.
    gl_delete_shader(vs);
    return p.present && p.blend;
}

// The host's overlays come from the host's thread; a present with them is never queued.
void host_overlays(int width, int height) {
    // The callback belongs to the host's thread, so on the render thread it is not called.
    if (!host.overlays || gl_on_render_thread()) return;
    GlOverlayImage images[4];
    const int count = host.overlays(images, 4, width, height);
    // The host may report more pictures than the array holds; only the 4 filled entries are drawn.
    gl_overlay_draw(images, count < 4 ? count : 4, width, height);
}

void host_ui(int width, int height) {
    // Overlays go first, so the menu drawn next lies on top of them.
    host_overlays(width, height);
    gl_draw_host_ui(width, height);
}

// The host UI or an overlay draws into this present.
bool host_ui_now() { return gl_host_ui_draws(gl_host_ui_wanted()) != 0 || gl_host_overlays_shown() != 0; }

// The interface has to be in the back buffer before the swap. The stamps 2 and 3 bracket the swap
// itself, and interpolation hears of the frame only once it has been presented.
void swap_and_note(int width, int height) {
    host_ui(width, height);
    gl_frame_shown(GL_SHOWN_FRAME, 1.0f);
    if (host.present_stamp) host.present_stamp(2);
    gl_presenter_swap(GL_PRESENTER_GAME);
    ++swaps;
    if (host.present_stamp) host.present_stamp(3);
    interp_frame_presented(width, height);
}

// Scissor and colour mask also limit glClear, so they are reset before it. Without clear the old
// back buffer contents remain, and the caller must cover the whole window.
void bind_window(int width, int height, bool clear) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_cap_set(GL_SCISSOR_TEST, 0);
    gl_cap_set(GL_BLEND, 0);
    gl_cap_set(GL_STENCIL_TEST, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, width, height);
    if (!clear) return;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

GlBox box_for(int width, int height, int force_4_3) {
    const GlPresenter& p = gl_presenter;
    return gl_present_letterbox(width, height, force_4_3 ? 4 : p.aspect_n, force_4_3 ? 3 : p.aspect_d);
}

// When the picture covers the whole window there are no bars to paint, and the present can leave
// out the clear.
bool fills(GlBox b, int width, int height) { return b.x == 0 && b.y == 0 && b.width == width && b.height == height; }

// Three vertices without a vertex buffer: one triangle that covers the viewport, so the caller
// places the picture with glViewport. A vao of 0 takes the presenter's own; vertex array and
// program are unbound afterwards.
void draw_fullscreen(GLuint program, GLuint texture, const float* uv, GLuint vao = 0) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "u_tex"), 0);
    glUniform4f(glGetUniformLocation(program, "u_uv_rect"), uv[0], uv[1], uv[2], uv[3]);
    glBindVertexArray(vao ? vao : gl_presenter.vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
}

void filter(GLuint texture, int linear) {
    glBindTexture(GL_TEXTURE_2D, texture);
    // Filtering is a property of the texture object and stays until changed, so it is set again
    // for each present that samples the texture.
    const GLint f = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace

void gl_present_compose(GLuint texture, int tex_w, int tex_h, int x, int y, int w, int h, int linear, GlBox box,
                        int wide) {
    // Edge smoothing is open to wide pictures, and to others only while geometry correction is
    // off. The same value goes to both calls below, so target and resolve agree.
    const int allowed = wide || !gl.geometry_correction;
    // The source height counts scaled rows: 240 at scale 4 is 960, so a box of 720 rows qualifies
    // for averaging and one of 1080 does not. The call also binds the framebuffer the next draw
    // goes to.
    const int factor = gl_aa_prepare_target(0, h * gl.scale, allowed, box.x, box.y, box.width, box.height);
    filter(texture, linear);
    // The edges are drawn in by half a native pixel so that linear filtering does not mix in
    // neighbouring VRAM. With x 0, w 320 and tex_w 1024, u runs from 0.5 / 1024 to 319.5 / 1024.
    const float uv[4] = {(x + 0.5f) / (float)tex_w, (y + 0.5f) / (float)tex_h, (x + w - 0.5f) / (float)tex_w,
                         (y + h - 0.5f) / (float)tex_h};
    draw_fullscreen(gl_presenter.present, texture, uv);
    gl_aa_resolve(0, factor, allowed, box.x, box.y, box.width, box.height);
}

void gl_present_draw_texture(GLuint program, GLuint texture, const float* uv, GLuint vao) {
    draw_fullscreen(program, texture, uv, vao);
}

GLuint gl_present_link_sampling(GLuint vertex, const char* fragment) {
    // GLSL wants the version directive ahead of other code, so the shared sampling functions are
    // inserted after the first line instead of in front. A source without a line break cannot be
    // split and yields 0.
    const char* body = strchr(fragment, '\n');
    if (!body) return 0;
    std::string text(fragment, (size_t)(body + 1 - fragment));
    text += gl_shader_present_sample_glsl;
    text += body + 1;
    return link(vertex, text.c_str());
}

extern "C" {

// The struct is copied, so the caller's need not outlive the call; null clears every callback.
void gl_renderer_set_host_callbacks(const GlHostCallbacks* callbacks) { host = callbacks ? *callbacks : GlHostCallbacks{}; }

uint32_t gl_host_menu_poll(void) { return host.menu_poll ? host.menu_poll() : 0; }
uint64_t gl_host_frame_number(void) { return host.frame_number ? host.frame_number() : 0; }

void gl_draw_host_ui(int width, int height) {
    // Asked whenever the menu wants to draw: into a present, or into a layer of its own.
    if (!(gl_host_ui_wanted() & 0x10)) return;
    // The menu switches GL state behind the cache's back.
    gl_cap_bypass_raise();
    if (host.menu_render) host.menu_render(width, height);
    gl_cap_bypass_lower();
    // The cached capability states no longer match what the menu left behind; forgetting them
    // makes the next gl_cap_set reach GL.
    gl_cap_forget();
    // The menu may have bound its own framebuffer and viewport, while the swap that follows
    // expects the window.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
}

int gl_host_ui_draws(uint32_t bits) {
    // With bit 0x10 set the answer is no only if 0x20 and 0x40 are both set and 0x100 is not: 0x70
    // gives 0, while 0x10, 0x30, 0x50 and 0x170 give 1.
    return (bits & 0x10) && ((bits & 0x100) || (bits & 0x30) == 0x10 || !(bits & 0x40));
}

int gl_host_overlays_shown(void) {
    // No array and a capacity of 0 ask the host just for the number of overlays, without pictures.
    return host.overlays && !gl_on_render_thread() && host.overlays(nullptr, 0, 0, 0) > 0;
}

void gl_present_inject_fault(int fault) { faults |= fault; }

// Taking a fault clears it, so an injected fault strikes once.
int gl_present_take_fault(int fault) {
    const int had = faults & fault;
    faults &= ~fault;
    return had != 0;
}

void gl_renderer_set_debug_output(int on) { debug_requested = on != 0; }

int gl_renderer_has_context(void) { return gl_presenter.context != nullptr; }

uint64_t gl_present_swap_count(void) { return swaps; }

static_assert(sizeof(GlPresentProbe) == 36, "the probe record is read out as 36 bytes");

int gl_renderer_pres_get(uint64_t index, void* out) {
    if (!gl_render_sync("gl_renderer_pres_get")) return 0;
    // Only the last 4096 records still exist: with a count of 5000, indices 904 to 4999 can be
    // read and 903 has been overwritten.
    if (!out || index >= probe_count || probe_count - index > 4096) return 0;
    memcpy(out, &probes[index % 4096], sizeof(GlPresentProbe));
    return 1;
}

uint64_t gl_renderer_pres_count(void) { return probe_count; }

int gl_renderer_coh_get(uint64_t index, void* out) {
    if (!gl_render_sync("gl_renderer_coh_get")) return 0;
    const uint64_t count = gl_coh_count();
    // The same window as for the probes, over a ring of GL_COH_RING events.
    if (!out || index >= count || count - index > GL_COH_RING) return 0;
    static_assert(sizeof(GlCohEntry) == 16, "a coherency event is read out as 16 bytes");
    memcpy(out, &gl_coh_ring()[index % GL_COH_RING], sizeof(GlCohEntry));
    return 1;
}

uint64_t gl_renderer_coh_count(void) { return gl_coh_count(); }

// Returns 1 with the context current and the pipeline ready. On 0 the context is destroyed and the
// pointer null; fell_back is set only when the pipeline failed, not when the context itself did.
int gl_renderer_init_context(platform_sdl_window* window) {
    if (!gl_render_sync("gl_renderer_init_context")) return 0;
    GlPresenter& p = gl_presenter;
    p.window = window;
    // The present texture of a new context has no storage yet; a zero size makes the first present
    // specify it.
    p.upload_w = p.upload_h = 0;
    platform_sdl_gl_request_presenter(8, debug_requested);
    // A new context starts from GL's defaults, so states cached for an earlier one would suppress
    // calls that are needed.
    gl_cap_forget();
    char error[256] = "";
    p.context = platform_sdl_gl_context_create(window, error, sizeof error);
    // A debug context may be refused where a plain one works, so a second attempt goes without it.
    // Clearing the request also skips installing the debug output below.
    if (!p.context && debug_requested) {
        debug_requested = false;
        platform_sdl_gl_request_presenter(8, 0);
        p.context = platform_sdl_gl_context_create(window, error, sizeof error);
    }
    if (!p.context) {
        printf("morvelant: GL context creation failed (%s)\n", error);
        return 0;
    }
    if (gl_context_make_current(window, p.context) != 0) {
        printf("morvelant: MakeCurrent failed (%s)\n", platform_sdl_error());
        gl_context_destroy(p.context);
        p.context = nullptr;
        return 0;
    }
    gl_swap_set_window(window);
    if (gl_swap_interval_held_off()) gl_presenter_set_swap_interval(GL_PRESENTER_GAME, 0);
    gl_presenter_set_swap_interval(GL_PRESENTER_GAME, gl_swap_requested_interval());
    gl_cap_set(GL_DEPTH_TEST, 0);
    gl_cap_set(GL_CULL_FACE, 0);
    const GLubyte* version = glGetString(GL_VERSION);
    const GLubyte* vendor = glGetString(GL_VENDOR);
    const GLubyte* renderer = glGetString(GL_RENDERER);
    gl_swap_set_nvidia(vendor && strstr((const char*)vendor, "NVIDIA") != nullptr);
    printf("morvelant: OpenGL context created (%s, %s)\n", version ? (const char*)version : "?",
           renderer ? (const char*)renderer : "?");
    bool ok = true;
    gl_debug_output_forget();
    if (debug_requested) gl_debug_output_install(0);
    if (!gl_load_entry_points()) ok = false;
    if (ok && !build_programs()) ok = false;
    // Consumed only if the steps before it succeeded; otherwise the injected fault stays for a
    // later attempt.
    if (ok && gl_present_take_fault(GL_FAULT_PIPELINE)) ok = false;
    // Clamped before the pipeline is built with it: a request of 16 where the limit is 8 becomes
    // 8.
    if (ok) gl.scale_requested = gl.scale_requested > gl_renderer_max_scale() ? gl_renderer_max_scale() : gl.scale_requested;
    if (ok && gl_init_draw_pipeline()) {
        p.fell_back = false;
        gl_shown_dump_from_environment();
        return 1;
    }
    printf("morvelant: GL pipeline init failed — falling back to software renderer\n");
    // Everything that deletes GL objects runs while the context is still current, so destroying it
    // comes last.
    delete_programs();
    gl_release_draw_pipeline();
    gl_swap_set_window(nullptr);
    gl_context_destroy(p.context);
    p.context = nullptr;
    p.fell_back = true;
    return 0;
}

void gl_renderer_shutdown_context(void) {
    // The render thread is stopped before any object is touched, so no queued command can use what
    // is freed below.
    render_thread_stop();
    GlPresenter& p = gl_presenter;
    // Makes a repeated shutdown harmless, since the pointer is cleared at the end.
    if (!p.context) return;
    // Interpolation first: the presenter draws from the slots and the blend program.
    gl_interp_shutdown();
    gl_zones_reset();
    // These hold framebuffers and textures of this context and must go before it is destroyed.
    gl_aa_free_all();
    gl_wide_targets_free();
    delete_programs();
    gl_release_draw_pipeline();
    gl_swap_set_window(nullptr);
    gl_context_destroy(p.context);
    p.context = nullptr;
}

void gl_renderer_shutdown(void) {
    render_thread_stop();
    ddgi_level_shutdown();
    GlPresenter& p = gl_presenter;
    if (!p.context) return;
    // The CPU copy takes every GL write before the VRAM targets go. Without the context
    // the objects' names are forgotten: a GL call would reach whatever context is current.
    const bool current = !gl_present_take_fault(GL_FAULT_MAKE_CURRENT) &&
                         gl_context_make_current(p.window, p.context) == 0;
    // Drawing still batched goes first, then the uploads still pending, and the readback last, so
    // the CPU copy includes both. Without a current context or a ready pipeline this is skipped.
    if (current && gl.ready) {
        gl_flush_batches();
        gl_upload_pending_rects();
        gl_sync_cpu_vram();
    }
    // Set for the length of the teardown when the context could not be made current, and lifted
    // after it so that a later context deletes its objects normally.
    gl_forget_names(!current);
    gl_renderer_shutdown_context();
    gl_forget_names(0);
}

// The largest n:d box that fits, centred. A 1920 by 1080 window at 4:3 first gives height 1440,
// which is too tall, so height becomes 1080, width 1440 and x 240. The products are formed in 64
// bits so that large sizes do not overflow.
GlBox gl_present_letterbox(int ww, int wh, int n, int d) {
    // An aspect with a zero or negative term falls back to 4:3, which also avoids a division by
    // zero.
    if (n <= 0 || d <= 0) n = 4, d = 3;
    GlBox b{0, 0, ww, (int)((long long)ww * d / n)};
    if (b.height > wh) {
        b.height = wh;
        b.width = (int)((long long)wh * n / d);
    }
    b.x = (ww - b.width) / 2;
    b.y = (wh - b.height) / 2;
    return b;
}

void gl_present_window_size(int* width, int* height) {
    int w = 0, h = 0;
    if (gl_presenter.window) platform_sdl_window_drawable_size(gl_presenter.window, &w, &h);
    // Hidden rows are taken off only if some of the window remains; a count as large as the window
    // or larger is ignored.
    if (gl_presenter.hidden_rows > 0 && gl_presenter.hidden_rows < h) h -= gl_presenter.hidden_rows;
    *width = w;
    *height = h;
}

GlBox gl_present_picture_box(GlBox box, int width, int height, int content_width) {
    // A short picture keeps the row height of a 240-row one: 160 rows in a box of 1080 give 160 *
    // 1080 / 240 = 720, moved down by 180 to stay centred.
    if (height < 192) {
        const int h = (int)((long long)height * box.height / 240);
        const int shown = h < 1 ? 1 : h;
        box.y += (box.height - shown) / 2;
        box.height = shown;
    }
    // Narrow content shrinks the box but keeps its left edge: 256 of 320 columns in a box 1440
    // wide give 1152. At least one pixel remains.
    if (content_width >= 1 && content_width < width) {
        const int w = (int)((long long)content_width * box.width / width);
        box.width = w < 1 ? 1 : w;
    }
    return box;
}

void gl_renderer_invalidate_history(void) {
    // When the call was queued, the work below happens as the render thread runs it, in order with
    // the other commands.
    if (rth::setter_queued(GL_OP_INVALIDATE_HISTORY)) return;
    gl_command_run(GL_OP_INVALIDATE_HISTORY);
    // For the next eight presents the unchanged-picture shortcut is off. The kind -1 matches no
    // present, and marking the tiles makes the whole of VRAM count as drawn.
    gl_presenter.forced = 8;
    gl_presenter.last_kind = -1;
    gl_drawn_tiles_set_all();
}

void gl_renderer_set_hidden_rows(int rows) {
    if (rth::setter_queued(GL_OP_HIDDEN_ROWS, rows)) return;
    gl_command_run(GL_OP_HIDDEN_ROWS);
    gl_presenter.hidden_rows = rows > 0 ? rows : 0;
}

void gl_renderer_set_display_aspect(int n, int d) {
    if (!gl_render_sync("gl_renderer_set_display_aspect")) return;
    if (n <= 0 || d <= 0) n = 4, d = 3;
    gl_presenter.aspect_n = n;
    gl_presenter.aspect_d = d;
}

// Shows a picture from CPU memory instead of from VRAM. Returns how many forced presents are still
// to come; 0 also stands for a failed or blank present.
int gl_renderer_present(const uint32_t* pixels, int width, int height, int linear, int force_4_3, int content_width,
                        int mitchell, const int* crop) {
    GlPresenter& p = gl_presenter;
    if (!gl_render_sync("gl_renderer_present") || !p.context) return 0;
    if (!pixels || width <= 0 || height <= 0) {
        gl_renderer_present_blank();
        return 0;
    }
    interp_frame_reset_locked();
    int ww = 0, wh = 0;
    gl_present_window_size(&ww, &wh);
    bind_window(ww, wh, true);
    GlBox box{0, 0, ww, wh};
    float uv[4] = {0, 0, 1, 1};
    int bounds[4] = {0, 0, width - 1, height - 1};
    // A crop that is empty or reaches outside the picture is ignored as a whole, and the picture
    // goes into the letterbox as usual.
    const bool cropped = crop && ww > 0 && wh > 0 && crop[2] > 0 && crop[3] > 0 && crop[0] >= 0 && crop[1] >= 0 &&
                         crop[0] + crop[2] <= width && crop[1] + crop[3] <= height;
    if (cropped) {
        double cx = crop[0], cy = crop[1], cw = crop[2], ch = crop[3];
        // The width to height ratio, in source pixels, that fills the window when the full picture
        // counts as 4:3. A 1920 by 1080 window with a 320 by 240 picture gives 1.778. A full crop
        // is too tall for that, so its height becomes 320 / 1.778 = 180 and its top moves to row
        // 30.
        const double o = ((double)ww / wh) * (width * 3.0) / (height * 4.0);
        if (cw > ch * o) {
            double nw = (double)(long long)(ch * o + 0.5);
            if (nw < 1) nw = 1;
            cx += (cw - nw) / 2;
            cw = nw;
        } else {
            double nh = (double)(long long)(cw / o + 0.5);
            if (nh < 1) nh = 1;
            cy += (ch - nh) / 2;
            ch = nh;
        }
        uv[0] = (float)(cx / width), uv[1] = (float)(cy / height);
        uv[2] = (float)((cx + cw) / width), uv[3] = (float)((cy + ch) / height);
        // Inclusive texel limits for the Mitchell filter: rows 30 up to 210 become 30 and 209, so
        // its kernel can stop at the crop's edge.
        bounds[0] = (int)cx, bounds[1] = (int)cy, bounds[2] = (int)(cx + cw) - 1, bounds[3] = (int)(cy + ch) - 1;
    } else {
        box = gl_present_picture_box(box_for(ww, wh, force_4_3), width, height, content_width);
        const bool narrowed = content_width >= 1 && content_width < width;
        // The right edge of the texture range shrinks in step with the box: 256 of 320 columns
        // sample up to 0.8, and the last column allowed is 255. The pixels so keep their shape.
        if (narrowed) {
            uv[2] = (float)content_width / (float)width;
            bounds[2] = content_width - 1;
        }
        if (!narrowed && !linear && !(mitchell && p.mitchell)) {
            uv[0] = 0.5f / width, uv[1] = 0.5f / height;
            uv[2] = 1.0f - 0.5f / width, uv[3] = 1.0f - 0.5f / height;
        }
    }
    glBindTexture(GL_TEXTURE_2D, p.present_tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // An unchanged size reuses the texture's storage; any other size specifies it anew and is
    // remembered for the next present.
    if (width == p.upload_w && height == p.upload_h) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        p.upload_w = width;
        p.upload_h = height;
        ++p.respecified;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // Set after the upload but before the draw, which samples the texture with the filter then in
    // force.
    filter(p.present_tex, linear);
    glViewport(box.x, box.y, box.width, box.height);
    // If the Mitchell program did not link, the plain present program takes over.
    if (mitchell && p.mitchell) {
        glUseProgram(p.mitchell);
        glUniform4f(glGetUniformLocation(p.mitchell, "u_bounds"), (float)bounds[0], (float)bounds[1],
                    (float)bounds[2], (float)bounds[3]);
        draw_fullscreen(p.mitchell, p.present_tex, uv);
    } else {
        draw_fullscreen(p.present, p.present_tex, uv);
    }
    const int source[4] = {0, 0, width, height};
    gl_present_probe(2, source, box);
    swap_and_note(ww, wh);
    // Each present uses up one of the forced ones.
    if (p.forced > 0) --p.forced;
    // The kind 2 matches neither shortcut test, so a VRAM present after this one is drawn even if
    // its rectangle is the old one.
    p.last_kind = 2;
    return p.forced;
}

void gl_renderer_present_blank(void) {
    // On success the render thread carries out the present later, and nothing may be touched here.
    if (rth_queue_present(RTH_PRESENT_BLANK, nullptr, 0)) return;
    GlPresenter& p = gl_presenter;
    if (!p.context) return;
    interp_frame_reset_locked();
    int ww = 0, wh = 0;
    gl_present_window_size(&ww, &wh);
    bind_window(ww, wh, true);
    // The clear in bind_window is the whole picture, so there is neither a source nor a box to
    // record.
    gl_present_probe(3, nullptr, GlBox{});
    swap_and_note(ww, wh);
    if (p.forced > 0) --p.forced;
    p.last_kind = 3;
}

void gl_renderer_present_display(int x, int y, int w, int h, int linear, int force_4_3) {
    const int args[6] = {x, y, w, h, linear, force_4_3};
    if (rth_queue_present(RTH_PRESENT_DISPLAY, args, 6)) return;
    GlPresenter& p = gl_presenter;
    if (!p.context || !gl.ready) return;
    // Batched drawing and pending uploads must reach the scaled VRAM first, both for the picture
    // and for the dirty tiles tested below.
    gl_flush_batches();
    gl_upload_pending_rects();
    // Asked once, so the shortcut test and the value remembered for the next present agree.
    const bool ui_now = host_ui_now();
    const int x2 = x + w - 1, y2 = y + h - 1;
    // An unchanged picture is not presented again. The rectangle must be that of the last present
    // of this kind, none of its tiles may have been drawn to, and no interface may show now or
    // have shown last time; the last condition gets a closed menu wiped off the window.
    if (p.forced == 0 && p.last_kind == 0 && p.last[0] == x && p.last[1] == y && p.last[2] == w && p.last[3] == h &&
        !gl_drawn_tiles_any(x, y, x2, y2) && !ui_now && !p.last_ui) {
        // The frame still counts for the timing, although it draws nothing.
        gl_frame_timing_begin();
        gl_frame_timing_end(0);
        return;
    }
    gl_frame_timing_begin();
    p.last_ui = ui_now;
    ddgi_render((float)(y + h / 2));
    int ww = 0, wh = 0;
    gl_present_window_size(&ww, &wh);
    const GlBox box = box_for(ww, wh, force_4_3);
    // A frame interpolation takes it presents itself.
    const bool taken = interp_frame_submit(gl.scaled_fbo, x, y, w, h, linear, force_4_3, 0, -1) != 0;
    // A frame taken by interpolation is neither drawn nor swapped here, and the coherency event
    // below is left out as well.
    if (taken) {
        interp_frame_prepare(ww, wh);
    } else {
        // The window is cleared only if bars stay visible beside the picture.
        bind_window(ww, wh, !fills(box, ww, wh));
        gl_zone_begin(0, 12);
        gl_present_compose(gl.scaled_tex, GL_VRAM_W, GL_VRAM_H, x, y, w, h, linear, box, 0);
        test_stall();
        gl_zone_end(0);
        const int source[4] = {x, y, w, h};
        gl_present_probe(0, source, box);
        swap_and_note(ww, wh);
    }
    // The tiles count as shown from here on, also when interpolation took the frame, so only new
    // drawing makes the next present necessary.
    gl_drawn_tiles_mark(x, y, x2, y2, 0);
    if (p.forced > 0) --p.forced;
    p.last_kind = 0;
    // Stored for the shortcut test of the next present.
    p.last[0] = x, p.last[1] = y, p.last[2] = w, p.last[3] = h;
    gl_frame_timing_end(0);
    if (!taken) gl_coh_log(GL_COH_PRESENTED, x, y, x2, y2);
}

// Returns 1 when the wide target was shown or is still up to date, and 0 when it cannot be, so
// that the caller can present the plain display instead.
int gl_renderer_present_wide(int display_x, int y, int height, int linear) {
    GlPresenter& p = gl_presenter;
    if (!p.context || !gl.ready || gl.wide_width <= 0) return 0;
    const int slot = gl_wide_slot_for_key(display_x);
    if (slot < 0) return 0;
    gl_flush_batches();
    gl_upload_pending_rects();
    int first = y, count = height;
    // Clipping may shorten the range or leave nothing of it, which counts as not presentable.
    gl_wide_clip_rows(&first, &count);
    if (count <= 0) return 0;
    const bool ui_now = host_ui_now();
    // Dirty tracking works in bands of 16 rows, so the range grows to whole bands: rows 8 to 247
    // become 0 to 255.
    const int band_y1 = first & ~15, band_y2 = (first + count - 1) | 15;
    // Tiles are tested across the full VRAM width, because a wide picture is not tied to the
    // columns of one display rectangle.
    if (p.forced == 0 && p.last_kind == 1 && p.last[0] == display_x && p.last[1] == y && p.last[2] == gl.wide_width &&
        p.last[3] == height && !gl_drawn_tiles_any(0, band_y1, GL_VRAM_W - 1, band_y2) && !ui_now && !p.last_ui) {
        gl_frame_timing_begin();
        gl_frame_timing_end(1);
        return 1;
    }
    // Tested before the timing starts and the last-present record changes, so after a 0 the plain
    // present begins from an unchanged record.
    if (!gl_wide_rows_ready(slot, display_x, first, count, 1)) return 0;
    gl_frame_timing_begin();
    p.last_ui = ui_now;
    ddgi_render((float)(y + height / 2));
    int ww = 0, wh = 0;
    gl_present_window_size(&ww, &wh);
    const GlBox box = box_for(ww, wh, 0);
    // Its rows are ready: interpolation gets no wide index to resolve them itself.
    const bool taken =
        interp_frame_submit(gl_wide_target_get(display_x), 0, first, gl.wide_width, count, linear, 0, 1, -1) != 0;
    if (taken) {
        interp_frame_prepare(ww, wh);
    } else {
        bind_window(ww, wh, !fills(box, ww, wh));
        gl_zone_begin(0, 6);
        const bool shaded = gl_ssao_present(gl_wide_target_get(display_x), gl_wide_color_texture(slot), first, count,
                                            linear, box);
        gl_zone_end(0);
        // When the shading pass reports success it has already put the picture into the window;
        // composing again would draw over the shaded one.
        if (!shaded)
            gl_present_compose(gl_wide_color_texture(slot), gl.wide_width, GL_VRAM_H, 0, first, gl.wide_width, count,
                               linear, box, 1);
        gl_wide_mark_depth_bands(slot, first, count);
        const int source[4] = {display_x, y, gl.wide_width, height};
        gl_present_probe(1, source, box);
        swap_and_note(ww, wh);
    }
    gl_drawn_tiles_mark(0, band_y1, GL_VRAM_W - 1, band_y2, 0);
    if (p.forced > 0) --p.forced;
    p.last_kind = 1;
    // The rows are remembered as requested, not as clipped, since the shortcut test above compares
    // with the request.
    p.last[0] = display_x, p.last[1] = y, p.last[2] = gl.wide_width, p.last[3] = height;
    if (!taken) gl_coh_log(GL_COH_PRESENTED, 0, y, gl.wide_width - 1, y + height - 1);
    gl_frame_timing_end(1);
    return 1;
}

int gl_renderer_present_wide_or_display(int display_x, int y, int height, int linear, int width, int display_height,
                                        int force_4_3, int display_rect_x) {
    const int args[8] = {display_x, y, height, linear, width, display_height, force_4_3, display_rect_x};
    // Queued, which of the two it shows is not known yet: it is not claimed wide.
    if (rth_queue_present(RTH_PRESENT_WIDE_OR_DISPLAY, args, 8)) return 0;
    // The wide attempt comes first; if it returns 0 it has swapped nothing, and the plain display
    // then makes the frame's one present.
    if (gl_renderer_present_wide(display_x, y, height, linear)) return 1;
    gl_renderer_present_display(display_rect_x, y, width, display_height, linear, force_4_3);
    return 0;
}

}  // extern "C"
