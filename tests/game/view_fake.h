// The runtime as far rendering and the vertical camera see it, recorded: GTE control
// writes, the GPU's horizon and x stretch, the smooth fade and the packet-range frames.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "fake_guest.h"
#include "game/camera/vertical_camera.h"
#include "game/far/far_rendering.h"
#include "game/far/view_runtime.h"

namespace view_fake {

inline int entry_reached = 1, smooth = 0, geometry = 1, pointer = 0, range_frames = 0, stretch_resets = 0;
inline double horizon = 120.0, stretch = 1.0;
inline std::vector<std::pair<uint32_t, uint32_t>> ctc2;
inline void (*look)() = nullptr;

inline void gte_write(cpu_state* ctx, uint32_t reg, uint32_t value) {
    ctc2.emplace_back(reg, value);
    if (reg < 32) ctx->gte_ctrl[reg] = reg == 26 ? uint32_t(int32_t(int16_t(value))) : value;
}

// A level in play on the fake guest, the game's entry reached, and the feature at its start.
inline void reset() {
    fake::reset();
    entry_reached = 1, smooth = 0, geometry = 1, pointer = 0, range_frames = 0, stretch_resets = 0;
    horizon = 120.0, stretch = 1.0;
    ctc2.clear();
    look = nullptr;
    vantorque::view::runtime() = {[] { return entry_reached; },
                                  [] { return smooth; },
                                  [] { ++range_frames; },
                                  [] { return geometry; },
                                  [] { return horizon; },
                                  [](double y) {
                                      horizon = y;
                                      return 1;
                                  },
                                  [](double f) { stretch = f; },
                                  [] {
                                      stretch = 1.0;
                                      ++stretch_resets;
                                  },
                                  gte_write,
                                  [] {
                                      if (look) look();
                                  },
                                  [] { return pointer; }};
    fake::write32(0x80077664u, 5);
    fake::write32(0x80077660u, 1);
    fake::write8(0x80071324u, 1);
    vantorque::far_rendering::reset();
    vantorque::vertical_camera::reset();
}

}  // namespace view_fake
