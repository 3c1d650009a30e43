/* The audio output device: signed 16-bit little-endian frames, pulled by a callback on
 * SDL's audio thread or pushed into SDL's queue. */
#ifndef VT_PLATFORM_SDL_AUDIO_H
#define VT_PLATFORM_SDL_AUDIO_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Fills bytes of output (runs on SDL's audio thread). */
typedef void (*platform_sdl_audio_pull)(void* user, uint8_t* out, int bytes);

typedef struct platform_sdl_audio_request {
  int rate, channels, frames; /* frames per device buffer */
  platform_sdl_audio_pull pull; /* null: push mode */
  void* user;
} platform_sdl_audio_request;

typedef struct platform_sdl_audio_format {
  int rate, channels, frames, buffer_bytes;
} platform_sdl_audio_format;

/* Counted like video; 1 on success, else SDL's reason. */
int platform_sdl_audio_start(char* error, size_t error_size);
void platform_sdl_audio_stop(void);
const char* platform_sdl_audio_driver(void);

/* The default playback device, paused; 0 on failure with SDL's reason. The device may run
 * at another rate than asked (`got` says which): pushed frames are then converted on
 * their way in, and the queue is counted in the asked rate's bytes. */
uint32_t platform_sdl_audio_open(const platform_sdl_audio_request* request, platform_sdl_audio_format* got,
                                 char* error, size_t error_size);
void platform_sdl_audio_close(uint32_t device);
/* The rate the next devices open at whatever is asked (0: the asked one, or what SDL
 * gives); tests make the device run at another rate than the frames. */
void platform_sdl_audio_set_device_rate(int rate);
void platform_sdl_audio_pause(uint32_t device, int pause);
/* Push mode: 1 when queued. */
int platform_sdl_audio_queue(uint32_t device, const void* data, uint32_t bytes);
uint32_t platform_sdl_audio_queued(uint32_t device);
void platform_sdl_audio_clear(uint32_t device);
/* Keeps the pull callback out while held. */
void platform_sdl_audio_lock(uint32_t device);
void platform_sdl_audio_unlock(uint32_t device);

#ifdef __cplusplus
}
#endif
#endif
