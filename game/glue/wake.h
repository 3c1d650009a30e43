/* Whether the game layer may touch game addresses: only on the supported disc. What needs
 * no game address runs on every disc. */
#ifndef VANTORQUE_GAME_WAKE_H
#define VANTORQUE_GAME_WAKE_H
#include <string>
#include <string_view>

namespace vantorque::wake {

inline constexpr std::string_view kSupportedSerial = "SLUS-09921";

/* game.toml's serial, noted at start-up; it also decides whether the layer's compiled-in
 * hook sites are handed to the game dispatcher. */
void note_disc_serial(std::string_view serial);
bool awake();
/* The serial noted; empty before game.toml was read. */
std::string disc_serial();

}  // namespace vantorque::wake

#endif
