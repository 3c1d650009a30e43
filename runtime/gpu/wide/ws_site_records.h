/* The paired site records the hooks search, with the table that holds every list. */
#ifndef MORVELANT_WS_SITE_RECORDS_H
#define MORVELANT_WS_SITE_RECORDS_H
#include <stdint.h>
#include "gpu/wide/ws_sites.h"

struct WsPairSite {
    uint32_t addr = 0, word = 0;
    uint32_t data = 0;  // result, mask or operand flag
    int32_t extra = 0;  // half extent
};

struct WsConeSite {
    uint32_t addr = 0, word = 0;
    int32_t threshold = 0;
    uint8_t object_reg = 0, x_reg = 0, z_reg = 0, y_reg = 0, queue_guard = 1;
    uint64_t outcomes[8] = {};
};

struct WsSxyGroup {
    int folds = 0;
    uint32_t addr[4] = {}, word[4] = {};
    uint8_t reg[4] = {};
    uint32_t consumer_addr = 0, consumer_word = 0;
};

template <int Cap, typename T>
struct WsPairList {
    T item[Cap];
    int count = 0;
};

struct WsSites {
    WsSiteList bias, bias_lower, range, slti, slti_lower, negsub, vxrange, depth, plane_nx, xclip_load,
        bltz, bgez, branch_keep, clip_edge, screen_x;
    WsPairList<256, WsPairSite> keep, masked_reject, packed_x, scale, angle;
    WsPairList<64, WsPairSite> signed_x_bound;
    WsPairList<256, WsConeSite> cone;
    WsPairList<64, WsSxyGroup> sxy;
    WsConeTable cone_table{};
    uint32_t screen_w[8] = {}, screen_h[8] = {};
    int screen_w_count = 0, screen_h_count = 0;
    uint32_t backdrop_x[16] = {}, viewport_width[16] = {};
    int backdrop_x_count = 0, viewport_width_count = 0;
    int clip_edge_width = 320, auto_screen_x = 0, auto_backdrop = 0;
};

extern WsSites ws_sites;

// The paired record at (pc, word), or null.
template <int Cap, typename T>
const T* ws_find_pair(const WsPairList<Cap, T>& list, uint32_t pc, uint32_t word) {
    const uint32_t a = pc & 0x1FFFFFFFu;
    for (int i = 0; i < list.count; ++i)
        if (list.item[i].addr == a && list.item[i].word == word) return &list.item[i];
    return nullptr;
}

// Called by the cone setter: clears the hysteresis cache and the cone counters.
void ws_cone_reset();

#endif
