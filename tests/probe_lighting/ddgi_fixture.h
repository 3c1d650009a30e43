// A GPU with its draw area set, the GTE's pose ring and the memory shadow, so that the
// capture meets packets as the primitive handlers hand them over.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "devices/gte/gte.h"
#include "devices/gte/gte_internal.h"
#include "devices/gte/pgxp/pgxp_vertex.h"
#include "gpu/gpu.h"
#include "gpu/wide/gpu_enhance.h"
#include "renderer_gl/ddgi/ddgi_capture_internal.h"

namespace ddgi_test {

struct PoseSpec {
    int16_t rt[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    int32_t tr[3] = {0, 0, 1000};
    int32_t origin[3] = {0, 0, 0};
    int32_t ofx = 160 << 16, ofy = 120 << 16;
    uint16_t h = 250;
};

inline int32_t pending_origin[3];
inline void write_origin(uint8_t user[12], int) { std::memcpy(user, pending_origin, sizeof pending_origin); }

// A new pose in the GTE's ring, as a perspective transformation records it; its id.
inline uint32_t new_pose(const PoseSpec& p = PoseSpec{}) {
    std::memcpy(pending_origin, p.origin, sizeof pending_origin);
    gte_set_view_capture_callback(write_origin);
    gte_capture_next_view();
    gte_work w{};
    for (int k = 0; k < 9; ++k) w.mtx[GTE_MTX_RT][k / 3][k % 3] = p.rt[k];
    for (int i = 0; i < 3; ++i) w.tr[i] = p.tr[i];
    w.ofx = p.ofx;
    w.ofy = p.ofy;
    w.h = p.h;
    gte_view_capture(&w, 0, 1, 1);
    gte_set_view_capture_callback(nullptr);
    return gte_current_view_key();
}

constexpr uint32_t kPacket = 0x30000;

inline uint32_t xy(int x, int y) { return uint32_t(uint16_t(y)) << 16 | uint16_t(x); }

// The record SWC2 leaves for packet word `index`: the model vertex and the pose id.
inline void shadow(const std::vector<uint32_t>& words, int index, int mx, int my, int mz, uint32_t pose) {
    precise_vertex v{};
    v.screen_word = words[index];
    v.x = int32_t(words[index] << 21) >> 21 << 16;
    v.y = int32_t((words[index] >> 16) << 21) >> 21 << 16;
    v.depth = 100;
    v.valid = v.in_range = v.unscaled = 1;
    v.h = 250;
    v.mac3 = 100;
    v.source = uint64_t(uint16_t(mx)) | uint64_t(uint16_t(my)) << 16 | uint64_t(uint16_t(mz)) << 32 |
               uint64_t(1) << 63;
    v.view_key = pose;
    pgxp_mem_store(kPacket + 4 * uint32_t(index), &v);
}

class DdgiCapture : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("PSX_DDGI");
        gpu_reset(1);
        gpu_gp0_write(0xE3000000u);
        gpu_gp0_write(0xE4000000u | 239u << 10 | 319u);
        gte_view_ring_reset(0);
        pgxp_mem_enable(1);
        pgxp_mem_clear();
        ddgi_capture_reset();
        ddgi_set_capture_forced(1);
    }
    void TearDown() override {
        ddgi_set_capture_forced(0);
        ddgi_capture_reset();
        pgxp_mem_enable(0);
        unsetenv("PSX_DDGI");
    }
    static ddgi_capture_slot& current() { return ddgi_capture_state().slots[ddgi_capture_state().current]; }

    // A flat triangle of three shadowed vertices under `pose`.
    static void triangle(uint32_t pose, const int model[3][3], const int screen[3][2]) {
        std::vector<uint32_t> w = {0x20808080u};
        for (int c = 0; c < 3; ++c) w.push_back(xy(screen[c][0], screen[c][1]));
        for (int c = 0; c < 3; ++c) shadow(w, 1 + c, model[c][0], model[c][1], model[c][2], pose);
        const int at[3] = {1, 2, 3};
        ddgi_capture_triangle(w.data(), kPacket, at, 3);
    }
    static void plain_triangle(uint32_t pose) {
        const int model[3][3] = {{0, 0, 0}, {40, 0, 0}, {0, 40, 0}};
        const int screen[3][2] = {{160, 120}, {170, 120}, {160, 130}};
        triangle(pose, model, screen);
    }
};

}  // namespace ddgi_test
