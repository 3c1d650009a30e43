/* The open selection wheel drawn over the game picture on Dear ImGui's foreground list:
 * a dimmed screen, a ring of sectors with names and states, the chosen entry in the middle,
 * a pointer dot and two lines of help. The in-game menu's overlay pass calls draw_wheel
 * inside its Dear ImGui frame. */
#ifndef VANTORQUE_GAME_SELECTION_OVERLAY_H
#define VANTORQUE_GAME_SELECTION_OVERLAY_H
#include <imgui.h>

namespace vantorque::selection {

struct WheelGeometry {
    float cx, cy;
    float outer, inner;  // radii
    float text;          // base text size
};
WheelGeometry wheel_geometry(int width, int height);
/* Entry i of n: its centre angle and the sector's two edges (radians, 0 to the right,
 * growing clockwise on screen). */
void sector_angles(int i, int n, float* theta, float* a0, float* a1);

void draw_wheel(int width, int height);
void draw_centred_text(ImDrawList* list, const char* text, ImVec2 centre, float size, ImU32 colour);

}  // namespace vantorque::selection

#endif
