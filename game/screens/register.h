/* The game screens' hooks, registered before main in start-up's order. */
#ifndef VANTORQUE_GAME_SCREENS_REGISTER_H
#define VANTORQUE_GAME_SCREENS_REGISTER_H
#include "game/screens/guest.h"

namespace vantorque::screens {
void register_all(const Registry& registry);
}

#endif
