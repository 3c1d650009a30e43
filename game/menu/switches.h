// Whether an option can be used in the running game: its prerequisites' switches asked of
// the features that hold them.
#pragma once
#include <string_view>

#include "game/settings/catalog.h"

namespace vantorque::menu {
// The switch the option's key path names, as the running program has it; false for a key
// path that names no switch.
bool switch_is_on(const settings::Option& option);
}  // namespace vantorque::menu

namespace vantorque::settings {
// prerequisites_met with the running program's switches; false for an unknown key path.
bool option_available(std::string_view key_path);
}  // namespace vantorque::settings
