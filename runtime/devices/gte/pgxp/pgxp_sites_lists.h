/* The site lists that move precise vertex records along the game's own road from the
 * GTE into GPU packet words: copy routes (LW/SW pairs), MFC2 captures, RAM projection
 * stores and scratchpad projection store routes. Registration answers 1 on success or
 * when the same entry is listed, 0 for a malformed, conflicting or overflowing one. */
#ifndef MORVELANT_PGXP_SITES_LISTS_H
#define MORVELANT_PGXP_SITES_LISTS_H
#include <stdint.h>

#include "devices/gte/pgxp/pgxp_vertex.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { PGXP_COPY_ROUTES = 32, PGXP_MFC2_CAPTURES = 8, PGXP_RAM_STORES = 32, PGXP_SCRATCH_ROUTES = 8 };

void pgxp_clear_sites(void);
int pgxp_add_copy_route(uint32_t load_pc, uint32_t lw_word, uint32_t store_pc, uint32_t sw_word, uint32_t reg);
int pgxp_add_mfc2_capture(uint32_t pc, uint32_t mfc2_word, uint32_t reg);
int pgxp_add_ram_store(uint32_t pc, uint32_t sw_word, uint32_t reg);
int pgxp_add_scratch_store_route(uint32_t pc, uint32_t sw_word, uint32_t reg, uint32_t base, uint32_t stride,
                                 uint32_t count);
int pgxp_set_store_guard_band(uint32_t pc, uint32_t sw_word, int16_t x_min, int16_t x_max, int16_t y_min,
                              int16_t y_max);
/* Accepts (record's screen word, stored value) for a re-derived store. */
typedef int (*pgxp_rederive_fn)(uint32_t record_word, uint32_t stored_value);
void pgxp_set_rederive_callback(pgxp_rederive_fn callback);

/* A cheap filter for callers: 1 when the PC may be listed for that kind (0 copy-route
 * load, 1 copy-route store, 2 MFC2, 3 RAM store, 4 scratchpad route). */
int pgxp_site_maybe(int kind, uint32_t pc);

/* The hooks at listed sites. */
uint32_t pgxp_track_load(uint32_t pc, uint32_t lw_word, uint32_t reg, uint32_t address, uint32_t value);
void pgxp_track_store(uint32_t pc, uint32_t sw_word, uint32_t reg, uint32_t address, uint32_t value);
uint32_t pgxp_track_mfc2(uint32_t pc, uint32_t mfc2_word, uint32_t gte_reg, uint32_t value);
void pgxp_track_sxy_ram_store(uint32_t pc, uint32_t sw_word, uint32_t address, uint32_t value);
void pgxp_track_sxy_scratch_store(uint32_t pc, uint32_t sw_word, uint32_t address, uint32_t value);
/* After every SWC2 (interpreter and overlay shards). */
void pgxp_note_swc2(uint32_t address, uint32_t gte_reg);

int pgxp_rederive_store(uint32_t address, const precise_vertex* pending, uint32_t record_word, uint32_t stored);

/* Diagnostics: the geometry-correction vertex counters (nothing counts them). */
void pgxp_geometry_vertex_counters(uint64_t out[4]);

#ifdef __cplusplus
}
#endif
#endif
