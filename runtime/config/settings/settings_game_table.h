/* The game layer's section of settings.toml, [vantorque]: the reader hands it the
 * parsed file last, the writer lets it append its section after the runtime ones. */
#ifndef VT_CONFIG_SETTINGS_GAME_TABLE_H
#define VT_CONFIG_SETTINGS_GAME_TABLE_H

#include <ostream>

#include <toml.hpp>

#include "config/settings/settings_record.h"

// Reads the section's known keys into the game layer's block; a key of the wrong type
// is dropped. Without the section the record stays as it is.
void read_game_settings_table(const toml::value& root, user_settings& settings);

// Appends an empty line, "[vantorque]" and the present keys; nothing when none is.
void write_game_settings_table(std::ostream& out, const user_settings& settings);

#endif
