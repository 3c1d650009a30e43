/* The switches the presented-frame filters read: the game layer's movie filter (the
 * player's movie_filter setting) and PSX_SMOOTH_60FPS. */
#ifndef MORVELANT_HOST_PICTURE_SWITCHES_H
#define MORVELANT_HOST_PICTURE_SWITCHES_H

/* 1 while the movie filter is on. */
int vantorque_movie_filter_on();
void vantorque_set_movie_filter(int on);
/* PSX_SMOOTH_60FPS as a nonzero number, read on first use. */
bool host_smooth_60fps_switch();
/* Reads the environment again (tests). */
void host_picture_switches_reread();

#endif
