// The HUD facts handed to the GPU once, and the region the HUD code is in.
#include "game/hud/hud_text.h"

#include <cstdlib>

#include "gpu/wide/hud_facts.h"

namespace vantorque::hud {
namespace {

constexpr uint32_t kHudListWord = 0x80071490u;
// In the game's screen coordinates: left, top, right, bottom, anchor x, anchor y.
constexpr int32_t kRegions[2][6] = {{16, 10, 128, 200, 0, 0}, {232, 10, 298, 170, 320, 0}};

}  // namespace

void register_hud(const char* strokes_switch) {
    gpu_set_hud_list(kHudListWord, 1, kRegions, 2);
    gpu_set_hud_base(128);
    if (!strokes_switch || strokes_switch[0] != '0') {
        gpu_set_hud_font(512, 177, 8, 0);
        gpu_set_hud_glyph_area(15, 1, 108, 160, 16, 55);
    }
    gpu_set_hud_text_page(15, 0);
}

void hud_text_region(uint32_t type) {
    if (type == 2) gpu_mark_hud_region(0);
    if (type == 3) gpu_mark_hud_region(1);
}

}  // namespace vantorque::hud

extern "C" void vantorque_register_hud_text_strokes(void) {
    vantorque::hud::register_hud(std::getenv("PSX_VANTORQUE_HUD_TEXT_STROKES"));
}
