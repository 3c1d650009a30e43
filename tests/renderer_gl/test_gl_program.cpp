// The program itself with the OpenGL renderer on SDL's offscreen driver: the context
// comes up at start-up, host frames present through it and show the software
// renderer's picture of the same VRAM (with probe lighting on too), and a pipeline that
// fails leaves the run on the software path.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/bus/mem.h"
#include "fresh_process.h"
#include "gpu/renderer/renderer.h"
#include "host/frame/gl_presenter.h"
#include "host/frame/host_frame.h"
#include "host/startup/startup_state.h"
#include "platform/sdl/sdl_video.h"
#include "program_run.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/present/gl_present_internal.h"

namespace {

using startup_test::boot_rom;

std::string guest_file(const std::string& name) { return std::string(VT_GUEST_DIR) + "/" + name; }

constexpr uint32_t kFrameWord = 0x80000F84, kReleaseWord = 0x80000FA0;
const char kFallback[] = "morvelant: GL pipeline init failed — falling back to software renderer\n";

TEST(GlProgram, TheRealProgramCreatesTheContextAndPresentsThroughIt) {
    startup_test::Sandbox box;
    box.env["SDL_VIDEODRIVER"] = "offscreen";
    box.env["SDL_AUDIODRIVER"] = "dummy";
    const startup_test::ProgramResult r = box.run({"--hidden-window", "--renderer", "opengl", "--bios", boot_rom(),
                                                   "--game", guest_file("demo.toml"), "--disc", guest_file("demo.cue")});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("morvelant: OpenGL context created ("), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(kFallback), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("morvelant: present cadence: "), std::string::npos) << r.out;
}

// The render thread in the real program: PSX_RENDER_THREAD=1 or the settings start it at
// the first frame boundary, any other value leaves it off; either way the demo runs to
// its end and the program stops the thread before the context goes.
TEST(GlProgram, TheRenderThreadRunsWhenAskedFor) {
    const struct {
        const char* env;       // PSX_RENDER_THREAD; null: unset
        const char* settings;  // settings.toml; empty: none
        bool on;
    } cases[] = {{"1", "", true}, {"2", "", false}, {nullptr, "[video]\nrender_thread = true\n", true}, {nullptr, "", false}};
    for (const auto& c : cases) {
        startup_test::Sandbox box;
        box.env["SDL_VIDEODRIVER"] = "offscreen";
        box.env["SDL_AUDIODRIVER"] = "dummy";
        if (c.env) box.env["PSX_RENDER_THREAD"] = c.env;
        if (*c.settings) box.write("user/settings.toml", c.settings);
        const startup_test::ProgramResult r =
            box.run({"--hidden-window", "--renderer", "opengl", "--bios", boot_rom(), "--game", guest_file("demo.toml"),
                     "--disc", guest_file("demo.cue")});
        const std::string name = std::string(c.env ? c.env : "unset") + " / " + c.settings;
        EXPECT_EQ(r.exit_code, 0) << name << r.out << r.err;
        EXPECT_EQ(r.out.find("morvelant: render thread on, 2 frames in flight at most\n") != std::string::npos, c.on)
            << name << r.out;
        EXPECT_EQ(r.err.find("renderer call from another thread"), std::string::npos) << name << r.err;
    }
}

// The display presents of a run, wrapped: the 30th is read back from the window after
// its swap and set against the software renderer's 1x picture of the VRAM it showed.
struct Presents {
    static inline host_gl_presenter real{};
    static inline int count = 0, compared = 0, bad = 0;
    static inline uint64_t swaps_before = 0;

    static void display(int x, int y, int w, int h, int linear, int as_is) {
        real.present_display(x, y, w, h, linear, as_is);
        if (++count == 30) compare(x, y, w, h);
        if (count >= 40 && mem_read32(kFrameWord) != 0) mem_write32(kReleaseWord, 1);
    }

    static void compare(int x, int y, int w, int h) {
        int ww = 0, wh = 0;
        gl_present_window_size(&ww, &wh);
        const GlBox box = gl_present_letterbox(ww, wh, 4, 3);
        std::vector<uint32_t> window(size_t(ww) * size_t(wh)), soft(size_t(w) * size_t(h));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadPixels(0, 0, ww, wh, GL_RGBA, GL_UNSIGNED_BYTE, window.data());
        renderer_render_display(soft.data(), w * 4, x, y, w, h);
        // Nearest sampling half a native pixel inside each edge; top five bits a channel.
        for (int by = 1; by < box.height - 1; ++by)
            for (int bx = 1; bx < box.width - 1; ++bx) {
                const int sx = int(0.5 + (bx + 0.5) / box.width * (w - 1));
                const int sy = int(0.5 + (by + 0.5) / box.height * (h - 1));
                const uint32_t rgba = window[size_t(wh - 1 - (box.y + by)) * size_t(ww) + size_t(box.x + bx)];
                const uint32_t got = (rgba & 0xF8) << 16 | (rgba & 0xF800) | (rgba >> 16 & 0xF8);
                const uint32_t want = soft[size_t(sy) * size_t(w) + size_t(sx)] & 0xF8F8F8u;
                ++compared;
                if (got != want && bad++ < 4)
                    std::fprintf(stderr, "differs at (%d, %d): %06X want %06X\n", bx, by, got, want);
            }
    }
};

