// Fuzz entry of far rendering's portal walk: any bytes as the guest's sector table, sector
// records with their portal edge arrays, doors and sector list, and a walk of portals at
// any depths. The portal step, the list's extension and its reorder run on them; every
// walk ends within its limits and nothing is written outside main RAM.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_guest_ram.h"
#include "game/far/portal_walk.h"

namespace {

namespace fr = vantorque::far_rendering;

using namespace fuzz_guest;
constexpr uint32_t kRecords = 0x80020000u, kRecordBytes = 0x4000;

bool wrote_outside = false;
void write8(uint32_t a, uint32_t v) {
    if (!inside(a)) {
        wrote_outside = true;
        return;
    }
    ram()[a - 0x80000000u] = uint8_t(v);
}
void write32(uint32_t a, uint32_t v) {
    if ((a & 3) || !inside(a) || !inside(a + 3)) {
        wrote_outside = true;
        return;
    }
    for (uint32_t i = 0; i < 4; ++i) write8(a + i, v >> (8 * i));
}
int32_t stretch(int32_t x) { return int32_t((int64_t(x) - 160) * 5 / 4 + 160); }


// A pointer into the records' area, or now and then any word.
uint32_t pointer(Bytes& in) {
    const uint32_t w = in.word();
    if ((w & 0xF) == 0) return 0;
    if ((w & 0xF) == 1) return w;
    return kRecords + (w >> 4) % kRecordBytes;
}

}  // namespace

bool fuzz_portal_walk(const uint8_t* data, size_t size) {
    Bytes in{data, size};
    std::fill(ram().begin(), ram().end(), 0);
    for (uint32_t id = 0; id < 255; ++id) write32(fr::kSectorRecords + 4 * id, pointer(in));
    write32(fr::kDoorTable, pointer(in));
    const uint32_t listed = in.byte() + (in.byte() & 1);  // up to 256 entries
    const uint32_t f = in.byte();
    const int32_t px = int32_t(int16_t(in.half())), pz = int32_t(int16_t(in.half()));
    const fr::YawVector yaw{int16_t(in.half()), int16_t(in.half())};
    const uint32_t steps = in.byte() % 24;
    std::vector<uint32_t> depths(steps), edges(steps);
    std::vector<fr::PortalEdge> portal(steps);
    for (uint32_t i = 0; i < steps; ++i) {
        depths[i] = in.byte() % 14;
        edges[i] = pointer(in);
        portal[i] = {int32_t(in.word()) >> (in.byte() & 15), int32_t(in.word()) >> 16, int32_t(in.word()) >> 16,
                     int32_t(in.word()) >> 16};
    }
    for (uint32_t i = 0; i < 8 * listed; ++i) write8(fr::kListStart + i, in.byte());
    // The rest: the records with their edge arrays and doors, and their edges' pointers.
    for (uint32_t i = 0; in.at < in.size && i < kRecordBytes; ++i) write8(kRecords + i, in.byte());
    for (uint32_t r = 0; r < kRecordBytes; r += 0x40)
        if (read8(kRecords + r) & 1) write32(kRecords + r + 20, kRecords + read32(kRecords + r + 20) % kRecordBytes);
    wrote_outside = false;

    const vantorque::screens::Memory m{read8, read32, write8, write32};
    fr::WalkRecord w{};
    for (uint32_t i = 0; i < steps; ++i) {
        fr::PortalEdge e = portal[i];
        fr::walk_portal(m, w, depths[i], edges[i], e, yaw, stretch);
        if (w.count > 256) return false;
        for (int k = 0; k < w.count; ++k)
            if (!w.set[w.order[k]]) return false;
    }
    const uint32_t end = fr::kListStart + 8 * listed;
    fr::SwapRecord swap;
    const uint8_t extras[] = {0xD6, 0xD9, uint8_t(f)};
    const uint32_t grown = fr::extend_sector_list(m, swap, fr::kListStart, end, 8, px, pz, yaw, int(f), {extras, 3});
    if (grown < end || grown > fr::kListStart + 8 * std::max(listed, 255u) || swap.count > 255) return false;
    if (listed > 255 && grown != end) return false;
    if (fr::portal_neighbour_in_reach(m, read32(fr::kSectorRecords + 4 * (f % 255)), px, pz) > 255) return false;
    const uint32_t ordered = fr::reorder_sector_list(m, w, fr::kListStart, grown);
    if (ordered < fr::kListStart || ordered > grown) return false;
    return !wrote_outside;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_portal_walk(data, size)) __builtin_trap();
    return 0;
}
#endif
