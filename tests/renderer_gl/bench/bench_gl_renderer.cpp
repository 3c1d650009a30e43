// bench_gl_renderer: a GP0-heavy frame drawn repeatedly by the software renderer and by
// the GL back end at 1x, 2x and 4x, in frames a second; then the program's frame (the
// frame's words, a present into a hidden window, the frame boundary) at 1x with and
// without the render thread, best of five; then probe lighting's lamp pass at a third of
// the size against the full size. A program, not a test.
#include <epoxy/gl.h>
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench_ddgi_lamps.h"
#include "gl_fixture.h"
#include "gl_textures.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "gpu/soft/sw_renderer.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/thread/render_thread.h"

using namespace gl_test;

namespace {

// The frame's words once: a frame-sized fill, 1,500 Gouraud 4-bit textured triangles,
// 300 sprites, 200 flat triangles, 100 semi-transparent quads and 50 lines.
std::vector<uint32_t> frame_words() {
    std::vector<uint32_t> w = {0x02102030u, xy(0, 0), xy(320, 240)};
    uint32_t seed = 1;
    const auto rnd = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 8) % (uint32_t)n);
    };
    for (int i = 0; i < 1500; ++i) {
        const int x = rnd(300), y = rnd(220);
        w.insert(w.end(), {0x34808080u | (uint32_t)rnd(0x7F), xy(x, y), kClutWord | 0x0000u, 0x00406080u,
                           xy(x + 20, y + rnd(8)), 0x00080000u | 0x0020u, 0x00FF8040u, xy(x + rnd(8), y + 20),
                           0x2000u});
    }
    for (int i = 0; i < 300; ++i)
        w.insert(w.end(), {0xE1000008u, 0x64808080u, xy(rnd(300), rnd(220)), kClutWord | (uint32_t)rnd(32),
                           xy(16, 16)});
    for (int i = 0; i < 200; ++i) {
        const int x = rnd(300), y = rnd(220);
        w.insert(w.end(), {0x20000000u | (uint32_t)rnd(0xFFFFFF), xy(x, y), xy(x + 15, y + 3), xy(x + 4, y + 15)});
    }
    for (int i = 0; i < 100; ++i) {
        const int x = rnd(280), y = rnd(200);
        w.insert(w.end(), {0xE1000020u, 0x2A406080u, xy(x, y), xy(x + 40, y), xy(x, y + 40), xy(x + 40, y + 40)});
    }
    for (int i = 0; i < 50; ++i) w.insert(w.end(), {0x40FFFFFFu, xy(rnd(320), rnd(240)), xy(rnd(320), rnd(240))});
    return w;
}

double frames_per_second(const RendererOps* ops, int scale, const std::vector<uint32_t>& frame) {
    const bool gl_side = ops != &sw_renderer_ops;
    if (gl_side && !gl_pipeline_at(scale)) return 0.0;
    renderer_set_current(ops, gl_side ? RENDERER_KIND_OPENGL : RENDERER_KIND_SOFTWARE);
    gpu_reset(1);
    if (!gl_side) sw_renderer_set_scale(scale);
    gp0({0xE3000000u, 0xE4000000u | 239u << 10 | 319u, 0xE5000000u});
    gp0(texture_words());
    const auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            gp0(frame);
            if (gl_side) {
                gl_flush_batches();
                glFinish();
            }
        }
    };
    run(3);
    const int frames = 30;
    const auto start = std::chrono::steady_clock::now();
    run(frames);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!gl_side) sw_renderer_set_scale(1);
    renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
    return frames / seconds;
}

// The guest's share of a frame: the interpreter's few milliseconds, as plain arithmetic.
uint32_t guest_time() {
    static volatile uint32_t sink = 0;
    uint32_t v = sink;
    for (int i = 0; i < 4000000; ++i) v = v * 1664525u + 1013904223u;
    sink = v;
    return v;
}

// Frames a second of the program's frame (the guest's time, the frame's words, a
// present into a hidden 320 x 240 window, the frame boundary).
double presented_frames_per_second(bool threaded, const std::vector<uint32_t>& frame) {
    if (!presenter_on(320, 240, 1)) return 0.0;
    gl_renderer_register();
    renderer_set_current(gl_renderer_get_ops(), RENDERER_KIND_OPENGL);
    gpu_reset(1);
    if (threaded && !render_thread_begin()) return 0.0;
    gpu_gp1_write(0x08000001u);  // 320 wide, 15-bit
    gp0({0xE3000000u, 0xE4000000u | 239u << 10 | 319u, 0xE5000000u});
    gp0(texture_words());
    const auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            guest_time();
            gp0(frame);
            gl_renderer_present_display(0, 0, 320, 240, 0, 0);
            render_thread_frame_boundary();
        }
        // Everything drawn is counted: the render thread's backlog too.
        render_thread_sync("bench");
        glFinish();
    };
    run(5);
    const int frames = 60;
    const auto start = std::chrono::steady_clock::now();
    run(frames);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    render_thread_off();
    return frames / seconds;
}

}  // namespace

int main() {
    if (!gl_context_ready()) {
        fprintf(stderr, "bench_gl_renderer: no offscreen GL context\n");
        return 1;
    }
    const std::vector<uint32_t> frame = frame_words();
    for (int scale : {1, 2, 4}) {
        const double soft = frames_per_second(&sw_renderer_ops, scale, frame);
        const double gl = frames_per_second(gl_renderer_get_ops(), scale, frame);
        printf("software %dx: %.1f frames/s\n", scale, soft);
        printf("opengl %dx: %.1f frames/s\n", scale, gl);
        printf("opengl/software %dx: %.2f\n", scale, soft > 0 ? gl / soft : 0.0);
    }
    double direct = 0.0, threaded = 0.0;
    render_thread_set_enabled(0);
    for (int i = 0; i < 5; ++i) {
        direct = std::max(direct, presented_frames_per_second(false, frame));
        render_thread_set_enabled(1);
        threaded = std::max(threaded, presented_frames_per_second(true, frame));
        render_thread_set_enabled(0);
    }
    printf("render thread 1x: %.1f frames/s\n", threaded);
    printf("threaded/direct 1x: %.2f\n", direct > 0 ? threaded / direct : 0.0);
    printf("ddgi lamp pass third/full: %.2f\n", ddgi_lamp_pass_third_over_full());
    return 0;
}
