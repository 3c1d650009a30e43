/* Start-up's one call for the presented-frame work: the movie filter switch, the present
 * path's hooks (movie filter, 60 FPS smoothing, screenshots) and the window icon. */
#ifndef MORVELANT_HOST_PICTURE_WIRING_H
#define MORVELANT_HOST_PICTURE_WIRING_H

void host_picture_start(const char* argv0, bool movie_filter);

#endif
