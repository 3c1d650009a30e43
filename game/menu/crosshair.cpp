/*
 * Draws two overlays through Dear ImGui draw lists: a crosshair built from circles or lines, and a
 * mouse pointer built from one filled square per character of a small text picture. The crosshair
 * clamps its style, then takes scale and colour from it; the pointer asks the host for the display
 * aspect and turns that into a square size, where 0 means draw nothing. Neither keeps state
 * between calls.
 */
#include "game/menu/crosshair.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "host/host_services.h"

namespace vantorque::menu {

namespace {

// The arrow, top to bottom: '@' its near-black edge, 'a' to 'j' greys darkening downwards.
constexpr const char* kPointer[] = {
    "@",          "@@",         "@a@",       "@bb@",       "@bbb@",    "@cccc@",
    "@ddddd@",    "@dddddd@",   "@eeeeeee@", "@ffffffff@", "@ggggg@@@@@", "@gg@gg@",
    "@h@ @hh@",   "@@  @ii@",   "@    @ii@", "     @jj@",  "      @@",
};
// Indexed by letter minus 'a', so a letter past 'j' in the picture needs an entry here first.
constexpr int kGreys[] = {248, 248, 232, 216, 200, 184, 168, 152, 136, 120};

ImU32 pointer_colour(char c) {
    if (c == '@') return IM_COL32(0, 0, 8, 255);
    const int level = kGreys[c - 'a'];
    return IM_COL32(level, level, c == 'j' ? 128 : level, 255);
}

}  // namespace

// At height 1080 and size 70 this is 3 x 0.7 = 2.1; at 720 and 50, 2 x 0.5 = 1 is raised to 1.5.
float crosshair_scale(float screen_height, std::int32_t size) {
    const float unit = std::max(std::round(screen_height / 360.0f), 2.0f);
    return std::max(unit * float(size) / 100.0f, 1.5f);
}

void draw_crosshair(ImDrawList* list, float x, float y, float h, CrosshairStyle style, float f) {
    if (!list) return;
    style = clamped(style);
    const float s = crosshair_scale(h, style.size);
    const int a = int(std::lround(double(style.opacity) * 255.0 / 100.0));
    // The colour's own alpha is masked off and replaced by the opacity times f, so f must stay
    // within 0..1 to fit the byte. Opacity 90 gives 230, and the outline two thirds of it, 153.
    const ImU32 fill = (crosshair_colour(style) & 0x00FFFFFFu) | ImU32(int(float(a) * f)) << 24;
    const ImU32 outline = ImU32(int(float(2 * a / 3) * f)) << 24;
    const ImVec2 c(x, y);
    if (style.shape == 0) {
        list->AddCircleFilled(c, s + 1, outline);
        list->AddCircleFilled(c, s, fill);
    } else if (style.shape == 1) {
        const float t = std::max(0.6f * s, 1.5f);
        // The outline goes first and 2 wider, leaving a pixel on each side of the fill.
        for (const auto& [colour, thickness] : {std::pair{outline, t + 2}, std::pair{fill, t}}) {
            list->AddLine({x - s, y}, {x - 4 * s, y}, colour, thickness);
            list->AddLine({x + s, y}, {x + 4 * s, y}, colour, thickness);
            list->AddLine({x, y - s}, {x, y - 4 * s}, colour, thickness);
            list->AddLine({x, y + s}, {x, y + 4 * s}, colour, thickness);
        }
    } else {
        const float t = std::max(0.5f * s, 1.5f);
        list->AddCircle(c, 2.5f * s, outline, 0, t + 2);
        list->AddCircle(c, 2.5f * s, fill, 0, t);
    }
}

int pointer_pixel_size(int w, int h, int n, int d) {
    if (w < 1 || h < 1 || n < 1 || d < 1) return 0;
    // The picture may be narrower than the drawable: 1920 x 1080 at 4:3 gives min(1080, 1440) =
    // 1080, then 3.375, cut to 3.
    const int picture = int(std::min<long long>(h, (long long)w * d / n));
    return std::max(1, int(double(picture) / 240.0 * 0.75));
}

void draw_pointer(float x, float y, int w, int h) {
    int32_t n = 4, d = 3;
    if (w >= 1 && h >= 1) host_display_aspect_get(&n, &d);
    const int p = pointer_pixel_size(w, h, n, d);
    if (p == 0) return;
    ImDrawList* list = ImGui::GetForegroundDrawList();
    // Whole-pixel corners and a whole size make neighbouring squares meet without gaps.
    const float left = std::round(x), top = std::round(y), size = float(p);
    for (int r = 0; r < int(std::size(kPointer)); ++r)
        for (int c = 0; kPointer[r][c]; ++c) {
            if (kPointer[r][c] == ' ') continue;
            const ImVec2 from(left + size * float(c), top + size * float(r));
            list->AddRectFilled(from, ImVec2(from.x + size, from.y + size), pointer_colour(kPointer[r][c]));
        }
}

}  // namespace vantorque::menu
