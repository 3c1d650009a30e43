// A reset GPU showing a 320x240 15-bit display at VRAM 0,0, with the widescreen model at
// rest; helpers select the aspect and put the frame in game mode.
#pragma once
#include <gtest/gtest.h>

#include <string.h>


#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/renderer/renderer.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_hooks.h"
#include "gpu/wide/ws_internal.h"
#include "gpu/wide/ws_sites.h"
#include "gpu/wide/ws_site_records.h"
#include "recording_ops.h"

namespace gpu_test {

inline int no_movie(uint32_t) { return 0; }

// The running table of the precision statistics' snapshot, and the first three of its
// precise-geometry counters when asked.
inline GpuPrecisionTable running_precision_table(uint64_t* first_counters = nullptr) {
    uint8_t snapshot[GPU_PRECISION_SNAPSHOT];
    gpu_precision_stats_copy(snapshot, sizeof snapshot);
    if (first_counters) memcpy(first_counters, snapshot + 40, 24);
    GpuPrecisionTable t;
    memcpy(&t, snapshot + 64, sizeof t);
    return t;
}

class Widescreen : public ::testing::Test {
protected:
    void SetUp() override {
        renderer_set_current(recording_ops(), RENDERER_KIND_SOFTWARE);
        gpu_reset(1);
        ws_model = WsModel{};
        ws_sites = WsSites{};
        ws_forget_switches();
        ws_set_movie_probe(no_movie);  // no MDEC runs here
        ws_reset_frame_markers();
        gpu_gp1_write(0x08000001u);  // 320 wide, 240 lines
        gpu_gp1_write(0x03000000u);  // display on
        gpu_gp0_write(0xE3000000u);
        gpu_gp0_write(0xE4000000u | 239u << 10 | 319u);
    }
    void TearDown() override {
        ws_set_movie_probe(nullptr);
        renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
    }
    // The GTE has drawn: the frame is a game frame.
    static void game_frame() {
        ws_set_gte_game_mode(1);
        ws_note_gte_vertices(3);
    }
    static void wide(int num, int den, int mode) {
        gpu_set_widescreen_mode(num, den, 0, 0, mode);
        game_frame();
    }
};

}  // namespace gpu_test
