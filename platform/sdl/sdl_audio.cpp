/*
 * Plays 16-bit audio through SDL's default output device, in one of two modes chosen at open. With
 * a pull function, SDL's audio thread calls it through pull_thunk; without one, the caller queues
 * frames, which pass through a converting stream when the device runs at another rate. Two maps
 * keyed by device id hold what each open device needs until close frees it. The audio thread gets
 * its Pull through SDL's user pointer and does not read the maps.
 */
#include "platform/sdl/sdl_audio.h"

#include "platform/dynlib.h"
#include "platform/sdl/sdl_subsystem.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <map>
#include <vector>

namespace {

int audio_starts = 0;
// Read only when a device opens; those already open keep their rate.
int forced_device_rate = 0;

// Push mode on a device that runs at another rate: the frames are converted on their way
// into the queue, and the queue is counted in the pushed frames' rate.
struct Push {
  // Owned by the map entry and freed in platform_sdl_audio_close.
  SDL_AudioStream* convert;
  int in_rate, out_rate;
};
// Holds only push devices whose rate differs from the asked one; for others push_of gives null and
// frames go to SDL unchanged.
std::map<uint32_t, Push> pushes;
// Scratch space for platform_sdl_audio_queue, kept between calls to reuse its memory.
std::vector<Uint8> converted;

Push* push_of(uint32_t device) {
  const auto it = pushes.find(device);
  return it == pushes.end() ? nullptr : &it->second;
}

struct Pull {
  platform_sdl_audio_pull fn;
  void* user;
};
// Allocated one by one, so the address SDL holds stays the same while the map changes.
std::map<uint32_t, Pull*> pulls;

void copy_error(char* error, size_t error_size) {
  if (error && error_size) std::snprintf(error, error_size, "%s", SDL_GetError());
}

void SDLCALL pull_thunk(void* user, Uint8* out, int bytes) {
  const Pull* p = static_cast<const Pull*>(user);
  p->fn(p->user, out, bytes);
}

void silent_alsa_line(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card the ALSA library writes its own lines to standard error while SDL
// probes it; the host says once that the run is silent, so they are kept quiet. SDL loads
// the same library, which stays loaded with this handler in it.
void quiet_alsa() {
  static bool done = false;
  if (done) return;
  // Set before the attempt, so a missing library is not looked for again.
  done = true;
  platform_dynlib* alsa = platform_dynlib_open("libasound.so.2", nullptr, 0);
  using handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using set_handler = int (*)(handler);
  if (const auto set = reinterpret_cast<set_handler>(platform_dynlib_symbol(alsa, "snd_lib_error_set_handler")))
    set(silent_alsa_line);
}

}  // namespace

int platform_sdl_audio_start(char* error, size_t error_size) {
  quiet_alsa();
  return platform_sdl_subsystem_start(SDL_INIT_AUDIO, &audio_starts, error, error_size);
}

void platform_sdl_audio_stop(void) { platform_sdl_subsystem_stop(SDL_INIT_AUDIO, &audio_starts); }

const char* platform_sdl_audio_driver(void) {
  const char* n = audio_starts ? SDL_GetCurrentAudioDriver() : nullptr;
  return n ? n : "";
}

uint32_t platform_sdl_audio_open(const platform_sdl_audio_request* request, platform_sdl_audio_format* got,
                                 char* error, size_t error_size) {
  if (!request) {
    if (error && error_size) std::snprintf(error, error_size, "no request");
    return 0;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = forced_device_rate > 0 ? forced_device_rate : request->rate;
  want.format = AUDIO_S16LSB;
  want.channels = Uint8(request->channels);
  want.samples = Uint16(request->frames);
  Pull* pull = request->pull ? new Pull{request->pull, request->user} : nullptr;
  want.callback = pull ? pull_thunk : nullptr;
  want.userdata = pull;
  // A forced rate allows no changes, so SDL must deliver exactly that rate; otherwise the device
  // may choose its own. Forcing 44100 for a request of 48000 makes have.freq 44100, and push mode
  // then converts.
  const SDL_AudioDeviceID id =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, forced_device_rate > 0 ? 0 : SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (id == 0) {
    delete pull;
    copy_error(error, error_size);
    return 0;
  }
  if (pull) pulls[id] = pull;
  // Pull mode gets no stream: its callback fills buffers at the device's rate, which the caller
  // learns from got.
  if (!pull && have.freq != request->rate) {
    SDL_AudioStream* convert = SDL_NewAudioStream(AUDIO_S16LSB, Uint8(request->channels), request->rate, have.format,
                                                  have.channels, have.freq);
    if (!convert) {
      copy_error(error, error_size);
      SDL_CloseAudioDevice(id);
      return 0;
    }
    pushes[id] = Push{convert, request->rate, have.freq};
  }
  if (got) *got = platform_sdl_audio_format{have.freq, have.channels, have.samples, int(have.size)};
  return id;
}

void platform_sdl_audio_close(uint32_t device) {
  if (device == 0) return;
  // Closing first ends the callbacks, so the Pull they use can then be deleted.
  SDL_CloseAudioDevice(device);
  if (auto it = pulls.find(device); it != pulls.end()) {
    delete it->second;
    pulls.erase(it);
  }
  if (Push* p = push_of(device)) {
    SDL_FreeAudioStream(p->convert);
    pushes.erase(device);
  }
}

void platform_sdl_audio_set_device_rate(int rate) { forced_device_rate = rate > 0 ? rate : 0; }

void platform_sdl_audio_pause(uint32_t device, int pause) {
  if (device) SDL_PauseAudioDevice(device, pause ? 1 : 0);
}

int platform_sdl_audio_queue(uint32_t device, const void* data, uint32_t bytes) {
  if (!device) return 0;
  Push* p = push_of(device);
  if (!p) return SDL_QueueAudio(device, data, bytes) == 0;
  if (SDL_AudioStreamPut(p->convert, data, int(bytes)) != 0) return 0;
  const int ready = SDL_AudioStreamAvailable(p->convert);
  // The stream may hold back samples until more arrive; the frames were accepted, so this is
  // success.
  if (ready <= 0) return 1;
  converted.resize(size_t(ready));
  const int got = SDL_AudioStreamGet(p->convert, converted.data(), ready);
  return got <= 0 || SDL_QueueAudio(device, converted.data(), Uint32(got)) == 0;
}

uint32_t platform_sdl_audio_queued(uint32_t device) {
  if (!device) return 0;
  const uint32_t queued = SDL_GetQueuedAudioSize(device);
  const Push* p = push_of(device);
  if (!p) return queued;
  // Frames still inside the stream count too. The sum is 64-bit because the product below outgrows
  // 32 bits: 176400 bytes times 48000 is over 8 billion.
  const uint64_t device_bytes = uint64_t(queued) + uint64_t(SDL_AudioStreamAvailable(p->convert));
  // With 48000 in and 44100 out, 176400 device bytes count as 192000. The mask rounds down to a
  // multiple of 4 bytes, one stereo 16-bit frame.
  return uint32_t(device_bytes * uint64_t(p->in_rate) / uint64_t(p->out_rate)) & ~3u;
}

void platform_sdl_audio_clear(uint32_t device) {
  if (!device) return;
  SDL_ClearQueuedAudio(device);
  // Without this, a remainder of the old sound would come out ahead of the next frames.
  if (Push* p = push_of(device)) SDL_AudioStreamClear(p->convert);
}

void platform_sdl_audio_lock(uint32_t device) {
  if (device) SDL_LockAudioDevice(device);
}

void platform_sdl_audio_unlock(uint32_t device) {
  if (device) SDL_UnlockAudioDevice(device);
}
