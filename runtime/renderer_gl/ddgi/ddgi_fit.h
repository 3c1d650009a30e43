// The level's lamp fit: lamps at emissive and bright faces, and the powers, ambient and
// sun that explain the level's baked vertex light.
#ifndef MORVELANT_DDGI_FIT_H
#define MORVELANT_DDGI_FIT_H
#include "renderer_gl/ddgi/ddgi_bvh.h"

enum { DDGI_FIT_LAMPS = 256, DDGI_FIT_SAMPLES = 16384, DDGI_SAMPLE_LAMPS = 48, DDGI_EMITTERS = 16 };

typedef struct ddgi_fitted_lamp {
    float position[3], direction[3], size, colour[3], power;
} ddgi_fitted_lamp;

typedef struct ddgi_fit {
    int32_t lamp_count;
    ddgi_fitted_lamp lamps[DDGI_FIT_LAMPS];
    float ambient, sun_strength, sun_direction[3], alone;
    int32_t sun_from_hint, sample_count, emitter_count;
    double residual_variance, total_variance;
} ddgi_fit;

// What the fit traces its shadow rays against.
typedef struct ddgi_bvh_view {
    const ddgi_bvh_node* nodes;
    const ddgi_prim_ref* refs;
    const ddgi_face* faces;
} ddgi_bvh_view;

extern "C" {
int ddgi_fit_emitters(const ddgi_face* faces, const float* emission, int count, ddgi_fit* fit, int most);
int ddgi_fit_candidates(const ddgi_bvh_view* bvh, const ddgi_face* faces, int count, ddgi_fitted_lamp* lamps,
                        int room);
// hint: a direction to fall back on, or null.
void ddgi_fit_lamps(const ddgi_bvh_view* bvh, const ddgi_face* faces, int count, int search, const float* hint,
                    ddgi_fit* fit);
}
#endif
