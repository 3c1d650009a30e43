/* What the projection adjustments ask of their neighbours: the host's netplay state,
 * the GPU's frame predicates and vertex notes, the overlay shadow run and the CPU-mode
 * precision shadow's screen positions. Each entry may be null: the GTE then takes the
 * inactive answer (no netplay, a 3D frame without widescreen, nothing noted, no shadow
 * run, no precise position). */
#ifndef MORVELANT_GTE_SERVICES_H
#define MORVELANT_GTE_SERVICES_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct gte_services {
    int (*netplay_active)(void);
    /* The GPU treats the current frame as 2D: no aspect factor. */
    int (*frame_is_2d)(void);
    /* The widescreen margin is active: the NCLIP memo is kept. */
    int (*widescreen_active)(void);
    /* RTPS adds 1, RTPT 3 (not while tracking is suspended). */
    void (*note_projected_vertices)(uint32_t count);
    /* Every projected vertex, for the GPU's coverage picture. */
    void (*coverage_mark)(int32_t sx, int32_t sy);
    /* An overlay shard's shadow comparison run is active. */
    int (*overlay_in_shadow)(void);
    /* The CPU-mode shadow's 16.16 position of SXY0..SXYP (index 0..3): 1 when its
     * record is current with X and Y valid and, when asked, shadows `value`. */
    int (*sxy_position)(uint32_t index, uint32_t value, int require_value, int32_t* x, int32_t* y);
} gte_services;

/* The table is copied; null restores the inactive answers. */
void gte_set_services(const gte_services* services);
/* Only the projected-vertex note (the GPU fills it; the other entries keep theirs). */
void gte_set_vertex_note(void (*note)(uint32_t count));
/* Only the overlay loader's shadow-run question (the other entries keep theirs). */
void gte_set_overlay_shadow_query(int (*in_shadow)(void));
/* Only the GPU's two frame predicates (the other entries keep theirs). */
void gte_set_frame_predicates(int (*frame_is_2d)(void), int (*widescreen_active)(void));

int gte_netplay_active(void);
int gte_frame_is_2d(void);
int gte_widescreen_active(void);
int gte_overlay_in_shadow(void);
int gte_sxy_position(uint32_t index, uint32_t value, int require_value, int32_t* x, int32_t* y);
void gte_note_projected_vertices(uint32_t count);
void gte_coverage_mark(int32_t sx, int32_t sy);

#ifdef __cplusplus
}
#endif
#endif
