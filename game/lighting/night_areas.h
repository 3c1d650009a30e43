/* Night areas: the geometry of a set of rooms around the player, with every opening to a
 * room outside the set closed by a wall, for the sky pass's fading sky. Cached by a key that
 * describes the rooms exactly and handed out by number, on whichever thread asks. */
#ifndef VANTORQUE_GAME_LIGHTING_NIGHT_AREAS_H
#define VANTORQUE_GAME_LIGHTING_NIGHT_AREAS_H
#include <cstdint>
#include <vector>

#include "game/lighting/level_read.h"

namespace vantorque::ddgi_level {

/* Room geometry: position, texture coordinate (u, v), palette and page words. A closing
 * wall: position, (z0 - z1, x1 - x0), its corner 0..3 and 0xFFFF. */
struct NightVertex {
    float position[3];
    float extra[2];
    uint16_t words[2];
};
static_assert(sizeof(NightVertex) == 24);

/* The id of the area for the current set of rooms, 0 for none; `keep` areas are kept
 * beyond 64. */
int32_t build_night_area(int64_t keep);
/* The area's vertices, valid until this thread fetches again or ends; null and 0 when no
 * area has that id. */
const NightVertex* night_area_vertices(int32_t id, int32_t* count);

/* The rooms of `mask` (bit n for room n) read into `faces`, with each room's height. */
bool read_rooms(std::vector<LevelFace>& faces, const uint64_t mask[4], int32_t heights[256]);

/* No areas, nothing asked, ids from `next_id` (tests). */
void reset_night_areas(int32_t next_id = 1);

}  // namespace vantorque::ddgi_level

/* The renderer's sky pass: the vertices of night area `id` and their number. */
extern "C" const void* vantorque_night_area_vertices(int32_t id, int32_t* count);

#endif
