/* The coverage map of a display list: one byte per VRAM pixel saying what kind of
 * primitive covers it (0 none or cleared by a fill, 1 a rectangle of a node with sprite
 * depth, 2 an opaque polygon, 3 an opaque polygon of a range without a band, 4 another
 * opaque rectangle), built at each list start when PSX_COVERAGE_DUMP names a folder and
 * written there as a PGM picture whenever the game moves its draw offset. */
#ifndef MORVELANT_GPU_COVERAGE_H
#define MORVELANT_GPU_COVERAGE_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

typedef struct GpuCoverageMap {
    uint8_t bytes[512][1024];
    int touched;
} GpuCoverageMap;

/* Inclusive bounds. */
typedef struct GpuCoverageClip {
    int32_t x1, y1, x2, y2;
} GpuCoverageClip;

typedef struct GpuCoveragePoint {
    int32_t x, y;
} GpuCoveragePoint;

/* Value 3 writes only bytes that are 0; other values overwrite. Both set touched. */
void gpu_coverage_fill_rect(GpuCoverageMap* map, const GpuCoverageClip* clip, int32_t x, int32_t y, int32_t w,
                            int32_t h, uint8_t value);
/* Pixel centres inside, or on a left or horizontal top edge; degenerate fills nothing. */
void gpu_coverage_fill_triangle(GpuCoverageMap* map, const GpuCoverageClip* clip, GpuCoveragePoint p0,
                                GpuCoveragePoint p1, GpuCoveragePoint p2, uint8_t value);
/* One polygon command's triangles (a second one only for quads), each only when it is
 * narrower than 1024 and at most 511 high. */
void gpu_coverage_polygon(GpuCoverageMap* map, const GpuCoverageClip* clip, const uint32_t* words, uint32_t opcode,
                          int32_t offset_x, int32_t offset_y, uint8_t value);

/* The list-start snapshot the map is built from. */
typedef struct GpuCoverageStart {
    int32_t area_x1, area_y1, area_x2, area_y2, offset_x, offset_y;
    uint32_t start;
} GpuCoverageStart;
/* The folder of PSX_COVERAGE_DUMP (read once; empty counts as unset), or null. */
const char* gpu_coverage_folder(void);
void gpu_coverage_build(const GpuCoverageStart* start);
/* The most nodes a build follows: the DMA's own limit (0x40000), or fewer for a fuzzing
 * harness, whose looping lists would each fill a triangle that many times; 0 restores it. */
void gpu_coverage_set_node_limit(uint32_t nodes);
/* GP0 0xE5 with a changed offset: writes the map when one was built, then restarts. */
void gpu_coverage_dump_step(void);
uint32_t gpu_coverage_dump_count(void);
const GpuCoverageMap* gpu_coverage_map(void);
/* The packets of sprites drawn with a depth this frame (at most 256). */
void gpu_coverage_note_builder(uint32_t key);
/* A state load: the map, region, counter stay; the request, flag and builders restart. */
void gpu_coverage_restart(void);
/* Tests: forget the folder read. */
void gpu_coverage_forget_folder(void);

#ifdef __cplusplus
}
#endif
#endif
