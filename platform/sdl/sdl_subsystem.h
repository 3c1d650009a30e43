/* Counted starts and stops of one SDL subsystem, for platform/sdl's own files: the last
 * subsystem out takes SDL's own state with it. */
#ifndef VT_PLATFORM_SDL_SUBSYSTEM_H
#define VT_PLATFORM_SDL_SUBSYSTEM_H
#include <stddef.h>
#include <stdint.h>

int platform_sdl_subsystem_start(uint32_t flag, int* starts, char* error, size_t error_size);
void platform_sdl_subsystem_stop(uint32_t flag, int* starts);

#endif
