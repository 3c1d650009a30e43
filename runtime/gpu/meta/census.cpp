// The census of drawn primitives: a ring of fixed records allocated at first use,
// written out as CSV for a range of frames.
#include <stdio.h>
#include <stdlib.h>

#include "core/bus/mem.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/meta_internal.h"

namespace {

// Records one entry per gpu_census_note call while the census is on, in a ring of 2097152 records,
// and prints the kept ones as CSV. total counts every record made, and total % kRecords is the
// slot written next. Switching the census off keeps both the ring and the count, so the rows can
// still be written afterwards.
constexpr uint64_t kRecords = 2097152;

struct CensusRecord {
    uint32_t frame, address;
    int16_t cam_x, cam_y, x, y, xmin, xmax, base_x;
    uint8_t opcode, tagged;
};
// Two 4-byte, seven 2-byte and two 1-byte fields make 24 with no padding, so the ring takes 48
// MiB.
static_assert(sizeof(CensusRecord) == 24);

struct Census {
    CensusRecord* ring = nullptr;
    uint64_t total = 0;
    int on = 0;
};
Census census;

}  // namespace

extern "C" {

void gpu_census_enable(int on) {
    // The ring is allocated once and kept. If that fails the census stays off, which keeps
    // gpu_census_note away from a null ring.
    if (on && !census.ring) {
        census.ring = static_cast<CensusRecord*>(calloc(kRecords, sizeof(CensusRecord)));
        if (!census.ring) on = 0;
    }
    census.on = on ? 1 : 0;
}

uint64_t gpu_census_count(void) { return census.total; }
int gpu_census_on(void) { return census.on; }

void gpu_census_note(uint32_t opcode, int x, int y, int xmin, int xmax) {
    if (!census.on) return;
    CensusRecord& r = census.ring[census.total % kRecords];
    r.frame = gpu_meta_frame();
    r.address = gpu_state.cmd_packet_address;
    r.cam_x = int16_t(mem_read16(0x1F800176u));
    r.cam_y = int16_t(mem_read16(0x1F800186u));
    // Coordinates are cut to their low 16 bits.
    r.x = int16_t(x);
    r.y = int16_t(y);
    r.xmin = int16_t(xmin);
    r.xmax = int16_t(xmax);
    r.base_x = int16_t(gpu_state.area_x1);
    r.opcode = uint8_t(opcode);
    r.tagged = uint8_t(gpu_prim_cached_flat());
    ++census.total;
}

int gpu_census_write_file(FILE* f, uint32_t first_frame, uint32_t last_frame) {
    if (!census.ring || !f) return 0;
    fputs("frame,src_addr,cam_x,cam_y,x,y,xmin,xmax,base_x,opcode,tagged\n", f);
    const uint64_t n = census.total < kRecords ? census.total : kRecords;
    int rows = 0;
    // Starts at the oldest record still held: with total at 2097155, i starts at 3, because slots
    // 0 to 2 hold newer records.
    for (uint64_t i = census.total - n; i < census.total; ++i) {
        const CensusRecord& r = census.ring[i % kRecords];
        if (r.frame < first_frame || r.frame > last_frame) continue;
        fprintf(f, "%u,0x%08X,%d,%d,%d,%d,%d,%d,%d,0x%02X,%u\n", r.frame, r.address, r.cam_x, r.cam_y, r.x, r.y,
                r.xmin, r.xmax, r.base_x, r.opcode, r.tagged);
        ++rows;
    }
    return rows;
}

// Returns 0 without touching the file when nothing was recorded, -1 when it cannot be opened, else
// the row count.
int gpu_census_write(uint32_t first_frame, uint32_t last_frame, const char* path) {
    if (!census.ring || census.total == 0) return 0;
    FILE* f = fopen(path, "w");
    if (!f) return -1;
    const int rows = gpu_census_write_file(f, first_frame, last_frame);
    fclose(f);
    return rows;
}

}  // extern "C"
