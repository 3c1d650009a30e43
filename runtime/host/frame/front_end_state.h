/* What the front end keeps process-wide: the game window, the hidden validation window,
 * the software renderer with its streaming texture, the staging pixels and whether the
 * GL context exists. host_teardown releases them. */
#ifndef MORVELANT_HOST_FRONT_END_STATE_H
#define MORVELANT_HOST_FRONT_END_STATE_H
#include <cstdint>
#include <vector>

struct platform_sdl_window;
struct platform_sdl_renderer;
struct platform_sdl_texture;

struct host_front_end {
    bool headless = true;
    platform_sdl_window* window = nullptr;         // the game window
    platform_sdl_window* hidden_window = nullptr;  // the hidden validation window
    platform_sdl_renderer* renderer = nullptr;     // software presentation only
    platform_sdl_texture* texture = nullptr;
    int texture_w = 0, texture_h = 0;
    std::vector<uint32_t> staging;                 // 0xAARRGGBB, grows only
    bool gl_context = false;
    bool sdl_video = false, sdl_gamepad = false, sdl_audio = false;
    uint32_t audio_device = 0;
    int scale = 1;                                 // the internal scale in force
    int aspect_w = 4, aspect_h = 3;
    bool linear_filter = false;
    bool dual_raster = false;                      // netplay: the software raster at 1x decides
    uint64_t presents = 0;                         // software presents shown
};
host_front_end& host_front();

/* The SDL part of host_teardown: renderer, texture, GL context, windows, devices and the
 * subsystems, in that order. Safe to call again. */
void host_front_end_release();

#endif
