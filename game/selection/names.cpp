// The wheels' display names. The game's own names are not known here yet: stand-ins the
// launcher's pickers show too.
#include "game/selection/selection.h"

namespace vantorque::selection {

const char* display_name(int index) {
    static const char* const names[15] = {"Weapon 1", "Weapon 2", "Weapon 3", "Weapon 4", "Weapon 5",
                                          "Weapon 6", "Weapon 7", "Weapon 8", "Weapon 9", "Weapon 10",
                                          "Power 1",  "Power 2",  "Power 3",  "Power 4",  "Power 5"};
    return index >= 0 && index < 15 ? names[index] : "";
}

}  // namespace vantorque::selection
