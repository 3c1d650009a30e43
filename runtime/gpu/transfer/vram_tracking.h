/* Which 4 KiB pages of VRAM (two rows each) a thread has written, so that two VRAM
 * copies can be kept in step by copying only those pages. Each thread marks into its
 * own record; a thread without one marks nothing. */
#ifndef MORVELANT_GPU_VRAM_TRACKING_H
#define MORVELANT_GPU_VRAM_TRACKING_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

#define VRAM_PAGE_BYTES 4096u
#define VRAM_PAGE_COUNT 256

typedef struct VramPageRecord {
    uint64_t pages[4]; /* bit p: page p written */
    int32_t last;      /* last page marked + 1; 0 = none since the last clear */
    int32_t all;       /* the whole VRAM counts as written */
} VramPageRecord;

/* The calling thread's record (null: none). */
void vram_set_page_record(VramPageRecord* record);
VramPageRecord* vram_page_record(void);

void vram_mark_row_written(int row);
void vram_mark_rows_written(int x, int y, int w, int h);
VramPageRecord* vram_mark_pages_written(int y, int h);
void vram_mark_all_written(void);

/* Copies the pages written in either record (everything when one has `all` or force
 * is set), clears both records and returns the bytes copied. */
uint32_t gpu_vram_copy_dirty(uint16_t* dst, const uint16_t* src, VramPageRecord* a,
                             VramPageRecord* b, int force);

/* Row-level tracking has no producer: these give its answers while it is off. */
int gpu_vram_dirty_enabled(void);
int gpu_vram_dirty_row_count(void);
void gpu_vram_dirty_clear(void);
const uint64_t* gpu_vram_dirty_bitmap(void);

#ifdef __cplusplus
}
#endif
#endif
