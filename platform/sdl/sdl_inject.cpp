#include "platform/sdl/sdl_inject.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <initializer_list>

namespace {

// The newer SDL's names in its numbering; SDL2 knows the same buttons by older names.
const struct {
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

bool push(SDL_Event* e) { return SDL_PushEvent(e) == 1; }

}  // namespace

int platform_sdl_button_from_new_name(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < int(sizeof kButtons / sizeof kButtons[0]); ++i)
        if (SDL_strcasecmp(name, kButtons[i].name) == 0) return i;
    for (int i = 0; i < 4; ++i)
        if (SDL_strcasecmp(name, kLetters[i]) == 0) return i;
    return -1;
}

int platform_sdl_inject_key(uint32_t window_id, const char* scancode_name, int down) {
    if (!scancode_name) return 0;
    const SDL_Scancode sc = SDL_GetScancodeFromName(scancode_name);
    if (sc == SDL_SCANCODE_UNKNOWN) return 0;
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window_id;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    return push(&e);
}

int platform_sdl_inject_button(int instance, const char* button_name, int down) {
    const int b = platform_sdl_button_from_new_name(button_name);
    if (b < 0) return 0;
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(kButtons[b].sdl2);
    if (button == SDL_CONTROLLER_BUTTON_INVALID) return 0;
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = instance;
    e.cbutton.button = uint8_t(button);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return push(&e);
}

int platform_sdl_inject_mouse(uint32_t window_id, int x, int y, int wheel) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window_id;
    e.motion.x = x, e.motion.y = y;
    if (!push(&e)) return 0;
    if (wheel != 0) {
        std::memset(&e, 0, sizeof e);
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = window_id;
        e.wheel.y = wheel;
        e.wheel.mouseX = x, e.wheel.mouseY = y;
        return push(&e);
    }
    for (const Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
        std::memset(&e, 0, sizeof e);
        e.type = type;
        e.button.windowID = window_id;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x, e.button.y = y;
        if (!push(&e)) return 0;
    }
    return 1;
}
