// The level's faces from the game layer, built on the worker "psx-gl-level" into the
// hierarchy, its texel images and the lamp fit; the finished build waits for the GL
// upload, which takes it and, when the upload fails, hands it back.
#ifndef MORVELANT_DDGI_LEVEL_H
#define MORVELANT_DDGI_LEVEL_H
#include "renderer_gl/ddgi/ddgi_fit.h"

enum { DDGI_LEVEL_ROWS = DDGI_LEVEL_FACES * 5 / DDGI_TEXELS_WIDE };

// A build handed to the uploader; the arrays stay the worker's and hold still until
// ddgi_level_taken.
typedef struct ddgi_level_result {
    const ddgi_texel* face_texels;  // DDGI_LEVEL_ROWS rows of 1024
    const ddgi_texel* node_texels;
    const uint64_t* row_stamps;     // per face row: the build that last changed it
    int faces, nodes;
    uint64_t full_build;  // the build counter of the last full build
    uint64_t mission;
    const ddgi_fit* fit;  // null when no new fit came with it
    ddgi_bvh_node root;
} ddgi_level_result;

extern "C" {
int ddgi_level_submit(const void* faces, int count, int materials_only);
// The sun hint: direction and mode (above 0.5 a fallback direction; above -0.5 the
// search may run).
void ddgi_level_set_sun_hint(const float hint[4]);
// A mission change: requests and results are dropped, the worker woken.
void ddgi_level_mission_changed(void);
// 1 with a finished build marked busy; 0 when none waits (or a retry is not due).
int ddgi_level_take(ddgi_level_result* out);
// The upload of the taken build ended; on failure it is offered again in 0.25 s.
void ddgi_level_taken(int uploaded);
// The mission counter now: a result built under another is stale.
uint64_t ddgi_level_mission(void);
// Stops the worker (nothing when it never started).
void ddgi_level_shutdown(void);
// Whether the worker is building now, and whether it is between requests (tests).
int ddgi_level_working(void);
int ddgi_level_idle(void);
}
#endif
