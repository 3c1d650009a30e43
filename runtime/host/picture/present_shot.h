/* Screenshots of the presented picture: the debug commands ask, the present path takes
 * the request with the picture drawn (the software present reads its renderer back, the
 * OpenGL presenter its back buffer before the swap) and writes it as an RGB PNG. */
#ifndef MORVELANT_HOST_PRESENT_SHOT_H
#define MORVELANT_HOST_PRESENT_SHOT_H
#include <cstdint>
#include <cstdio>

struct platform_sdl_renderer;

/* 1 when stored; 0 for a null or empty path, a path of 512 characters or more (refused
 * whole: a cut path would write another file) or without a window. */
int present_shot_request(const char* path);
/* The same with the file already opened by the caller (who checked its path as it opened
 * it): 1 when the host took it over (it closes it), 0 without a window. */
int present_shot_request_file(FILE* file);
/* 1 when a request would be taken: a window run. */
int present_shot_available();
/* Takes a pending request: reads the renderer's output back and writes it. */
void host_present_screenshot(platform_sdl_renderer* renderer);
/* A request is pending (the OpenGL presenter reads its back buffer only then). */
int present_shot_pending();
/* Takes a pending request with the picture read back (rows top-down; null when it could
 * not be read). */
void present_shot_write(const uint8_t* rgb, int width, int height);
/* Whether the last screenshot was written; how many were taken. */
int present_shot_wrote();
uint32_t host_screenshot_count();

#endif
