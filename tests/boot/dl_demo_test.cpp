// The display-list demo booted whole: its lists reach the GPU through DMA channel 2, so
// every primitive knows its packet, and the frame-capture slots follow the two buffers
// as the display shows them in turn.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../guest/demo/demo.h"
#include "boot_run.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "temp_dir.h"

using namespace boot_test;

namespace {

struct Shown {
    int display_y, state;
};
std::vector<Shown> shown;

// At each vblank once drawing began: the buffer shown and its slot's state. The next
// list's buffer is forced to state 1 when it is the one at y 0, else 0.
void at_vblank() {
    const uint64_t prims = gpu_census_count();
    if (prims > 0) shown.push_back({gpu_state.display_y, gpu_frame_capture_slot_state()});
    gpu_capture_force_frame_flag(1, (prims / 2) % 2 == 0);
}

TEST(DlDemo, PrimitivesCarryTheirPacketsAndTheSlotsFollowTheShownBuffer) {
    shown.clear();
    gpu_set_frame_capture(1);
    gpu_census_enable(1);
    const uint64_t census_before = gpu_census_count();
    ASSERT_EQ(census_before, 0u) << "the census starts with this run";
    gpu_set_vblank_callback(at_vblank);
    const BootRun run = boot({guest_file("dl_demo.cue")});
    gpu_set_vblank_callback(nullptr);
    gpu_capture_force_frame_flag(0, 0);
    gpu_set_frame_capture(0);
    ASSERT_EQ(run.word(DEMO_RESULTS + DEMO_DONE_OFF), 1u);
    const uint32_t frames = run.word(DEMO_RESULTS + DEMO_FRAMES_OFF);
    ASSERT_GE(frames, 4u);

    ASSERT_GE(shown.size(), size_t(frames));
    for (size_t k = 0; k < frames; ++k) {
        EXPECT_EQ(shown[k].display_y, k % 2 ? 256 : 0) << k;
        EXPECT_EQ(shown[k].state, k % 2 ? 0 : 1) << k;
    }

    vt_test::TempDir dir;
    const std::string path = dir.path() + "/census.csv";
    EXPECT_EQ(gpu_census_write(0, 0xFFFFFFFFu, path.c_str()), int(2 * frames));
    gpu_census_enable(0);
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "frame,src_addr,cam_x,cam_y,x,y,xmin,xmax,base_x,opcode,tagged");
    int rows = 0;
    while (std::getline(in, line)) {
        std::stringstream cells(line);
        std::vector<std::string> c;
        for (std::string cell; std::getline(cells, cell, ',');) c.push_back(cell);
        ASSERT_EQ(c.size(), 11u) << line;
        EXPECT_NE(c[1], "0xFFFFFFFF") << "a packet of the list: " << line;
        EXPECT_EQ(c[9], rows % 2 ? "0x2F" : "0x20") << line;
        if (c[9] == "0x20") {
            EXPECT_EQ(c[6] + " " + c[7], "80 240") << line;
        }
        ++rows;
    }
    EXPECT_EQ(rows, int(2 * frames));
}

}  // namespace
