// The neighbours' answers the projection adjustments use, with the inactive answer for
// every entry a neighbour has not filled.
#include "devices/gte/gte_services.h"
#include "devices/gte/pgxp/pgxp_cpu.h"

namespace {

// Static storage starts every entry at null, so the queries below have defined answers before any
// setter has run.
gte_services services;

}  // namespace

extern "C" {

// Replaces the whole table, so an entry filled earlier by one of the single-entry setters is lost,
// even where the new table leaves it null. A caller that uses both must call this one first.
void gte_set_services(const gte_services* table) { services = table ? *table : gte_services{}; }

void gte_set_vertex_note(void (*note)(uint32_t count)) { services.note_projected_vertices = note; }

void gte_set_frame_predicates(int (*frame_is_2d)(void), int (*widescreen_active)(void)) {
    services.frame_is_2d = frame_is_2d;
    services.widescreen_active = widescreen_active;
}

void gte_set_overlay_shadow_query(int (*in_shadow)(void)) { services.overlay_in_shadow = in_shadow; }

int gte_netplay_active(void) { return services.netplay_active ? services.netplay_active() : 0; }
int gte_frame_is_2d(void) { return services.frame_is_2d ? services.frame_is_2d() : 0; }
int gte_widescreen_active(void) { return services.widescreen_active ? services.widescreen_active() : 0; }
int gte_overlay_in_shadow(void) { return services.overlay_in_shadow ? services.overlay_in_shadow() : 0; }

// Unlike the queries above, an empty entry falls through to pgxp_sxy_position instead of a fixed
// 0, so x and y can be filled with no table installed.
int gte_sxy_position(uint32_t index, uint32_t value, int require_value, int32_t* x, int32_t* y) {
    return services.sxy_position ? services.sxy_position(index, value, require_value, x, y)
                                 : pgxp_sxy_position(index, value, require_value, x, y);
}

void gte_note_projected_vertices(uint32_t count) {
    if (services.note_projected_vertices) services.note_projected_vertices(count);
}

void gte_coverage_mark(int32_t sx, int32_t sy) {
    if (services.coverage_mark) services.coverage_mark(sx, sy);
}

}  // extern "C"
