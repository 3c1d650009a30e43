// Shared between the sky's hook and capture files.
#ifndef VANTORQUE_GAME_SKY_INTERNAL_H
#define VANTORQUE_GAME_SKY_INTERNAL_H

namespace vantorque::sky {

void reset_capture();

}  // namespace vantorque::sky

#endif
