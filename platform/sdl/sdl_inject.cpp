/*
 * Makes key, controller and mouse input from names and coordinates and puts it into SDL's event
 * queue. Names are resolved before anything is pushed. Keys and mouse actions go through the
 * shared push functions, while controller buttons are looked up in a table here and sent as an
 * event built on the spot.
 */
#include "platform/sdl/sdl_inject.h"

#include <SDL2/SDL.h>

#include "platform/sdl/sdl_events.h"

#include <cstring>

namespace {

// The newer SDL's names in its numbering; SDL2 knows the same buttons by older names.
const struct {
    // A row's index is the button number handed out, so rows must keep their order: "dpup" is row
    // 11.
    const char* name;
    const char* sdl2;
} kButtons[] = {{"south", "a"},          {"east", "b"},           {"west", "x"},         {"north", "y"},
                {"back", "back"},        {"guide", "guide"},      {"start", "start"},    {"leftstick", "leftstick"},
                {"rightstick", "rightstick"}, {"leftshoulder", "leftshoulder"}, {"rightshoulder", "rightshoulder"},
                {"dpup", "dpup"},        {"dpdown", "dpdown"},    {"dpleft", "dpleft"},  {"dpright", "dpright"},
                {"misc1", "misc1"},      {"right_paddle1", "paddle1"}, {"left_paddle1", "paddle2"},
                {"right_paddle2", "paddle3"}, {"left_paddle2", "paddle4"}, {"touchpad", "touchpad"}};
// The older letters the newer SDL still reads.
const char* const kLetters[] = {"a", "b", "x", "y"};

// SDL returns 0 when an event filter drops the event and a negative value on error; both count as
// failure.
bool push(SDL_Event* e) { return SDL_PushEvent(e) == 1; }

}  // namespace

int platform_sdl_button_from_new_name(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < int(sizeof kButtons / sizeof kButtons[0]); ++i)
        if (SDL_strcasecmp(name, kButtons[i].name) == 0) return i;
    // The letters line up with the first four rows, so "x" gives 2, the same as "west". Case is
    // ignored in both loops.
    for (int i = 0; i < 4; ++i)
        if (SDL_strcasecmp(name, kLetters[i]) == 0) return i;
    return -1;
}

int platform_sdl_inject_key(uint32_t window_id, const char* scancode_name, int down) {
  if (!scancode_name) return 0;
  const SDL_Scancode sc = SDL_GetScancodeFromName(scancode_name);
  if (sc == SDL_SCANCODE_UNKNOWN) return 0;
  return platform_sdl_push_window_key(window_id, down, sc, SDL_GetKeyFromScancode(sc), 0, 0);
}

int platform_sdl_inject_button(int instance, const char* button_name, int down) {
    const int b = platform_sdl_button_from_new_name(button_name);
    if (b < 0) return 0;
    // The number is turned into SDL2's button by name: "right_paddle1" is row 16, which asks SDL2
    // for "paddle1". An SDL2 that lacks the name gives the invalid button, and nothing is pushed.
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(kButtons[b].sdl2);
    if (button == SDL_CONTROLLER_BUTTON_INVALID) return 0;
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    // This is the controller's instance id, not its device index.
    e.cbutton.which = instance;
    e.cbutton.button = uint8_t(button);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return push(&e);
}

// The steps stop at the first failed push, but events already queued stay there: a failed press
// leaves the motion in place and sends no release.
int platform_sdl_inject_mouse(uint32_t window_id, int x, int y, int wheel) {
  if (!platform_sdl_push_mouse_motion(x, y, window_id)) return 0;
  if (wheel != 0) return platform_sdl_push_mouse_wheel(wheel, x, y, window_id);
  return platform_sdl_push_left_click(1, x, y, window_id) && platform_sdl_push_left_click(0, x, y, window_id);
}
