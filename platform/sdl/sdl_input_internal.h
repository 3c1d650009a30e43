// The input state's side for the event and controller code of this folder.
#ifndef VT_PLATFORM_SDL_INPUT_INTERNAL_H
#define VT_PLATFORM_SDL_INPUT_INTERNAL_H
#include <SDL2/SDL.h>

#include <cstdint>

namespace sdl_input {

// Every event taken from the queue passes here first.
void note_event(const SDL_Event& e);
// The key as SDL and the events hold it, less what is held back.
bool key_held(int scancode);
// The keyboard in one byte per scancode, as key_held reads each.
const uint8_t* keyboard(int* count);
bool button_held(SDL_GameController* pad, SDL_GameControllerButton button);

}  // namespace sdl_input

#endif
