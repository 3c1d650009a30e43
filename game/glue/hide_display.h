/* Whether the host leaves the display area unshown this frame: the game's screens that
 * it draws for one frame and clears at once. */
#ifndef VANTORQUE_GAME_HIDE_DISPLAY_H
#define VANTORQUE_GAME_HIDE_DISPLAY_H
#include <cstdint>

extern "C" int vantorque_hide_display(void);

namespace vantorque::display {

/* What the predicate reads of the guest (tests give their own). */
struct GuestView {
    int (*entry_reached)(void);
    uint32_t (*read8)(uint32_t address);
};
bool hidden(bool awake, const GuestView& guest);

}  // namespace vantorque::display

#endif
