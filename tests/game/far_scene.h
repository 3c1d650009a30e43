// Far rendering's sector scene in guest RAM: the player's sector 10 with one portal across
// the view to sector 11, a one-entry list, and the frame render routine's walk and three
// sector phases run through the compiled-in hook.
#pragma once
#include <gtest/gtest.h>

#include "game/far/far_internal.h"
#include "view_fake.h"

namespace far_scene {

namespace fr = vantorque::far_rendering;
constexpr uint32_t kRecord = 0x80010000u, kArea = 0x80100000u, kRecords = 0x80020000u, kEdges = 0x80021000u,
                   kWalkEdge = 0x80022000u, kSp = 0x80030000u, kObjects = 0x80074024u;
constexpr uint32_t kWalk = 0x8003A0F8u, kMark = 0x8003A92Cu, kPhase1 = 0x800410E0u, kPhase2 = 0x800410F8u,
                   kPhase3 = 0x800411D8u;
constexpr uint32_t kOneEntry = fr::kListStart + 8, kTwoEntries = fr::kListStart + 16;

inline vantorque::screens::Memory guest_memory() { return {fake::read8, fake::read32, fake::write8, fake::write32}; }

inline void edge(uint32_t at, fr::PortalEdge e, uint32_t neighbour, bool last = true) {
    for (int i = 0; i < 4; ++i) fake::write16(at + 2 * i, uint32_t((&e.x0)[i]) & 0xFFFF);
    fake::write8(at + 12, neighbour);
    fake::write8(at + 14, last ? 255 : 0);
}
// Sector id's record (door none, no linked sectors) with its portal edges from `edges`.
inline uint32_t sector(uint32_t id, uint32_t edges = 0) {
    const uint32_t record = kRecords + 0x40 * id;
    fake::write32(fr::kSectorRecords + 4 * id, record);
    fake::write8(record + 41, 255);
    fake::write8(record + 44, 255);
    fake::write8(record + 45, 255);
    fake::write32(record + 20, edges);
    return record;
}

struct FarScene : ::testing::Test {
    void SetUp() override {
        view_fake::reset();
        fake::write32(kRecord + 112, kArea);
        fake::write32(0x800715ECu, 2000);
        fake::write32(0x800715E0u, 1500);
        fake::write16(0x80057798u, 256);  // yaw 0 looks down +z
        for (uint32_t id = 0; id < 255; ++id) fake::write8(fr::kSectorMarks + id, 255);
        fake::write8(fr::kSectorMarks + 10, 0);
        sector(10, kEdges);
        sector(11);
        edge(kEdges, {100, -50, 100, 50}, 11);
        fake::write8(fr::kPlayerSector, 10);
        fake::write32(fr::kListStart, 200);
        fake::write32(fr::kListStart + 4, 10);
        fake::write32(kOneEntry, 0xAAAA);
        fake::write32(kOneEntry + 4, 0xBBBB);
        fake::write32(fr::kListEnd, kOneEntry);
        fake::write32(kObjects + 4 * 11, 0x80040000u);  // sector 11's objects
        edge(kWalkEdge, {-100, 200, 100, 200}, 10);  // the walk enters the player's sector
        fr::set_draw_distance(3);
    }
    static cpu_state context(uint32_t ra = 0) {
        cpu_state c = fake::context(ra);
        c.r[4] = kRecord;
        c.r[29] = kSp;
        fake::write32(kSp + 188, kWalkEdge);
        return c;
    }
    static void site(cpu_state& c, uint32_t pc, uint32_t word) { vantorque_far_rendering_hook(&c, pc, word, 1); }
    static void begin() {
        cpu_state c = context();
        fr::renderer_hook(&c, 0x80040E68u);
    }
    // One step of the walk at depth n through (a0, a1)-(a2, a3); the context after it.
    static cpu_state walk(uint32_t n, fr::PortalEdge e = {-100, 200, 100, 200}, uint32_t ra = kPhase1) {
        cpu_state c = context(ra);
        c.r[19] = n;
        c.r[4] = uint32_t(e.x0), c.r[5] = uint32_t(e.z0), c.r[6] = uint32_t(e.x1), c.r[7] = uint32_t(e.z1);
        site(c, kWalk, 0x93B300C0u);
        return c;
    }
    static void phase1() {
        cpu_state c = context();
        site(c, kPhase1, 0x93830310u);
    }
    // The game's list end in v0; v0 after the site.
    static uint32_t phase2() {
        cpu_state c = context();
        c.r[2] = fake::read32(fr::kListEnd);
        site(c, kPhase2, 0x8F820680u);
        return c.r[2];
    }
    static void phase3() {
        cpu_state c = context();
        site(c, kPhase3, 0x8F8301D4u);
    }
    static void finish() {
        cpu_state c = context();
        site(c, 0x8004279Cu, 0x8FBF016Cu);
    }
    // The frame up to the game's drawing of its list.
    static uint32_t built() {
        begin();
        walk(0);
        phase1();
        return phase2();
    }
    static uint32_t end() { return fake::read32(fr::kListEnd); }
};

}  // namespace far_scene
