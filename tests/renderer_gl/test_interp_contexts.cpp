// Two contexts on one window, as frame interpolation runs them: the game's on one thread,
// the presenter's on another. Under EGL (SDL's offscreen driver) only one context may
// hold the window; the game's lets go of it by going surfaceless and keeps drawing into
// its framebuffer objects.
#include <epoxy/gl.h>
#include <stdlib.h>
#include <string.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "gl_fixture.h"
#include "platform/sdl/sdl_video.h"
#include "renderer_gl/backend/gl_utils.h"

namespace gl_test {
namespace {

// A thread that runs one step at a time, each call waiting for its step to finish.
class Worker {
  public:
    Worker() : thread_([this] { loop(); }) {}
    ~Worker() {
        run({});
        thread_.join();
    }
    void run(std::function<void()> step) {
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
    std::thread thread_;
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

TEST(InterpContexts, TheGameContextGoesSurfacelessSoThePresenterTakesTheWindow) {
    ASSERT_TRUE(gl_context_ready());
    char error[256] = "";
    platform_sdl_window* window = platform_sdl_window_create(
        "interp", 64, 64, PLATFORM_SDL_WINDOW_HIDDEN | PLATFORM_SDL_WINDOW_OPENGL, error, sizeof error);
    ASSERT_NE(window, nullptr) << error;
    platform_sdl_gl_context *game = nullptr, *presenter = nullptr;
    {
        Worker game_thread, presenter_thread;
        game_thread.run([&] { game = platform_sdl_gl_context_create(window, error, sizeof error); });
        ASSERT_NE(game, nullptr) << error;
        const char* driver = getenv("SDL_VIDEODRIVER");
        if (driver && strcmp(driver, "offscreen") == 0) {
            bool taken = true;
            presenter_thread.run([&] {
                presenter = platform_sdl_gl_context_create(window, error, sizeof error);
                taken = presenter != nullptr;
                if (presenter) platform_sdl_gl_make_current(nullptr, nullptr);
            });
            EXPECT_FALSE(taken) << "EGL lets a second context hold the window";
            if (presenter) presenter_thread.run([&] { platform_sdl_gl_context_destroy(presenter); });
            presenter = nullptr;
        }
        bool surfaceless = false, drew = false;
        game_thread.run([&] {
            surfaceless = platform_sdl_gl_make_current_surfaceless(game) != 0;
            drew = surfaceless && draws_offscreen();
        });
        EXPECT_TRUE(surfaceless);
        EXPECT_TRUE(drew) << "the game context draws into its targets without the window";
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
        EXPECT_TRUE(swapped) << (presenter ? "a GL error" : error);
        game_thread.run([&] {
            platform_sdl_gl_make_current(nullptr, nullptr);
            platform_sdl_gl_context_destroy(game);
        });
    }
    platform_sdl_window_destroy(window);
}

}  // namespace
}  // namespace gl_test
