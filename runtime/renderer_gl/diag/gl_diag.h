/* The renderer's read-outs for the debug commands, pictures the menus draw through the
 * renderer, snapshots of the shown frame, the shown-picture log and replay script of
 * capsules, shown-frame recording and the shown-frame counters. */
#ifndef MORVELANT_RENDERER_GL_DIAG_H
#define MORVELANT_RENDERER_GL_DIAG_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

int gl_renderer_fbo_peek(int x, int y, int w, int h, uint16_t* out);
/* bounds: min x, min y, max x, max y; positions: up to 8 (x, y) pairs; values: up to 8
 * (GL, CPU) pairs. Returns the samples taken + 1, 0 when nothing could be compared. */
int gl_renderer_vram_diff(uint32_t* count, int* bounds, int* positions, uint16_t* values);
void gl_renderer_flush_cpu_uploads(void);
void gl_renderer_sync_cpu(void);
int gl_renderer_perf_aggregate(int kind, double* out18);

unsigned gl_renderer_picture(const uint8_t* rgb, int width, int height);
void gl_renderer_picture_free(unsigned texture);

enum { GL_SNAP_IDLE, GL_SNAP_REQUESTED, GL_SNAP_TAKING, GL_SNAP_TAKEN };
int gl_renderer_snap_shown(int width);
void gl_renderer_snap_cancel(void);
int gl_renderer_snap_taken(uint8_t* buffer, int length, int* width, int* height);
int gl_renderer_snap_shown_capsule(int width);
int gl_renderer_snap_taken_capsule(uint8_t* buffer, int length, int* width, int* height, int cancel);
int gl_renderer_snap_frame(void);
/* The presenter's side: after a present, a requested snapshot starts being taken (the
 * width asked, 0 when none is requested); then the picture (null when memory failed). */
int gl_snap_begin(void);
void gl_snap_finish(const uint8_t* rgb, int width, int height, int frame);
int gl_snap_state(void);
/* A snapshot is asked for and may be taken now: one asked through the first entry
 * always, one of the capsule entry only with `allow`. */
int shown_snap_pending(int allow);

typedef struct GlShownRecord {
    uint8_t bytes[32];
} GlShownRecord;
void gl_renderer_shown_log_start(uint64_t base_cycle, uint64_t cycles_per_frame);
void gl_renderer_shown_log_stop(void);
int gl_renderer_shown_log_take(GlShownRecord* records, int max, uint64_t* lost);
/* The presenter notes a shown picture while the log is on. */
void gl_shown_log_note(const GlShownRecord* record);
/* A shown picture into the log (index, frame of the guest cycle, fraction, size,
 * in-between flag, microseconds since the start): its index, -1 while the log is off. */
int gl_shown_log_append(int between, float fraction, int width, int height, uint64_t guest_cycle);
/* The same with the time the picture was shown (0: now) and the log's serial read before
 * (0: any): nothing when the log restarted since. */
int gl_shown_log_append_at(int between, float fraction, int width, int height, uint64_t guest_cycle, uint64_t time,
                           uint64_t serial);
uint64_t gl_shown_log_serial(void);
/* Script entries (32 bytes): u32 script index, u32 frame, float fraction, u8 at 16 set when
 * the entry carries its fraction. */
int gl_renderer_shown_script_set(const GlShownRecord* records, int count, int64_t a, int64_t b);
void gl_renderer_shown_script_status(uint64_t* p0, uint64_t* p1, uint64_t* p2, uint64_t* p3, int* remaining);
/* The frame of the current guest cycle counted from the script's start (0 before it). */
uint32_t interp_script_frame_index(void);
/* The script index of the entry at the script's position, -1 when none; with `want_frame`
 * only when that entry is for `frame` and carries no fraction. */
int gl_shown_script_current(int want_frame, uint32_t frame);

int gl_renderer_record_shown(const char* directory, int skip, int count, int width);
/* Frames still to record (0 = off). */
int gl_shown_recording_left(void);
/* Ends a recording in progress without writing it (tests). */
void gl_shown_recording_drop(void);
void gl_renderer_set_shown_count(int on);
void gl_renderer_shown_count_take(uint64_t* frames, uint64_t* interpolated, double* largest_gap_ms);
/* The presenter counts a shown frame at performance-counter time `now`. */
void gl_shown_count_note(int interpolated, uint64_t now);

#ifdef __cplusplus
}
#endif
#endif
