// The host's audio push hands every block here before its fades, mute and volume.
#include <cstdint>

#include "game/audio/bass_cut.h"

extern "C" void vantorque_audio_out(int16_t* samples, uint32_t frames, int32_t rate) {
    vantorque::audio::bass_cut_block(samples, int(frames), rate);
    // The achievements' unlock sound is mixed in here once achievements exist.
}
