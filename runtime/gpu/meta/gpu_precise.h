/* What a polygon's vertices are beyond their integer words: sub-pixel positions, depths
 * and tags from the precise-geometry shadow of the GTE, perspective w, and the metadata
 * slots the renderers read right before each triangle (the software renderer leaves
 * most of them empty; the OpenGL one reads them). */
#ifndef MORVELANT_GPU_PRECISE_H
#define MORVELANT_GPU_PRECISE_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* The record shadowing one vertex word. */
typedef struct GpuPreciseRecord {
    int32_t x16, y16; /* 16.16 screen position */
    uint16_t depth;   /* 0: none */
    uint8_t is_2d;    /* made for a 2D vertex */
    uint8_t pad;
    uint64_t tag;     /* 0: none */
} GpuPreciseRecord;

/* The precise-geometry answers the GPU side asks for. Null entries answer "not found";
 * the game layer maps signatures (identity by default). */
typedef struct GpuPreciseHooks {
    /* 1 with the world x and z of the precise record shadowing the vertex word. */
    int (*vertex_world)(uint32_t address, uint32_t value, int32_t* world_x, int32_t* world_z);
    int32_t (*map_signature)(uint32_t key, uint32_t hash);
    /* 0 with the record of the vertex word at a guest address, else a code 1..10. */
    int (*word_vertex)(uint32_t address, uint32_t value, GpuPreciseRecord* out);
    /* 0 with the stored depth of the vertex word. */
    int (*vertex_depth)(uint32_t address, uint32_t value, uint16_t* depth);
    /* 1 while vertices of 2D records send depth 0 (null: 1). */
    int (*sprite_depth_switch)(void);
    /* A sprite candidate whose four vertices were all (1) or partly (0) precise. */
    void (*count_sprite_precision)(int all_found);
    /* Memory tracking of the shadow, on while geometry correction or perspective
     * texturing is on. */
    void (*set_tracking)(int geometry, int perspective);
    /* 1 with the guest vertex addresses and words behind a four-vertex command whose
     * words are not the ones the game's vertices were tracked at (one per GPU vertex). */
    int (*quad_sources)(uint32_t source, const uint32_t* command, uint32_t addresses[4], uint32_t words[4]);
} GpuPreciseHooks;

/* Null installs the default: the GTE's memory shadow (devices/gte/pgxp/pgxp_vertex.h). */
void gpu_set_precise_hooks(const GpuPreciseHooks* hooks);
const GpuPreciseHooks* gpu_precise_hooks(void);

/* The precise vertex cache: on with geometry correction. */
void gpu_set_precise_cache(int on);
int gpu_precise_cache_on(void);

/* 1 when every vertex was found and matches its word: the scratch is filled and each
 * vertex's 16.16 drawing position written out (x, y: the handler's current integer
 * positions, a shift already applied carrying over). word_indices name the vertex
 * words in the command; drawn_triangles counts the triangles that will be drawn. */
int gpu_precise_vertices(const int* word_indices, int count, int drawn_triangles, const int32_t* x, const int32_t* y,
                         int32_t* x16_out, int32_t* y16_out);
/* 1 with w values (1/depth, largest 1) for 3 or 4 vertices. */
int gpu_perspective_w(int enabled, const int* word_indices, int count, float* w_out);
/* The scratch of vertices a, b, c (one triangle) to the renderer's metadata slots. */
void gpu_emit_vertex_metadata(int found, const int32_t* x16, const int32_t* y16, int a, int b, int c);
/* set_color from a colour word with the raw flag (blending off), then semi-transparency
 * in the draw mode's semi mode. */
void gpu_prim_colour_blend(uint32_t colour_word, int blend_enabled, int semi_flag);
/* The band piece the polygon handler is drawing (-1 outside a split). */
void gpu_set_band_index(int index);
int gpu_band_index(void);
/* The polygon came with a plane of the game layer. */
int gpu_precise_perspective(void);
/* 1 with the precise 16.16 position of a vertex word of the current command. */
int gpu_precise_word_position(int word_index, int32_t* x16, int32_t* y16);
void gpu_count_sprite_precision(int all_found);
/* A triangle of the current command (vertex numbers 0..3) that the size test refuses may
 * still be drawn when every vertex has a precise record agreeing with it and a clamped x
 * whose true place lies beyond its clamp. */
int gpu_precise_clamped_triangle_drawable(const int32_t* xs, const int32_t* ys, const int* vertices);

#ifdef __cplusplus
}
#endif
#endif
