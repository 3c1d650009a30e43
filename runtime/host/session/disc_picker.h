/* The disc picker the in-game settings offer: the open-file prompt runs on one worker
 * thread while the game goes on, and its result is collected by polling. */
#ifndef MORVELANT_HOST_DISC_PICKER_H
#define MORVELANT_HOST_DISC_PICKER_H
#include <cstddef>
#include <cstdint>

/* 1 when the prompt was started; 0 in a headless run, while one runs or its result waits. */
int32_t host_disc_picker_start();
/* 0 while no result is ready; 1 with the path copied; -1 cancelled, failed or too long. */
int32_t host_disc_picker_result(char* out, size_t size);
void disc_picker_reset();

#endif
