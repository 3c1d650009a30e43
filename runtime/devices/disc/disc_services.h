/* What the disc read API uses of its neighbours: the mod runtime's disc plan (its own
 * sectors, a disc layout, appended sectors and guarded byte patches) and the core's host
 * span profiler. The mod runtime (mods/mod_disc_sectors.cpp) answers them. */
#ifndef MORVELANT_DEVICES_DISC_SERVICES_H
#define MORVELANT_DEVICES_DISC_SERVICES_H
#include <stddef.h>
#include <stdint.h>

#include "core/report/host_spans.h"
#ifdef __cplusplus
extern "C" {
#endif

/* Layout entries plus 1 while a mod disc layout is active, else 0. */
int mod_disc_track_count(void);
/* n = 0: the layout's lead-out; n >= 2: first LBA of layout entry n - 2; else 0. */
uint32_t mod_disc_track_start(int n);
/* The LBA where the sectors the plan appends after the image begin; 0 when it appends none. */
uint32_t mod_disc_extra_start(void);
/* lba stretched over the appended sectors. */
uint32_t mod_disc_clamp_end(uint32_t lba);
/* 1 when the plan serves the sector (raw: 2352 bytes; else 2048 user bytes). */
int mod_disc_read_sector(uint32_t lba, int raw, uint8_t* buffer, size_t length);
/* 1: stored sector copied; 2: *source is the base image LBA to read; 0: not covered. */
int mod_disc_layout_read(uint32_t lba, uint8_t* buffer, size_t length, uint32_t* source);
/* Applies the plan's guarded byte patches inside this sector. */
void mod_disc_patch_sector(uint32_t lba, int raw, uint8_t* data, size_t length);

#define HOST_SPAN_DISC_READ 16

#ifdef __cplusplus
}
#endif
#endif
