// platform/sdl beyond GL contexts, on the offscreen video driver and the dummy audio
// driver: displays, the 2D renderer with read-back, events, keys, game controllers by
// name, audio devices and the message box seam.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "offscreen_video.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_display.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_message.h"
#include "platform/sdl/sdl_render.h"
#include "platform/sdl/sdl_window.h"

namespace {

// Exercises displays, drawing, events, controllers, audio and message boxes through the platform
// functions, with each test creating what it uses and releasing it before it ends. The window
// tests run on the fixture that starts video, the controller and audio tests start and stop their
// own service, and the message test needs only a hook. Creation calls write their reason into an
// error buffer, which the assertion after them prints. ASSERT is used where later lines depend on
// the result, such as a window or device handle.
TEST_F(OffscreenVideo, DisplaysAndTheWindowsDisplay) {
  ASSERT_GE(platform_sdl_display_count(), 1);
  platform_sdl_mode mode{};
  ASSERT_TRUE(platform_sdl_display_current_mode(0, &mode));
  EXPECT_GT(mode.width, 0);
  EXPECT_GT(mode.height, 0);
  platform_sdl_mode closest{};
  // The display's current mode is itself the wish, so the closest match must have the same width.
  EXPECT_TRUE(platform_sdl_display_closest_mode(0, &mode, &closest));
  EXPECT_EQ(closest.width, mode.width);
  int w = 0, h = 0;
  EXPECT_TRUE(platform_sdl_display_usable_bounds(0, nullptr, nullptr, &w, &h));
  EXPECT_GT(w, 0);
  char error[128] = "";
  platform_sdl_window* window = platform_sdl_window_create("d", 64, 48, PLATFORM_SDL_WINDOW_HIDDEN, error,
                                                           sizeof error);
  ASSERT_NE(window, nullptr) << error;
  EXPECT_EQ(platform_sdl_window_display(window), 0);
  // Display 0 is a real answer, so a null window is told apart from it by -1.
  EXPECT_EQ(platform_sdl_window_display(nullptr), -1);
  EXPECT_TRUE(platform_sdl_window_hidden(window));
  platform_sdl_window_destroy(window);
}

// A letterboxed 320x240 picture in a 640x480 window: the texture is stretched by two,
// the clear colour stays outside it, and the read-back sees both.
TEST_F(OffscreenVideo, RendererDrawsATextureAndReadsItBack) {
  // SDL chooses the render driver when the renderer is created, so the hint has to be set before
  // that.
  platform_sdl_set_hint("SDL_RENDER_DRIVER", "opengl", 0);
  char error[256] = "";
  platform_sdl_window* window = platform_sdl_window_create("r", 640, 480, PLATFORM_SDL_WINDOW_HIDDEN, error,
                                                           sizeof error);
  ASSERT_NE(window, nullptr) << error;
  platform_sdl_renderer* renderer = platform_sdl_renderer_create(window, 0, error, sizeof error);
  ASSERT_NE(renderer, nullptr) << error;
  // With a logical size equal to the window's, one logical unit is one pixel, and the coordinates
  // below can index the read-back directly.
  ASSERT_TRUE(platform_sdl_renderer_set_logical_size(renderer, 640, 480));
  int ow = 0, oh = 0;
  ASSERT_TRUE(platform_sdl_renderer_output_size(renderer, &ow, &oh));
  EXPECT_EQ(ow, 640);
  EXPECT_EQ(oh, 480);
  platform_sdl_texture* texture = platform_sdl_texture_create(renderer, 32, 16, error, sizeof error);
  ASSERT_NE(texture, nullptr) << error;
  // Pixels are 0xAARRGGBB, so the texture starts out as opaque green.
  std::vector<uint32_t> pixels(32 * 16, 0xFF00FF00u);
  for (int x = 0; x < 16; ++x) pixels[x] = 0xFFFF0000u;  // the first row's left half red
  // The pitch is in bytes: 32 pixels of 4 bytes make 128 for a row.
  ASSERT_TRUE(platform_sdl_texture_update(texture, nullptr, pixels.data(), 32 * 4));
  // Without linear filtering each output pixel takes one texel unmixed. Blending the red first row
  // with the green one below it would break the exact colour checks.
  EXPECT_TRUE(platform_sdl_texture_set_linear(texture, 0));
  ASSERT_TRUE(platform_sdl_renderer_clear(renderer, 0, 0, 255));
  // The 32x16 texture doubled covers x from 100 to 163 and y from 100 to 131.
  const platform_sdl_frect dest{100.0f, 100.0f, 64.0f, 32.0f};
  ASSERT_TRUE(platform_sdl_renderer_copy(renderer, texture, nullptr, &dest));
  std::vector<uint32_t> out(640 * 480);
  // The picture is read before it is presented, because SDL does not keep the back buffer's
  // contents after a present.
  ASSERT_TRUE(platform_sdl_renderer_read_pixels(renderer, nullptr, out.data(), 640 * 4));
  // The top byte is masked off so that the comparison covers red, green and blue but not alpha.
  auto at = [&](int x, int y) { return out[size_t(y) * 640 + size_t(x)] & 0xFFFFFFu; };
  EXPECT_EQ(at(10, 10), 0x0000FFu);
  // Pixel (101, 100) falls on texel (0, 0), which is red. Pixel (101, 120) falls on texel row (120
  // - 100) / 2 = 10, which is green, and x = 170 lies past the right edge at 163, where the blue
  // clear colour remains.
  EXPECT_EQ(at(101, 100), 0xFF0000u);
  EXPECT_EQ(at(101, 120), 0x00FF00u);
  EXPECT_EQ(at(170, 120), 0x0000FFu);
  platform_sdl_renderer_present(renderer);
  platform_sdl_texture_destroy(texture);
  platform_sdl_renderer_destroy(renderer);
  platform_sdl_window_destroy(window);
}

TEST_F(OffscreenVideo, QuitAndCloseEventsAndKeyNames) {
  char error[128] = "";
  platform_sdl_window* window = platform_sdl_window_create("e", 32, 32, PLATFORM_SDL_WINDOW_HIDDEN, error,
                                                           sizeof error);
  ASSERT_NE(window, nullptr) << error;
  platform_sdl_event e{};
  // Starting video and creating the window can leave events of their own in the queue. They are
  // emptied out so that the list below holds just the two that are pushed, in the order they were
  // pushed.
  while (platform_sdl_poll_event(&e)) {}
  ASSERT_TRUE(platform_sdl_push_window_close(platform_sdl_window_id(window)));
  ASSERT_TRUE(platform_sdl_push_quit());
  std::vector<int> kinds;
  while (platform_sdl_poll_event(&e)) {
    kinds.push_back(e.kind);
    if (e.kind == PLATFORM_SDL_EVENT_WINDOW_CLOSE) {
      EXPECT_EQ(e.window_id, platform_sdl_window_id(window));
    }
  }
  EXPECT_EQ(kinds, (std::vector<int>{PLATFORM_SDL_EVENT_WINDOW_CLOSE, PLATFORM_SDL_EVENT_QUIT}));

  const int f11 = platform_sdl_scancode_from_name("F11");
  // Scancode 0 is SDL's unknown key, so a name that was found must give more than 0, while an
  // unknown name gives -1 here.
  EXPECT_GT(f11, 0);
  EXPECT_EQ(std::string(platform_sdl_scancode_name(f11)), "F11");
  EXPECT_EQ(platform_sdl_scancode_from_name("no such key"), -1);
  EXPECT_FALSE(platform_sdl_key_down(f11));
  platform_sdl_window_destroy(window);
}

TEST(SdlGamepad, ButtonsAreFoundByNameAndOnesSdl2LacksReadReleased) {
  ASSERT_TRUE(platform_sdl_gamepad_start(nullptr, 0));
  const int index = platform_sdl_gamepad_attach_virtual();
  ASSERT_GE(index, 0);
  EXPECT_EQ(platform_sdl_gamepad_count(), 1);
  platform_sdl_gamepad* pad = platform_sdl_gamepad_open(index);
  ASSERT_NE(pad, nullptr);
  EXPECT_TRUE(platform_sdl_gamepad_connected(pad));
  EXPECT_EQ(platform_sdl_gamepad_type(pad), PLATFORM_SDL_GAMEPAD_STANDARD);
  EXPECT_EQ(std::string(platform_sdl_gamepad_type_name(PLATFORM_SDL_GAMEPAD_PS5)), "ps5");

  struct Case {
    int button;
    bool reads_pressed;
  };
  const Case cases[] = {{PLATFORM_SDL_BUTTON_START, true},   {PLATFORM_SDL_BUTTON_SOUTH, true},
                        {PLATFORM_SDL_BUTTON_DPAD_LEFT, true}, {PLATFORM_SDL_BUTTON_RIGHT_SHOULDER, true},
                        {PLATFORM_SDL_BUTTON_MISC2, false},  {PLATFORM_SDL_BUTTON_MISC6, false}};
  // A button without an SDL2 counterpart, such as MISC2, has its set call return 0 and still reads
  // 0 after the update. Buttons are not released between cases, so START comes first and is the
  // only one down when BACK and GUIDE are checked.
  for (const Case& c : cases) {
    EXPECT_EQ(platform_sdl_gamepad_set_virtual_button(pad, c.button, 1), c.reads_pressed ? 1 : 0);
    platform_sdl_gamepad_update();
    EXPECT_EQ(platform_sdl_gamepad_button(pad, c.button), c.reads_pressed ? 1 : 0)
        << platform_sdl_gamepad_button_name(c.button);
    // Only the button set reads pressed: START is not BACK or GUIDE.
    if (c.button == PLATFORM_SDL_BUTTON_START) {
      EXPECT_FALSE(platform_sdl_gamepad_button(pad, PLATFORM_SDL_BUTTON_BACK));
      EXPECT_FALSE(platform_sdl_gamepad_button(pad, PLATFORM_SDL_BUTTON_GUIDE));
    }
  }
  // COUNT is not a button, and asking for it must read as released.
  EXPECT_FALSE(platform_sdl_gamepad_button(pad, PLATFORM_SDL_BUTTON_COUNT));
  // Detaching removes the device but not the open handle: after an update the handle reports that
  // it is disconnected, and it still has to be closed.
  EXPECT_TRUE(platform_sdl_gamepad_detach_virtual(index));
  platform_sdl_gamepad_update();
  EXPECT_FALSE(platform_sdl_gamepad_connected(pad));
  platform_sdl_gamepad_close(pad);
  platform_sdl_gamepad_stop();
}

TEST(SdlAudio, DummyDeviceTakesPushedFramesAndPullCallbacks) {
  // SDL reads the driver's name from the environment when audio starts, so it is set before that.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  char error[256] = "";
  ASSERT_TRUE(platform_sdl_audio_start(error, sizeof error)) << error;
  EXPECT_EQ(std::string(platform_sdl_audio_driver()), "dummy");
  // A request without a callback opens a device that is fed through the queue.
  const platform_sdl_audio_request push{44100, 2, 1024, nullptr, nullptr};
  platform_sdl_audio_format got{};
  const uint32_t device = platform_sdl_audio_open(&push, &got, error, sizeof error);
  ASSERT_NE(device, 0u) << error;
  EXPECT_EQ(got.channels, 2);
  EXPECT_GT(got.rate, 0);
  // 256 stereo frames are 512 samples of two bytes, so 1024 bytes are queued; the queue counts
  // bytes, not frames. The exact match below also needs playback not to have taken any of them
  // yet.
  const std::vector<int16_t> frames(2 * 256, 1000);
  EXPECT_TRUE(platform_sdl_audio_queue(device, frames.data(), uint32_t(frames.size() * 2)));
  EXPECT_EQ(platform_sdl_audio_queued(device), frames.size() * 2);
  platform_sdl_audio_clear(device);
  EXPECT_EQ(platform_sdl_audio_queued(device), 0u);
  platform_sdl_audio_close(device);
  // A pull device cannot take pushed frames.
  int pulled = 0;
  // The callback adds to a local variable through its user pointer, so the device has to be closed
  // before this function returns.
  const platform_sdl_audio_request pull{
      44100, 2, 512, [](void* user, uint8_t*, int bytes) { *static_cast<int*>(user) += bytes; }, &pulled};
  const uint32_t pull_device = platform_sdl_audio_open(&pull, &got, error, sizeof error);
  ASSERT_NE(pull_device, 0u) << error;
  EXPECT_FALSE(platform_sdl_audio_queue(pull_device, frames.data(), 4));
  platform_sdl_audio_close(pull_device);
  platform_sdl_audio_stop();
  // Once audio has stopped, the driver name is an empty string and not null, so it can be turned
  // into a std::string.
  EXPECT_EQ(std::string(platform_sdl_audio_driver()), "");
}

TEST(SdlMessage, TheHookTakesBoxesInsteadOfSdl) {
  struct Seen {
    int kind = -1;
    std::string title, text;
  } seen;
  // The lambda captures nothing, and reaches the local record only through the user pointer handed
  // over with it.
  platform_sdl_set_message_hook(
      [](void* user, int kind, const char* title, const char* text) {
        auto* s = static_cast<Seen*>(user);
        s->kind = kind;
        s->title = title;
        s->text = text;
      },
      &seen);
  EXPECT_TRUE(platform_sdl_message_box(PLATFORM_SDL_MESSAGE_WARNING, "Cannot start", "why", nullptr));
  // The hook is removed before the function ends because it points at a local variable.
  platform_sdl_set_message_hook(nullptr, nullptr);
  EXPECT_EQ(seen.kind, PLATFORM_SDL_MESSAGE_WARNING);
  EXPECT_EQ(seen.title, "Cannot start");
  EXPECT_EQ(seen.text, "why");
}

}  // namespace
