// The three entries the game layer's frame and save-state glue calls, alone in their file so
// that a test's own forms can stand in for them.
#include "game/capsule/capsule_state.h"

namespace vantorque::capsule {

void frame() { replay_step(); }
void vblank() { record_vblank(); }
void state_loaded() { after_state_load(); }

}  // namespace vantorque::capsule
