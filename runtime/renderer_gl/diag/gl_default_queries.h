/* The renderer queries for features this build does not have (bloom, post shaders,
 * frame generation, stereo, high-resolution capture, per-pass statistics): each clears
 * the outputs it is given (a null one is skipped) and answers nothing. Records owned
 * by the callers come with their size. Beside them, three operations that act. */
#ifndef MORVELANT_RENDERER_GL_DEFAULT_QUERIES_H
#define MORVELANT_RENDERER_GL_DEFAULT_QUERIES_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* kind 0 "tex" or 1 "flat"; 0 entries. */
int null_batch_sites_query(int kind, uint32_t* count, const void** records);
void null_filter_stats_query(void* record, size_t size);
void null_gpu_timing_stats(void* record, size_t size);
/* Writes nothing but the terminator; 0. */
int null_name_query(char* text, size_t size);
void null_counters3_query(uint64_t* count, const void** pointer, double* value);
void null_counters2_query(uint64_t* first, uint64_t* second);
void null_stats48_query(void* record, size_t size);
void null_ablation_stats_query(uint32_t* a, uint32_t* b, uint64_t* c, uint64_t* d);
void null_count_query(uint64_t* count);
int null_pointer_query(const void** pointer);
void null_stats96_query(void* record, size_t size);
/* Microseconds. */
double null_gpu_time_query(void);
void null_frame_counters_query(uint64_t* a, uint64_t* b, uint64_t* c, uint32_t* d);
/* No capture (0): the caller falls back to its own. */
int null_hires_capture(uint32_t* pixels, int* width, int* height);
int null_video_info_query(void* record, size_t size);
int null_stereo_list_query(void* record, size_t size);
void null_text_query(char* text, size_t size);

int renderer_is_opengl(void);
/* After a state load: the whole emulated VRAM into the OpenGL mirror, history
 * invalidated; nothing with another renderer. */
void renderer_upload_full_vram(void);
/* 0 or less: 0, nothing changed; else the scale in force after asking for `scale`. */
int renderer_apply_internal_scale(int scale);

#ifdef __cplusplus
}
#endif
#endif
