/* The draw lists: while a wide target is current under geometry correction, the
 * canonical (VRAM) draws of plain textured batches wait in one of two lists, one a draw
 * area, each draw in buffers of its own, until something reads or writes VRAM past
 * them; the mirror draws go at once. For renderer_gl and its tests. */
#ifndef MORVELANT_RENDERER_GL_DRAW_LISTS_H
#define MORVELANT_RENDERER_GL_DRAW_LISTS_H
#include "renderer_gl/backend/gl_backend.h"

/* The list that takes the batch's canonical draw (0 or 1), or -1: the batch draws now. */
int gl_deferred_list_pick(int count, const GlTexturedKey& key);
/* The batch's vertices into the list's next draw; false (lists off for the run, both
 * drawn) when GL refused them. */
bool gl_deferred_list_upload(int list, int count);
void gl_deferred_list_record(int list, int count, const GlTexturedKey& key);
/* Draws both lists in order and empties them. */
void gl_deferred_lists_flush(void);
/* Before a fill of (x, y, w, h): a list whose area the fill covers is dropped undrawn,
 * one it touches is drawn. */
void gl_deferred_lists_flush_overlap(int x, int y, int w, int h);
/* At the start of a CPU-rectangle upload: lists under a pending rectangle are drawn;
 * draws left that sample the live VRAM texture take a snapshot of it instead (no free
 * snapshot or a GL error: both lists are drawn). */
void gl_snapshot_vram_for_lists(void);
/* Lists, draws waiting and the union of their areas (0s when none). */
int gl_deferred_lists_state(int union4[4]);
/* Frees every list buffer (shutdown, pipeline release); lists may be used again. */
void gl_deferred_lists_release(void);

#endif
