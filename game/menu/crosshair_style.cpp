/*
 * Holds the current crosshair style and two atomic words that carry it between threads. Settings
 * go through the clamp into the style, publishing packs that style into the request word, and the
 * drawing side unpacks the word and notes what it drew. The style itself is a plain variable, so
 * another thread should use the request word.
 */
#include "game/menu/crosshair_style.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vantorque::menu {

namespace {
CrosshairStyle style;
// One 64-bit word holds all four values, so a reader can't see half of an old style and half of a
// new one.
std::atomic<std::uint64_t> request{0}, drawn{0};

struct Rgb {
    std::uint32_t r, g, b;
};
constexpr Rgb kColours[] = {{255, 255, 255}, {80, 255, 80}, {255, 70, 60}, {255, 230, 60}, {70, 230, 255}};
}  // namespace

CrosshairStyle clamped(CrosshairStyle s) {
    if (s.shape < 0 || s.shape > 2) s.shape = 0;
    if (s.colour < 0 || s.colour > 4) s.colour = 0;
    s.size = std::clamp(s.size, 50, 300);
    s.opacity = std::clamp(s.opacity, 20, 100);
    return s;
}

void set_crosshair_style(std::int32_t shape, std::int32_t size, std::int32_t colour, std::int32_t opacity) {
    style = clamped(CrosshairStyle{shape, size, colour, opacity});
}

CrosshairStyle crosshair_style() { return style; }
std::int32_t crosshair_shape() { return style.shape; }
std::int32_t crosshair_size() { return style.size; }
std::int32_t crosshair_colour_index() { return style.colour; }
std::int32_t crosshair_opacity() { return style.opacity; }

std::uint32_t crosshair_colour(CrosshairStyle s) {
    s = clamped(s);
    const Rgb c = kColours[s.colour];
    const auto alpha = std::uint32_t(std::lround(double(s.opacity) * 255.0 / 100.0));
    return alpha << 24 | c.b << 16 | c.g << 8 | c.r;
}

// Size needs the 16-bit field because 300 doesn't fit in 8 bits.
std::uint64_t pack_request(CrosshairStyle s) {
    s = clamped(s);
    return std::uint64_t(s.shape) | std::uint64_t(s.size) << 8 | std::uint64_t(s.colour) << 24 |
           std::uint64_t(s.opacity) << 32 | std::uint64_t(1) << 63;
}

// Bit 63 is ignored, and a word of 0 unpacks to a small faint dot (size 50, opacity 20), so
// callers test for 0 first.
CrosshairStyle unpack_request(std::uint64_t word) {
    return clamped(CrosshairStyle{std::int32_t(word & 0xFF), std::int32_t((word >> 8) & 0xFFFF),
                                  std::int32_t((word >> 24) & 0xFF), std::int32_t((word >> 32) & 0xFF)});
}

std::uint64_t crosshair_request() { return request.load(); }
void publish_crosshair_request() { request.store(pack_request(style)); }
std::uint64_t take_drawn_crosshair() { return drawn.exchange(0); }
void note_drawn_crosshair(std::uint64_t r) { drawn.store(r); }

}  // namespace vantorque::menu
