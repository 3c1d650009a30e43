// A GPU reset with the recording renderer current and a full draw area.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "gpu/gpu_state.h"
#include "gpu/renderer/renderer.h"
#include "recording_ops.h"

namespace gpu_test {

// Sends GP0 words to a freshly reset GPU while a recording renderer is current, and hands back the
// renderer calls that each run of words led to.
class Gp0Calls : public ::testing::Test {
protected:
    void SetUp() override {
        renderer_set_current(recording_ops(), RENDERER_KIND_SOFTWARE);
        gpu_reset(1);
        // The second word packs the area's bottom right corner as y << 10 | x, so 511 and 1023
        // take in the last row and column.
        write({0xE3000000u, 0xE4000000u | 511u << 10 | 1023u});
        recorded_calls().clear();
    }
    void TearDown() override { renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE); }

    static void write(const std::vector<uint32_t>& words) {
        for (uint32_t w : words) gpu_gp0_write(w);
    }
    static std::vector<std::string> run(const std::vector<uint32_t>& words) {
        recorded_calls().clear();
        write(words);
        return recorded_calls();
    }
};

}  // namespace gpu_test
