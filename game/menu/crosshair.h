// The crosshair and the menu mouse pointer, drawn with Dear ImGui draw lists.
#pragma once
#include "game/menu/crosshair_style.h"

struct ImDrawList;

namespace vantorque::menu {

// The crosshair's scale: max(round(h / 360), 2) x size / 100, at least 1.5.
float crosshair_scale(float screen_height, std::int32_t size);
void draw_crosshair(ImDrawList* list, float x, float y, float screen_height, CrosshairStyle style, float alpha);
// The pointer's pixel size on a drawable of w x h for the display aspect n:d (0: none).
int pointer_pixel_size(int w, int h, int n, int d);
// The pixel-art arrow at (x, y) on the foreground list, for the display aspect in use.
void draw_pointer(float x, float y, int w, int h);

}  // namespace vantorque::menu
