/* Screenshots of the presented picture: the debug commands ask, the software present
 * takes the request with the picture drawn and writes the whole output as an RGB PNG. */
#ifndef MORVELANT_HOST_PRESENT_SHOT_H
#define MORVELANT_HOST_PRESENT_SHOT_H
#include <cstdint>

struct platform_sdl_renderer;

/* 1 when stored; 0 for a null or empty path, a path of 512 characters or more (refused
 * whole: a cut path would write another file) or without a window. */
int present_shot_request(const char* path);
/* Takes a pending request: reads the renderer's output back and writes it. */
void host_present_screenshot(platform_sdl_renderer* renderer);
/* Whether the last screenshot was written; how many were taken. */
int present_shot_wrote();
uint32_t host_screenshot_count();

#endif
