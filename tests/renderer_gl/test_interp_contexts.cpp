// Two contexts on one window, as frame interpolation runs them: the game's on one thread,
// the presenter's on another. Under EGL (SDL's offscreen driver) only one context may
// hold the window; the game's lets go of it by going surfaceless and keeps drawing into
// its framebuffer objects; under GLX (Xvfb) it does the same.
#include <epoxy/gl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <string.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "child_process.h"
#include "fresh_process.h"
#include "gl_child.h"
#include "gl_fixture.h"
#include "platform/sdl/sdl_video.h"
#include "platform/thread.h"
#include "renderer_gl/backend/gl_utils.h"
#include "temp_dir.h"
#include "xvfb.h"

namespace gl_test {
namespace {

// A thread that runs one step at a time, each call waiting for its step to finish. Started
// through the platform layer, as the program's own threads are, so that SDL's per-thread
// state goes with it.
class Worker {
  public:
    Worker() : thread_(platform_thread_start([](void* self) { static_cast<Worker*>(self)->loop(); }, this, nullptr)) {}
    ~Worker() {
        if (!thread_) return;
        run({});
        platform_thread_join(thread_);
    }
    void run(std::function<void()> step) {
        if (!thread_) return;
        std::unique_lock<std::mutex> hold(lock_);
        step_ = std::move(step);
        posted_ = true;
        changed_.notify_all();
        changed_.wait(hold, [this] { return !posted_; });
    }

  private:
    void loop() {
        for (;;) {
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait(hold, [this] { return posted_; });
            const bool last = !step_;
            if (step_) step_();
            posted_ = false;
            changed_.notify_all();
            if (last) return;
        }
    }
    std::mutex lock_;
    std::condition_variable changed_;
    std::function<void()> step_;
    bool posted_ = false;
    platform_thread* thread_;
};

// A cleared 4 x 4 target read back: true when it holds the clear colour.
bool draws_offscreen() {
    const GLuint texture = gl_create_texture(GL_RGBA8, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE);
    GLuint framebuffer = 0;
    if (!texture || !gl_fbo_attach_color(&framebuffer, texture, 0)) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, 4, 4);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    uint8_t px[4] = {};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    return px[0] == 255 && px[1] == 0 && px[3] == 255 && glGetError() == GL_NO_ERROR;
}

// The two contexts on a fresh hidden window with SDL's video started: what went wrong, or
// nothing. Under EGL a second context must first be refused the window.
std::string two_contexts(bool egl) {
    char error[256] = "";
    platform_sdl_window* window = platform_sdl_window_create(
        "interp", 64, 64, PLATFORM_SDL_WINDOW_HIDDEN | PLATFORM_SDL_WINDOW_OPENGL, error, sizeof error);
    if (!window) return std::string("no window: ") + error;
    std::string fault;
    platform_sdl_gl_context *game = nullptr, *presenter = nullptr;
    {
        Worker game_thread, presenter_thread;
        game_thread.run([&] { game = platform_sdl_gl_context_create(window, error, sizeof error); });
        if (!game) return std::string("no game context: ") + error;
        if (egl) {
            presenter_thread.run([&] {
                presenter = platform_sdl_gl_context_create(window, error, sizeof error);
                if (presenter) platform_sdl_gl_make_current(nullptr, nullptr);
            });
            if (presenter) fault += "EGL let a second context hold the window; ";
            if (presenter) presenter_thread.run([&] { platform_sdl_gl_context_destroy(presenter); });
            presenter = nullptr;
        }
        bool surfaceless = false, drew = false;
        game_thread.run([&] {
            surfaceless = platform_sdl_gl_make_current_surfaceless(game) != 0;
            drew = surfaceless && draws_offscreen();
        });
        if (!surfaceless) fault += "the game context could not go surfaceless; ";
        if (!drew) fault += "the game context drew nothing without the window; ";
        bool swapped = false;
        presenter_thread.run([&] {
            presenter = platform_sdl_gl_context_create(window, error, sizeof error);
            if (!presenter) return;
            glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            platform_sdl_gl_swap(window);
            swapped = glGetError() == GL_NO_ERROR;
            platform_sdl_gl_make_current(nullptr, nullptr);
            platform_sdl_gl_context_destroy(presenter);
        });
        if (!swapped) fault += std::string("the presenter did not present: ") + (presenter ? "a GL error" : error);
        game_thread.run([&] {
            platform_sdl_gl_make_current(nullptr, nullptr);
            platform_sdl_gl_context_destroy(game);
        });
    }
    platform_sdl_window_destroy(window);
    return fault;
}

TEST(InterpContexts, UnderEglTheGameContextGoesSurfacelessSoThePresenterTakesTheWindow) {
    ASSERT_TRUE(gl_context_ready());
    EXPECT_EQ(two_contexts(true), "");
}

// Under an X server of the test's own (GLX).
TEST(InterpContexts, UnderGlxTheGameContextGoesSurfacelessToo) {
    vt_test::in_fresh_process([] { expect_no_fault_under_glx([] { return two_contexts(false); }); });
}

}  // namespace
}  // namespace gl_test
