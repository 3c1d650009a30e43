/* The matching worker "psx-gl-match": the geometry method's mesh build of a capture runs
 * there while the game draws on, and the worker commits the capture when submit says it
 * succeeded. One job at a time; PSX_GL_TEMPORAL_MATCH_INLINE=1 keeps matching inline. */
#ifndef MORVELANT_RENDERER_GL_INTERP_MATCH_H
#define MORVELANT_RENDERER_GL_INTERP_MATCH_H
#include <stdint.h>

#include "renderer_gl/interp/interp_mesh.h"

typedef struct MatchJob {
    DrawRecording* recording;
    MeshPrevSnapshot snapshot;
    uint64_t time, cycle, generation;
    unsigned framebuffer;
    int y, height, filter_linear, aspect43, slot, scale, kind;
} MatchJob;

enum { MATCH_PENDING = 0, MATCH_KEEP = 1, MATCH_DROP = 2 };

/* Starts the worker unless it runs or the environment keeps matching inline; false when
 * matching stays inline. */
bool interp_match_start(void);
bool interp_match_running(void);
/* Submit, interp_mutex held: the job goes to the worker, its verdict pending. */
void interp_match_post(const MatchJob& job);
void interp_match_verdict(int verdict);
/* The recording the presenter may still read until the next successful capture. */
void interp_match_hold(DrawRecording* recording);

#endif
