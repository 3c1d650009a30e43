// The GPU with the software renderer drawing into its own VRAM, reset, the whole VRAM
// as draw area, and the transfer logs cleared.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "gpu/gpu_state.h"
#include "gpu/renderer/renderer.h"
#include "gpu/transfer/gpu_transfer_log.h"

namespace gpu_test {

// A GP0 coordinate or size word.
inline uint32_t xy(int x, int y) { return (uint32_t)(y & 0xFFFF) << 16 | (uint32_t)(x & 0xFFFF); }

class GpuMachine : public ::testing::Test {
protected:
    void SetUp() override {
        renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
        gpu_reset(1);
        gpu_transfer_logs_clear();
        gp0({0xE3000000u, 0xE4000000u | 511u << 10 | 1023u});
    }

    static void gp0(const std::vector<uint32_t>& words) {
        for (uint32_t w : words) gpu_gp0_write(w);
    }
    static uint16_t& vram_at(int x, int y) {
        return gpu_vram()[(size_t)(y & 0x1FF) * 1024 + (size_t)(x & 0x3FF)];
    }

    // Uploads w x h pixels (two a word, low half first) through the GP0 port.
    static void upload(int x, int y, int w, int h, const std::vector<uint16_t>& pixels) {
        gp0({0xA0000000u, xy(x, y), xy(w, h)});
        for (size_t i = 0; i < pixels.size(); i += 2) {
            const uint32_t hi = i + 1 < pixels.size() ? pixels[i + 1] : 0xDEADu;
            gpu_gp0_write(hi << 16 | pixels[i]);
        }
    }
    // Reads w x h pixels back through GPUREAD.
    static std::vector<uint16_t> download(int x, int y, int w, int h) {
        gp0({0xC0000000u, xy(x, y), xy(w, h)});
        std::vector<uint16_t> out;
        const size_t n = (size_t)w * (size_t)h;
        while (out.size() < n) {
            const uint32_t word = gpu_read_data();
            out.push_back((uint16_t)word);
            if (out.size() < n) out.push_back((uint16_t)(word >> 16));
        }
        return out;
    }
    static std::vector<uint16_t> pattern(size_t n, uint16_t seed) {
        std::vector<uint16_t> p(n);
        for (size_t i = 0; i < n; ++i) p[i] = (uint16_t)((seed + i * 37u) & 0x7FFF);
        return p;
    }
};

}  // namespace gpu_test
