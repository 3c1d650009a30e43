/* This game's HUD for the GPU: its display list's word, two regions, the text glyphs'
 * palette and cells (unless PSX_VANTORQUE_HUD_TEXT_STROKES starts with "0"), and the
 * region the HUD code uses for the frame. */
#ifndef VANTORQUE_GAME_HUD_HUD_TEXT_H
#define VANTORQUE_GAME_HUD_HUD_TEXT_H
#include <cstdint>

extern "C" {
/* Once, before the host shell starts. */
void vantorque_register_hud_text_strokes(void);
}

namespace vantorque::hud {

// The registration with the switch's value (null: unset).
void register_hud(const char* strokes_switch);
// The byte the game loaded into a0 at its HUD type test: 2 and 3 name the two regions.
void hud_text_region(uint32_t type);

}  // namespace vantorque::hud

#endif
