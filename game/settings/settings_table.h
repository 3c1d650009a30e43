/* Reading and writing the [vantorque] table of settings.toml. The runtime's loader hands
 * the reader the parsed file last; its writer lets this one append the table last. */
#ifndef VANTORQUE_SETTINGS_SETTINGS_TABLE_H
#define VANTORQUE_SETTINGS_SETTINGS_TABLE_H

#include <ostream>
#include <string>
#include <string_view>

#include <toml.hpp>

#include "config/settings/settings_record.h"

// Each key present with a valid value sets its field; anything else leaves the field as
// it was. Reports nothing and never throws for the file's contents.
void read_game_settings(const toml::value& root, user_settings& settings);

// The table of the fields the player set, nothing at all when none is. Lines end in
// CR LF as the runtime's do; the stream's state is the caller's to check.
void write_game_settings(std::ostream& out, const user_settings& settings);

// A TOML basic string. Control bytes become \uXXXX; bytes that are not UTF-8 become
// \uFFFD, since a TOML reader refuses the whole file for one of them.
std::string quote_toml_string(std::string_view text);

#endif
