// The portal walk's record and the sector list's extension, reorder and neighbour tests:
// plain steps on guest memory with no state of their own (the sites hold the records).
#pragma once
#include <bitset>
#include <cstdint>

#include "game/screens/guest.h"

namespace vantorque::far_rendering {

constexpr uint32_t kSectorRecords = 0x800776E4u, kSectorMarks = 0x80076E64u, kDoorTable = 0x80071424u;
constexpr uint32_t kListStart = 0x80079D18u, kListEnd = 0x800717CCu;
constexpr uint32_t kPlayerX = 0x800775BCu, kPlayerZ = 0x800775C0u, kYaw = 0x80077624u, kPlayerSector = 0x80077630u;
constexpr int kMaxDepth = 10, kFullWidth = 320, kNone = 255;

struct PortalEdge {
    int32_t x0, z0, x1, z1;
    bool operator==(const PortalEdge&) const = default;
};
struct Point {
    int32_t x, z;
    bool operator==(const Point&) const = default;
};
struct YawVector {
    int32_t ya, yb;
};
// The GPU's widening of a screen x (the x stretch, widescreen).
using ScaleX = int32_t (*)(int32_t x);

struct WalkRecord {
    uint8_t state[kMaxDepth + 1];  // 0 none, 1 visible, 2 outside
    PortalEdge edge[kMaxDepth + 1];
    std::bitset<256> set;
    int16_t left[256], right[256];
    uint8_t order[256];
    int count;
    bool recorded, overflow;
};
inline bool walk_usable(const WalkRecord& w) { return w.recorded && !w.overflow; }

// The portal's neighbour as the site finds it: ids 255 and 256 count as existing and open.
struct Neighbour {
    bool exists = true, open = true;
    int extras[2] = {kNone, kNone};
};

struct Appended {
    uint8_t id, old_mark;
    uint32_t index, address, word0, word1;
};
struct SwapRecord {
    Appended entries[256];
    int count = 0;
    int neighbour = kNone;  // the current sector's neighbour in reach
    uint32_t old_end = 0, new_end = 0;
};
struct ListExtras {
    const uint8_t* ids = nullptr;
    int count = 0;
};

inline int16_t read16s(const screens::Memory& m, uint32_t a) { return int16_t(m.read8(a) | m.read8(a + 1) << 8); }
inline bool aligned_ram(uint32_t a) { return (a & 0xFFE00003u) == 0x80000000u; }
uint32_t sector_record(const screens::Memory& m, uint32_t id);
bool passable(const screens::Memory& m, uint32_t record);
PortalEdge edge_at(const screens::Memory& m, uint32_t edge);
YawVector yaw_vector(const screens::Memory& m);

bool within_reach(const PortalEdge& e, int32_t px, int32_t pz, int32_t r, int32_t d);
Point rotate_point(Point p, double degrees);
int project_portal_x(Point p, YawVector yaw, int centre, ScaleX scale, int* depth = nullptr);
Point refine_portal_edge(Point p, Point q, YawVector yaw, int centre, int border, ScaleX scale);
bool record_portal_bounds(WalkRecord& w, int depth, int id, PortalEdge edge, const Neighbour& n, YawVector yaw,
                          ScaleX scale);
Neighbour neighbour_of(const screens::Memory& m, int id);
// The portal site's step at this depth: the edge widened by 6 degrees at each end and, at
// depth 0, settled at the screen's borders, then recorded; false when the walk ends here.
bool walk_portal(const screens::Memory& m, WalkRecord& w, uint32_t depth, uint32_t edge_record, PortalEdge& edge,
                 YawVector yaw, ScaleX scale);
// The squared distance from (px, pz) to the edge as num / den.
void segment_distance_sq(const PortalEdge& e, int64_t px, int64_t pz, __int128* num, __int128* den);
int portal_neighbour_in_reach(const screens::Memory& m, uint32_t record, int32_t px, int32_t pz);
uint32_t extend_sector_list(const screens::Memory& m, SwapRecord& swap, uint32_t start, uint32_t end, uint32_t stride,
                            int32_t px, int32_t pz, YawVector yaw, int f, ListExtras extras);
uint32_t reorder_sector_list(const screens::Memory& m, const WalkRecord& w, uint32_t start, uint32_t end);

}  // namespace vantorque::far_rendering
