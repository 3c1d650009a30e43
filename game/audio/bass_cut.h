/* The bass cut: a second-order high-pass on the game's mixed stereo output, level 0
 * (off), 1 (80 Hz) or 2 (160 Hz), cross-faded over 20 ms when the level changes. */
#ifndef VANTORQUE_GAME_BASS_CUT_H
#define VANTORQUE_GAME_BASS_CUT_H
#include <cstdint>

namespace vantorque::audio {

struct Section {
    uint8_t bypass = 1;
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double s1[2] = {0, 0}, s2[2] = {0, 0};

    double step(int channel, double x);
};

/* The section for a level at a rate: bypass for level 0, or a rate at or below twice
 * the corner. */
Section make_section(int32_t level, int32_t rate);

struct BassCut {
    int32_t level = 0, rate = 0;
    Section current, previous;
    int32_t fade_left = 0, fade_length = 0;

    /* Interleaved stereo in place, at the given level. */
    void block(int16_t* samples, int frames, int32_t sample_rate, int32_t wanted_level);
};

/* The run's one filter and its level (clamped to 0..2). */
void set_bass_cut(int level);
int bass_cut_level();
void bass_cut_block(int16_t* samples, int frames, int sample_rate);

}  // namespace vantorque::audio

#endif
