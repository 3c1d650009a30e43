/* The password screen's hint: each of the game's face-button icons with the key or
 * gamepad button the player uses for it, and the key that deletes, laid out in the game's
 * 320 x 240 screen with its icons, font and palette, as runs of coloured pixels the
 * in-game overlay paints over the picture. */
#ifndef VANTORQUE_GAME_SCREENS_PASSWORD_HINT_H
#define VANTORQUE_GAME_SCREENS_PASSWORD_HINT_H
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cpu/cpu_state.h"
#include "game/screens/guest.h"

namespace vantorque::password_hint {

struct HintItem {
    int glyph;  // the game's button icon, -1 for none
    std::string label;
};
struct HintLine {
    std::vector<HintItem> items;
    int y;
};
struct HintSpan {
    int32_t x, y, length;
    uint8_t red, green, blue;
    bool operator==(const HintSpan&) const = default;
};

/* The four labels for cross, circle, square and triangle, and the delete word. */
struct HintContent {
    std::array<std::string, 4> labels;
    std::string delete_word;
};
/* gamepad: the last input came from a gamepad of that family. */
HintContent build_hint(bool gamepad, int family, const std::string& language);
std::vector<HintLine> hint_lines(const HintContent& content, const std::string& language);
/* Lays the lines out and draws them with the font at that guest address. */
std::vector<HintSpan> rasterise(const std::vector<HintLine>& lines, uint32_t font);

void draw_hook(cpu_state* ctx, uint32_t pc);
void submit_hook(cpu_state* ctx, uint32_t pc);
/* The spans to paint now (a copy), empty when nothing is shown. */
std::vector<HintSpan> shown_spans();
/* The hint drew strokes within the last 200 ms. */
bool strokes_recent();

struct Rect {
    float x0, y0, x1, y1;
};
/* Where each span lands in a window of w x h pixels for the display aspect n:d. */
std::vector<Rect> overlay_rects(const std::vector<HintSpan>& spans, int w, int h, int n, int d);
/* Onto Dear ImGui's foreground draw list, once per presented frame. */
void draw_overlay(int window_width, int window_height);

bool register_hooks(const screens::Registry& registry);
void reset();

}  // namespace vantorque::password_hint

#endif
