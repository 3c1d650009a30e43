// Fuzz entry of the probe-lighting level read and the night areas' room read: the input
// becomes the guest's level words, room list, room records and 64 KiB of meshes and
// materials. Both reads end within their limits, never read outside the image, and give
// at most 98,304 faces.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_guest_ram.h"
#include "game/lighting/level_read.h"
#include "game/lighting/lighting_runtime.h"
#include "game/lighting/night_areas.h"

namespace {

namespace dl = vantorque::ddgi_level;
using namespace fuzz_guest;
constexpr uint32_t kRecords = 0x80090000u, kMeshes = 0x800A0000u, kMeshBytes = 0x10000;

void write32(uint32_t a, uint32_t v) {
    for (uint32_t i = 0; i < 4; ++i) ram()[(a + i) & (kRam - 1)] = uint8_t(v >> (8 * i));
}
size_t most_faces = 0;

}  // namespace

namespace vantorque::ddgi_level {
Runtime& runtime() {
    static Runtime r = {
        read8,
        read32,
        [] { return static_cast<const uint8_t*>(ram().data()); },
        [] { return 1; },
        [](const void*, int count, int) {
            most_faces = std::max(most_faces, size_t(count));
            return 1;
        },
        [] {},
        [] { return 1; },
    };
    return r;
}
}  // namespace vantorque::ddgi_level

bool fuzz_level_read(const uint8_t* data, size_t size) {
    std::fill(ram().begin(), ram().end(), 0);
    dl::reset_for_tests();
    most_faces = 0;
    Bytes in{data, size};
    // Header: room count, table choice, then eight rooms of (number, mesh choice, P0..P2).
    const uint32_t count = in.byte();
    write32(0x800715A0u, count == 0xFF ? 257 : count % 9);
    const uint32_t table = in.byte();
    write32(0x8007162Cu, table & 1 ? in.word() : kMeshes + 0x100 * (table >> 1));
    for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t number = in.byte(), mesh = in.byte(), record = kRecords + 64 * i;
        ram()[0x71A9C + i] = uint8_t(number);
        write32(0x8007A5E4u + 4 * number, record);
        write32(record + 16, mesh == 0 ? 0 : kMeshes + 0x100 * (mesh - 1));
        for (uint32_t k = 0; k < 3; ++k) write32(record + 24 + 4 * k, uint32_t(int32_t(int16_t(in.half()))));
    }
    if (in.at < size) std::memcpy(&ram()[kMeshes - 0x80000000u], data + in.at, std::min<size_t>(size - in.at, kMeshBytes));
    dl::read_level();
    // A changed byte in the meshes, then the quick check's or the full read's path.
    ram()[kMeshes - 0x80000000u + (size % kMeshBytes)] ^= 0x5A;
    for (int i = 0; i < 30; ++i) dl::read_level();
    std::vector<dl::LevelFace> faces;
    const uint64_t mask[4] = {~0ull, ~0ull, ~0ull, ~0ull};
    std::vector<int32_t> heights(256);
    dl::read_rooms(faces, mask, heights.data());
    return most_faces <= 98304 && faces.size() <= 98304;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_level_read(data, size)) __builtin_trap();
    return 0;
}
#endif
