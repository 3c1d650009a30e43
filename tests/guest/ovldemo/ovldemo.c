/* The overlay demo: finds OVL.BIN on its disc, reads it by CD-ROM DMA into RAM past its
 * own image (the way a game loads code at run time), flushes the cache and calls it
 * OVL_CALLS_PER_FRAME times a frame until its release word is set or OVL_FRAMES_MAX
 * frames have run. It uses the boot ROM's CD-ROM driver and ISO 9660 lookup. */
#include "boot_road.h"
#include "guest.h"
#include "kcalls.h"
#include "ovldemo.h"

unsigned char boot_sector[SECTOR_BYTES] __attribute__((aligned(4)));
void boot_set(unsigned off, unsigned value) { (void)off, (void)value; }
unsigned le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (unsigned)p[3] << 24; }

static volatile unsigned* const results = (volatile unsigned*)OVL_RESULTS;

static int load_overlay(void) {
    iso_file root, file;
    int r = cd_open();
    if (!r) r = iso_open_volume(&root);
    if (!r) r = iso_find(&root, "OVL.BIN", 7, &file);
    if (r) return r;
    results[OVL_SIZE_OFF / 4] = file.size;
    r = cd_read_start(file.lba);
    for (unsigned at = 0; !r && at < file.size; at += SECTOR_BYTES)
        r = cd_read_next((unsigned char*)OVL_LOAD + at, SECTOR_BYTES);
    cd_read_stop();
    cd_close();
    return r;
}

static void next_vblank(void) {
    while (!(REG32(I_STAT) & 1)) {}
    REG32(I_STAT) = ~1u;
}

int main(void) {
    k_bzero((void*)OVL_RESULTS, 0x24);  /* the results and the release word */
    results[OVL_MAGIC_OFF / 4] = OVL_MAGIC;
    const int r = load_overlay();
    results[OVL_FAIL_OFF / 4] = r;
    if (r) return r;
    k_flush_cache();
    results[OVL_STAGE_OFF / 4] = OVL_STAGE_LOADED;
    unsigned (*entry)(unsigned) = (unsigned (*)(unsigned))OVL_LOAD;
    REG32(I_STAT) = 0;
    for (unsigned f = 0; f < OVL_FRAMES_MAX && !REG32(OVL_RELEASE); ++f) {
        for (unsigned i = 0; i < OVL_CALLS_PER_FRAME; ++i) results[OVL_CALLS_OFF / 4] = entry(f * 64 + i);
        results[OVL_FRAMES_OFF / 4] = f + 1;
        next_vblank();
    }
    results[OVL_STAGE_OFF / 4] = OVL_STAGE_DONE;
    return 0;
}
