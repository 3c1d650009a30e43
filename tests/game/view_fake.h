// The runtime as far rendering and the vertical camera see it, recorded: GTE control
// writes, the GPU's horizon and x stretch, the smooth fade, the packet ranges with their
// bands, the render arena and guest calls.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "fake_guest.h"
#include "game/camera/vertical_camera.h"
#include "game/far/far_rendering.h"
#include "game/far/view_runtime.h"

namespace view_fake {

// Stands in for the runtime table that the far rendering and vertical camera code calls through.
// The variables here are both the answers the table gives and the record of what it was asked.
// reset() fills the table with lambdas that read and write them, so a test calls reset(), changes
// the answers it cares about, runs the feature and then reads the counters and vectors.
inline int entry_reached = 1, smooth = 0, geometry = 1, pointer = 0, range_frames = 0, stretch_resets = 0;
inline bool arena = true;
inline int arena_refreshes = 0;
inline std::vector<int> x_stretch;  // each on/off call
struct Range {
    uint32_t start, end;
    int32_t lo, hi;
    bool banded;
    // Equality takes in banded, so an unbanded range differs from a banded one whose lo and hi are
    // both 0.
    bool operator==(const Range&) const = default;
};
inline std::vector<Range> ranges;
// A plain function pointer, so a test can put in a lambda only if it captures nothing.
inline int32_t (*scale_x)(int32_t) = [](int32_t x) { return x; };
inline void (*call_guest)(cpu_state*, uint32_t, uint32_t) = nullptr;
inline double horizon = 120.0, stretch = 1.0;
inline std::vector<std::pair<uint32_t, uint32_t>> ctc2;
inline void (*look)() = nullptr;

inline void gte_write(cpu_state* ctx, uint32_t reg, uint32_t value) {
    ctc2.emplace_back(reg, value);
    // The list above keeps the raw value, while register 26 is stored as a sign-extended 16-bit
    // number: 0x8000 is recorded as it is but stored as 0xFFFF8000. Registers from 32 up are
    // recorded and not stored.
    if (reg < 32) ctx->gte_ctrl[reg] = reg == 26 ? uint32_t(int32_t(int16_t(value))) : value;
}

// A level in play on the fake guest, the game's entry reached, and the feature at its start.
inline void reset() {
    fake::reset();
    entry_reached = 1, smooth = 0, geometry = 1, pointer = 0, range_frames = 0, stretch_resets = 0;
    horizon = 120.0, stretch = 1.0;
    arena = true;
    arena_refreshes = 0;
    x_stretch.clear();
    ranges.clear();
    scale_x = [](int32_t x) { return x; };
    call_guest = nullptr;
    ctc2.clear();
    look = nullptr;
    // The entries are matched to the table by position. Several share a signature, so two swapped
    // lambdas would still compile and answer for each other.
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
                                  [] { return pointer; },
                                  [](int on) { x_stretch.push_back(on); },
                                  [](int32_t x) { return scale_x(x); },
                                  [](uint32_t a, uint32_t b) { ranges.push_back({a, b, 0, 0, false}); },
                                  [](uint32_t a, uint32_t b, int32_t lo, int32_t hi) {
                                      ranges.push_back({a, b, lo, hi, true});
                                  },
                                  [] { return arena; },
                                  [] { ++arena_refreshes; },
                                  [](cpu_state* c, uint32_t t, uint32_t r) {
                                      if (call_guest) call_guest(c, t, r);
                                  }};
    fake::write32(0x80077664u, 5);
    fake::write32(0x80077660u, 1);
    fake::write8(0x80071324u, 1);
    // The features keep state between tests, so they are reset last, with the new table and guest
    // values already in place.
    vantorque::far_rendering::reset();
    vantorque::vertical_camera::reset();
}

}  // namespace view_fake
