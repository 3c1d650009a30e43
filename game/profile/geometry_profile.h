/* The game's precise-geometry profile: where it reads projected XY from the GTE, where it
 * stores them and copies them between packets, and the check of its screen warps. */
#ifndef VANTORQUE_GAME_GEOMETRY_PROFILE_H
#define VANTORQUE_GAME_GEOMETRY_PROFILE_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* 1 to go on (any other disc: no profile), 0 when a registration was refused. */
int vantorque_register_geometry_profile(const char* serial, size_t length);
/* 1 when the stored word is what the game's warp makes of the projected one. */
int vantorque_geometry_projection_check(uint32_t projected, uint32_t stored);

#ifdef __cplusplus
}

namespace vantorque::profile {

/* Where the profile goes: precise geometry's site lists (tests give lists that refuse). */
struct SiteLists {
    void (*clear)(void);
    void (*set_check)(int (*check)(uint32_t, uint32_t));
    int (*add_mfc2)(uint32_t pc, uint32_t word, uint32_t reg);
    int (*add_ram_store)(uint32_t pc, uint32_t word, uint32_t reg);
    int (*add_scratch_route)(uint32_t pc, uint32_t word, uint32_t reg, uint32_t base, uint32_t stride, uint32_t count);
    int (*set_guard_band)(uint32_t pc, uint32_t word, int16_t x_min, int16_t x_max, int16_t y_min, int16_t y_max);
    int (*add_copy_route)(uint32_t load_pc, uint32_t lw, uint32_t store_pc, uint32_t sw, uint32_t reg);
};
const SiteLists& precise_geometry_lists();
int register_profile(const char* serial, size_t length, const SiteLists& lists);

}  // namespace vantorque::profile
#endif
#endif
