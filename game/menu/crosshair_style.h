// The crosshair's look, set from the settings and read when it is drawn, and the request
// word through which the menu hands the crosshair to the renderer's own thread.
#pragma once
#include <cstdint>

namespace vantorque::menu {

struct CrosshairStyle {
    std::int32_t shape = 0;  // 0 dot, 1 plus, 2 ring
    std::int32_t size = 70;  // percent, 50..300
    std::int32_t colour = 0; // 0 white, 1 green, 2 red, 3 yellow, 4 cyan
    std::int32_t opacity = 90;  // percent, 20..100
};

// A shape above 2 or a colour above 4 becomes 0; size and opacity are clamped.
CrosshairStyle clamped(CrosshairStyle style);
void set_crosshair_style(std::int32_t shape, std::int32_t size, std::int32_t colour, std::int32_t opacity);
CrosshairStyle crosshair_style();
std::int32_t crosshair_shape();
std::int32_t crosshair_size();
std::int32_t crosshair_colour_index();
std::int32_t crosshair_opacity();
// The style's colour with its opacity as alpha (Dear ImGui's packing).
std::uint32_t crosshair_colour(CrosshairStyle style);

// Shape in bits 0..7, size 8..23, colour 24..31, opacity 32..39 and bit 63, so never 0.
std::uint64_t pack_request(CrosshairStyle style);
CrosshairStyle unpack_request(std::uint64_t word);
// The request poll published last, and poll's publication of the current style.
std::uint64_t crosshair_request();
void publish_crosshair_request();
// The request the renderer's thread drew last, taken once (0 none).
std::uint64_t take_drawn_crosshair();
void note_drawn_crosshair(std::uint64_t request);

}  // namespace vantorque::menu
