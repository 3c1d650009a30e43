#include "config/settings/settings_game_table.h"

// Stand-in until the game front end brings its own section: nothing is read or
// written, so a [vantorque] section of a hand-edited file is dropped at the next save.
void read_game_settings_table(const toml::value&, user_settings&) {}

void write_game_settings_table(std::ostream&, const user_settings&) {}
