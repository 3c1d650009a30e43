/* The VRAM write table of the geometry method: the last 64 rectangles written into VRAM,
 * each with the write's sequence number, so that a texture snapshot taken in an earlier
 * frame can be brought up to date by copying only what changed since. Drawing thread only. */
#ifndef MORVELANT_RENDERER_GL_INTERP_VRAM_WRITES_H
#define MORVELANT_RENDERER_GL_INTERP_VRAM_WRITES_H
#include <stdint.h>

enum { VRAM_WRITE_ENTRIES = 64, VRAM_PARTIAL_AREA = 524288 };

typedef struct VramWriteEntry {
    uint64_t sequence;  // 0: empty
    uint16_t x, y, width, height;
} VramWriteEntry;

typedef struct VramWriteTable {
    VramWriteEntry entries[VRAM_WRITE_ENTRIES];
    uint64_t vram_write_serial;
    uint64_t vram_write_lost;  // the highest sequence evicted
} VramWriteTable;

extern VramWriteTable interp_vram_writes;

void vram_write_table_note(VramWriteTable* table, int x, int y, int width, int height);
/* The rectangles written after `since` into out (VRAM_WRITE_ENTRIES room), for a snapshot
 * taken at that sequence: false when the whole VRAM must be copied instead (the table no
 * longer knows every write since, or they cover VRAM_PARTIAL_AREA pixels or more). */
bool vram_write_table_since(const VramWriteTable* table, uint64_t since, VramWriteEntry* out, int* count);

#endif
