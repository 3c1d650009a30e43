/* mouse-aim.ini and the environment: the switches read before main, the file's four keys
 * and their one-run overrides. */
#ifndef VANTORQUE_GAME_CONTROLS_SETTINGS_FILE_H
#define VANTORQUE_GAME_CONTROLS_SETTINGS_FILE_H
#include <string_view>

namespace vantorque::controls {

struct ControlsState;

/* Off when unset, empty, "0", "false", "FALSE", "off" or "OFF"; on otherwise. */
bool env_switch_on(const char* name);
double parse_sensitivity_value(std::string_view text, double old);
bool parse_bool_value(std::string_view text, bool old);
/* The file's lines over the state's four values. */
void parse_settings_text(std::string_view text, ControlsState& s);
/* The four environment overrides set (even empty), in the table's order. */
void apply_overrides(ControlsState& s);
/* The file and the overrides, once a run. */
void load_settings_file();

}  // namespace vantorque::controls

#endif
