/* The shadow mix's parts, for its own files and tests: the resynthesis of one captured
 * frame and the checker that compares the envelopes of the mix and of the shadow. */
#ifndef MORVELANT_DEVICES_SPU_SHADOW_INTERNAL_H
#define MORVELANT_DEVICES_SPU_SHADOW_INTERNAL_H
#include <stdint.h>

#include "devices/spu/spu.h"
#include "devices/spu/spu_capture.h"

constexpr int SHADOW_HISTORY = 1024;          // decimated follower entries a window compares
constexpr int SHADOW_DECIMATION = 64;         // frames per entry
constexpr int SHADOW_MAX_LAG = 56;            // entries the shadow may lead the mix by
constexpr int SHADOW_BAD_LIMIT = 3;           // bad windows in a row that revert
constexpr uint32_t SHADOW_REQUIRED_MAX = 16;  // good windows in a row asked for at most
constexpr uint32_t SHADOW_CALIBRATION_TRIES = 6;

struct shadow_checker {
    float follower[4]; /* envelopes: mix left, mix right, shadow left, shadow right */
    float history[SHADOW_HISTORY][4];
    int32_t history_count;
    int32_t decimation;
    int32_t bad_streak;
    float gain;
    bool calibrated;
    float calibration[3];
    uint32_t calibration_count;
    bool engaged;
    uint32_t required_streak;
    uint32_t good_streak;
    uint64_t degrade_count;
    char message[SPU_SHADOW_MESSAGE];
    float last_correlation;
    float last_ratio;
};

void shadow_checker_reset(shadow_checker* c);
/* One frame of both mixes at full scale 1.0. */
void shadow_checker_step(shadow_checker* c, float canon_left, float canon_right, float shadow_left, float shadow_right);
/* Moves the followers on by one frame; once a whole, non-silent history is gathered,
 * empties it and answers true with the best correlation and the level ratio. */
bool shadow_correlation_window(shadow_checker* c, float canon_left, float canon_right, float shadow_left,
                               float shadow_right, float* correlation, float* ratio);

/* One captured frame resynthesised with cubic interpolation at full scale 1.0. */
void shadow_synthesize(const spu_capture_frame& frame, float gain, float* left, float* right);
/* A shadow sample as an output sample: truncated toward zero, clamped. */
int16_t shadow_to_s16(float v);

#endif