// lamps: probe lighting's lamps are on in the child (its PSX_DDGI_ overrides).
void host_frames_present_with(int lamps) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const vt_test::ChildResult c = startup_test::run_phases_in_child(
        {"--hidden-window", "--renderer", "opengl", "--bios", boot_rom(), "--game", guest_file("demo-live.toml"),
         "--disc", guest_file("demo-live.cue")},
        [](startup_state& s) {
            if (!host_gl_active()) {
                std::fputs("no GL context\n", stderr);
                return;
            }
            renderer_set_scale(1);
            Presents::real = host_gl();
            host_gl_presenter wrapped = Presents::real;
            wrapped.present_display = Presents::display;
            host_set_gl_presenter(&wrapped);
            Presents::swaps_before = gl_present_swap_count();
            startup_run(s);
            std::fprintf(stderr, "presents=%d swapped=%d compared=%d bad=%d kind=%d lamps=%d\n", Presents::count,
                         gl_present_swap_count() > Presents::swaps_before + 30 ? 1 : 0, Presents::compared,
                         Presents::bad, gpu_renderer_kind(), gl_renderer_get_ddgi_lamps());
        });
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(c.exit_code, 0) << c.err;
    EXPECT_NE(c.out.find("morvelant: OpenGL context created ("), std::string::npos) << c.out;
    const size_t at = c.err.find("presents=");
    ASSERT_NE(at, std::string::npos) << c.out << c.err;
    int presents = 0, swapped = 0, compared = 0, bad = -1, kind = -1, lamps_on = -1;
    std::sscanf(c.err.c_str() + at, "presents=%d swapped=%d compared=%d bad=%d kind=%d lamps=%d", &presents, &swapped,
                &compared, &bad, &kind, &lamps_on);
    EXPECT_EQ(lamps_on, lamps);
    EXPECT_GE(presents, 40) << c.err;
    EXPECT_EQ(swapped, 1) << c.err;
    EXPECT_GT(compared, 10000) << c.err;
    EXPECT_EQ(bad, 0) << c.err;
    EXPECT_EQ(kind, RENDERER_KIND_OPENGL);
}

void host_frames_present() { host_frames_present_with(0); }

// Probe lighting on through its overrides: the demo's flat frames show as drawn.
void host_frames_present_lit() {
    setenv("PSX_DDGI_LIGHT", "1", 1);
    setenv("PSX_DDGI_LAMPS", "1", 1);
    setenv("PSX_DDGI_SHADOWS", "1", 1);
    host_frames_present_with(1);
    for (const char* v : {"PSX_DDGI_LIGHT", "PSX_DDGI_LAMPS", "PSX_DDGI_SHADOWS"}) unsetenv(v);
}

void failed_pipeline_run() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The child inherits the fault; the test program drops it again.
    gl_present_inject_fault(GL_FAULT_PIPELINE);
    const vt_test::ChildResult c = startup_test::run_phases_in_child(
        {"--hidden-window", "--renderer", "opengl", "--bios", boot_rom(), "--game", guest_file("demo.toml"), "--disc",
         guest_file("demo.cue")},
        [](startup_state& s) {
            uint32_t pixel = 0;
            std::fprintf(stderr, "gl=%d kind=%d read_back=%d\n", host_gl_active() ? 1 : 0, gpu_renderer_kind(),
                         host_read_back(0, 0, 1, 1, &pixel) ? 1 : 0);
            startup_run(s);
        });
    gl_present_take_fault(GL_FAULT_PIPELINE);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(c.exit_code, 0) << c.err;
    EXPECT_NE(c.out.find("morvelant: OpenGL context created ("), std::string::npos) << c.out;
    EXPECT_NE(c.out.find(kFallback), std::string::npos) << c.out;
    EXPECT_NE(c.err.find("gl=0 kind=0 read_back=1\n"), std::string::npos) << c.out << c.err;
    EXPECT_NE(c.out.find("morvelant: present cadence: "), std::string::npos) << c.out;
}

// A child forked after this process set up GL would inherit the driver's threads
// half-made: each of these starts from a fresh copy of the program.
TEST(GlProgram, HostFramesPresentTheSoftwarePictureThroughGl) { vt_test::in_fresh_process(host_frames_present); }

TEST(GlProgram, WithProbeLightingOnHostFramesStillShowTheSoftwarePicture) {
    vt_test::in_fresh_process(host_frames_present_lit);
}

TEST(GlProgram, AFailedPipelineLeavesTheRunOnTheSoftwarePath) { vt_test::in_fresh_process(failed_pipeline_run); }

}  // namespace
