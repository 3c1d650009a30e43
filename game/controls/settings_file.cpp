// mouse-aim.ini read once a run, where the player data folder or the program's folder has it.
#include "game/controls/settings_file.h"

#include <fstream>
#include <sstream>

#include "game/controls/controls_state.h"
#include "game/settings/player_folder.h"

namespace vantorque::controls {

void load_settings_file() {
    ControlsState& s = state();
    if (s.settings_file_read) return;
    s.settings_file_read = true;  // a failed read is not repeated
    std::ifstream in(vantorque::player_folder::find_file("mouse-aim.ini"), std::ios::binary);
    if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        parse_settings_text(text.str(), s);
    }
    apply_overrides(s);
}

}  // namespace vantorque::controls
