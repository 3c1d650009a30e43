/* The controls' entries for the rest of the program: the tables the start-up settings hand
 * over and the switches' queries. */
#ifndef VANTORQUE_GAME_CONTROLS_CONTROLS_H
#define VANTORQUE_GAME_CONTROLS_CONTROLS_H
#include <cstdint>

#include "game/neighbours/neighbours.h"

namespace vantorque::controls {

/* The weapon and psionic keys: primary codes of the 15 actions, then their second codes. */
void set_number_key_bindings(const int32_t* codes, uint32_t count);
/* Both second-input tables, rebuilt from the default names, then the given codes over them
 * (either array may be null). */
void set_second_inputs(const int32_t* modern, const int32_t* classic, uint32_t count);

struct PadLookSettings;

/* The host frame hook and the vertical camera's once-a-rendered-frame call. */
void controls_frame();
void look_update();

/* The pointer for the game's menus and the state screen: 1 with its place in window pixels
 * while the mouse is free and inside the focused window. */
int pointer_position(double* x, double* y, int* pixel_w, int* pixel_h);
int menu_pointer_pixels(float* x, float* y);
int mouse_captured();
int crosshair_shown();
/* 0 when the in-game settings menu opens, 1 when it closes; 1 when captured now equals on. */
int menu_capture(int on);

void set_mouse_aim(int on);
void set_vertical_look(int on);
void set_modern_controls(int on);
bool modern_controls_on();
void set_high_precision_camera(int on);
void set_number_keys(int on);
void set_psionic_keys_use(int on);
bool psionic_keys_use_on();
/* Non-finite values are ignored, others clamped to 0.005..2; the value in force. */
double set_horizontal_sensitivity(double value);
double horizontal_sensitivity();
double set_vertical_sensitivity(double value);
double vertical_sensitivity();
void set_shared_vertical_speed(int on);
void set_invert_horizontal(int on);
bool invert_horizontal_on();
void set_invert_vertical(int on);
bool invert_vertical_on();
void set_auto_aim(int on);
bool auto_aim_on();
void set_crosshair(int on);
void set_look_pitch(double value);
double look_pitch();
void recenter_vertical();
void set_pad_look(const PadLookSettings& settings);
PadLookSettings pad_look();
uint32_t move_stick_word();

}  // namespace vantorque::controls

#endif
