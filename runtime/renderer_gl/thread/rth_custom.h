// The commands whose payload is more than their arguments: pixels and other pointed-to
// data copied by value, present flags for optional records, and the presents. Each has
// its proxy (or queue form) and its executor entry side by side. For this folder only.
#pragma once
#include <stdint.h>

void rth_proxy_vram_upload(int x, int y, int w, int h, const uint16_t* pixels);
void rth_proxy_set_sky_map(int rows, int columns, uint32_t steps, int angle, int height, const void* cells,
                           int flag);
void rth_proxy_set_sky_texture(int width, int height, int horizon_row, const void* pixels);
void rth_proxy_set_object_transform(const float* ten_values, int kind);
void rth_proxy_set_object_pose(const float* eight_values);
void rth_proxy_set_vertex_positions(const float* nine_values);

void rth_run_vram_upload(const uint8_t* p, uint32_t length);
void rth_run_sky_map(const uint8_t* p, uint32_t length);
void rth_run_sky_texture(const uint8_t* p, uint32_t length);
void rth_run_object_transform(const uint8_t* p, uint32_t length);
void rth_run_object_pose(const uint8_t* p, uint32_t length);
void rth_run_vertex_positions(const uint8_t* p, uint32_t length);
void rth_run_ddgi_pose(const uint8_t* p, uint32_t length);
void rth_run_arena_list(const uint8_t* p, uint32_t length);
void rth_run_prim_source(const uint8_t* p, uint32_t length);
void rth_run_present(const uint8_t* p, uint32_t length, int kind);

/* Queue forms of the settings and presents with such payloads: true when queued (or
 * refused), false when the caller goes on directly. */
bool rth_queue_arena_list(const int32_t* pairs, int count);
bool rth_queue_prim_source(const int32_t* three);
enum { RTH_PRESENT_WIDE_OR_DISPLAY, RTH_PRESENT_DISPLAY, RTH_PRESENT_BLANK };
bool rth_queue_present(int kind, const int* args, int count);
/* The probe-lighting pose slot delivered last, taken once (-1 when none came since). */
int rth_ddgi_take_pose(void);
