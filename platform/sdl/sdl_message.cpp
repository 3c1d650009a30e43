/*
 * Shows a modal box through SDL, or gives it to the installed hook, which then replaces SDL and
 * makes the call report 1. Null titles and texts become empty strings on both paths.
 */
#include "platform/sdl/sdl_message.h"

#include <SDL2/SDL.h>

namespace {

platform_sdl_message_hook message_hook = nullptr;
void* message_user = nullptr;

}  // namespace

void platform_sdl_set_message_hook(platform_sdl_message_hook hook, void* user) {
  message_hook = hook;
  message_user = user;
}

int platform_sdl_message_box(int kind, const char* title, const char* text, platform_sdl_window* parent) {
  if (message_hook) {
    message_hook(message_user, kind, title ? title : "", text ? text : "");
    return 1;
  }
  // A kind that is neither warning nor info is shown as an error.
  const Uint32 flags = kind == PLATFORM_SDL_MESSAGE_WARNING ? SDL_MESSAGEBOX_WARNING
                       : kind == PLATFORM_SDL_MESSAGE_INFO  ? SDL_MESSAGEBOX_INFORMATION
                                                            : SDL_MESSAGEBOX_ERROR;
  SDL_Window* w = parent ? static_cast<SDL_Window*>(platform_sdl_window_native(parent)) : nullptr;
  return SDL_ShowSimpleMessageBox(flags, title ? title : "", text ? text : "", w) == 0;
}
