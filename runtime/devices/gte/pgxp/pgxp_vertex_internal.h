/* Inside the precise-geometry shadow: how its files and the tracking hooks reach the
 * memory shadow. Not for other modules. */
#ifndef MORVELANT_PGXP_VERTEX_INTERNAL_H
#define MORVELANT_PGXP_VERTEX_INTERNAL_H
#include <stdint.h>

#include "devices/gte/pgxp/pgxp_vertex.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { PGXP_REGION_NONE = 0, PGXP_REGION_RAM = 1, PGXP_REGION_SCRATCH = 2, PGXP_REGION_MOD = 3 };

/* The region of a guest address and its word address (main RAM masked to 2 MiB). */
int pgxp_mem_region_of(uint32_t address, uint32_t* word);
/* 0 with a copy of the record when the slot holds a valid record of this RAM or mod
 * memory word and value; else pgxp_mem_find's code 1..8 with *out cleared. */
int pgxp_mem_reach(uint32_t address, uint32_t value, precise_vertex* out);
/* The counters the tracking hooks add to. */
pgxp_mem_counters* pgxp_mem_counters_ref(void);
/* Tests: the generation the next clear advances from (0 is taken as 1). */
void pgxp_mem_set_generation(uint32_t generation);

#ifdef __cplusplus
}
#endif
#endif
