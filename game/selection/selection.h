/* Choosing a weapon or a psionic power: the selection wheels' state and logic, the pad
 * buttons they hold back, the notice the game's pause routine is made to show after a
 * choice by key, and quick power (the CD-ROM sped up while the game changes the power). */
#ifndef VANTORQUE_GAME_SELECTION_SELECTION_H
#define VANTORQUE_GAME_SELECTION_SELECTION_H
#include <cstdint>
#include <string>

#include "core/cpu/cpu_state.h"
#include "game/neighbours/controls_neighbours.h"
#include "game/neighbours/menu_neighbours.h"
#include "game/neighbours/neighbours.h"
#include "game/screens/guest.h"

namespace vantorque::selection {

inline constexpr uint32_t kWeaponSlot = 0x80077627u, kPsionicSlot = 0x80077629u;
inline constexpr uint32_t kWeaponOwned = 0x800770F4u, kPowerOwned = 0x80077B5Cu;
inline constexpr uint32_t kLevelType = 0x80071518u;
inline constexpr uint32_t kPoolA = 0x80056A54u, kPoolB = 0x80056A60u, kPoolAmmo = 0x80056A90u;
inline constexpr uint32_t kPsionicEnergy = 0x80077668u, kPsionicState = 0x80071324u;
inline constexpr uint32_t kFrameCounter = 0x800716F8u, kPlayerObject = 0x80071320u;
inline constexpr uint32_t kTickRoutine = 0x80039450u;
inline constexpr int kNoticeFrames = 60;

/* Pressed-is-1 pad bits. */
enum : uint16_t {
    kUp = 0x0010, kRight = 0x0020, kDown = 0x0040, kLeft = 0x0080, kL1 = 0x0400, kR1 = 0x0800,
    kCircle = 0x2000, kCross = 0x4000, kSquare = 0x8000
};

enum Kind : int32_t { kClosed = 0, kWeapons = 1, kPowers = 2 };

struct WheelEntry {
    std::string name;
    bool available = false;
    bool equipped = false;
    int32_t count = -1;  // ammunition or energy, -1 when none
};

struct WheelState {
    int32_t kind = kClosed;
    WheelEntry entries[10];
    int32_t entry_count = 0;
    int32_t selected = -1;
    float pointer_x = 0, pointer_y = 0;
};

/* The fifteen display names: ten weapon slots, then five powers. */
const char* display_name(int index);

const WheelState& wheel_state();
WheelState& wheel_record();
void fill_wheel();
void close_wheel(uint16_t buttons);
void step_selection(int dir);
/* The entry the pointer points at, or selected unchanged when it is too short. */
void select_by_pointer();
/* The entry to start on: the equipped one when available, else the first available. */
int32_t first_choice();
/* Writes the selection as the game's current slot when the game would take it. */
bool equip_selected();

void set_wheels(bool on);
bool wheels_on();
bool overlay_available();
/* Closes an open wheel with its choice, else clears a pending one. */
void cancel_wheel();
/* Before the pads are read: pad 1 saved, the shoulders or the whole pad held back. */
void wheel_pre_step();
/* Non-zero when the wheel took the input this frame. */
int wheel_step();
/* The pad buttons the wheels let through. */
uint16_t filter_buttons(uint16_t buttons);
void reset_change_notice();
/* What the in-game menu asks: an open wheel takes its events; its stick as value / 32768. */
bool wheel_open();
void set_stick_axis(int axis, int value);
void set_wheel_overlay_ready(int on);
void set_wheel_axis(int axis, int value);
float menu_axis(int axis);
/* The wheels' flags the step keeps (tests set them). */
void set_armed(bool on);
uint16_t held_back();
void hold_back(uint16_t buttons);
bool ready();
void clear_ready();
void set_ready();
/* A wheel closed since the last look: the pad is still withheld this step. Clears it. */
bool take_release_pending();

/* What the pre-step saw on pad 1 before withholding anything from the game. */
struct PadSnapshot {
    bool taken = false;
    uint16_t buttons = 0xFFFF, expected_port_word = 0xFFFF;  // active-low port words
    uint8_t sticks[4] = {128, 128, 128, 128};
    bool escape_previous = false;
    uint16_t previous_buttons = 0;  // pressed-is-1
};
PadSnapshot& snapshot();
/* The window focused, no menu, no replay asked for and a level in play. */
bool wheel_allowed();

void note_weapon_change();
void note_psionic_change();
bool change_notice_recent();
/* The hook's work at one site after its instruction. */
void countdown_site(cpu_state* ctx, uint32_t pc, uint32_t word);

/* Quick power's switch, read at registration, and its hook. */
bool register_quick_power(const screens::Registry& registry, const char* quick_power_switch);
bool quick_power_off();
void quick_power_tick(cpu_state* ctx, uint32_t pc);
void reset_quick_power();

}  // namespace vantorque::selection

extern "C" void vantorque_countdown_hook(cpu_state* ctx, uint32_t pc, uint32_t word, int32_t phase);

#endif
