/* Whether the game layer may touch game addresses: only on the supported disc. What needs
 * no game address runs on every disc. */
#ifndef VANTORQUE_GAME_WAKE_H
#define VANTORQUE_GAME_WAKE_H
#include <string_view>

namespace vantorque::wake {

inline constexpr std::string_view kSupportedSerial = "SLUS-09921";

/* game.toml's serial, noted at start-up. */
void note_disc_serial(std::string_view serial);
bool awake();

}  // namespace vantorque::wake

#endif
