/* The level's geometry read out of guest RAM for probe lighting: rooms, their meshes and
 * the material table turned into textured, shaded faces, watched for changes and submitted
 * when shape, faces or materials changed. */
#ifndef VANTORQUE_GAME_LIGHTING_LEVEL_READ_H
#define VANTORQUE_GAME_LIGHTING_LEVEL_READ_H
#include <cstdint>
#include <vector>

#include "renderer_gl/ddgi/ddgi_face.h"

namespace vantorque::ddgi_level {

using LevelFace = ddgi_face;
static_assert(sizeof(LevelFace) == 72);

constexpr uint64_t kHashSeed = 0x14650fb0739d0383ull;
constexpr int kMaxFaces = 98304;

struct Watch {
    uint32_t address, length;
    uint64_t offset;
};

struct LevelReader {
    const uint8_t* ram = nullptr;
    bool watching = false;
    uint32_t rooms = 0, table = 0;
    uint64_t shape = 0;
    std::vector<Watch> watches;
    std::vector<uint8_t> snapshot;
    std::vector<uint64_t> used_bits = std::vector<uint64_t>(1024 / 64);
    uint32_t last_a[1024] = {}, last_b[1024] = {};
    std::vector<uint16_t> used;  // one material number per quad, in read order
    uint64_t faces_hash = kHashSeed, materials_hash = kHashSeed;
    int placeholders = 0;
    uint64_t generation = 0;
};

/* Appends the faces of one room whose mesh starts at `mesh`; `skip_block` (0 for none)
 * is one block left out without counting it. */
bool read_mesh(LevelReader& reader, uint32_t mesh, const int32_t position[3], uint32_t table,
               std::vector<LevelFace>& faces, uint64_t* shape, uint32_t skip_block);

/* The world hook's call, once per game frame: reads every 30th frame while lit. */
void read_level();
/* After a state load: the next read is a full one. */
void note_state_loaded();
uint64_t state_load_generation();

/* The guest's level words, checked. */
bool room_count(uint32_t* count);
bool material_table(uint32_t* table);
bool room_record(uint32_t room, uint32_t limit, uint32_t* record);
bool room_position(uint32_t record, int32_t position[3]);

/* Back to the run's start: no reader, no submission, the message not yet written (tests). */
void reset_for_tests();

}  // namespace vantorque::ddgi_level

#endif
