/* The level read's shared pieces: the hash step, the watch list and the material write. */
#ifndef VANTORQUE_GAME_LIGHTING_LEVEL_INTERNAL_H
#define VANTORQUE_GAME_LIGHTING_LEVEL_INTERNAL_H
#include "game/lighting/level_read.h"
#include "game/lighting/lighting_runtime.h"

namespace vantorque::ddgi_level {

inline uint64_t hash_step(uint64_t h, uint64_t word) { return (h ^ word) * 0x100000001b3ull; }

constexpr size_t kSnapshotLimit = size_t(2) << 20;

/* Remembers a guest range and its bytes; past the snapshot's limit watching stops. */
inline void watch(LevelReader& reader, uint32_t address, uint32_t length) {
    if (!reader.watching) return;
    uint32_t offset = address & 0x1FFFFFu;
    if (reader.snapshot.size() + length > kSnapshotLimit || offset + uint64_t(length) > 0x200000u) {
        reader.watching = false;
        return;
    }
    reader.watches.push_back({address, length, reader.snapshot.size()});
    reader.snapshot.insert(reader.snapshot.end(), reader.ram + offset, reader.ram + offset + length);
}

/* A quad's two faces take material (A, B): texture coordinates, palette and page. */
void set_material(LevelFace* pair, uint32_t a, uint32_t b);

}  // namespace vantorque::ddgi_level

#endif
