// The software renderer on a VRAM of the test's own, at scale 1, no wide target, the
// whole VRAM as draw area.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "gpu/soft/sw_renderer.h"

namespace gpu_test {

class SwRenderer : public ::testing::Test {
public:
    std::vector<uint16_t> vram = std::vector<uint16_t>(1024 * 512);

    void SetUp() override {
        sw_renderer_set_scale(1);
        sw_renderer_set_wide_width(0, 0);
        sw_renderer_set_wide_source(0, 0, 0, 0);
        sw_renderer_init(vram.data());
        sw_renderer_set_draw_area(0, 0, 1023, 511);
    }
    void TearDown() override {
        sw_renderer_set_scale(1);
        sw_renderer_set_wide_width(0, 0);
    }

    // The renderer afresh at another internal scale, filtering on or off.
    void restart(int scale, int filter) {
        sw_renderer_set_scale(scale);
        sw_renderer_init(vram.data());
        sw_renderer_set_draw_area(0, 0, 1023, 511);
        sw_renderer_set_texture_filter(filter);
    }

    uint16_t& at(int x, int y) { return vram[(size_t)y * 1024 + (size_t)x]; }
    void fill(int x0, int y0, int w, int h, uint16_t v) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) at(x, y) = v;
    }
};

using PixelMap = std::map<std::pair<int, int>, uint16_t>;

// Every pixel that differs between two VRAM images, keyed by (x, y).
inline PixelMap changed_pixels(const std::vector<uint16_t>& before,
                               const std::vector<uint16_t>& after) {
    PixelMap out;
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) out[{(int)(i % 1024), (int)(i / 1024)}] = after[i];
    return out;
}

}  // namespace gpu_test
