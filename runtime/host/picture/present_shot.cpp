#include "host/picture/present_shot.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "core/image/png_write.h"
#include "host/frame/front_end_state.h"
#include "platform/sdl/sdl_render.h"

namespace {

std::mutex shot_mutex;
char shot_path[512];
bool shot_pending = false;
std::atomic<uint32_t> shot_count{0};
std::atomic<int> shot_wrote{0};

bool write_output(platform_sdl_renderer* renderer, const char* path) {
    int w = 0, h = 0;
    if (!renderer || !platform_sdl_renderer_output_size(renderer, &w, &h) || w <= 0 || h <= 0) return false;
    std::vector<uint32_t> argb;
    std::vector<uint8_t> rgb;
    try {
        argb.resize(size_t(w) * size_t(h));
        rgb.resize(argb.size() * 3);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!platform_sdl_renderer_read_pixels(renderer, nullptr, argb.data(), w * 4)) return false;
    for (size_t i = 0; i < argb.size(); ++i) {
        rgb[i * 3] = uint8_t(argb[i] >> 16), rgb[i * 3 + 1] = uint8_t(argb[i] >> 8), rgb[i * 3 + 2] = uint8_t(argb[i]);
    }
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    const int ok = png_write_image(file, rgb.data(), uint32_t(w), uint32_t(h), 3);
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int present_shot_request(const char* path) {
    if (!path || !path[0] || std::strlen(path) >= sizeof shot_path) return 0;
    if (host_front().headless || !host_front().window) return 0;
    std::lock_guard<std::mutex> lock(shot_mutex);
    std::memcpy(shot_path, path, std::strlen(path) + 1);
    shot_pending = true;
    return 1;
}

void host_present_screenshot(platform_sdl_renderer* renderer) {
    char path[sizeof shot_path];
    {
        std::lock_guard<std::mutex> lock(shot_mutex);
        if (!shot_pending) return;
        std::memcpy(path, shot_path, sizeof path);
        shot_pending = false;
    }
    shot_wrote = write_output(renderer, path) ? 1 : 0;
    ++shot_count;
}

int present_shot_wrote() { return shot_wrote.load(); }
uint32_t host_screenshot_count() { return shot_count.load(); }
