/* What the GPU's primitive paths hand to probe lighting's capture (runtime/renderer_gl/ddgi).
 * Everything runs on the guest thread, inside the GP0 handlers. */
#ifndef MORVELANT_GPU_PROBE_LIGHTING_SERVICES_H
#define MORVELANT_GPU_PROBE_LIGHTING_SERVICES_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* What the GPU knows of a packet object for its light card: the game layer's depth,
 * light weight, marks, sprite pivot (fractions of the card) and size, extra value, kind. */
typedef struct ddgi_object {
    float depth;
    float light_weight;
    int shadow_blob, second_mark, sprite_data;
    float pivot_u, pivot_v, sprite_size;
    uint64_t extra;
    uint32_t kind;
} ddgi_object;

/* The current packet's object as probe lighting sees it; 0 when the packet has none. */
int ddgi_packet_object(ddgi_object* out);
/* A polygon whose vertices all matched GTE results: the packet's command words and guest
 * address, and the indices of its 3 or 4 vertex words among them. */
void ddgi_capture_triangle(const uint32_t* words, uint32_t packet_address, const int* vertex_words, int count);
/* A semi-transparent textured quad: corners relative to the drawing offset, texture
 * coordinates, CLUT, page, the mean vertex colour, raw bit, whether its vertices matched
 * and which halves were drawn. */
void ddgi_note_additive_polygon(const int32_t* xs, const int32_t* ys, const int32_t* us, const int32_t* vs, int clut,
                                int page, uint32_t mean_colour, int raw, int matched, int first_drawn,
                                int second_drawn);
/* A quad or sprite of a packet object as a world-space card; 1 leaves it undrawn. Edge
 * insets are left, right, top, bottom (null: none). */
int ddgi_add_light_card(const struct ddgi_object* object, int x, int y, int w, int h, const float* insets,
                        float depth, int u0, int v0, int u1, int v1, int clut, int page, uint32_t colour, int semi,
                        int raw, int sprite, int turn_to_eye);
/* An additive screen-space sprite for the frame's flash sum. */
void ddgi_accumulate_flash_sprite(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int clut, int page,
                                  uint32_t colour, int raw, float weight);

#ifdef __cplusplus
}
#endif
#endif
