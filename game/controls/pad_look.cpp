// Pad look: the stick layouts, the look stick's shaping and the movement word.
#include "game/controls/pad_look.h"

#include <algorithm>
#include <cmath>

#include "game/controls/controls_state.h"

namespace vantorque::controls {
namespace {

// Turns two raw sticks into pad buttons, a packed movement word and a frame's yaw and pitch. In
// play with a nonzero layout, one stick moves and the other looks; otherwise the left stick alone
// gives directions, with its vertical part packed when analog movement is live. Both the look and
// the packed word pass through shape_stick.
constexpr double kFull = 32767.0;
constexpr uint16_t kUp = 0x10, kDown = 0x40, kLeft = 0x80, kRight = 0x20, kL2 = 0x100, kR2 = 0x200;

// Negative y is up. The tests are strict, so a stick exactly at dz presses nothing.
uint16_t direction_bits(double x, double y, int32_t dz, uint16_t left, uint16_t right) {
    uint16_t bits = 0;
    if (y < -dz) bits |= kUp;
    if (y > dz) bits |= kDown;
    if (x < -dz) bits |= left;
    if (x > dz) bits |= right;
    return bits;
}

}  // namespace

Stick shape_stick(double x, double y, double d, bool squared) {
    const double nx = std::clamp(x / kFull, -1.0, 1.0), ny = std::clamp(y / kFull, -1.0, 1.0);
    const double m = std::hypot(nx, ny);
    // With d at least 0, passing this test means m is above 0 and 1 - d is too, so the divisions
    // below are defined.
    if (!(d < 1 && m > d)) return {};
    // With d 0.2 and m 0.6, t is 0.5, or 0.25 once squared. The cap covers corners, where m can
    // reach 1.41.
    const double t = std::min((m - d) / (1 - d), 1.0);
    const double g = squared ? t : 1.0;
    return {nx * t * g / m, ny * t * g / m};
}

uint32_t pack_move_stick(double x, double y, int32_t raw) {
    const double d = std::clamp(raw, 0, 32767) / kFull;
    const Stick o = shape_stick(x, y, d, false);
    const uint32_t hx = uint32_t(std::lround(o.x * kFull)) & 0xFFFFu;
    // The mask stops a negative y from spilling into x: full down is 0x8001.
    const uint32_t hy = uint32_t(std::lround(-o.y * kFull)) & 0xFFFFu;
    return hx << 16 | hy;
}

PadLookResult pad_look_step(const PadLookSettings& p, const int16_t sticks[4], int32_t dz, bool live,
                            bool vertical_ready) {
    PadLookResult r;
    const double lx = sticks[0], ly = sticks[1], rx = sticks[2], ry = sticks[3];
    if (live && p.stick_layout != 0) {
        const bool southpaw = p.stick_layout == 2;
        const double mx = southpaw ? rx : lx, my = southpaw ? ry : ly;
        const double kx = southpaw ? lx : rx, ky = southpaw ? ly : ry;
        // Sideways on the movement stick strafes through L2 and R2.
        if (p.analog_movement) r.move_word = pack_move_stick(mx, my, dz);
        else r.buttons = direction_bits(mx, my, dz, kL2, kR2);
        const double d = std::clamp(p.look_dead_zone, 0, 95) / 100.0;
        // Zeroing y before shaping keeps a vertical push from enlarging the yaw.
        const Stick o = shape_stick(kx, vertical_ready ? ky : 0.0, d, true);
        const double s = std::clamp(p.look_speed, 0, 1000) / 100.0;
        r.yaw = -2 * o.x * s;
        r.pitch = p.invert_look ? s * o.y : s * -o.y;
        return r;
    }
    if (live && p.analog_movement) {
        r.buttons = direction_bits(lx, 0, dz, kLeft, kRight);
        r.move_word = pack_move_stick(0, ly, dz);
    } else {
        r.buttons = direction_bits(lx, ly, dz, kLeft, kRight);
    }
    return r;
}

}  // namespace vantorque::controls
