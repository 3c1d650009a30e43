/* Pad look: a gamepad's two sticks to pad buttons, the yaw and pitch of a frame and the
 * packed analog movement word; and the stick shaping both use. */
#ifndef VANTORQUE_GAME_CONTROLS_PAD_LOOK_H
#define VANTORQUE_GAME_CONTROLS_PAD_LOOK_H
#include <cstdint>

namespace vantorque::controls {

struct PadLookSettings;

struct PadLookResult {
    uint16_t buttons = 0;  // pressed-is-1
    double yaw = 0, pitch = 0;
    uint32_t move_word = 0;
};

struct Stick {
    double x = 0, y = 0;
};

/* sticks: lx, ly, rx, ry as SDL gives them; dead_zone in the same raw units. live: a level
 * is in play; vertical_ready: the look pitch may move. */
PadLookResult pad_look_step(const PadLookSettings& settings, const int16_t sticks[4], int32_t dead_zone, bool live,
                            bool vertical_ready);
/* A radial dead zone d (0..1) with a linear rise from its edge; squared: the magnitude is
 * that rise squared. */
Stick shape_stick(double x, double y, double dead_zone, bool squared);
/* x in bits 16..31, y negated in bits 0..15, each shaped by the raw dead zone. */
uint32_t pack_move_stick(double x, double y, int32_t dead_zone_raw);

}  // namespace vantorque::controls

#endif
