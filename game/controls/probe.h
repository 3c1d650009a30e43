/* A developer's probe for the guest halfword that follows the camera's turn: four timed
 * phases (stand still, hold Left, stand still, hold Right) after F8, every halfword of most
 * of RAM counted, and the ranked candidates in vantorque-control-probe.log. */
#ifndef VANTORQUE_GAME_CONTROLS_PROBE_H
#define VANTORQUE_GAME_CONTROLS_PROBE_H
#include <cstdint>
#include <cstdio>
#include <vector>

namespace vantorque::probe {

inline constexpr uint32_t kScanStart = 0x00056938u, kScanEnd = 0x001FF000u;
inline constexpr size_t kHalfwords = (kScanEnd - kScanStart) / 2;

struct Stats {
    uint16_t neutral_changes = 0;
    uint16_t left_up = 0, left_down = 0, right_up = 0, right_down = 0;
    uint16_t left_min_abs = 0xFFFF, left_max_abs = 0, right_min_abs = 0xFFFF, right_max_abs = 0;
    uint32_t left_sum_abs = 0, right_sum_abs = 0;
};

struct Probe {
    bool enabled = false;
    int32_t phase = 0;  // 0 waiting, 1..4 the phases, 5 finished
    int32_t counter = 0;
    int32_t neutral_samples = 0, left_samples = 0, right_samples = 0;
    uint64_t probe_frame = 0;
    bool f8_previous = false;
    std::FILE* log = nullptr;
    std::vector<uint16_t> snapshot;
    std::vector<Stats> stats;
};

Probe& state();
/* On with PSX_VANTORQUE_CONTROL_PROBE set to anything but "", "0", "false" or "FALSE". */
void read_switch();
void frame();

}  // namespace vantorque::probe

#endif
