// What the GPU and the game layer ask of the memory shadow: the precise position, depth
// and projection of the record shadowing a packet word. Every lookup fails softly; the
// caller then draws with the integer coordinates.
#include "devices/gte/pgxp/pgxp_vertex.h"
#include "devices/gte/pgxp/pgxp_vertex_internal.h"

namespace {

// A record that went through a guard band is placed where its projection really is.
void place(const precise_vertex& r, int32_t* x, int32_t* y, uint16_t* z) {
    const bool extended = r.clamped && r.ext_state != PGXP_EXT_NONE && pgxp_extended_positions_enabled();
    if (x) *x = extended ? r.ext_x : r.x;
    if (y) *y = extended ? r.ext_y : r.y;
    if (z) *z = r.depth;
}

uint64_t sprite_counts[2];  // partly, all found

}  // namespace

extern "C" {

void pgxp_count_sprite_precision(int all_found) { ++sprite_counts[all_found ? 1 : 0]; }

void pgxp_sprite_precision_counts(uint64_t* all_found, uint64_t* partly) {
    if (all_found) *all_found = sprite_counts[1];
    if (partly) *partly = sprite_counts[0];
}

int pgxp_extended_positions_enabled(void) { return 1; }

int pgxp_vertex_lookup(uint32_t address, uint32_t value, int32_t* x, int32_t* y, uint16_t* z) {
    return pgxp_vertex_lookup_game(address, value, x, y, z) == PGXP_FOUND;
}

int pgxp_vertex_lookup_game(uint32_t address, uint32_t value, int32_t* x, int32_t* y, uint16_t* z) {
    precise_vertex r;
    const int code = pgxp_mem_find(address, value, &r);
    if (code == PGXP_FOUND) place(r, x, y, z);
    return code;
}

int pgxp_vertex_lookup_full(uint32_t address, uint32_t value, int32_t* x, int32_t* y, uint16_t* z, gte_view_desc* view,
                            pgxp_vertex_info* info) {
    precise_vertex r;
    const int code = pgxp_mem_find(address, value, &r);
    if (info) *info = pgxp_vertex_info{};
    const bool reached = code == PGXP_FOUND || code == PGXP_NO_DEPTH || code == PGXP_SATURATED;
    if (!reached) return code;
    // A stretched X product has no plain view-space form.
    const bool has_view = view && r.unscaled;
    if (has_view) *view = gte_view_from_precise(&r);
    if (info) {
        info->source = r.source;
        info->view_key = r.view_key;
        info->has_view = has_view;
    }
    if (code != PGXP_FOUND) return code;
    place(r, x, y, z);
    if (info) {
        info->found = 1;
        info->clamped = r.clamped;
        if (r.in_range || r.ext_state == PGXP_EXT_EXACT) {
            info->has_depth = 1;
            info->depth = r.depth;
        }
    }
    return code;
}

int pgxp_vertex_depth(uint32_t address, uint32_t value, uint16_t* depth) {
    precise_vertex r;
    const int code = pgxp_mem_find(address, value, &r);
    if (code != PGXP_FOUND) return code;
    if (!r.in_range && !(r.clamped && r.ext_state == PGXP_EXT_EXACT)) return PGXP_OUT_OF_RANGE;
    if (depth) *depth = r.depth;
    return PGXP_FOUND;
}

int pgxp_mem_lookup(uint32_t address, uint32_t value, uint32_t* view_key, uint64_t* source) {
    precise_vertex r;
    const bool found = pgxp_mem_reach(address, value, &r) == PGXP_FOUND;
    if (view_key) *view_key = found ? r.view_key : 0;
    if (source) *source = found ? r.source : 0;
    return found ? PGXP_FOUND : PGXP_NOT_CURRENT;
}

}  // extern "C"
