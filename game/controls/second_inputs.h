/* The pad actions' second inputs (a key or a mouse button each), the arrows of modern
 * controls, and the questions other features ask of the table in force. */
#ifndef VANTORQUE_GAME_CONTROLS_SECOND_INPUTS_H
#define VANTORQUE_GAME_CONTROLS_SECOND_INPUTS_H
#include <cstdint>

#include "game/controls/bindings.h"

namespace vantorque::controls {

/* The mouse names of a table to their codes (-1 left, -3 right, -4, -5 the extra
 * buttons); every other name 0. */
Codes parse_mouse_second_inputs(const Names& names);
/* Presses on pad 1 what the held keys and buttons of the table in force, the pad look's
 * buttons and, with modern controls, the Up and Down arrows make. mouse: SDL's button bits. */
void press_bound_buttons(const uint8_t* keys, int key_count, uint32_t mouse, uint16_t pad_buttons);
bool key_in_second_inputs(int scancode);
/* mouse_mask: SDL's button bits. */
bool second_input_held(int action, const uint8_t* keys, int key_count, uint32_t mouse_mask);
/* -1 for an L2 key, +1 for an R2 key (player 1's keys or the table in force), else 0. */
int shoulder_key_direction(int scancode);

}  // namespace vantorque::controls

#endif
