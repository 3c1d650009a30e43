/* The widescreen site lists: the guest instructions whose outcome widescreen changes,
 * by kind, as physical addresses; their setters and membership tests. */
#ifndef MORVELANT_WS_SITES_H
#define MORVELANT_WS_SITES_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

#define WS_SITE_CAP 256

typedef struct WsSiteList {
    uint32_t addr[WS_SITE_CAP];
    int count;
} WsSiteList;

int ws_build_site_list(WsSiteList* list, const uint32_t* addresses, int count, const char* key);

void ws_set_bias_sites(const uint32_t* bias, int bias_count, const uint32_t* slti, int slti_count,
                       const uint32_t* range, int range_count);
void ws_set_slti_lower_sites(const uint32_t* a, int n);
void ws_set_bias_lower_sites(const uint32_t* a, int n);
void ws_set_negsub_sites(const uint32_t* a, int n);
void ws_set_vxrange_sites(const uint32_t* a, int n);
void ws_set_depth_sites(const uint32_t* a, int n);
void ws_set_plane_nx_sites(const uint32_t* a, int n);
void ws_set_xclip_load_sites(const uint32_t* a, int n);
void ws_set_branch_sites(const uint32_t* bltz, int bltz_count, const uint32_t* bgez, int bgez_count,
                         const uint32_t* keep, int keep_count);
void ws_set_clip_edge_sites(const uint32_t* a, int n, int clip_edge_width);
void ws_set_screen_x_sites(const uint32_t* a, int n);
void ws_set_signed_x_bound_sites(const uint32_t* a, const uint32_t* words, int n);
void ws_set_keep_sites(const uint32_t* a, const uint32_t* words, const int* results, int n);
void ws_set_packed_x_sites(const uint32_t* a, const uint32_t* words, int n);
void ws_set_masked_reject_sites(const uint32_t* a, const uint32_t* words, const uint32_t* masks, int n);
void ws_set_scale_sites(const uint32_t* a, const uint32_t* words, const int* operands,
                        const int* half_extents, int n);
void ws_set_angle_sites(const uint32_t* a, const uint32_t* words, int n);
void ws_set_sxy_groups(const int* fold_counts, const uint32_t* fold_addresses, const uint32_t* fold_words,
                       const int* fold_registers, const uint32_t* consumer_addresses,
                       const uint32_t* consumer_words, int n);
void ws_set_auto_flags(int auto_screen_x, int auto_backdrop);
void ws_set_screen_imms(const uint32_t* widths, int width_count, const uint32_t* heights, int height_count);
void ws_set_backdrop_x_sites(const uint32_t* a, int n);
void ws_set_viewport_width_sites(const uint32_t* a, int n);

/* The aspect cone's table-wide values; setting it clears its cache and counters. */
typedef struct WsConeTable {
    uint32_t forward_addr;
    uint32_t forward_offsets[3];
    uint32_t object_type_offset;
    int32_t hysteresis_pixels, queue_reserve;
    uint32_t queue_count_addrs[3], queue_capacities[3], queue_type_masks[3];
} WsConeTable;
void ws_set_aspect_cone(const uint32_t* a, const uint32_t* words, const int* thresholds,
                        const int* object_regs, const int* x_regs, const int* z_regs, const int* y_regs,
                        const int* queue_guards, int n, const WsConeTable* table);

/* Membership (guest addresses are masked to physical). */
int ws_is_bias_sites(uint32_t pc);
int ws_is_bias_lower_sites(uint32_t pc);
int ws_is_range_sites(uint32_t pc);
int ws_is_slti_sites(uint32_t pc);
int ws_is_slti_lower_sites(uint32_t pc);
int ws_is_negsub_sites(uint32_t pc);
int ws_is_vxrange_sites(uint32_t pc);
int ws_is_depth_sites(uint32_t pc);
int ws_is_plane_nx_sites(uint32_t pc);
int ws_is_xclip_load_sites(uint32_t pc);
int ws_is_bltz_sites(uint32_t pc);
int ws_is_bgez_sites(uint32_t pc);
int ws_is_branch_keep_sites(uint32_t pc);
int ws_is_clip_edge_x_load_sites(uint32_t pc);
int ws_is_screen_x_sites(uint32_t pc);
int ws_is_signed_x_bound(uint32_t pc, uint32_t word);
int ws_is_backdrop_x_site(uint32_t pc);
int ws_is_viewport_width_site(uint32_t pc);
int ws_is_screen_w_imm(uint32_t imm);
int ws_clip_edge_width(void);
int ws_auto_screen_x(void);
int ws_auto_backdrop(void);
int ws_sxy_group_count(void);
/* The register holding the packed x that an AND at pc folds, or -1. */
int ws_sxy_fold_register(uint32_t pc, uint32_t word);
int ws_site_match_pair(const uint32_t* words, int count);
int ws_screen_x_window(const uint32_t* words, int count, int index);
/* Gives the interpreter the site hooks (gpu_init calls it); they are consulted only
 * while a list holds a site or an automatic detector is on, which every setter
 * re-decides. */
void ws_install_interp_hooks(void);
void ws_rearm_interp_hooks(void);

#ifdef __cplusplus
}
#endif
#endif
